// A CAN actuator unit's alarm list as the svc tool reads it by its handle, and the unit's names
// of the alarm list's window under the instance.
#include <string>

#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/service/accounts.h"
#include "tests/service/definition.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

using namespace appclock;

// The alarms are raised in two passes, 74 alone and then 6 and 83 together, so a list sorted by
// entry number would fail here: 74 has to stay in front.
TEST(Rx4AlarmListService, TheToolReadsUnitOnesListInArrivalOrder) {
  rig::Controller c(1.0, {}, "");
  rig::installAccounts();
  const std::string login = "--port " + std::to_string(c.port()) + " --user service ";
  // Each call passes the login again and expects exit status 0. Output without a newline is kept
  // whole, since npos + 1 wraps to 0.
  auto tool = [&](const std::string& args) {
    const support::CommandRun r = svcTool(login + args, "SVC_PASSWORD=s3rvice");
    EXPECT_EQ(r.status, 0) << args << ": " << r.out;
    return r.out.substr(r.out.find('\n') + 1);  // after the login line
  };
  HeldValues held(c.app);
  held.hold("CNFG_RX4.SHOW_N1.OR", true);
  held.hold("_ub164.ORVD_ALM.OR", false);
  held.hold("_ub164.ALMRST_CMD.OR", false);
  runPasses(c.app, kR160, 1);
  EXPECT_EQ(tool("list RX4_DATA.UNIT1.AL_MSG"), "");

  held.hold("_ub164.ID244A_STAT.OUT_10_1", true);  // entry 74
  runPasses(c.app, kR160, 1);
  // Both are set before the same pass, so neither arrives first; the list then gives 6 before 83.
  held.hold("_ub164.ID2446_STAT.OUT_6_1", true);
  held.hold("_ub164.AN_BAKUP_FLT.B_NAME", true);
  runPasses(c.app, kR160, 1);
  // No times in these lists: every item reads zero.
  EXPECT_EQ(tool("list RX4_DATA.UNIT1.AL_MSG"), "74 0.000000\n6 0.000000\n83 0.000000\n");
  // The value is 2 with three entries listed: the entries came in two passes.
  EXPECT_EQ(tool("read RX4_DATA.UNIT1.AL_MSG.STATE_CNT"), "RX4_DATA.UNIT1.AL_MSG.STATE_CNT = 2\n");
  EXPECT_EQ(tool("list RX4_DATA.UNIT2.AL_MSG"), "") << "unit 2 has a list of its own";

  // The reset removes only 74, whose input is false by then; 6 and 83 are still held true and keep
  // their order.
  held.hold("_ub164.ID244A_STAT.OUT_10_1", false);
  held.hold("_ub164.ALMRST_CMD.OR", true);
  runPasses(c.app, kR160, 1);
  EXPECT_EQ(tool("list RX4_DATA.UNIT1.AL_MSG"), "6 0.000000\n83 0.000000\n");
  vx::clearAccounts();
}

TEST(Rx4AlarmListService, TheUnitsNamesOfItsSettingsAndResults) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const svc::Catalog catalog = rig::Definition(*t).catalog();
  // Unit numbers don't run on with the sheets: units 1 to 4 are _ub164 to _ub167, but unit 9 is
  // _ub168.
  const std::pair<const char*, const char*> items[] = {
      {"RX4_DATA.UNIT1.QT_DEV_TAG", "_ub164.DEV_TAG.IN"},
      {"RX4_DATA.UNIT2.DMPV_OPEN_IN", "_ub165.DMPVOPEN_CMD.IN_2"},
      {"RX4_DATA.UNIT9.DMPV_CLOSE_IN", "_ub168.DMPVCLOSE_CMD.IN_2"},
      {"RX4_DATA.UNIT4.ALM_SUM_OP", "_ub167.AL_MSG.LATCH_AE"},
      {"RX4_DATA.UNIT3.DEVICE_TAG", "_ub166.DEV_TAG.S_NAME"},
      {"RX4_DATA.UNIT1.QT_OVRD_ALM81", "_ub164.ALMS_OVRD.IN_31"},
      {"RX4_DATA.UNIT9.QT_OVRD_ALM81", "_ub168.ALMS_OVRD.IN_31"},
  };
  for (const auto& [item, variable] : items) EXPECT_EQ(rig::Definition::variableOf(catalog, item), variable) << item;
}

}  // namespace
