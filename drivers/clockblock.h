// The calendar clock block (RTC): local time each pass, its stand-still supervision and the
// setting of the clock from the entered values.
#pragma once
#include "blocks/blockframe.h"

namespace clockblock {
void step(const BlockFrame& f);
}  // namespace clockblock
