// The front panel's 34 keys, read into the keypad block's raw key words.
#pragma once
#include <cstdint>

inline constexpr int kVornKeys = 34;
// One pointer per key, in the keypad block's key order; a null slot is skipped.
struct VornKeypadWords {
  std::int32_t* key[kVornKeys];
};
extern VornKeypadWords vornKeypad1;
extern std::uint32_t AutoRepeatTicks;

void ReadKeypad(VornKeypadWords* keys);
void InitKeypad(std::uint32_t ticks);
