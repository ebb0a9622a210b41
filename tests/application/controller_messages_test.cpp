// The status texts of the process controllers and of their remote set points: each text table
// entry by entry with the message delay at 0, the delay itself on a commissioned unit in virtual
// time, and the operator's CAN reset and remote-node initialisation commands.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/appcode.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace {

using namespace appclock;

// One text entry: the flags it changes on top of the entries checked before it, and what shows.
struct Step {
  std::map<std::string, bool> set;
  int number;
  std::string text;
};

struct MessageTable {
  std::vector<int> pieces;  // the member's 160 ms pieces, in calling order
  std::string block;        // SHEET.BLOCK of the text
  std::string fallback;
  std::vector<Step> steps;  // from the last entry to the first, each taking over from the one before
};

// Only the member's own pieces run, after the movers have brought the faster groups' flags over,
// so each step shows exactly the flags it names.
void runMember(AppHarness& app, const MessageTable& t) {
  for (int g = kR10; g < kR160; ++g) _rg_movers[g][kR160]();
  for (int piece : t.pieces) app.runPiece(kR160, piece);
}

void checkTable(AppHarness& app, const MessageTable& t) {
  SCOPED_TRACE(t.block);
  // Every delay follows its condition in the same pass.
  app.setReal("GENERAL_MESS.CHANG_DLY.A_NAME", 0.0f);
  for (const Step& s : t.steps)
    for (const auto& [name, value] : s.set) app.setBool(name, false);
  runMember(app, t);
  if (!t.fallback.empty()) {
    EXPECT_EQ(app.getText(t.block + ".B_TO_STR"), t.fallback);
    EXPECT_EQ(app.getInt(t.block + ".MSG_SEL"), 0);
  }
  for (const Step& s : t.steps) {
    for (const auto& [name, value] : s.set) app.setBool(name, value);
    runMember(app, t);
    EXPECT_EQ(app.getText(t.block + ".B_TO_STR"), s.text) << "entry " << s.number;
    EXPECT_EQ(app.getInt(t.block + ".MSG_SEL"), s.number) << "entry " << s.number;
  }
}

// The remote text of every member: inhibited, enabled, active, and active with the PID in control.
// Given `inhibited`, a flag that inhibits the remote set point, and with the other causes cleared,
// the default text shows first; without it an unconfigured remote set point starts inhibited and
// the default text cannot show here.
MessageTable remoteTable(std::vector<int> pieces, const std::string& block, const std::string& enabled,
                         const std::string& active, const std::string& inControl, const std::string& inhibited = "") {
  std::map<std::string, bool> inhibit;
  if (!inhibited.empty()) inhibit[inhibited] = true;
  return {pieces,
          block,
          inhibited.empty() ? "" : "Disabled",
          {{inhibit, 4, "Inhibited"},
           {{{enabled, true}}, 3, "Enabled"},
           {{{active, true}}, 2, "Active"},
           {{{inControl, true}}, 1, "In Control"}}};
}

const std::string kInl = "IFACE_OUT_INL.";
const std::string kExh = "IFACE_OUT_EXH.";
const std::string kExt = "IFACE_OUT_EXT.";
const std::string kAux = "IFACE_OUT_AUX.";
const std::string kCasc = "IFACE_OUT_CASC.";
const std::string kRatio = "IFACE_OUT_RATIO.";
const std::string kVlv = "IFACE_OUT_VLV.";

TEST(ControllerMessageTables, InletTextsInTheirOrder) {
  AppHarness app;
  const std::string pid = "IN_CNTL_PID.INL_PID_CTRL.B_NAME", ctrl = "IFACE_IN_INL.INL_CTRL_EN.B_NAME";
  checkTable(app, {{117, 118},
                   "INL_MESS.F_INL",
                   "Inlet is Disabled",
                   {{{{kInl + "INHIBIT.B_NAME", true}}, 10, "Inlet is Inhibited"},
                    {{{kInl + "INL_ENABLED.B_NAME", true}}, 9, "Inlet is Enabled"},
                    {{{kInl + "INL_IN_CONTROL.B_NAME", true}, {ctrl, true}}, 8, "Inlet Active/ Not In Control"},
                    {{{ctrl, false}}, 7, "Inlet Active / Not Limiting\""},
                    {{{kRatio + "MAP_LIMITD.B_NAME", true}, {kRatio + "STEAM_MAP_USED.B_NAME", true}},
                     6,
                     "Inlet Active / MAP Limited"},
                    {{{kRatio + "MIN_HP_LMT.B_NAME", true}}, 5, "Inlet Active / Valve Limited"},
                    {{{pid, true}}, 4, "Inlet is in Control"},
                    {{{kInl + "RMT_INL_ACTIVE.B_NAME", true}, {kInl + "INL_IN_CONTROL.B_NAME", false}, {pid, false}},
                     3,
                     "Inlet Enabled w/ Remote Setpoint"},
                    {{{kInl + "INL_IN_CONTROL.B_NAME", true}}, 2, "Inlet Active w/ Remote Setpoint"},
                    {{{pid, true}}, 1, "Inlet Control w/ Remote Setpoint"}}});
  checkTable(app, remoteTable({117, 118}, "INL_MESS.F_RMT_INL",
                              kInl + "RMT_INL_ENABLED.B_NAME", kInl + "RMT_INL_ACTIVE.B_NAME", pid));
  EXPECT_EQ(app.getText("INL_MESS.F_INL.B_TO_STR").size(), 32u);
}

