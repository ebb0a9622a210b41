// Translation of the console's key codes into the codes the service keypad map uses.
#pragma once
#include <cstdint>

// The translated code; a code without a translation is returned unchanged.
[[nodiscard]] std::int32_t ConvertConsoleToServiceMap(std::uint32_t code);
