// The trip-and-throttle valve as the service tool sees it: every variable of the valve's block and
// of its configuration sheet under its own name, the block's pins under the instance, a momentary
// command written by the tool, which lapses after 60 s, and the valve's position from actuator
// unit 9 or the analog input.
#include <string>
#include <utility>
#include <vector>

#include "executive/runwords.h"
#include "tests/app_service/commissioning.h"
#include "tests/application/analog_inputs.h"
#include "tests/application/app_clock.h"
#include "tests/application/full_arc.h"
#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

// Block names with the fields to look for: "A.B C" stands for A.B and A.C.
std::vector<std::string> expand(const std::string& sheet, const std::vector<std::string>& blocks) {
  std::vector<std::string> names;
  for (const std::string& entry : blocks) {
    // Each entry needs its dot. Without one, npos + 1 wraps to 0 and the whole entry would serve
    // as both block and field. Only the first dot splits, and other marks in a block name, as in
    // "P_LIM_2_RUN:IN_3!", pass through unchanged.
    const std::size_t dot = entry.find('.');
    const std::string block = entry.substr(0, dot);
    std::string fields = entry.substr(dot + 1);
    // For "NO_MOM_RST.ONE_SHOT R_TIME" the fields are "ONE_SHOT R_TIME": the first turn finds the
    // space at 8 and takes ONE_SHOT, the second starts at 9, finds no space and takes R_TIME. The
    // step must carry npos over as it is, since npos + 1 is 0 and would start the walk again
    // without end.
    for (std::size_t at = 0, space; at != std::string::npos; at = space == std::string::npos ? space : space + 1) {
      space = fields.find(' ', at);
      // With no further space the count is npos, which takes the rest of the string. Fields must
      // stand one space apart, because a double space would add a name with an empty field.
      names.push_back(sheet + "." + block + "." + fields.substr(at, space == std::string::npos ? space : space - at));
    }
  }
  return names;
}

