// The drivers' stand-ins the executive relies on: the output enable, the I/O lock's permissive and
// the calibration block.
#include <gtest/gtest.h>

#include "executive/drivers_standin.h"
#include "executive/masterclock.h"
#include "image/emulator.h"
#include "image/fpga.h"

namespace {

// Checks the output lock and the calibration block through what they leave in the FPGA control
// register, the global words and the console. Both tests change globals that outlive the emulator,
// so they put them back at the end.
TEST(DriversStandin, IoLockDrivesTheOutputEnableAndHonoursThePermissive) {
  vx::Emulator emu;
  vx::fpga::reset();
  vx::fpga::poke(kFpgaControl, 0x0003);
  io_lock(kIoLockRelease);
  // Release sets bit 15 and keeps the other bits: 0x0003 becomes 0x8003.
  EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl), 0x8003);
  EXPECT_EQ(IoLock, 0u);

  struct Case {
    std::int32_t permissive;
    std::uint32_t ioLock;
    std::int32_t stateWord;
  };
  // Without the permissive, Assert_IOLOCK() changes nothing; with it, the lock and the state word
  // both become 1.
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}}) {
    SCOPED_TRACE(c.permissive);
    io_lock(kIoLockRelease);
    _SYS_INFO_C_PWD = 0;
    _SYS_INFO_LOCK_PER = c.permissive;
    Assert_IOLOCK();
    EXPECT_EQ(IoLock, c.ioLock);
    EXPECT_EQ(_SYS_INFO_C_PWD, c.stateWord);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl) & 0x8000, c.ioLock ? 0 : 0x8000);
  }
  _SYS_INFO_C_PWD = 0;
  _SYS_INFO_LOCK_PER = 0;
}

TEST(DriversStandin, CalibrationReadAndChecksum) {
  vx::Emulator emu;
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  VornCalData = {};
  // An all-zero block is refused with its own message.
  EXPECT_EQ(ValidateCalChecksum(), -1);
  EXPECT_EQ(console, "\nCAL Values are all zeros.\n");

  ASSERT_EQ(ReadCalValues(), 0);
  EXPECT_EQ(ValidateCalChecksum(), 0);
  VornCalData.pair[3].intercept = 0.5f;
  EXPECT_NE(ValidateCalChecksum(), 0);
  SetCalDefaults();
  EXPECT_EQ(ValidateCalChecksum(), 0);  // the flash's checksum was made for the defaults

  // A failed read hands this status back unchanged.
  VornCalReadStatus = 5;
  EXPECT_EQ(ReadCalValues(), 5);
  EXPECT_NE(console.find("Reading calibration values from Flash to RAM has failed!\n"), std::string::npos);
  VornCalReadStatus = 0;
}

}  // namespace
