// The simulator link: a plant simulator, a Modbus master on UDP, reads the unit's state and
// configuration from the controller's slave on port 5005 (address 1) and writes a word back; the
// 40 ms supervision counts messages and errors and drops the written values when the link falls
// silent for longer than its time-out.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "image/emulator.h"
#include "tests/support/board_rig.h"
#include "tests/support/modbus_udp_client.h"

namespace {

using namespace board;

const std::string kLink = "SIM.XFER_TO_SIM.";

struct SimulatorLink : ::testing::Test {
  BoardRig rig{RigOptions{.simulatorLink = true}};

  void SetUp() override {
    // An admission and extraction unit, configured while the power-up window is open.
    rig.writeInt("IFACE_IN_RATIO.CONFIG_I.IN_1", 3);
    rig.passes(kR40, 60);  // past the port task's settling time after the start
    ASSERT_GT(BoardRig::simulatorLinkPort(), 0);
  }
  // The simulator's requests, off the CPU: the controller's port task serves them meanwhile.
  template <class Work>
  void asSimulator(Work work) {
    vx::runOffCpu([&] {
      modbus_udp::Client c(BoardRig::simulatorLinkPort(), 1);
      work(c);
    });
  }
};

TEST_F(SimulatorLink, ServesTheUnitsValuesAndTakesTheWrittenWordUntilTheLinkFallsSilent) {
  std::vector<std::uint16_t> words;
  std::vector<bool> bits;
  modbus_udp::Reply wordsBeyond, bitsBeyond, coilBeyond, registerBeyond, written;
  asSimulator([&](modbus_udp::Client& c) {
    words = c.readRegisters(0, 46);
    c.readRegisters(46, 1, &wordsBeyond);
    bits = c.readBits(0, 7);
    c.readBits(7, 1, &bitsBeyond);
    coilBeyond = c.writeCoil(2, true);
    registerBeyond = c.writeRegister(1, 1);
    written = c.writeRegister(0, 0xFFF6);  // -10
  });
  ASSERT_EQ(words.size(), 46u);
  EXPECT_EQ(words[0], std::lround(rig.getReal("CNFG_SETPT.RATED.A_NAME")));
  EXPECT_EQ(words[1], std::lround(rig.getReal("IFACE_IN_SPEED.OST_LIMIT.A_NAME")));
  EXPECT_EQ(words[35], 3);  // the turbine type
  EXPECT_EQ(wordsBeyond.exception, 2);
  ASSERT_EQ(bits.size(), 7u);
  EXPECT_EQ(bits[0], rig.getBool("SHUTDOWNS.ANY_SD.B_NAME"));
  EXPECT_EQ(bitsBeyond.exception, 2);
  EXPECT_EQ(coilBeyond.exception, 2);
  EXPECT_EQ(registerBeyond.exception, 2);
  EXPECT_TRUE(written.answered);

  rig.passes(kR40, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kLink + "AW_V_1"), -10.0f);
  EXPECT_FALSE(rig.getBool(kLink + "LNK_ERR_1"));

  // Silent for more than the 1 s time-out, counted in 40 ms steps.
  int silent = 0;
  for (float t = 0.0f; !(t > 1.0f); t = t + 0.04f) ++silent;
  EXPECT_EQ(rig.passesUntil(kR40, 60, [&] { return rig.getBool(kLink + "LNK_ERR_1"); }), silent);
  EXPECT_FLOAT_EQ(rig.getReal(kLink + "AW_V_1"), 0.0f);
}

// The error share of the traffic: once more than 1024 messages are counted both totals are
// halved, so the share follows the recent traffic.
TEST_F(SimulatorLink, ErrorShareIsTakenBeforeTheTotalsAreHalved) {
  asSimulator([&](modbus_udp::Client& c) {
    for (int k = 0; k < 10; ++k) c.sendCorrupt();
  });
  // The port pauses after each error; no pass runs meanwhile.
  QMOS_SleepMillisec(1500);
  asSimulator([&](modbus_udp::Client& c) {
    for (int k = 0; k < 1015; ++k) c.readRegisters(0, 1);
  });
  rig.passes(kR40, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kLink + "ERR_PCT_1"), 10.0f / 1025.0f * 100.0f);
  EXPECT_NEAR(rig.getReal(kLink + "ERR_PCT_1"), 0.98f, 0.005f);
  EXPECT_TRUE(rig.getBool(kLink + "EX_ERR_1"));
  EXPECT_EQ(rig.getInt(kLink + "ERR_NUM_1"), 9);  // a check-field error
  rig.passes(kR40, 1);
  EXPECT_FLOAT_EQ(rig.getReal(kLink + "ERR_PCT_1"), 5.0f / 512.0f * 100.0f);
}

}  // namespace