// Names alone are checked here: the test runs no pass and reads no value. It gathers table names
// sheet by sheet, turns each into the name the tool shows, and expects the catalog to lead back to
// the same table name.
TEST(TtvService, EveryVariableOfTheValveAndItsConfigurationHasItsName) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const svc::Catalog catalog = rig::Definition(*t).catalog();
  const std::string ttv = appclock::instanceSheet("CNFG_TTV.HP_INLET_TTV");
  // The number is pinned because the lapse test below addresses the valve's block in the
  // application as _ub61. If the instance is renumbered, this line tells why those names no longer
  // fit.
  ASSERT_EQ(ttv, "_ub61");
  std::vector<std::string> names = expand(ttv, {
      // 20 ms: commands, demand, feedback and states
      "TTV_CAN_OK.B_NAME", "USE_DI_DMD.AND", "UNIT_SD.B_NAME", "NO_MOM_LWR.NOT", "NO__MOM_RSE.NOT",
      "LWR_DMD.AND", "GO_MIN.OR", "INST_RATE.OR",
      "COMMANDS.OUT_1 OUT_2 OUT_3 OUT_4 OUT_5 OUT_6 IN_1 IN_2 IN_3 IN_4 IN_5 IN_6",
      "NO_MOM_LWR_RST.ONE_SHOT R_TIME", "NO_MOM_RST.ONE_SHOT R_TIME", "FRC_LWR.B_ACTION ACT_OUT",
      "FRC_RSE.B_ACTION ACT_OUT",
      "THROTTLE__DMD.RAMP REV_RAMP MOVING_UP MOVING_DN POS_SEL P_LIM_1 P_LIM_2 P_LIM_3 P_LIM_4",
      "AI_POSFDBK.A_NAME", "DMD_AT_N9.A_MIN", "DMD_AT_TTV.A_SW", "ABV99.A_COMPARE A_EQUAL",
      "ABV_WU_MAX.A_COMPARE A_EQUAL", "BLW_TARGET.A_COMPARE A_EQUAL", "CAN_POSFDBK.A_NAME",
      "CLOSE_LIM_FDBK.OR", "POS_OF_TTV.A_SW", "POS_FB.A_SW", "FB_ABV_WUMAX.A_COMPARE A_EQUAL", "INHIB_WU.OR",
      "WARMUP.NOR", "THROTTLING.NOR", "P_LIM_2_RUN:IN_3!.NOT", "P_LIM_2_RUN.AND",
      "MODE_INT.A_OUT_1 I_OUT_1 B_OUT_1 ALM", "NOT_MAX.NOT", "OPEN_LIM_FDBK.OR", "RAZ_DMD.AND",
      "ZMINUS1_1.ZMINUS1", "AT_PSTDMD.ZMINUS1_B", "P_LIM_1_DLY.ZMINUS1_B", "P_LIM_2.ZMINUS1_B",
      "MOVDN_DLY.ZMINUS1_B",
      // 80 ms
      "NOTSD.NOT", "RDY_STATE.AND", "DEACT_PST.ZMINUS1_B", "TTV_FINALDMD.A_NAME", "POSFDBK.A_SW",
      "DIFF.SUBTRACT", "ABS_DIFF.ABSOLUTE", "TOL_OK.A_COMPARE", "DMD_HI.A_COMPARE", "DMD_LO.A_COMPARE",
      "LWR_OK.OR", "CLOSE_CMD_M.B_NAME", "CLOSE_RATE.A_NAME IN", "OPEN_RATE.A_NAME IN",
      "FARCDONE_RATE.MULTIPLY IN_2", "WARMUP_ENA.B_NAME", "UNIT_STARTED.B_NAME", "WUP_CANCEL.B_NAME",
      "DI_CLOSE_LIM.B_NAME", "DI_OPEN_LIM.B_NAME", "F2P_XFER_CMPLT.B_NAME", "TTV_STRT_ACTIV.B_NAME",
      "TTV_STRT_RAZ.B_NAME", "PST_INHIB.B_NAME", "WU_BI_ON.B_ACTION", "WU_BI_OFF.B_ACTION", "NOT_BI.NOT",
      "WU_ENA_CMD.OR IN_4", "WU_DIS_CMD.OR IN_3", "WARMUP_MODE.LATCH_R", "WUP_STRT_DLY.A_NAME IN",
      "WUP_MODE_STRT.DELAY R_TIME", "GOTO_ZERO.NOT", "CLOSE_TT_OS.ONE_SHOT", "GOTO_CMD.B_ACTION RST_1",
      "PST_DONE.NOT", "OFF_MAX.AND", "PST_ACTIV.LATCH", "PST_DEACT.AND", "FARC_RAZ1.AND", "FARC_RAZ2.AND",
      "GO_MAX.OR", "TTV_STRT_LIM.A_NAME", "MAX_STARTUP.A_SW", "WARMLIM_DMD.A_NAME IN", "MAX_WARMUP.A_SW",
      "NORM_MODE.NOT", "N9_CLOSE_LIM.B_NAME", "N9_OPEN_LIM.B_NAME", "OPEN_CMD_M.B_NAME", "PST_DMD.A_NAME IN",
      "PST_RATE.A_NAME IN", "RAZ_OK.OR", "SD_STATE.AND", "TTV_ABV_PST.NOT", "TTV_DI_DMD.A_NAME",
      // 160 ms
      "DMDPOSDIFF.NOT", "DI_CMDS_ONLY.B_NAME", "DI_CMDS_USED.B_NAME", "ENA_TOL_CHK.B_NAME IN",
      "FDBKAVAIL.B_NAME", "ENA_POSCHK.AND", "FOLLOW.AND", "INHIB_RAZLOW.NOT", "LIMSW_AVAIL.B_NAME",
      "NO_POSFDBK.NOT", "POSDIFF_TOL.A_NAME IN",
  });
  // These names already stand under the sheet the tool shows, so the loop below looks them up
  // unchanged.
  for (const std::string& n : expand("CNFG_TTV", {
           "NO_AIFLT.NOT", "AI_FDBK_OK.AND", "CAN_HEALTH_ID9.B_NAME", "ID9_CAN_OK.AND", "FDBK_SRC.A_SW",
           "TTVFDBK.A_SW", "DEMAND_VALUE.A_NAME", "FINAL_DMD.ZMINUS1", "TEST.OR IN_1", "TEST_DMD_OUT.A_SW",
           "DMD_OUT.A_NAME", "FDBK_AVAIL.OR", "WU_HP_LP.B_SW", "WUP_DISABLED.NOT",
           "TRIG_HP_CLS.ONE_SHOT R_TIME DLY_TIME", "AI_ACTIVE.AND", "TTV_AI_CNFG.B_NAME", "DMD1_ACTIVE.AND",
           "TTV_DMD1_CNFG.B_NAME", "DMD2_ACTIVE.AND", "TTV_DMD2_CNFG.B_NAME", "DO_ACTIVE.AND IN_3",
           "TTV_DO_CNFG.B_NAME", "TTV_DMD_CNFGD.OR", "NO_TTVDMD.NOT", "ONLY_DI.AND", "LIM_ACTIVE.AND",
           "TTV_LIM_CNFG.B_NAME", "LIM_AVAIL.OR", "QX9_CAN.OR", "TTV_FA_CHK.AND", "FARC_AVAIL.AND",
           "DMD_POS_ALM.B_NAME", "BYPASS_CAN.B_NAME IN", "ENA_CAN_SD.B_NAME IN", "ENA_SD_FROMTTV.B_NAME IN",
           "ENA_TTV_STRT.B_NAME IN", "WUP_ALM_DIS.B_NAME IN", "AO_CNFGD.I_OUT_1 I_OUT_2 A_OUT_1 B_OUT_1 ALM",
           "FLASH.AND", "TTVW_OS.ONE_SHOT", "TTVW_ON_FLASH.B_NAME", "SDW_DLY.DELAY", "TRIG.NOT",
           "RETRIG.ZMINUS1_B", "FARC_CMDS.OUT_1 OUT_6 IN_1 IN_6", "FARC_OFF.OR IN_2", "FARC_ON.OR IN_2",
           "SW_2_FARC.LATCH_R", "INHIB_PST.OR IN_2", "OVRD_WU_EVNTS.OR IN_3", "SPD_OVR_MING.AND",
           "WU_TRIP.B_ALARM LIGHT HORN", "SPD_SENSED.AND", "WU_ALM.B_ALARM DLY_TIME", "SPD_SEEN.B_SW",
           "START_CMD.B_NAME", "TTV_CLOSE_LIMSW.B_NAME", "TTV_OPEN_LIMSW.B_NAME", "WARMUP_CMD.OR IN_1",
           "TT_WARMUP.AND"}))
    names.push_back(n);
  // The start sheet adds the demand select and ramp that belong to the valve's start, again under
  // names that need no translation.
  for (const std::string& n : expand("TTV_START", {"FARC_TTVDMD.LSS_BUS SEL_1 SEL_2 HI_LIM_I LO_LIM_I",
                                                   "GO_MIN_HP.OR IN_3",
                                                   "FARC_HP.RAMP REV_RAMP MOVING_UP MOVING_DN POS_SEL P_LIM_1 P_LIM_2"}))
    names.push_back(n);
  // The valve's own variables stand under the instance in the definition, under its number in the table.
  for (const std::string& name : names) {
    // rfind from position 0 tests for a prefix, and the dot in it keeps a sheet such as _ub610
    // from matching. Thus "_ub61.COMMANDS.IN_2" is shown as "CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_2",
    // while a CNFG_TTV or TTV_START name stays as it is.
    const std::string shown = name.rfind(ttv + ".", 0) == 0 ? "CNFG_TTV.HP_INLET_TTV" + name.substr(ttv.size()) : name;
    EXPECT_EQ(rig::Definition::variableOf(catalog, shown), name) << shown;
  }

  // A pin is a second name for a variable inside the block: TTV_MODE must lead to
  // _ub61.MODE_INT.I_OUT_1. The last three pins lead to an IN field, the others to a block's
  // result.
  const std::pair<const char*, const char*> pins[] = {
      {"OPEN_TTV_CMD", "FRC_RSE.B_ACTION"}, {"CLOSE_TTV_CMD", "FRC_LWR.B_ACTION"},
      {"RUN_TTV_FULLOPEN", "P_LIM_2_RUN.AND"}, {"TTV_MODE", "MODE_INT.I_OUT_1"},
      {"FULLOPEN_LIM", "OPEN_LIM_FDBK.OR"}, {"FDBK_AVAIL", "FDBKAVAIL.IN"},
      {"OC_LIMSW_AVAIL", "LIMSW_AVAIL.IN"}, {"ENA_TOL_CHK_IN", "ENA_TOL_CHK.IN"},
  };
  for (const auto& [pin, variable] : pins)
    EXPECT_EQ(rig::Definition::variableOf(catalog, std::string("CNFG_TTV.HP_INLET_TTV.") + pin), ttv + "." + variable)
        << pin;
}

