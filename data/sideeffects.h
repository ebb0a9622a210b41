// The hooks a writer calls around a write from outside the application (the service protocol, the
// redundancy receiver). Both are generated with the application from the block-type catalogue.
#pragma once
#include <cstdint>

// After a new value was stored at `address` (a value element, not a range record): redoes the
// block state that follows from it (a lag's coefficient, a command's hold timer), with interrupts
// locked so that no rate-group pass sees half of it. Other addresses are ignored; the second
// argument is not used.
void special_case_tune(void* address, std::int32_t unused = 0);

// Offered a service write of a block output (handle flags 3) before anything is stored: a hook
// that writes the output would store `value` and put its name into `text`, answering 0; nonzero
// refuses the write. This application forces no output from outside, so it answers 0 and leaves
// both alone, and the write path refuses a write that was not done.
[[nodiscard]] std::int32_t special_case_touch(void* address, const void* value, char* text);
