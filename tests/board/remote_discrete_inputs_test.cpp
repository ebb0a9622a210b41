// Remote node 4 (network B) on the simulated bus: its input word reaches the sixteen inputs of
// ZN4_BI, their channels and the lists of CLVN_OUTS that the contact-input selector reads; a
// function is taken only in the remote configuration window; two inputs on one function are a
// duplicate contact while the node is in use. And the tunable save's busy pulse of MASTER. Values
// are read and written through the service protocol by full name.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "executive/masterclock.h"
#include "executive/ttytask.h"
#include "image/canbus.h"
#include "platform/qmosproc.h"
#include "sim/canopen/sim_node.h"
#include "tests/board/network_b.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;

constexpr std::uint16_t kInputMessage = 0x184;  // node 4 with its default id

std::string bin(int k) { return "ZN4_BI.BIN_" + std::string(k < 10 ? "0" : "") + std::to_string(k) + ".ZN_BIN"; }
std::string input(int n) { return "ZN4_BI.BI_" + std::to_string(n) + "."; }
std::string list(const std::string& name, int k) { return "CLVN_OUTS." + name + ".LIST_" + std::to_string(k); }

struct RemoteDiscreteInputs : ::testing::Test {
  BoardRig rig{withNetworks()};
  sim::CanOpenNode node{1, 4};

  // The input node as the SDO client expects it, sending its word every 100 ms once started.
  void SetUp() override {
    fillRemoteNode(node, 0x5001);
    node.addTransmitPdo(kInputMessage, {0x01, 0x80}, 0);
    node.powerOn();
    rig.write(kB + "ZN4_ENA.IN", true);
    int passes = 0;
    while (!rig.getBool(kB + "ZN_NODE4_BI.ACTIVE") && passes < 1500) run(1), ++passes;
    ASSERT_TRUE(rig.svcFlag(kB + "ZN_NODE4_BI.ACTIVE")) << "node 4 not in service";
  }
  // Passes of 20 ms, the node's message every fifth.
  void run(int passes) {
    for (int k = 0; k < passes; ++k) {
      if (rig.app().passes(kR20) % 5 == 0) node.sendPdo(kInputMessage);
      rig.passes(kR20, 1);
    }
  }
  void run160(int passes) { run(8 * passes); }
  // The remote configuration window, opened by live configuration.
  void window(bool open) {
    rig.write(kB + "CNFG_LIVE.IN", open);
    run160(4);
  }
};

// Word 0x8001: inputs 1 and 16 on, the others off, and the list follows; an input inverted in the
// window reads the other way, and a lost node reads all inputs off before the inversion.
TEST_F(RemoteDiscreteInputs, TheNodesWordReachesTheInputsAndTheList) {
  run160(2);
  std::optional<vx::can::Frame> last;
  for (const vx::can::LoggedFrame& f : vx::can::frameLog(1))
    if (f.frame.cobId == kInputMessage) last = f.frame;
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->length, 2);
  EXPECT_EQ(last->data[0], 0x01);
  EXPECT_EQ(last->data[1], 0x80);
  for (int k = 1; k <= 16; ++k) {
    const bool on = k == 1 || k == 16;
    EXPECT_EQ(rig.svcFlag(bin(k)), on) << bin(k);
    EXPECT_EQ(rig.svcFlag(input(k) + "SIGNAL_OUT"), on) << k;
    EXPECT_EQ(rig.svcFlag(list("ZN_BINS", k)), on) << k;
  }
  EXPECT_EQ(rig.svcInt(list("ZN_BINS_FUN", 10)), 1) << "channel 10's function";

  rig.write(input(16) + "INVRT_IN", true);
  rig.write(input(2) + "INVRT_IN", true);
  run160(2);
  EXPECT_TRUE(rig.svcFlag(list("ZN_BINS", 16))) << "the window is closed: no inversion yet";
  window(true);
  window(false);
  EXPECT_FALSE(rig.svcFlag(list("ZN_BINS", 16)));
  EXPECT_TRUE(rig.svcFlag(list("ZN_BINS", 2)));
  EXPECT_TRUE(rig.svcFlag(list("ZN_BINS", 1)));

  // The node falls silent: its inputs go off, the inverted ones read on.
  rig.passes(kR20, 40);
  ASSERT_FALSE(rig.svcFlag(kB + "ZN_NODE4_BI.ACTIVE"));
  EXPECT_FALSE(rig.svcFlag(bin(1)));
  EXPECT_FALSE(rig.svcFlag(bin(16)));
  EXPECT_FALSE(rig.svcFlag(list("ZN_BINS", 1)));
  EXPECT_TRUE(rig.svcFlag(list("ZN_BINS", 16)));
  EXPECT_TRUE(rig.svcFlag(list("ZN_BINS", 2)));
}

