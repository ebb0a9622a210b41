// Sheet GENERAL_MESS: the display's prompts keep their quotes and blanks, and the state texts take
// the first condition that holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/contacts.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;
using namespace contacts;

const std::string kRemote = "RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B";

TEST(GeneralMessages, PromptsAreQuotedForTheDisplay) {
  AppHarness app;
  struct Case {
    bool remote;
    const char* prompt;
    const char* control;
  } cases[] = {{false, "\"Yes for Rmt Ctrl  \"", "Local Control"}, {true, "\"No for Local Ctrl \"", "Remote Control"}};
  for (const Case& c : cases) {
    app.setBool(kRemote, c.remote);
    runPasses(app, kR160, 1);
    EXPECT_EQ(app.getText("GENERAL_MESS.LCL_RMT_M.B_TO_STR"), c.prompt);
    EXPECT_EQ(app.getInt("GENERAL_MESS.LCL_RMT_M.MSG_SEL"), c.remote ? 1 : 0);
    EXPECT_EQ(app.getText("GENERAL_MESS.F_LCL_RMT.B_TO_STR"), c.control);
  }
  // The power-up trip holds a shutdown at start: the prompt asks for a reset.
  EXPECT_EQ(app.getText("GENERAL_MESS.START.B_TO_STR"), "\"Push Rst/Program      \"");
  EXPECT_EQ(app.getText("GENERAL_MESS.MINUTE.B_TO_STR"), "Min");
}

TEST(GeneralMessages, FrequencyControlShowsTheFirstStateThatHolds) {
  AppHarness app;
  // A generator set on an isolated bus (tie open) is in frequency control once armed; without an
  // arm/disarm function configured it is always armed. Frequency control is inhibited off a
  // generator set.
  struct Case {
    bool genSet, armDisarm, genBreaker;
    const char* text;
    int number;
  } cases[] = {
      {true, false, true, "In Control", 1},
      {false, false, true, "Enabled", 2},  // armed, and inhibited as well: armed comes first
      {true, false, false, "Enabled", 2},
      {false, true, true, "Enabled", 2},  // the arm/disarm function counts on a generator set only
      {true, true, true, "Disabled", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    setGeneratorSet(app, c.genSet);
    setOption(app, "CNFG_OPERATE.CONFIG_B", 5, c.armDisarm);
    setContact(app, 5, c.genBreaker);
    runPasses(app, kR160, 3);  // the configuration reaches the 10 ms mode logic and its mode comes back
    EXPECT_EQ(app.getText("GENERAL_MESS.F_FREQ.B_TO_STR"), c.text);
    EXPECT_EQ(app.getInt("GENERAL_MESS.F_FREQ.MSG_SEL"), c.number);
  }
}

}  // namespace