// The lower command written once by the tool holds for 60 s of 20 ms passes, then falls with its
// input.
TEST(TtvService, ALowerWrittenByTheToolLapsesAfterSixtySeconds) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const auto& t = session.t;
  // The tool writes under the instance name, and the checks below read the same block under its
  // table name, _ub61.
  ASSERT_EQ(t->client.writeByName("CNFG_TTV.HP_INLET_TTV.COMMANDS.IN_2", svc::Value::boolean(true)), 0);
  // Nominally 60 / 0.02 gives 3000 passes; the helper supplies the count the timer is held to. The
  // step given here must be the period of the group run below.
  const int limit = appclock::timerPasses(60.0f, 0.02f);
  // The 50 passes beyond the limit let a command that fails to lapse show up as a count above it.
  // Stopping at the limit would hide that.
  EXPECT_EQ(appclock::passesWith(c.app, appclock::kR20, limit + 50, "_ub61.COMMANDS.OUT_2"), limit);
  EXPECT_FALSE(c.app.getBool("_ub61.COMMANDS.IN_2"));
}

// The position the tool reads: unit 9's while its link is good; with the unit's receive PDOs lost,
// the analog input's; with that input faulted too, 0.0.
TEST(TtvService, ThePositionFollowsUnitNineThenTheAnalogInputThenNone) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  // This word is a global outside the controller object, so its value is kept to be put back after
  // the last step.
  const std::uint32_t savedMaster = VmeMasterController;
  VmeMasterController = 1;  // the input's filter runs in the controller in charge
  // Set once for all steps, and far from unit 9's 30.0, so that the value read tells which source
  // was chosen.
  appclock::analogPosition(c.app, 70.0f);
  const struct {
    bool link, analogFault;
    float position;
  } steps[] = {{true, false, 30.0f}, {false, false, 70.0f}, {false, true, 0.0f}};
  // The steps run in order on one controller, each taking away one more source.
  for (const auto& s : steps) {
    SCOPED_TRACE(::testing::Message() << "link " << s.link << ", analog fault " << s.analogFault);
    // Unit 9 is given 30.0 in every step, so only the link state changes between the first two.
    appclock::unit9Position(c.app, 30.0f, s.link);
    analogin::channelFault(c.app, 8, s.analogFault);
    // Three passes of the 160 ms group, 0.48 s, give the link, the fault and the position time to
    // work through to the variable read below.
    appclock::runPasses(c.app, appclock::kR160, 3);
    svc::Value link, position;
    ASSERT_EQ(session.t->client.readByName("RX4_DATA_N9.CAN_OK.NOT", &link), 0);
    // Despite its name this variable carries the chosen position, which is unit 9's in the first
    // step.
    ASSERT_EQ(session.t->client.readByName("CNFG_TTV.HP_INLET_TTV.AI_POSFDBK.A_NAME", &position), 0);
    // The block is a NOT, yet its output is true while the link is good. Checking it shows that
    // the step's link state really took hold before the position is judged.
    EXPECT_EQ(link.word != 0, s.link);
    EXPECT_NEAR(position.asReal(), s.position, 0.01f);
  }
  VmeMasterController = savedMaster;
}

}  // namespace
