// The request handlers, one per request code, and the request map that names them.
#pragma once
#include <cstdint>

#include "service/Quenport.h"

inline constexpr std::uint8_t kRequestMapCount = 31;
extern const RequestMapEntry_t RequestMap[kRequestMapCount];

