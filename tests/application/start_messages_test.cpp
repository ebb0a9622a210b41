// Sheet MESSAGE_START: the start's prompts and states as the screens show them, with their entry
// numbers, checked entry by entry against the tables they are built from.
#include <gtest/gtest.h>

#include <string>

#include "tests/application/message_tables.h"

namespace {

using namespace msgtables;

constexpr int kStartPiece = 125;
const std::string kMs = "MESSAGE_START.", kCrit = "IFACE_OUT_START.IN_CRIT.B_NAME";

std::string step(const char* name) { return std::string("SPDC.") + name + ".SFC_STEP"; }

TEST(StartMessages, SequenceStatePromptsAndStopTakeTheFirstConditionThatHolds) {
  AppHarness app;
  const Table tables[] = {
      {kStartPiece, kMs + "AUTO_STRT", "Not Active",
       {{{kCrit}, "\"In Crit Band\""},
        {{}, ""},
        {{kMs + "DONE.AND"}, "Startup Completed"},
        {{step("A02ASTEP")}, "\"Halted\""},
        {{step("A12_STEP")}, "\"Waiting for Idle Permissives\""},
        {{step("A01_STEP")}, "\"Mvg Low Idle\""},
        {{step("A02_STEP")}, "\"At Low Idle\""},
        {{step("A03_STEP")}, "\"Mvg To Idle2\""},
        {{step("A04_STEP")}, "\"At Idle2\""},
        {{step("A05_STEP")}, "\"Mvg to Idle3\""},
        {{step("A06_STEP")}, "\"At Idle3\""},
        {{step("A07_STEP")}, "\"Mvg to Rated\""},
        {{kMs + "IN_FARC.AND"}, "Xfer to PARC"}}},
      {kStartPiece, kMs + "F_IDLE_RTD", "\"Yes=Rated No=Idle \"",
       {{{"IDLE_RATE.RATED.LATCH_R", "IDLE_RTD.USE_IDLE.B_NAME"}, "\"No to Go to Idle  \""},
        {{"IDLE_RATE.RATE_LACT.NOT"}, "Yes to Go to Rated"}}},
      {kStartPiece, kMs + "CNTRL_STOP", "Stopped", {{{"CNTRL_STOP.NSD_ENABLED.AND"}, "In Control"}}},
      {kStartPiece, kMs + "START_INH_MSG", "Ok to Start",
       {{{"START.STRT_IH.SEL_1"}, "Turbine Tripped"},
        {{"START.STRT_IH.SEL_2"}, "No Start Configured"},
        {{"START.STRT_IH.SEL_3"}, "BI Permissibe Not Met"},
        {{"START.STRT_IH.SEL_4"}, "Redundant Communication Error"},
        {{"START.STRT_IH.SEL_5"}, "Configuration Error"},
        {{"START.STRT_IH.SEL_6"}, "In Critical Band"}}},
  };
  for (const Table& t : tables) checkPriority(app, t);
}

// The prompt of the automatic sequence: once complete it stays so until a shutdown.
TEST(StartMessages, AutoSequencePromptKeepsItsCompletionUntilAShutdown) {
  AppHarness app;
  const std::string block = kMs + "AUTO_MSG";
  const Table t{kStartPiece, block, "\"Press Yes to Continue\"",
                {{{step("A08_STEP")}, "Auto Start Seq Cmpltd"}, {{"AUTO_SEQ.CONTINUE.LATCH_R"}, "\"Press No to Halt     \""}}};
  checkPriority(app, t);
  app.setBool(step("A08_STEP"), false);
  app.setBool("AUTO_SEQ.CONTINUE.LATCH_R", false);
  runMessagePiece(app, kStartPiece);
  expectEntry(app, t, 1, "Auto Start Seq Cmpltd");
  app.setBool("IFACE_IN_START.ANY_SD.B_NAME", true);
  runMessagePiece(app, kStartPiece);
  expectEntry(app, t, 0, t.fallback);
}

// The idle/rated state: its conditions share the chart's steps, so each entry is raised alone. An
// idle or rated command counts as refused only where it cannot act: under remote control (the
// chart out of its local step B00) or with the generator breaker closed.
TEST(StartMessages, IdleRatedStateAndItsRefusedCommands) {
  AppHarness app;
  app.setReal("SPDC.MIN_SP_PV.A_MIN", 1000.0f);
  app.setReal("SPDC.RATED_SELD.A_SW", 3600.0f);
  app.setBool(step("B00_STEP"), true);
  const std::string offCmd = kMs + "SH_OFFCMD.ONE_SHOT", onCmd = kMs + "SH_ONCMD.ONE_SHOT";
  const std::string breaker = "BI_MUX.GEN_BRKR_CONT.B_NAME";
  const Table t{kStartPiece, kMs + "IDL_RTD", "Not Active",
                {{{kCrit}, "In Crit Band"},
                 {{step("A00_STEP"), "IDLE_RATE.RATED.LATCH_R"}, "Rated selected"},
                 {{step("A07_STEP")}, "Mvg to Rated"},
                 {{step("A02_STEP")}, "At Idle Spd"},
                 {{step("A01_STEP")}, "Mvg to Idle"},
                 {{}, ""},
                 {{offCmd, step("A08_STEP"), breaker}, "Idle inhibited"},
                 {{step("A08_STEP"), onCmd, breaker}, "Rated inhibited"},
                 {{step("A11_STEP")}, "Mvg to Idle"},
                 {{}, ""},
                 {{step("A08_STEP")}, "Startup Completed"}}};
  lowerAll(app, t);
  runMessagePiece(app, kStartPiece);
  expectEntry(app, t, 0, "Not Active");
  checkEachAlone(app, t);

  // Rated chosen counts only before the start has left idle.
  lowerAll(app, t);
  for (const char* s : {"A00ASTEP", "A01_STEP", "A02_STEP"}) {
    app.setBool(step(s), true);
    app.setBool("IDLE_RATE.RATED.LATCH_R", true);
    runMessagePiece(app, kStartPiece);
    EXPECT_EQ(app.getInt(t.block + ".MSG_SEL"), 2) << s;
    app.setBool(step(s), false);
  }
  lowerAll(app, t);
  app.setReal("SPDC.MIN_SP_PV.A_MIN", 3600.0f);
  runMessagePiece(app, kStartPiece);
  expectEntry(app, t, 10, "At Rated Spd");

  // Locally with the breaker open the command can act: no refusal. Closing the breaker or leaving
  // the local step shows it.
  app.setBool(step("A08_STEP"), true);
  app.setBool(offCmd, true);
  runMessagePiece(app, kStartPiece);
  EXPECT_EQ(app.getInt(t.block + ".MSG_SEL"), 10);
  app.setBool(breaker, true);
  runMessagePiece(app, kStartPiece);
  expectEntry(app, t, 7, "Idle inhibited");
  app.setBool(breaker, false);
  app.setBool(step("B00_STEP"), false);
  runMessagePiece(app, kStartPiece);
  expectEntry(app, t, 7, "Idle inhibited");
}

}  // namespace
