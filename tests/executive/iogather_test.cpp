// The 10 and 20 ms I/O gathers against the FPGA register file and the drivers' stand-ins.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "executive/drivers_standin.h"
#include "executive/iogather.h"
#include "executive/tmp_clock_needs.h"
#include "image/emulator.h"
#include "image/fpga.h"
#include "image/kernel.h"
#include "tests/executive/can_rig.h"

namespace {

// Runs the 10 ms and 20 ms gathers by direct call, with register values poked in beforehand and
// the results read from the words in _iogather_words, the driver records, the output registers and
// the CAN frame log. SetUp() must bind those words before a test writes through them, and it
// releases the I/O lock because outputs are held at zero while it is on. Time matters only for CAN
// frames, which need a tick to leave the controller.
struct IoGather : ::testing::Test {
  vx::Emulator emu;
  void SetUp() override {
    vx::fpga::reset();
    BindIoGatherWords();  // the fixture application has no channel blocks: private words
    openBareCanNetworks();
    LoEventLatch = HiEventLatch = 0;
    io_lock(kIoLockRelease);
  }
  void TearDown() override {
    // The observer is global to the register file and would otherwise act on the next test's
    // writes.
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
  // Network C counts 20 ms calls, so its rate is rounded up to whole calls: 50 ms takes 3 calls
  // and SYNC goes out on calls 3 and 6. A rate of 5 ms cannot beat the call rate and gives one
  // SYNC per call.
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
    // Reopens the networks with an empty frame log, so each case counts from zero.
    SetUp();
    *_iogather_words.nmtMaster[c.network] = c.nmtMaster;
    *_iogather_words.syncRateC = c.syncRate;
    *_iogather_words.syncCounter[c.network] = c.nmtMaster == 2 ? 0 : 37;
    for (std::size_t i = 0; i < c.sentAfterCall.size(); ++i) {
      if (c.network == 0)
        _R10_iogather();
      else
        _R20_iogather();
      vx::taskDelay(1);  // the frame leaves the controller
      // 0x80 is the CANopen identifier of SYNC.
      EXPECT_EQ(canFramesWithCobId(c.network, 0x80), c.sentAfterCall[i]) << "call " << i + 1;
    }
    if (c.nmtMaster != 2) {
      // The preset 37 shows that a network that does not lead leaves its counter alone.
      EXPECT_EQ(*_iogather_words.syncCounter[c.network], 37);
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
    // Bit 3 of the high word is input 16 + 3 = 19.
    EXPECT_EQ(*_iogather_words.diLevel[k], k == 0 || k == 3 || k == 19 ? 1 : 0);
    // Each input's word receives the whole latch, not just the bit of that input.
    EXPECT_EQ(*_iogather_words.diFallMask[k], 0x4);
    EXPECT_EQ(*_iogather_words.diRiseMask[k], 0x8);
  }
  // The owning block clears its bit; the next gather hands on what is left.
  HiEventLatch &= ~0x8u;
  _R10_iogather();
  for (int k = 0; k < kGatherDiscreteInputs; ++k) EXPECT_EQ(*_iogather_words.diRiseMask[k], 0);
}

TEST_F(IoGather, ReadbacksAreTakenBeforeTheNewCommandIsWritten) {
  // The board: relay contacts read back on inputs 24..31; each analog output's source current
  // reads back its DAC counts.
  vx::fpga::setWriteObserver([](std::uint32_t address, std::uint16_t value) {
    // The low byte of the relay word returns as the high byte of the upper inputs: relay 2 is bit
    // 2, comes back as bit 10 and so is input 26.
    if (address == kFpgaRelayOut)
      vx::fpga::poke(kFpgaInputsHigh, static_cast<std::uint16_t>((value & 0xFF) << 8));
    for (std::uint32_t ch = 0; ch < 6; ++ch)
      if (address == kFpgaAnalogOut1 + 4 * ch) vx::fpga::poke(kFpgaReadbackAdc + 4 * ch, value);
  });
  *_iogather_words.relayCommand[2] = 1;
  *_iogather_words.aoCounts[0] = 1000.0f;
  _R10_iogather();
  // Still 0 although the command is 1: the inputs were read before this call wrote the relay, so a
  // readback shows the command of the gather before.
  EXPECT_EQ(*_iogather_words.relayReadback[2], 0);
  EXPECT_EQ(stVornActData[0].SourceReadback, 0);
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaRelayOut), 0x4004);
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.relayReadback[2], 1);
  EXPECT_EQ(stVornActData[0].SourceReadback, 1000);
  *_iogather_words.relayCommand[2] = 0;
  _R10_iogather();
  // Switching off lags by one gather in the same way.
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
  // Fractions are cut off, not rounded, and the analog outputs stop at 13937 counts.
  const Case cases[] = {{1234.9f, false, 1234}, {20000.0f, false, 13937}, {-5.0f, false, 0}, {1234.0f, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    io_lock(c.locked ? kIoLockAssert : kIoLockRelease);
    *_iogather_words.aoCounts[5] = c.counts;
    stVornActData[7].S_actout = c.counts;
    _R10_iogather();
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaAnalogOut1 + 4 * 5), c.written);
    // The actuator output has no such upper limit here: 20000 counts go out as 20000, while
    // negative or locked values give 0.
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaActuatorOut1 + 4), c.locked || c.counts < 0 ? 0 : static_cast<std::uint16_t>(c.counts));
  }
}

TEST_F(IoGather, InputsOfThe20msGatherAndTheEstop) {
  // Stored as 64536, which the gather must read as signed: -1000 counts give about 12.0795.
  vx::fpga::poke(kFpgaAnalogIn0 + 4 * 7, static_cast<std::uint16_t>(-1000));
  vx::fpga::poke(kFpgaStatus, 0x0005);  // e-stop active, ADC fault bit 2
  *_iogather_words.aiFault[7] = 1;
  _R20_iogather();
  EXPECT_FLOAT_EQ(*_iogather_words.aiValue[7], -1000 * 0.000416127f + 12.495655f);
  EXPECT_EQ(*_iogather_words.aiFault[7], 0);
  // A raw value of 0 leaves just the offset.
  EXPECT_FLOAT_EQ(*_iogather_words.aiValue[0], 12.495655f);
  EXPECT_EQ(*_iogather_words.fpgaAdcFault, 1);
  _R10_iogather();
  EXPECT_EQ(*_iogather_words.estop, 1.0f);
  vx::fpga::poke(kFpgaStatus, 0);
  _R10_iogather();
  _R20_iogather();
  // Both words follow the status register back to zero, so neither is latched.
  EXPECT_EQ(*_iogather_words.estop, 0.0f);
  EXPECT_EQ(*_iogather_words.fpgaAdcFault, 0);
}

}  // namespace
