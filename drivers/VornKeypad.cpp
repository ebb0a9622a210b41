#include "drivers/VornKeypad.h"

#include "image/fpga.h"

VornKeypadWords vornKeypad1 = {};
std::uint32_t AutoRepeatTicks = 0;

namespace {

constexpr std::uint32_t kKeyWords[3] = {0x8080F2F0u, 0x8080F2F2u, 0x8080F2F4u};

struct KeyBit {
  std::uint8_t word;  // 0, 1, 2: the three key registers
  std::uint8_t bit;
};
// In the keypad block's key order: ALARM_VIEW, TRIP_VIEW, MODE, SOFT_KEY_1..4, SCRN_L, SCRN_UP,
// SCRN_R, SCRN_DN, ENTER, STOP, ESC, HOME, START, ADJ_UP, ADJ_DN, RESET, ZERO .. NINE,
// DECIMAL_PT, PLUS_MINUS, BACK_SPACE, SHIFT, BRIGHTNESS.
constexpr KeyBit kKeys[kVornKeys] = {
    {0, 0}, {1, 0},  {1, 6},  {0, 6}, {0, 1}, {1, 8}, {1, 3}, {1, 4}, {1, 1}, {1, 2}, {0, 9}, {1, 5},
    {0, 7}, {0, 8},  {0, 10}, {2, 11}, {2, 10}, {2, 5}, {2, 4}, {2, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 9},
    {1, 10}, {1, 11}, {2, 9}, {2, 8}, {2, 7}, {2, 3}, {2, 1}, {0, 2}, {2, 0}, {1, 7},
};

}  // namespace

void ReadKeypad(VornKeypadWords* keys) {
  if (!keys) return;
  std::uint16_t words[3];
  for (int i = 0; i < 3; ++i) words[i] = QMIO_fpgaRdUint16(kKeyWords[i]);
  for (int k = 0; k < kVornKeys; ++k)
    if (keys->key[k]) *keys->key[k] = (words[kKeys[k].word] >> kKeys[k].bit) & 1;
}

void InitKeypad(std::uint32_t ticks) { AutoRepeatTicks = ticks; }
