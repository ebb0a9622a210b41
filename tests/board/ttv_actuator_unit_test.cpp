// The trip-and-throttle valve driven over CAN by actuator unit 9 on network A, with "trip when the
// valve is shut down" on, set up by the service tool in the power-up's configuration window. A unit
// that falls silent leaves the valve without its CAN demand: with no analog demand to fall back on
// the valve counts as shut down and the unit trips, logged as such; with a healthy analog backup
// the valve runs on that; a unit that answers trips nothing.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "sim/rx4/rx4_node.h"
#include "tests/board/can_frames.h"
#include "tests/board/event_log_task.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

constexpr std::int32_t kTtvDemand1Function = 47;  // the analog output function of the valve's demand 1
const std::string kTtvTripLine = "SHUTDOWNS.ANY.SEL_48,TRIP_048 T&T Valve has Tripped";

struct UnitLinkCase {
  const char* what;
  bool analogBackup, silent;
  bool shutDown;
};
void PrintTo(const UnitLinkCase& c, std::ostream* os) { *os << c.what; }

class TtvActuatorUnit : public ::testing::TestWithParam<UnitLinkCase> {
 protected:
  void SetUp() override { log.start(); }
  void TearDown() override { log.stop(); }

  BoardRig rig{withNetworks()};
  EventLogTask log;
  sim::Rx4Node unit9{0, 9};
};

TEST_P(TtvActuatorUnit, ALostLinkShutsTheValveDownOnlyWithoutAnAnalogDemandLeft) {
  const UnitLinkCase& c = GetParam();
  unit9.set(0x245B, 8);  // the unit takes its demand over CAN
  for (const char* s : {"TTV_USED", "QX9_TTV_USED", "TTV_CAN_ENA", "ENA_SD_FROMTTV"})
    rig.write(std::string("CNFG_TTV.") + s + ".IN", true);
  rig.write("CNFG_RX4.ENA_RX4_CAN.IN", true);
  if (c.analogBackup) {
    rig.write("CNFG_TTV.TTV_DMD1_USED.IN", true);
    rig.writeInt("CNFG_AO.AO_01.FUNCT_C", kTtvDemand1Function);
  }
  ASSERT_TRUE(rig.svcFlag("MASTER.IO_LOCK_OR_PWR.B_NAME")) << "written in the configuration window";
  ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.svcInt("CNFG_CAN1.DRVRS_NTW.STATE") == 2; }), 0);
  rig.passes10(100);
  unit9.start();
  ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.svcFlag("RX4_DATA_N9.CAN_OK.NOT"); }), 0);
  rig.passes10(400);
  // Until the unit is first heard it counts as lost; what start-up latched so is cleared while it answers.
  rig.write("RESET.DEBUG_RST.TRIGGER", true);
  rig.passes10(100);
  rig.write("RESET.DEBUG_RST.TRIGGER", false);
  rig.passes10(100);
  ASSERT_TRUE(rig.svcFlag("CNFG_TTV.QX9_9_USED.B_NAME"));
  ASSERT_EQ(rig.svcFlag("CNFG_TTV.TTV_DMD1_CNFG.B_NAME"), c.analogBackup);
  if (c.analogBackup) {
    ASSERT_FALSE(rig.svcFlag("RX4_DATA_N9.AI_BCKUP_FLT.B_SW")) << "the backup is healthy";
  }
  ASSERT_FALSE(rig.svcFlag("SHUTDOWNS.SD_48.B_ALARM"));
  const std::size_t logged = log.lines(kTtvTripLine).size();

  unit9.setSilent(c.silent);
  rig.passes10(500);
  EXPECT_EQ(rig.svcFlag("RX4_DATA_N9.CAN_OK.NOT"), !c.silent);
  EXPECT_EQ(rig.svcFlag("RX4_DATA_N9.RX4_IS_SD.B_NAME"), c.shutDown);
  EXPECT_EQ(rig.svcFlag("SHUTDOWNS.SD_48.B_ALARM"), c.shutDown);
  EXPECT_EQ(log.lines(kTtvTripLine).size() - logged, c.shutDown ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TtvActuatorUnit,
    ::testing::Values(UnitLinkCase{"CanOnlyUnitSilent", false, true, true},
                      UnitLinkCase{"CanWithAnalogBackupUnitSilent", true, true, false},
                      UnitLinkCase{"CanOnlyUnitAnswering", false, false, false},
                      UnitLinkCase{"CanWithAnalogBackupUnitAnswering", true, false, false}),
    [](const ::testing::TestParamInfo<UnitLinkCase>& info) { return std::string(info.param.what); });

}  // namespace
