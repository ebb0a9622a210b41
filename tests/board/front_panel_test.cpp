// The front panel on the emulated board: each key from its register bit to its output, the key
// pulse stretcher, the e-stop pushbutton, the reset key as the control's reset, the display
// brightness with its dimming and the backlight fault in the chassis alarm list.
#include <array>
#include <cstdint>
#include <string>

#include "image/chassiscalls.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

const std::string kKeypad = "VORNTARN_IO.KEYPAD_TARN.";

struct KeyBit {
  const char* key;
  int reg, bit;
};
// Every key of the panel with the register and bit the hardware reports it in.
constexpr KeyBit kKeys[] = {
    {"ALARM_VIEW", 0, 0}, {"TRIP_VIEW", 1, 0},   {"MODE", 1, 6},        {"SOFT_KEY_1", 0, 6}, {"SOFT_KEY_2", 0, 1},
    {"SOFT_KEY_3", 1, 8}, {"SOFT_KEY_4", 1, 3},  {"SCRN_L", 1, 4},      {"SCRN_UP", 1, 1},    {"SCRN_R", 1, 2},
    {"SCRN_DN", 0, 9},    {"ENTER", 1, 5},       {"STOP", 0, 7},        {"ESC", 0, 8},        {"HOME", 0, 10},
    {"START", 2, 11},     {"ADJ_UP", 2, 10},     {"ADJ_DN", 2, 5},      {"RESET", 2, 4},      {"ZERO", 2, 2},
    {"ONE", 0, 3},        {"TWO", 0, 4},         {"THREE", 0, 5},       {"FOUR", 1, 9},       {"FIVE", 1, 10},
    {"SIX", 1, 11},       {"SEVEN", 2, 9},       {"EIGHT", 2, 8},       {"NINE", 2, 7},       {"DECIMAL_PT", 2, 3},
    {"PLUS_MINUS", 2, 1}, {"BACK_SPACE", 0, 2},  {"SHIFT", 2, 0},       {"BRIGHTNESS", 1, 7},
};
static_assert(std::size(kKeys) == 34);

void press(const KeyBit& k) {
  std::array<std::uint16_t, 3> words{};
  words[k.reg] = static_cast<std::uint16_t>(1u << k.bit);
  vx::board::setKeyWords(words[0], words[1], words[2]);
}
void releaseKeys() { vx::board::setKeyWords(0, 0, 0); }

TEST(FrontPanel, EachOfTheThirtyFourKeysReachesItsOwnOutputOnly) {
  BoardRig rig;
  for (const KeyBit& k : kKeys) {
    press(k);
    rig.passes10(1);
    for (const KeyBit& other : kKeys)
      EXPECT_EQ(rig.getBool(kKeypad + other.key), &other == &k) << "pressing " << k.key << ", " << other.key;
    releaseKeys();
    rig.passes10(12);
  }
}

// With the default 100 ms a tap of one pass gives 11 passes; a key held past the delay holds its
// output until the first pass after the release; a second tap inside the pulse does not extend it.
TEST(FrontPanel, AKeyPressIsStretchedToTheMinimumTime) {
  BoardRig rig;
  const KeyBit& reset = kKeys[18];
  ASSERT_STREQ(reset.key, "RESET");
  const std::string out = kKeypad + "RESET";

  press(reset);
  rig.passes10(1);
  releaseKeys();
  EXPECT_TRUE(rig.getBool(out));
  EXPECT_EQ(appclock::passesWith(rig.app(), kR10, 15, out), 10) << "11 passes with the pressed one";

  press(reset);
  rig.passes10(1);
  releaseKeys();
  rig.passes10(4);
  press(reset);
  rig.passes10(1);
  releaseKeys();
  EXPECT_EQ(appclock::passesWith(rig.app(), kR10, 15, out), 5) << "the pulse ends where the first one does";

  press(reset);
  EXPECT_EQ(appclock::passesWith(rig.app(), kR10, 100, out), 100);
  releaseKeys();
  rig.passes10(1);
  EXPECT_FALSE(rig.getBool(out));

  rig.setReal(kKeypad + "DELAY_TIME", 10.0f);
  press(reset);
  rig.passes10(1);
  releaseKeys();
  EXPECT_EQ(appclock::passesWith(rig.app(), kR10, 5, out), 1) << "the shortest delay gives 20 ms";
}

TEST(FrontPanel, TheEstopPushbuttonShowsInTheFrameThatReadsIt) {
  BoardRig rig;
  rig.passes10(3);
  EXPECT_FALSE(rig.getBool(kKeypad + "ESTOP"));
  vx::board::setEstop(true);
  rig.passes10(1);
  EXPECT_TRUE(rig.getBool(kKeypad + "ESTOP"));
  vx::board::setEstop(false);
  rig.passes10(1);
  EXPECT_FALSE(rig.getBool(kKeypad + "ESTOP"));
}

