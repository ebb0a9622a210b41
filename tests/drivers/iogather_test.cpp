// The 10 and 20 ms I/O gathers and the SYNC sends beside them, against the drivers, the CAN stack
// and the board models.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "drivers/driverlink.h"
#include "drivers/iogather.h"
#include "canopen/syncgather.h"
#include "image/emulator.h"
#include "image/boardsim.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "tests/executive/can_rig.h"

namespace {

// Registers of the controller board the gathers reach through the drivers.
constexpr std::uint32_t kFpgaStatus = 0x8080F042u;
constexpr std::uint32_t kFpgaInputsHigh = 0x8080F164u;
constexpr std::uint32_t kFpgaInputsLow = 0x8080F166u;
constexpr std::uint32_t kFpgaRelayOut = 0x8080F150u;
constexpr std::uint32_t kFpgaAnalogIn0 = 0x8080F100u;
constexpr std::uint32_t kFpgaAnalogOut1 = 0x8080F170u;  // output n at + 0x10 (n - 1)
constexpr std::uint32_t kFpgaActuatorOut2 = 0x8080F1E0u;

struct IoGather : ::testing::Test {
  vx::Emulator emu;
  void SetUp() override {
    vx::board::reset();
    static_cast<void>(BindIoGatherWords());  // the fixture application has no channel blocks: private words
    static_cast<void>(BindSyncGatherWords());
    openBareCanNetworks();
    LoEventLatch = HiEventLatch = 0;
    io_lock(kIoLockRelease);
  }
  void TearDown() override {
    vx::fpga::setWriteObserver(nullptr);
    closeCanNetworks();
  }
};

TEST_F(IoGather, SyncFramesFollowEachNetworksRole) {
  struct Case {
    const char* name;
    int network;
    std::int32_t nmtMaster;
    std::int32_t syncRate;
    std::vector<int> sentAfterCall;  // SYNC count after calls 1, 2, ...
  };
  const Case cases[] = {
      {"A leads: every 10 ms", 0, 2, 0, {1, 2, 3}},
      {"A does not lead", 0, 1, 0, {0, 0, 0}},
      {"B leads: every 20 ms", 1, 2, 0, {1, 2, 3}},
      {"C at 50 ms: every 60 ms", 2, 2, 50, {0, 0, 1, 1, 1, 2}},
      {"C at 20 ms", 2, 2, 20, {1, 2, 3}},
      {"C at 5 ms", 2, 2, 5, {1, 2}},
      {"C does not lead", 2, 0, 20, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    *_syncgather_words.nmtMaster[c.network] = c.nmtMaster;
    *_syncgather_words.syncRateC = c.syncRate;
    *_syncgather_words.syncCounter[c.network] = c.nmtMaster == 2 ? 0 : 37;
    for (std::size_t i = 0; i < c.sentAfterCall.size(); ++i) {
      if (c.network == 0)
        _R10_syncgather();
      else
        _R20_syncgather();
      vx::taskDelay(1);  // the frame leaves the controller
      EXPECT_EQ(canFramesWithCobId(c.network, 0x80), c.sentAfterCall[i]) << "call " << i + 1;
    }
    if (c.nmtMaster != 2) {
      EXPECT_EQ(*_syncgather_words.syncCounter[c.network], 37);
    }
  }
}

TEST_F(IoGather, DiscreteInputsAndEdgeMasksReachEveryBlock) {
  vx::fpga::poke(kFpgaInputsLow, 0x0009);   // inputs 0 and 3
  vx::fpga::poke(kFpgaInputsHigh, 0x0008);  // input 19
  LoEventLatch = 0x4;
  HiEventLatch = 0x8;
  _R10_iogather();
  for (int k = 0; k < kGatherDiscreteInputs; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(*_iogather_words.diLevel[k], k == 0 || k == 3 || k == 19 ? 1 : 0);
    EXPECT_EQ(*_iogather_words.diFallMask[k], 0x4);
    EXPECT_EQ(*_iogather_words.diRiseMask[k], 0x8);
  }
  // The owning block clears its bit; the next gather hands on what is left.
  HiEventLatch &= ~0x8u;
  _R10_iogather();
  for (int k = 0; k < kGatherDiscreteInputs; ++k) EXPECT_EQ(*_iogather_words.diRiseMask[k], 0);
}

TEST_F(IoGather, ReadbacksAreTakenBeforeTheNewCommandIsWritten) {
  // The board models: relay contacts follow their coils, each output's readback its current.
  *_iogather_words.relayCommand[2] = 1;
  *_iogather_words.aoCounts[0] = 5689.0f;  // 10 mA
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.relayReadback[2], 0);
  const std::uint16_t idleSource = stVornActData[0].SourceReadback;
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaRelayOut), 0x4004);
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.relayReadback[2], 1);
  EXPECT_GT(stVornActData[0].SourceReadback, idleSource);
  *_iogather_words.relayCommand[2] = 0;
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.relayReadback[2], 1);
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.relayReadback[2], 0);
}

TEST_F(IoGather, OutputValuesAreClampedAndHeldAtZeroWhileLocked) {
  struct Case {
    float counts;
    bool locked;
    std::uint16_t written;
  };
  const Case cases[] = {{1234.9f, false, 1234}, {20000.0f, false, 13937}, {-5.0f, false, 0}, {1234.0f, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    io_lock(c.locked ? kIoLockAssert : kIoLockRelease);
    *_iogather_words.aoCounts[5] = c.counts;
    stVornActData[7].S_actout = c.counts;
    _R10_iogather();
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaAnalogOut1 + 0x10 * 5), c.written);
    // The actuator's driver holds its counts at 0 while locked; the gather writes them as given.
    const std::uint16_t actuator = c.counts < 0 ? 0 : c.counts > 13937 ? 13937 : static_cast<std::uint16_t>(c.counts);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaActuatorOut2), actuator);
  }
}

TEST_F(IoGather, InputsOfThe20msGatherAndTheEstop) {
  vx::fpga::poke(kFpgaAnalogIn0 + 4 * 7, static_cast<std::uint16_t>(-1000));
  vx::fpga::poke(kFpgaStatus, 0x0005);  // e-stop active, ADC fault bit 2
  *_iogather_words.aiFault[7] = 1;
  _R20_iogather();
  EXPECT_FLOAT_EQ(*_iogather_words.aiValue[7], -1000 * 0.000416127f + 12.495655f);
  EXPECT_EQ(*_iogather_words.aiFault[7], 0);
  EXPECT_FLOAT_EQ(*_iogather_words.aiValue[0], 12.495655f);
  EXPECT_EQ(*_iogather_words.fpgaAdcFault, 1);
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.estop, 1.0f);
  vx::fpga::poke(kFpgaStatus, 0);
  _R10_iogather();
  _R20_iogather();
  EXPECT_EQ(*_iogather_words.estop, 0.0f);
  EXPECT_EQ(*_iogather_words.fpgaAdcFault, 0);
}

}  // namespace
