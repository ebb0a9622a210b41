// The hooks a writer calls around a write from outside the application (the service protocol, the
// redundancy receiver). Both are generated with the application from the block-type catalogue.
#pragma once
#include <cstdint>

// After a new value was stored at `address` (a value element, not a range record): redoes the
// block state that follows from it (a lag's coefficient, a command's hold timer), with interrupts
// locked so that no rate-group pass sees half of it. Other addresses are ignored; the second
// argument is not used.
void special_case_tune(void* address, std::int32_t unused = 0);

// A service write of a block output (handle flags 3): stores the value once, as if the block had
// computed it, and puts the output's full name (at most 39 characters) into `text`; 0 then. Any
// address that is not such an output is refused with 1 and left as it is.
[[nodiscard]] std::int32_t special_case_touch(void* address, const void* value, char* text);
