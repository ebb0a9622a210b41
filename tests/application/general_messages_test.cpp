// Sheet GENERAL_MESS: the display's prompts keep their quotes and blanks, and the state texts take
// the first condition that holds.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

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
  struct Case {
    bool isoch, armed, inhibitNot;
    const char* text;
    int number;
  } cases[] = {
      {true, true, true, "In Control", 1},
      {false, true, true, "Enabled", 2},
      {false, false, true, "Inhibited", 3},
      {false, false, false, "Disabled", 0},
  };
  for (const Case& c : cases) {
    app.setBool("FREQ.ISOCH.AND", c.isoch);
    app.setBool("IFACE_OUT_LOAD.FREQ_ARMD.B_NAME", c.armed);
    app.setBool("FREQ.INHIB_NOT.NOT", c.inhibitNot);
    runPasses(app, kR160, 2);
    EXPECT_EQ(app.getText("GENERAL_MESS.F_FREQ.B_TO_STR"), c.text);
    EXPECT_EQ(app.getInt("GENERAL_MESS.F_FREQ.MSG_SEL"), c.number);
  }
}

}  // namespace
