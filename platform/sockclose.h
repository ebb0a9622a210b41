// The abortive close every TCP user of the controller takes to drop a connection at once.
#pragma once
#include <cstdint>

// Linger on with no time, both directions shut, then closed; close's result.
[[nodiscard]] std::int32_t ShutdownSocket(std::int32_t socket);
// A connection that is given up stays given up whatever the close answers.
inline void dropSocket(std::int32_t socket) { static_cast<void>(ShutdownSocket(socket)); }