// A tap of the reset key is the control's reset: it clears the stop-loop trip once the loop is
// closed again, and a relay on the reset pulse function holds for its 2 s, 25 passes of 80 ms,
// however short the tap.
TEST(FrontPanel, ATapOfTheResetKeyClearsTheStopTripAndPulsesTheResetRelay) {
  BoardRig rig;
  BoardRig::setContacts(0);  // the stop loop open from start: shutdown 1 once the override ends
  const std::string ub3 = appclock::instanceSheet("CNFG_BO.RELAY_03"), trip = "SHUTDOWNS.SD_01.B_ALARM";
  const std::string relay = "VORNTARN_IO.RELAY_03.DISPLAY", key = kKeypad + "RESET";
  rig.writeInt("CNFG_BO.RELAY_03.FUNCT_C", 37);
  ASSERT_GE(rig.passesUntil(kR160, 20, [&] { return rig.getInt(ub3 + ".RLY_FUNCTION.SAMP_ITUNE") == 37; }), 0);
  EXPECT_EQ(rig.read("CNFG_BO.RELAY_03.FUNCT_STRNG_OUT").text, "Reset Pulse (2 sec)");
  rig.passes(kR160, 25);  // past the power-up reset pulse
  ASSERT_TRUE(rig.getBool(trip));
  ASSERT_FALSE(rig.getBool(relay));
  BoardRig::setContacts(BoardRig::kInput1);
  rig.passes10(2);
  ASSERT_TRUE(rig.getBool(trip)) << "latched until a reset";

  press(kKeys[18]);
  rig.passes10(1);
  releaseKeys();
  int keyPasses = rig.getBool(key) ? 1 : 0, relayPasses = rig.getBool(relay) ? 1 : 0;
  for (int n = 0; n < 300; ++n) {
    rig.passes10(1);
    keyPasses += rig.getBool(key) ? 1 : 0;
    relayPasses += rig.getBool(relay) ? 1 : 0;
  }
  EXPECT_EQ(keyPasses, 11);
  EXPECT_EQ(relayPasses, 25 * 8) << "25 passes of 80 ms";
  EXPECT_FALSE(rig.getBool(trip));
  EXPECT_FALSE(rig.getBool(relay));
}

// The saved 75 % comes up at 16 % a pass; dimming lowers it at 2 %/s (0.32 a 160 ms pass) to 25 %
// in 157 passes, the command truncated to whole percent and sent to the backlight; the end of
// dimming brings it back at 16 a pass. The board's heat dims it here: 90 degrees on the board is
// an estimated 75 at the default offset, over the 70 limit (the average follows the board at once
// while it samples every pass during the start-up minute).
TEST(FrontPanel, DimmingMovesTheBrightnessAtItsRatesAndTheBacklightFollows) {
  BoardRig rig;
  rig.setInt("VORNTARN_IO.UNIT_TEMP.LOG_RATE", 1);
  const std::string rate = "VORNTARN_IO.BRIGHT_RATE.RATE_LIMIT", command = "VORNTARN_IO.BRITENESS.OUT_1";
  rig.passes(kR160, 8);
  ASSERT_FLOAT_EQ(rig.getReal(rate), 75.0f);
  rig.passes10(2);
  EXPECT_FLOAT_EQ(rig.getReal(kKeypad + "BRIGHTNESS_OUT"), 75.0f);

  vx::board::setBoardTemperature(90.0f);
  ASSERT_GE(rig.passesUntil(kR160, 4, [&] { return rig.getReal(rate) < 75.0f; }), 1);
  const int firstDimmed = rig.app().passes(kR160);
  EXPECT_FLOAT_EQ(rig.getReal(rate), 74.68f);
  EXPECT_EQ(rig.getInt(command), 74) << "truncated";
  rig.passes10(17);
  EXPECT_FLOAT_EQ(rig.getReal(kKeypad + "BRIGHTNESS_OUT"), 74.0f);
  ASSERT_GE(rig.passesUntil(kR160, 300, [&] { return rig.getReal(rate) <= 25.0001f; }), 0);
  EXPECT_EQ(rig.app().passes(kR160) - firstDimmed + 1, 157);
  EXPECT_NEAR(rig.getReal(rate), 25.0f, 1e-4f);
  rig.passes(kR160, 3);
  EXPECT_NEAR(rig.getReal(rate), 25.0f, 1e-4f) << "held at the dimmed level";
  EXPECT_FLOAT_EQ(rig.getReal(kKeypad + "BRIGHTNESS_OUT"), 25.0f);

  EXPECT_TRUE(rig.getBool("VORNTARN_IO.TOO_HOT.A_COMPARE"));
  vx::board::setBoardTemperature(35.0f);
  ASSERT_GE(rig.passesUntil(kR160, 4, [&] { return rig.getReal(rate) > 25.5f; }), 1);
  for (const float expected : {41.0f, 57.0f, 73.0f, 75.0f}) {
    EXPECT_NEAR(rig.getReal(rate), expected, 1e-3f);
    rig.passes(kR160, 1);
  }
}

// Entry 1 of the chassis list latches the backlight fault and raises the summary alarm until a
// reset, here the panel's own reset key, finds the fault gone.
TEST(FrontPanel, ABacklightFaultRaisesTheChassisAlarmUntilReset) {
  BoardRig rig;
  const std::string alarm = "VORNTARN_IO.CHASS_ALMS.OR";
  rig.passes(kR160, 25);  // past the power-up reset pulse
  ASSERT_FALSE(rig.getBool(alarm));

  vx::board::setBacklightFault(true);
  rig.passes10(1);
  EXPECT_TRUE(rig.getBool(kKeypad + "DISP_BKLT_FLT"));
  rig.passes(kR160, 2);
  EXPECT_TRUE(rig.getBool(alarm));
  EXPECT_EQ(rig.getInt("VORNTARN_IO.CHASS_SUM_ALMS.FIRST_ALM"), 1);

  vx::board::setBacklightFault(false);
  rig.passes(kR160, 3);
  EXPECT_TRUE(rig.getBool(alarm)) << "latched";

  press(kKeys[18]);
  rig.passes10(1);
  releaseKeys();
  EXPECT_GE(rig.passesUntil(kR160, 12, [&] { return !rig.getBool(alarm); }), 1);
}

}  // namespace
