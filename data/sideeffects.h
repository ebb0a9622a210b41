// The hooks a writer calls around a write from outside the application (the service protocol, the
// redundancy receiver). Both are generated with the application from the block-type catalogue.
#pragma once
#include <cstdint>

// After a new value was stored at `address` (a value element, not a range record): redoes the
// block state that follows from it (a lag's coefficient, a command's hold timer), with interrupts
// locked so that no rate-group pass sees half of it. Other addresses are ignored; the second
// argument is not used.
void special_case_tune(void* address, std::int32_t unused = 0);

// Offered before a write of a writable output: the hook would store the value itself. Returns 0
// (the caller reports the write) without touching the value or the text; this application's
// outputs take no value from outside.
std::int32_t special_case_touch(void* address, const void* value, char* text);