// Exhaust keeps the texts' spelling as the display has it, and its default its trailing quote. Its
// valve limit is the LP valve's while the ratio limiter decouples inlet and exhaust.
TEST(ControllerMessageTables, ExhaustTextsInTheirOrder) {
  AppHarness app;
  const std::string pid = "IN_CNTL_PID.EXH_PID_CTRL.B_NAME", ctrl = "IFACE_IN_EXH.EXH_CTRL_EN.B_NAME";
  app.setBool("CNTRL_DISP.INL_EXH.EQ", true);
  checkTable(app, {{88, 89},
                   "EXH_MESS.F_EXH",
                   "Exhaust is Disabled\"",
                   {{{{kExh + "INHIBIT.B_NAME", true}}, 10, "Exhuast is Inhibited"},
                    {{{kExh + "EXH_ENABLED.B_NAME", true}}, 9, "Exhuast is Enabled"},
                    {{{kExh + "EXH_IN_CONTROL.B_NAME", true}, {ctrl, true}}, 8, "Exhuast Active/ Not In Control"},
                    {{{ctrl, false}}, 7, "Exhuast Active / Not Limiting\""},
                    {{{kRatio + "MAP_LIMITD.B_NAME", true}, {kRatio + "STEAM_MAP_USED.B_NAME", true}},
                     6,
                     "Exhuast Active / MAP Limited"},
                    {{{kRatio + "MAX_LP_LMT.B_NAME", true}}, 5, "Exhuast Active / Valve Limited"},
                    {{{pid, true}}, 4, "Exhuast is in Control"},
                    {{{kExh + "RMT_EXH_ACTIVE.B_NAME", true}, {kExh + "EXH_IN_CONTROL.B_NAME", false}, {pid, false}},
                     3,
                     "Exhuast Enabled w/ Remote Setpoint"},
                    {{{kExh + "EXH_IN_CONTROL.B_NAME", true}}, 2, "Exhuast Active w/ Remote Setpoint"},
                    {{{pid, true}}, 1, "Exhuast Control w/ Remote Setpoint"}}});
  checkTable(app, remoteTable({88, 89}, "EXH_MESS.F_RMT_EXH",
                              kExh + "RMT_EXH_ENABLED.B_NAME", kExh + "RMT_EXH_ACTIVE.B_NAME", pid));

  // Decoupled, an HP limit does not limit exhaust; coupled, any valve limit does.
  for (const std::string& flag : {kRatio + "MAX_LP_LMT.B_NAME", kExh + "RMT_EXH_ACTIVE.B_NAME", pid,
                                  kRatio + "MAP_LIMITD.B_NAME", kExh + "INHIBIT.B_NAME"})
    app.setBool(flag, false);
  app.setBool("EXT_MESS.MAP_VLV_LIM.OR", true);
  MessageTable limited{{88, 89}, "EXH_MESS.F_EXH", "", {}};
  runMember(app, limited);
  EXPECT_EQ(app.getInt("EXH_MESS.F_EXH.MSG_SEL"), 7);
  app.setBool("CNTRL_DISP.INL_EXH.EQ", false);
  runMember(app, limited);
  EXPECT_EQ(app.getInt("EXH_MESS.F_EXH.MSG_SEL"), 5);
}

