// Sheets CONT_MESS, CONT_MESS_XT and MESS_CONVERT: the operator's status texts with their entry
// numbers and Modbus codes, checked entry by entry against the tables they are built from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/cascade_enable.h"
#include "tests/application/message_tables.h"

namespace {

using namespace appclock;

// Control-mode, limit and start pieces of the 160 ms group.
constexpr int kModePiece = 80, kLimitPiece = 81, kStartPiece = 125;

using namespace msgtables;

// Sheet prefixes keep their trailing dot, so a full signal name is the prefix plus "BLOCK.OUTPUT".
// They are std::string rather than char pointers because that lets a literal be appended with +.
const std::string kVlv = "IFACE_OUT_VLV.", kRatio = "IFACE_OUT_RATIO.", kMess = "CONT_MESS.", kXt = "CONT_MESS_XT.";
// Has to stay below kRatio: constants at namespace scope in one file are initialized in the order
// they are defined, so placed above it this would append to a string not yet constructed.
const std::string kOnRatio = kRatio + "ON_RATIO.B_NAME";
// Full decoupling as entered and held: the ratio limiter enabled, the stored entry, both options on.
// Being on the ratio limiter leaves it, so it cannot hold together with the ratio-limiter entry.
const std::vector<std::string> kFullDecoupled = {"RATIO_ENBL.P_ENABLED.OR", "EXT_DMD_ACTIVE.ENTER_FULL.B_ACTION",
                                                 "IFACE_IN_EXT_DMD.ENA_FULL_DECUP.IN",
                                                 "IFACE_IN_EXT_DMD.USE_FULL_DECUP.IN"};
// The remote set point flags serve two kinds of table below: in the mode messages they choose the
// wording of a pair, in RATIO_LIM_CONTROL they put the remote wording before the plain one of a
// single controller.
const std::string kRmtExt = "IFACE_OUT_EXT.RMT_EXT_ACTIVE.B_NAME", kRmtInl = "IFACE_OUT_INL.RMT_INL_ACTIVE.B_NAME",
                  kRmtExh = "IFACE_OUT_EXH.RMT_EXH_ACTIVE.B_NAME";

// The order of the table is the priority under test, and an entry's place, counted from 1, is its
// number. Inserting or moving a row therefore shifts the numbers after it, and the later tests
// rely on them: 6 for the actuator limit, 28 for full decoupling, and the 35 codes of the status
// line translation.
TEST(OperatorMessages, ControllingParameterTakesTheFirstConditionThatHolds) {
  AppHarness app;
  // Entry 6 has no fixed text but shows what this signal holds, so the signal is given the wording
  // that the table expects before the check starts.
  app.setText(kMess + "MAX_ACT.S_SW", "Max Actuator");
  // The default text is the same as that of entry 19, so the text alone cannot tell "no condition
  // holds" from "Ready to Start"; only the entry number can. Full decoupling also carries the
  // ratio limiter flag in a third list, because that flag belongs to entry 29 and ends the
  // decoupling.
  const Table t{kModePiece, "CONT_MESS.CNTRL_MESS", "Ready to Start",
                {{{"SHUTDOWNS.ANY_SD.B_NAME"}, "Shutdown"},
                 {{"SPDC.Z01_STEP.SFC_STEP"}, "Controlled Shutdown"},
                 {{kMess + "GOIN_RATLIM.AND"}, "Transferring to Ratio Limiter Control"},
                 {{kMess + "GOIN_SPD_ONLY.AND"}, "Transferring to Speed Only Controll"},
                 {{kMess + "PREP_XFER_AND.AND"}, "LP Limiter Ramping"},
                 {{kVlv + "HP_LSS_HI_LIM_I.B_NAME"}, "Max Actuator"},
                 {{kMess + "HP_AND_LP_LMTR.AND"}, "HP Valve Limiter and LP Valve Limiter"},
                 {{kMess + "HP_VLV_LIM_MESS.AND"}, "HP Valve Limiter"},
                 {{kVlv + "ACT_LSS_SEL_5.B_NAME"}, "Acceleration Limiter"},
                 {{kVlv + "HP_LSS_SEL_3.B_NAME"}, "Manual Demand"},
                 {{"IFACE_OUT_AUX.RMT_AUX_IN_CONTROL.B_NAME"}, "Remote Auxiliary"},
                 {{kVlv + "ACT_LSS_SEL_2.B_NAME"}, "Auxiliary Control"},
                 {{kMess + "RMT_INL_1VLV.AND"}, "Remote Inlet"},
                 {{kMess + "INL_CNTL_1VLV.AND"}, "Inlet in Control"},
                 {{kMess + "RMT_EXH_1VLV.AND"}, "Remote Exhaust"},
                 {{kMess + "EXH_CNTL_1VLV.AND"}, "Exhaust in Control"},
                 {{"CNFG_LATCH.ANY.LATCH_AE"}, "Configuration Error"},
                 {{"IFACE_OUT_START.STRT_INH.B_NAME"}, "Start Perm Not Met"},
                 {{"SPDC.A00_STEP.SFC_STEP"}, "Ready to Start"},
                 {{kMess + "PRMT_13.AND"}, "Manual Start"},
                 {{kMess + "PRMT_14.AND"}, "Auto Start"},
                 {{"CNFG_START.SEMIAUTO_START.B_NAME", "IFACE_OUT_START.STARTED.B_NAME"}, "Semi Auto Start"},
                 {{"CNFG_CHECK.IDLE_RTD.B_NAME", "IDLE_RTD.IDL_OR_RTD.OR"}, "Idle / Rated Start"},
                 {{"RMT_ENBL.ENBL_AUTO.AND", "CNFG_CHECK.AUTO_SEQX.AND"}, "Auto Start Sequence"},
                 {{"SYNC_SEL.SYNC_CTRL.AND"}, "Synchronizing"},
                 {{"LOAD_SHARE.LS_CTRL.AND"}, "Load Share / Speed"},
                 {{"IFACE_OUT_LOAD.ISOCH_CTRL.B_NAME"}, "Frequency / Speed"},
                 {kFullDecoupled, "Full Decoupled - Speed/Extraction", {kOnRatio}},
                 {{kOnRatio, kMess + "NOT_XFER.NOT", kRatio + "STEAM_MAP_USED.B_NAME"}, "No Ratio Limit Control"},
                 {{"SPDC.B03_STEP.SFC_STEP"}, "Remote Cascade/Speed"},
                 {{"SPDC.B02_STEP.SFC_STEP"}, "Cascade / Speed"},
                 {{"IFACE_OUT_SPEED.RMT_SPD_ACTIVE.B_NAME"}, "Remote Speed"},
                 {{"IFACE_OUT_SPEED.RMT_KW_ACTIVE.B_NAME"}, "Remote / KW"},
                 {{kVlv + "ACT_LSS_SEL_6.B_NAME"}, "GEN Load Limiter"},
                 {{kMess + "PRMT_25.AND"}, "Speed / On-Line"},
                 {{kVlv + "HP_LSS_SEL_1.B_NAME"}, "Speed / Off-Line"}}};
  // Shutdown, the first entry, is still in force when the check returns; the two expectations that
  // follow depend on that and read number 1 and its text.
  checkPriority(app, t);
  // The number and a whole copy of the text go to the Modbus maps and the service tool.
  EXPECT_FLOAT_EQ(app.getReal(kMess + "CNTRL_PARAMTR.OUT_1"), 1.0f);
  // The copy is compared as a whole string, so a shortened or stale copy fails even when the
  // number is right.
  EXPECT_EQ(app.getText(kMess + "CONT_PARA.S_NAME"), "Shutdown");
}

// Covers the entries whose wording is taken from another signal at run time. The number must stay
// the same while the text changes, since the Modbus codes are derived from the number.
TEST(OperatorMessages, CopiedTextsShowWhatTheirMessageHolds) {
  // A fresh harness is needed here: a condition left standing from the priority test, such as the
  // shutdown, would win over entry 28.
  AppHarness app;
  // The decoupling text names the partner the configuration decouples: exhaust or extraction.
  for (const std::string& name : kFullDecoupled) app.setBool(name, true);
  // Both settings run on the same harness, so the second round also shows that the text is taken
  // again on a later pass and not only when the entry is first selected.
  for (bool exhaust : {true, false}) {
    app.setBool("IFACE_IN_VLV.DCPL_EXH.IN", exhaust);
    runMessagePiece(app, kModePiece);
    const char* text = exhaust ? "Full Decoupled - Speed/Exhaust" : "Full Decoupled - Speed/Extraction";
    EXPECT_EQ(app.getText(kMess + "CNTRL_MESS.B_TO_STR"), text);
    // Number 28 is the place of full decoupling in the priority table above, and it is the same
    // for either partner.
    EXPECT_EQ(app.getInt(kMess + "CNTRL_MESS.MSG_SEL"), 28);
  }
  // The steam protection's text of the 10 ms group, as moved at the last boundary.
  app.setBool(kVlv + "HP_LSS_HI_LIM_I.B_NAME", true);
  // The decoupling conditions are still raised here. Entry 6 is shown all the same because it
  // comes before entry 28, so this step checks the priority together with the copied text.
  app.setText(kMess + "MAX_ACT.S_SW", "Max S Protection");
  runMessagePiece(app, kModePiece);
  EXPECT_EQ(app.getText(kMess + "CNTRL_MESS.B_TO_STR"), "Max S Protection");
  EXPECT_EQ(app.getInt(kMess + "CNTRL_MESS.MSG_SEL"), 6);
}

// The raise list of a mode block: its flag, both controllers in control, no map limit.
std::vector<std::string> mode(const std::string& flag, const std::string& a, const std::string& b) {
  // All four names must be true together for a pair to count. For example, mode("SPD_EXT", "SPD",
  // "EXT") gives CNTRL_DISP.SPD_EXT.EQ, IN_CNTL_PID.SPD_PID_CTRL.B_NAME,
  // IN_CNTL_PID.EXT_PID_CTRL.B_NAME and the signal that says no map limit is reached. The order of
  // the two controllers does not matter, as the whole list is raised at once.
  return {"CNTRL_DISP." + flag + ".EQ", "IN_CNTL_PID." + a + "_PID_CTRL.B_NAME", "IN_CNTL_PID." + b + "_PID_CTRL.B_NAME",
          "RATIO_LIM.NOT_MAP_LIMITD.NOT"};
}

// In each table the entry for two remote set points comes first, then those for one, and the plain
// pair last. The plain pair's conditions can hold while a set point is remote, so in any earlier
// place it would hide the remote wording.
TEST(OperatorMessages, ModeMessagesNameTheRemotePartsOfTheirPair) {
  AppHarness app;
  const std::string spd = kXt + "RMT_SPEED_ACT.OR", casc = kXt + "RMT_CASC_ACT.OR";
  // Modes 0, 1 and 3 use their list twice, once for the speed wording and once for the cascade
  // wording, so a change to one of these lists affects two tables.
  const std::vector<std::string> m0 = mode("SPD_EXT", "SPD", "EXT"), m1 = mode("SPD_INL", "SPD", "INL"),
                                 m2 = mode("INL_EXT", "EXT", "INL"), m3 = mode("SPD_EXH", "SPD", "EXH"),
                                 m4 = mode("EXT_EXH", "EXH", "EXT"), m56 = mode("INL_EXH", "EXH", "INL");
  const Table tables[] = {
      {kModePiece, kXt + "MODE_0_MSG", "Mode 0 Inactive",
       {{{kXt + "SPD_EXT_RMT.AND"}, "Remote Speed / Remote Extraction"}, {{spd}, "Remote Speed / Extraction"},
        {{kRmtExt}, "Speed / Remote Extraction"}, {m0, "Speed / Extraction"}}},
      {kModePiece, kXt + "MODE_0_MSG_CASC", "Mode 0 Inactive",
       {{{kXt + "CASC_EXT_RMT.AND"}, "Remote Cascade / Remote Extraction"}, {{casc}, "Remote Cascade / Extraction"},
        {{kRmtExt}, "Cascade / Remote Extraction"}, {m0, "Cascade / Extraction"}}},
      {kModePiece, kXt + "MODE_1_MSG", "Mode 1 Inactive",
       {{{kXt + "SPD_INL_RMT.AND"}, "Remote Speed / Remote Inlet"}, {{spd}, "Remote Speed / Inlet"},
        {{kRmtInl}, "Speed /Remote Inlet"}, {m1, "Speed / Inlet"}}},
      {kModePiece, kXt + "MODE_1_MSG_CASC", "Mode 1 Inactive",
       {{{kXt + "CASC_INL_RMT.AND"}, "Remote Cascade / Remote Inlet"}, {{casc}, "Remote Cascade / Inlet"},
        {{kRmtInl}, "Cascade /Remote Inlet"}, {m1, "Cascade / Inlet"}}},
      {kModePiece, kXt + "MODE_2_MSG", "Mode 2 Inactive",
       {{{kXt + "EXT_INL_RMT.AND"}, "Remote Extraction / Remote Inlet"}, {{kRmtInl}, "Extraction / Remote Inlet"},
        {{kRmtExt}, "Remote Extraction / Inlet"}, {m2, "Extraction / Inlet"}}},
      {kModePiece, kXt + "MODE_3_MSG", "Mode 3 Inactive",
       {{{kXt + "SPD_EXH_RMT.AND"}, "Remote Speed / Remote Exhaust"}, {{spd}, "Remote Speed / Exhaust"},
        {{kRmtExh}, "Speed / Remote Exhaust"}, {m3, "Speed / Exhaust"}}},
      {kModePiece, kXt + "MODE_3_MSG_CASC", "Mode 3 Inactive",
       {{{kXt + "CASC_EXH_RMT.AND"}, "Remote Cascade / Remote Exhaust"}, {{casc}, "Remote Cascade / Exhaust"},
        {{kRmtExh}, "Cascade / Remote Exhaust\""}, {m3, "Cascade / Exhaust\""}}},
      {kModePiece, kXt + "MODE_4_MSG", "Mode 4 Inactive",
       {{{kXt + "EXT_EXH_RMT.AND"}, "Remote Extraction / Remote Exhaust"}, {{kRmtExh}, "Extraction / Remote Exhaust"},
        {{kRmtExt}, "Remote Extraction / Exhaust"}, {m4, "Extraction / Exhaust"}}},
      {kModePiece, kXt + "MODE_5_6_MSG", "Mode 5 and 6 Inactive",
       {{{kXt + "INL_EXH_RMT.AND"}, "Remote Inlet / Remote Exhaust"}, {{kRmtInl}, "Inlet / Remote Exhaust"},
        {{kRmtExh}, "Remote Inlet / Exhaust"}, {m56, "Inlet / Exhaust"}}},
  };
  // One harness serves all the tables and several of them share remote flags, so the tables are
  // not independent of what an earlier one leaves raised.
  for (const Table& t : tables) checkPriority(app, t);
}

// Goes through the block in stages: the six pairs, the same places with the cascade enabled, the
// single controllers with no pair left, and last a pair raised on top of the singles to show that
// it wins.
TEST(OperatorMessages, RatioLimiterControlNamesThePairThenASingleController) {
  InCharge inCharge;
  AppHarness app;
  ASSERT_TRUE(allowCascade(app));  // a running unit, so that the cascade can be enabled
  // The places 1 to 6 are also the pair numbers from which the limit piece forms its Modbus code,
  // so their order matters beyond this test.
  const Table pairs{kModePiece, kXt + "RATIO_LIM_CONTROL", "No Ratio Limit Control",
                    {{mode("SPD_EXT", "SPD", "EXT"), "Speed / Extraction"},
                     {mode("SPD_INL", "SPD", "INL"), "Speed / Inlet"},
                     {mode("INL_EXT", "EXT", "INL"), "Extraction / Inlet"},
                     {mode("SPD_EXH", "SPD", "EXH"), "Speed / Exhaust"},
                     {mode("EXT_EXH", "EXH", "EXT"), "Extraction / Exhaust"},
                     {mode("INL_EXH", "EXH", "INL"), "Inlet / Exhaust"}}};
  // This runs while the cascade is still off; once it is enabled, the same conditions give other
  // texts for modes 0, 1 and 3.
  checkEachAlone(app, pairs);
  // Cascade enabled: modes 0, 1 and 3 take the cascade wording, the others have none.
  setCascadeEnabled(app, true);
  // The enable has to work its way through the 160 ms group first. Asserting it before the table
  // makes a cascade that did not enable show up as such, and not as a row of wrong texts.
  runPasses(app, kR160, 2);
  ASSERT_TRUE(app.getBool("IFACE_OUT_CASC.ENABLED.B_NAME"));
  // The numbers stay those of the speed wording: entry 1 is "Speed / Extraction" or "Cascade /
  // Extraction". Entry 3 has no speed controller in its pair and keeps its text.
  const Table cascade{kModePiece, kXt + "RATIO_LIM_CONTROL", "No Ratio Limit Control",
                      {{mode("SPD_EXT", "SPD", "EXT"), "Cascade / Extraction"},
                       {mode("SPD_INL", "SPD", "INL"), "Cascade / Inlet"},
                       {mode("INL_EXT", "EXT", "INL"), "Extraction / Inlet"},
                       {mode("SPD_EXH", "SPD", "EXH"), "Cascade / Exhaust\""}}};
  checkEachAlone(app, cascade);
  setCascadeEnabled(app, false);
  runPasses(app, kR160, 2);
  // Every pair comes before every single controller, so a pair left standing would hide entries 7
  // to 14.
  lowerAll(app, pairs);
  // The six empty rows only hold the places of the pairs, so that the singles keep their real
  // numbers: "Remote Speed Only" is 7 and "Exhaust Only" is 14.
  const Table singles{kModePiece, kXt + "RATIO_LIM_CONTROL", "No Ratio Limit Control",
                      {{{}, ""}, {{}, ""}, {{}, ""}, {{}, ""}, {{}, ""}, {{}, ""},
                       {{kXt + "RMT_SPEED_ACT.OR"}, "Remote Speed Only"},
                       {{"IN_CNTL_PID.SPD_PRIO.AND"}, "Speed Only"},
                       {{kRmtExt}, "Remote Extraction Only"},
                       {{"IN_CNTL_PID.EXT_PRIO.AND"}, "Extraction Only"},
                       {{kRmtInl}, "Remote Inlet Only"},
                       {{"IN_CNTL_PID.INL_PRIO.AND"}, "Inlet Only"},
                       {{kRmtExh}, "Remote Exhaust Only"},
                       {{"IN_CNTL_PID.EXH_PRIO.AND"}, "Exhaust Only"}}};
  checkPriority(app, singles, 7);  // entries 1 .. 6 above
  // A coupled pair before any controller alone, worded with the remote set points in use.
  for (const std::string& name : pairs.entries[0].raise) app.setBool(name, true);
  // The remote flags of the singles are still raised. The pair takes its text from the mode 0
  // message, where remote speed comes before remote extraction, hence "Remote Speed / Extraction"
  // although both set points are flagged remote.
  runMessagePiece(app, kModePiece);
  EXPECT_EQ(app.getInt(singles.block + ".MSG_SEL"), 1);
  EXPECT_EQ(app.getText(singles.block + ".B_TO_STR"), "Remote Speed / Extraction");
}

// The limit flags by their short names.
std::vector<std::string> limits(std::initializer_list<const char*> flags) {
  // Expands each short name into a full signal name: limits({"MAX_P_LMT"}) gives
  // IFACE_OUT_RATIO.MAX_P_LMT.B_NAME. The strings are built here, so nothing returned refers to
  // the initializer list, which ends with the call.
  std::vector<std::string> names;
  for (const char* f : flags) names.push_back(kRatio + f + ".B_NAME");
  return names;
}

// A pair of limits also fulfils the entries of its two members: Max P with Max HP holds for
// entries 6, 18 and 23. Entry 6 is shown only because the pairs stand before the singles, so a new
// pair belongs above entry 18.
TEST(OperatorMessages, MapLimitNamesBothLimitsBeforeEitherAlone) {
  AppHarness app;
  const Table t{kLimitPiece, kXt + "LIMIT_MESSAGE", "Not Limited",
                {{limits({"LP_LMTR_CTRL"}), "LP Limiter -"},
                 {limits({"MAX_HP_LMT", "MIN_LP_LMT"}), "Map Limit - Min LP & Max HP -"},
                 {limits({"MIN_P_LMT", "MIN_LP_LMT"}), "Map Limit - Min LP & Min P -"},
                 {limits({"MIN_LP_LMT", "MIN_HP_LMT"}), "Map Limit - Min LP & Min HP -"},
                 {limits({"MAX_P_LMT", "MIN_LP_LMT"}), "Map Limit - Min LP & Max P -"},
                 {limits({"MAX_P_LMT", "MAX_HP_LMT"}), "Map Limit - Max P & Max HP -"},
                 {limits({"MAX_P_LMT", "MAX_S_LMT"}), "Map Limit - Max P & Max S -"},
                 {limits({"MAX_P_LMT", "MAX_LP_LMT"}), "Map Limit - Max P & Max LP -"},
                 {limits({"MAX_HP_LMT", "MAX_S_LMT"}), "Map Limit - Max HP & Max S -"},
                 {limits({"MAX_LP_LMT", "MAX_HP_LMT"}), "Map Limit - Max HP & Max LP -"},
                 {limits({"MAX_LP_LMT", "MAX_S_LMT"}), "Map Limit - Max LP & Max S -"},
                 {limits({"MAX_LP_LMT", "MIN_P_LMT"}), "Map Limit - Max LP & Min P -"},
                 {limits({"MAX_LP_LMT", "MIN_HP_LMT"}), "Map Limit - Max LP & Min HP -"},
                 {limits({"MIN_P_LMT", "MIN_HP_LMT"}), "Map Limit - Min HP & Min P -"},
                 {limits({"MIN_P_LMT", "MAX_S_LMT"}), "Map Limit - Min P & Max S -"},
                 {limits({"MIN_FLW_LMT", "MIN_P_LMT"}), "Map Limit - Min Flow & Min P -"},
                 {limits({"MIN_FLW_LMT", "MIN_LP_LMT"}), "Map Limit - Min Flow & Min LP -"},
                 {limits({"MAX_P_LMT"}), "Map Limit - Max P -"},
                 {limits({"MIN_P_LMT"}), "Map Limit - Min P -"},
                 {limits({"MAX_S_LMT"}), "Map Limit - Max S -"},
                 {limits({"MAX_LP_LMT"}), "Map Limit - Max LP -"},
                 {limits({"MIN_LP_LMT"}), "Map Limit - Min LP -"},
                 {limits({"MAX_HP_LMT"}), "Map Limit - Max HP -"},
                 {limits({"MIN_HP_LMT"}), "Map Limit - Min HP -"},
                 {limits({"MIN_FLW_LMT"}), "Map Limit - Min Flow -"}}};
  // The entries are tried one at a time because single limits raised together form pairs: Min LP
  // added to Min HP already selects entry 4, so raising the list step by step from the bottom
  // could not reach entry 22.
  checkEachAlone(app, t);
  EXPECT_FLOAT_EQ(app.getReal(kXt + "MAP_LIMIT_MESSAGE.OUT_1"), 25.0f);
  lowerAll(app, t);
  // The piece has to run once more after the flags are lowered, since the text and its number
  // change only when it is executed.
  runMessagePiece(app, kLimitPiece);
  EXPECT_EQ(app.getText(t.block + ".B_TO_STR"), "Not Limited");
  EXPECT_FLOAT_EQ(app.getReal(kXt + "MAP_LIMIT_MESSAGE.OUT_1"), 0.0f);
}

// The limit messages use numbers up to 25, and adding 22 puts the first single controller, entry
// 7, at 29. The case with mode 3 shows that the mode plays no part for a single: 4 x 3 + 7 would
// give 19.
TEST(OperatorMessages, RatioLimiterCodeSpreadsPairsByModeAndMovesSinglesPastTheLimits) {
  AppHarness app;
  struct Case {
    int entry, mode;
    float code;
  } cases[] = {
      {7, 3, 29.0f}, {14, 0, 36.0f},  // a single controller: entry + 22
      {1, 0, 1.0f},  {6, 5, 26.0f},   // a pair: 4 x mode + entry
      {0, 2, 8.0f},                   // no control: 4 x mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The number is written straight into the message block. Only the limit piece runs afterwards,
    // not the mode piece that would select the entry from its conditions, so each case can combine
    // any entry with any mode.
    app.setInt(kXt + "RATIO_LIM_CONTROL.MSG_SEL", c.entry);
    app.setInt(kRatio + "MODE.I_NAME", c.mode);
    runMessagePiece(app, kLimitPiece);
    EXPECT_FLOAT_EQ(app.getReal(kXt + "RATLIM_VAL.OUT_1"), c.code);
  }
}

// Checks two outputs of the start piece: the selected text and the code looked up from its number.
// The code holds its last value when no entry applies, which makes the order of the steps below
// matter.
TEST(OperatorMessages, ExtractionTurbineParameterAndItsCode) {
  AppHarness app;
  const std::string list = "MESS_CONVERT.EXTTARNE_LIST1.A_MUX_N_1";
  // A map limit counts in this list only while the unit is on the ratio limiter, so each limit is
  // raised together with that flag.
  auto onMap = [&](const char* flag) { return std::vector<std::string>{kOnRatio, kRatio + flag + ".B_NAME"}; };
  const Table t{kStartPiece, "MESS_CONVERT.EXT_TARNE_CNTRL_MESS1", "Contoling Parameter",
                {{{kXt + "LPMIN_MAXHP.AND", kOnRatio}, "Controling at two limits"},
                 {{kVlv + "HP_LSS_HI_LIM_I.B_NAME"}, "Max Actuator"},
                 {{kMess + "HP_VLV_LIM_MESS.AND"}, "HP Valve Limiter"},
                 {onMap("MAX_S_LMT"), "Max Power Limit"},
                 {onMap("MIN_LP_LMT"), "LP Min Limit"},
                 {onMap("MIN_HP_LMT"), "HP Min Limit"},
                 {onMap("MAX_LP_LMT"), "LP Max Limit"},
                 {onMap("MAX_HP_LMT"), "HP Max Limit"},
                 {{"IFACE_OUT_AUX.RMT_AUX_IN_CONTROL.B_NAME"}, "Remote Auxiliary"},
                 {{kVlv + "ACT_LSS_SEL_2.B_NAME"}, "Auxiliary Control"},
                 {{kMess + "PRMT_13.AND"}, "Manual Start"},
                 {{kMess + "PRMT_14.AND"}, "Auto Start"},
                 {{kMess + "PRMT_15.AND"}, "Semi Auto Start"},
                 {{kMess + "PRMT_16.AND"}, "Idle / Rated Start"},
                 {{kMess + "PRMT_17.AND"}, "Auto Start Sequence"},
                 {{"SYNC_SEL.SYNC_CTRL.AND"}, "Synchronizing"},
                 {{"LOAD_SHARE.LS_CTRL.AND"}, "Load Share / Speed"},
                 {{"IFACE_OUT_LOAD.ISOCH_CTRL.B_NAME"}, "Frequency / Speed"},
                 {{"SPDC.B03_STEP.SFC_STEP"}, "Remote Cascade/Speed"},
                 {{"SPDC.B02_STEP.SFC_STEP"}, "Cascade / Speed"},
                 {{"IFACE_OUT_SPEED.RMT_SPD_ACTIVE.B_NAME"}, "Remote Speed"},
                 {{kMess + "PRMT_25.AND"}, "Speed / On-Line"},
                 {{kVlv + "HP_LSS_SEL_1.B_NAME"}, "Speed / Off-Line"}}};
  // The start value can be seen only before any entry has been selected. Once the table has been
  // checked, the code no longer returns to 0 by itself.
  lowerAll(app, t);
  runMessagePiece(app, kStartPiece);
  EXPECT_FLOAT_EQ(app.getReal(list), 0.0f);  // no entry yet: the code keeps its start value
  checkEachAlone(app, t);
  // In general the code is 24 minus the entry, so entry 1 gives 23 and entry 9 gives 15. Entries 5
  // to 8, the LP and HP limits, run the other way, from 16 up to 19, so the list cannot be
  // replaced by a formula.
  const float codes[] = {23, 22, 21, 20, 16, 17, 18, 19, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
  for (int n = 1; n <= 23; ++n) {
    // Entries share the ratio limiter flag and the first one wins, so the conditions of the
    // previous round must be gone before the next are raised.
    lowerAll(app, t);
    for (const std::string& name : t.entries[n - 1].raise) app.setBool(name, true);
    runMessagePiece(app, kStartPiece);
    EXPECT_FLOAT_EQ(app.getReal(list), codes[n - 1]) << "entry " << n;
  }
  // Off the ratio limiter the limits are no reason; with nothing left the last code stays.
  lowerAll(app, t);
  // Entry 4 needs the ratio limiter flag as well, so this limit alone selects nothing. The 1
  // expected below is left over from entry 23, the last round of the loop.
  app.setBool(kRatio + "MAX_S_LMT.B_NAME", true);
  runMessagePiece(app, kStartPiece);
  EXPECT_EQ(app.getInt(t.block + ".MSG_SEL"), 0);
  EXPECT_FLOAT_EQ(app.getReal(list), 1.0f);
}

// The input is the entry number of the first test's table, not that of the list in the test
// before, and the codes differ too: "Max Actuator" is entry 6 with code 20 here, but entry 2 with
// code 22 there.
TEST(OperatorMessages, StatusLineEntryTranslatesIntoTheExtractionTurbineCode) {
  AppHarness app;
  const float codes[] = {23, 22, 24, 25, 26, 20, 27, 19, 28, 29, 18, 17, 30, 31, 32, 33, 16, 15,
                         14, 13, 12, 11, 10, 9,  8,  7,  6,  34, 35, 5,  4,  3,  36, 2,  1};
  const std::string out = "MESS_CONVERT.ENHTARN_CONT_PARA.A_MUX_N_1";
  for (int n = 1; n <= 35; ++n) {
    // The number is set directly and only the start piece is run, so no condition has to be raised
    // for the 35 entries.
    app.setInt(kMess + "CONT_PARA_INT.I_NAME", n);
    runMessagePiece(app, kStartPiece);
    EXPECT_FLOAT_EQ(app.getReal(out), codes[n - 1]) << "entry " << n;
  }
  // Speed off-line (36) and the default (0) keep the last code.
  for (int n : {36, 0}) {
    // The loop above ended on entry 35 with code 1, and that is the value held here. Running the
    // entries in another order would change what these two cases must expect.
    app.setInt(kMess + "CONT_PARA_INT.I_NAME", n);
    runMessagePiece(app, kStartPiece);
    EXPECT_FLOAT_EQ(app.getReal(out), 1.0f) << "entry " << n;
  }
}

}  // namespace
