// The discrete-input hardware block (BI_VORN): the input's level, and its first falling and
// rising edge since the last re-arm with the time stamps the driver latched for them.
#pragma once
#include "blocks/blockframe.h"

namespace discreteinblock {
void step(const BlockFrame& f);
void start(const BlockFrame& f);
}  // namespace discreteinblock