TEST(ControllerMessageTables, ExtractionTextsInTheirOrder) {
  AppHarness app;
  const std::string pid = "IN_CNTL_PID.EXT_PID_CTRL.B_NAME";
  checkTable(app, {{93},
                   "EXT_MESS.F_EXT",
                   "Ext/Adm is Disabled",
                   {{{{"IFACE_OUT_EXT_DMD.DMD_ENABLED.B_NAME", true}}, 10, "Manual P Demand Active"},
                    {{{kExt + "INHIBIT.B_NAME", true}}, 9, "Ext/Adm is Inhibited"},
                    {{{kExt + "EXT_ENABLED.B_NAME", true}}, 8, "Ext/Adm is Enabled"},
                    {{{kExt + "EXT_IN_CONTROL.B_NAME", true},
                      {kRatio + "RATIO_EN.B_NAME", true},
                      {kRatio + "TRANSFERING.B_NAME", true}},
                     7,
                     "Ext/Adm Active/Transitioning"},
                    {{{kRatio + "MAP_LIMITD.B_NAME", true}}, 6, "Ext/Adm Active / MAP Limited"},
                    {{{"EXT_MESS.MAP_VLV_LIM.OR", true}}, 5, "Ext/Adm Active / Valve Limited"},
                    {{{pid, true}}, 4, "Ext/Adm is in Control"},
                    {{{kExt + "RMT_EXT_ACTIVE.B_NAME", true}, {kExt + "EXT_IN_CONTROL.B_NAME", false}, {pid, false}},
                     3,
                     "Ext/Adm Enabled w/ Remote Setpoint"},
                    {{{kExt + "EXT_IN_CONTROL.B_NAME", true}}, 2, "Ext/Adm Active w/ Remote Setpoint"},
                    {{{pid, true}}, 1, "Ext/Adm Control w/ Remote Setpoint"}}});
  checkTable(app, remoteTable({93}, "EXT_MESS.F_RMT_EXT",
                              kExt + "RMT_EXT_ENABLED.B_NAME", kExt + "RMT_EXT_ACTIVE.B_NAME", pid));
}

// Cascade is in control only with speed in control of the valve it acts on: on a single valve the
// actuator select, on two valves the HP select as well.
TEST(ControllerMessageTables, CascadeTextsInTheirOrder) {
  AppHarness app;
  const std::string step = "SPDC.B02_STEP.SFC_STEP";
  checkTable(app, {{62, 63},
                   "CASC_MESS.F_CASC",
                   "Cascade is Disabled",
                   {{{{"CASC_ENBL.INHIBITED.LATCH1", true}}, 6, "Cascade is Inhibited"},
                    {{{"CASC_ENBL.ENABLEDMES.B_ACTION", true}}, 5, "Cascade is Enabled"},
                    {{{step, true}}, 4, "Cascade Active/ No Speed Control"},
                    {{{kVlv + "ACT_LSS_SEL_1.B_NAME", true}, {kRatio + "SINGLE_VALVE.B_NAME", true}},
                     3,
                     "Cascade is In Control"},
                    {{{kCasc + "REM_CAS_SEL.B_NAME", true}}, 2, "Cascade Active With Remote Setpoint"},
                    {{{kVlv + "HP_LSS_SEL_1.B_NAME", true}}, 1, "Cascade Control with Remote Setpoint"}}});
  checkTable(app, remoteTable({62, 63}, "CASC_MESS.F_RMT_CASC",
                              kCasc + "RMT_CAS_EN.B_NAME", kCasc + "REM_CAS_SEL.B_NAME",
                              kVlv + "HP_LSS_SEL_1.B_NAME"));
  // Two valves: the actuator select alone is not control.
  MessageTable casc{{62, 63}, "CASC_MESS.F_CASC", "", {}};
  for (const std::string& flag : {kCasc + "REM_CAS_SEL.B_NAME", kVlv + "HP_LSS_SEL_1.B_NAME",
                                  kRatio + "SINGLE_VALVE.B_NAME"})
    app.setBool(flag, false);
  runMember(app, casc);
  EXPECT_EQ(app.getInt("CASC_MESS.F_CASC.MSG_SEL"), 4);
  app.setBool(kVlv + "HP_LSS_SEL_1.B_NAME", true);
  runMember(app, casc);
  EXPECT_EQ(app.getInt("CASC_MESS.F_CASC.MSG_SEL"), 3);
}