// Function 5 asked for outside the window changes nothing; in the window input 1 serves the
// generator breaker, which the contact-input selector then takes from it.
TEST_F(RemoteDiscreteInputs, AFunctionIsTakenInTheWindowAndDrivesItsContact) {
  rig.write(input(1) + "FUNCT_C", svc::Value::integer(5));
  run160(4);
  EXPECT_EQ(rig.svcInt(input(1) + "FUNCT_INT_OUT"), 1);
  EXPECT_EQ(rig.read(input(1) + "FUNCT_STRING_OUT").text, "---Not Used---");
  EXPECT_FALSE(rig.svcFlag("BI_MUX.CONT_MUX.OUT_5"));

  window(true);
  EXPECT_EQ(rig.svcInt(input(1) + "FUNCT_INT_OUT"), 5);
  EXPECT_EQ(rig.read(input(1) + "FUNCT_STRING_OUT").text, "Generator Breaker");
  EXPECT_TRUE(rig.svcFlag(input(1) + "IS_USED_OUT"));
  EXPECT_EQ(rig.svcInt(list("ZN_BINS_FUN", 1)), 5);
  EXPECT_TRUE(rig.svcFlag("BI_MUX.CONT_MUX.OUT_5")) << "bit 0 of the word is on";
  window(false);
  EXPECT_EQ(rig.svcInt(list("ZN_BINS_FUN", 1)), 5) << "kept when the window closes";
}

// Inputs 3 and 12 on one function are a duplicate contact while node 4 is in use, and none
// without it.
TEST_F(RemoteDiscreteInputs, TwoInputsOnOneFunctionAreADuplicateWhileTheNodeIsInUse) {
  window(true);
  rig.write(input(3) + "FUNCT_C", svc::Value::integer(5));
  run160(4);
  EXPECT_FALSE(rig.svcFlag("CNFG_CHECK_BI.DUPLICATDI.B_NAME")) << "one input on function 5";
  rig.write(input(12) + "FUNCT_C", svc::Value::integer(5));
  run160(4);
  EXPECT_EQ(rig.svcInt("CNFG_DUP_CHK_BI.ZN4_BI_12_SW.I_SW"), 5);
  EXPECT_TRUE(rig.svcFlag("CNFG_CHECK_BI.DUPLICATDI.B_NAME"));

  rig.write(kB + "ZN4_ENA.IN", false);
  run160(2);
  EXPECT_EQ(rig.svcInt("CNFG_DUP_CHK_BI.ZN4_NOT_USED.I_SW"), 0);
  EXPECT_FALSE(rig.svcFlag("CNFG_CHECK_BI.DUPLICATDI.B_NAME"));
}

// The rig runs neither the housekeeping task nor the master clock's exchange of the system words:
// one pass of the task takes the service's save request and saves the tunables with the busy word
// up meanwhile, and the word is handed to the application every 10 ms as the clock would.
void housekeepingPass(std::intptr_t) {
  TtyLatches latches;
  ttytaskPass(latches);
}

// The busy pulses seen through the service over `passes` passes of 40 ms: how many rose, and the
// passes it was up.
std::pair<int, int> busyPulses(BoardRig& rig, int passes) {
  std::pair<int, int> seen = {0, 0};
  bool before = false;
  for (int k = 0; k < passes; ++k) {
    rig.passes(kR40, 1);
    const bool now = rig.svcFlag("MASTER.EE_BUSY.B_NAME");
    if (now && !before) ++seen.first;
    if (now) ++seen.second;
    before = now;
  }
  return seen;
}

// A save through the service protocol: one busy pulse of 2 s, 51 passes of 40 ms counted in
// float32 steps; a save still busy when its pulse ends starts no second one.
TEST(MasterSheet, ASaveGivesOneBusyPulse) {
  BoardRig rig;
  rig.passes(kR40, 10);
  ASSERT_FALSE(rig.svcFlag("MASTER.EE_BUSY.B_NAME"));
  EXPECT_EQ(rig.svcReal("MASTER.EE_BUSY_OS.DLY_TIME"), 2.0f);
  afterGather10 = [&] { rig.setBool("_MASTER._SYS_INFO.EE_BUSY", _SYS_INFO_EE_BUSY != 0); };
  ASSERT_EQ(rig.client().save(), 0);
  ASSERT_GT(QMOS_CreateProcess(housekeepingPass, 8192, 40, "ttytask", 0), 0);
  EXPECT_EQ(busyPulses(rig, 200), std::make_pair(1, 51));

  // A save that lasts 5 s.
  _SYS_INFO_EE_BUSY = 1;
  EXPECT_EQ(busyPulses(rig, 125), std::make_pair(1, 51));
  _SYS_INFO_EE_BUSY = 0;
  EXPECT_EQ(busyPulses(rig, 10), std::make_pair(0, 0));
  afterGather10 = nullptr;
}

}  // namespace
