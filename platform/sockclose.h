// The abortive close every TCP user of the controller takes to drop a connection at once.
#pragma once
#include <cstdint>

// Linger on with no time, both directions shut, then closed; close's result.
std::int32_t ShutdownSocket(std::int32_t socket);
