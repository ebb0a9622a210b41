// A controller board with its models attached, the drivers' state at load values, and the
// console captured.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "drivers/VornActuator.h"
#include "drivers/VornCalibration.h"
#include "drivers/VornDiscreteIns.h"
#include "drivers/VornTurbineSpeed.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "image/fpga.h"

// Gives each driver test a freshly reset emulated board and driver globals back at their defaults,
// since those globals outlive a test. Fixtures that override SetUp call Board::SetUp first and add
// the state it leaves out, and those that override TearDown call Board::TearDown last.
struct Board : ::testing::Test {
  vx::Emulator emu;
  std::string console;

  void SetUp() override {
    emu.setConsole([this](std::string_view text) { console += text; });
    vx::board::reset();
    ResetVornActState();
    ResetVornTssState();
    ResetVornDITimeStamp();
    for (VornActData& d : stVornActData) d = {};
    for (VornTssData& d : stVornTssData) d = {};
    for (std::uint32_t& used : VornTssUsed) used = 0;
    SetCalDefaults();
    LoEventLatch = HiEventLatch = 0;
    io_lock(kIoLockRelease);
  }
  // A write observer set by a test would otherwise stay attached after it.
  void TearDown() override { vx::fpga::setWriteObserver(nullptr); }
};