TEST(ControllerMessageTables, AuxiliaryTextsInTheirOrder) {
  AppHarness app;
  const std::string ctrl = "IFACE_IN_AUX.AUX_CTRL_EN.B_NAME", sel = kVlv + "ACT_LSS_SEL_2.B_NAME";
  app.setReal("AUX_MESS.AUX_INHIBIT_DELAY.DLY_TIME", 0.0f);
  app.setReal("AUX_MESS.AUX_INHIBIT_DELAY.NEG_DTIME", 0.0f);
  checkTable(app, {{21, 22},
                   "AUX_MESS.F_AUX",
                   "Auxiliary is Disabled",
                   {{{{kAux + "INHIBIT.B_NAME", true}}, 8, "Auxiliary is Inhibited"},
                    {{{kAux + "AUX_ENABLED.B_NAME", true}}, 7, "Auxiliary is Enabled"},
                    {{{kAux + "AUX_IN_CONTROL.B_NAME", true}, {ctrl, true}}, 6, "Auxiliary Active/ Not In Control"},
                    {{{ctrl, false}}, 5, "Auxiliary Active / Not Limiting"},
                    {{{sel, true}, {kVlv + "HP_LSS_SEL_1.B_NAME", true}}, 4, "Auxiliary is in Control"},
                    {{{kAux + "RMT_AUX_ACTIVE.B_NAME", true}, {kAux + "AUX_IN_CONTROL.B_NAME", false}, {sel, false}},
                     3,
                     "Aux Enabled w/ Remote Setpoint"},
                    {{{kAux + "AUX_IN_CONTROL.B_NAME", true}}, 2, "Aux Active w/ Remote Setpoint"},
                    {{{sel, true}}, 1, "Aux Control w/ Remote Setpoint"}}});
  // The remote set point configured, so that only the controller's own inhibit inhibits it.
  app.setBool("IFACE_IN_AUX.AUX_RMT.B_NAME", true);
  checkTable(app, remoteTable({21, 22}, "AUX_MESS.F_RMT_AUX",
                              kAux + "RMT_AUX_ENABLED.B_NAME", kAux + "RMT_AUX_ACTIVE.B_NAME", sel,
                              kAux + "INHIBIT.B_NAME"));
}

// The auxiliary inhibit has delays of its own, as delivered; the other conditions share the message
// delay.
TEST(ControllerMessageTables, TheAuxiliaryInhibitKeepsItsOwnDelays) {
  AppHarness app;
  EXPECT_FLOAT_EQ(app.getReal("AUX_MESS.AUX_INHIBIT_DELAY.DLY_TIME"), 0.5f);
  EXPECT_FLOAT_EQ(app.getReal("AUX_MESS.AUX_INHIBIT_DELAY.NEG_DTIME"), 0.5f);
  EXPECT_FLOAT_EQ(app.getReal("GENERAL_MESS.CHANG_DLY.IN"), 0.5f);
}

// On a commissioned unit in virtual time: the inlet loop takes the valve, and its text follows only
// once the message delay has passed; a condition shorter than the delay changes nothing.
TEST(InletStatusText, FollowsTheLoopAfterTheMessageDelay) {
  AppHarness app;
  InCharge inCharge;
  const std::string text = "INL_MESS.F_INL.B_TO_STR";
  ASSERT_TRUE(analogin::inletLoopInControl(app, 4, false, 50.0f));
  ASSERT_NE(app.getText(text), "Inlet is in Control") << "the flag has only just risen";
  const int delay = timerPasses(0.5f, 0.16f);
  int passes = 0;
  while (passes < 3 * delay && app.getText(text) != "Inlet is in Control") {
    runPasses(app, kR160, 1);
    ++passes;
  }
  EXPECT_GE(passes, delay - 1);
  EXPECT_LE(passes, delay + 1);
  EXPECT_EQ(app.getInt("INL_MESS.F_INL.MSG_SEL"), 4);
  EXPECT_EQ(app.getText("INL_MESS.F_RMT_INL.B_TO_STR"), "Inhibited") << "no remote set point configured";

}

// A condition must hold for the whole message delay to show, and drop for the whole delay to clear:
// four frames count 0.48 s and are not enough either way; the fifth, starting at 0.64 s, is.
TEST(InletStatusText, AConditionShorterThanTheDelayChangesNothing) {
  AppHarness app;
  const std::string pid = "IN_CNTL_PID.INL_PID_CTRL.B_NAME";
  const MessageTable inlet{{117, 118}, "INL_MESS.F_INL", "", {}};
  app.setReal("GENERAL_MESS.CHANG_DLY.A_NAME", 0.5f);
  const auto hold = [&](bool value, int frames) {
    app.setBool(pid, value);
    for (int k = 0; k < frames; ++k) runMember(app, inlet);
    return app.getInt("INL_MESS.F_INL.MSG_SEL");
  };
  EXPECT_EQ(hold(false, 6), 0);
  EXPECT_EQ(hold(true, 4), 0);
  EXPECT_EQ(hold(false, 6), 0);
  EXPECT_EQ(hold(true, 5), 4);
  EXPECT_EQ(hold(false, 4), 4);
  EXPECT_EQ(hold(true, 1), 4);
  EXPECT_EQ(hold(false, 5), 0);
  EXPECT_EQ(app.getText("INL_MESS.F_INL.B_TO_STR"), "Inlet is Disabled");
}

}  // namespace
