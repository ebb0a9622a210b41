// The calendar clock block (RTC): local time each pass, its stand-still supervision and the
// setting of the clock from the entered values.
#pragma once
#include "blocks/blockframe.h"

namespace clockblock {
void step(const BlockFrame& f);
// The clock's reading at the start, which the start hands to the slower groups' copies, so that
// nothing stamped before the first pass shows 1970.
void start(const BlockFrame& f);
}  // namespace clockblock
