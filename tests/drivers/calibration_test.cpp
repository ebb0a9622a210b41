// The calibration block: checksum accepted and refused, service operations, flash as a file.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "drivers/VornCalibration.h"
#include "image/chips.h"
#include "image/kernel.h"
#include "tests/drivers/drivers_fixture.h"
#include "tests/support/tempname.h"

namespace {

using Calibration = Board;

std::uint32_t word(float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

TEST_F(Calibration, ChecksumAcceptsOnlyAZeroSumAndRefusesAnEmptyBlock) {
  ASSERT_EQ(ReadCalValues(), 0);
  EXPECT_EQ(ValidateCalChecksum(), 0) << "the factory block";

  VornCalData = {};
  EXPECT_EQ(ValidateCalChecksum(), -1);
  EXPECT_EQ(console, "\nCAL Values are all zeros.\n");

  ASSERT_EQ(ReadCalValues(), 0);
  VornCalData.checksum += 1;  // the words now sum to 1
  EXPECT_EQ(ValidateCalChecksum(), 1);
  EXPECT_EQ(put_cal_mb(0, 5, 1.25, -0.5), 0);
  EXPECT_EQ(ValidateCalChecksum(), 0);
  EXPECT_EQ(WriteFlash, 1u);
  float slope = 0, intercept = 0;
  EXPECT_EQ(get_cal_mb(0, 5, &slope, &intercept), 0);
  EXPECT_EQ(slope, 1.25f);
  EXPECT_EQ(intercept, -0.5f);

  // Defaults leave the stored checksum: a changed block no longer validates.
  SetCalDefaults();
  EXPECT_NE(ValidateCalChecksum(), 0);
  VornCalData.pair[40] = {3.0f, 3.0f};
  SetSpdCalDefaults();
  EXPECT_EQ(VornCalData.pair[40].slope, 1.0f);
  EXPECT_EQ(ValidateCalChecksum(), 0);
}

TEST_F(Calibration, PairIndexesOutsideTheBlockAreRefused) {
  ASSERT_EQ(ReadCalValues(), 0);
  const VornCalBlock before = VornCalData;
  for (std::int32_t pair : {-1, 44, 1000}) {
    EXPECT_EQ(put_cal_mb(0, pair, 2.0, 2.0), -1);
    float slope = 9.0f;
    EXPECT_EQ(get_cal_mb(0, pair, &slope, nullptr), -1);
    EXPECT_EQ(slope, 9.0f);
  }
  EXPECT_EQ(std::memcmp(&before, &VornCalData, sizeof before), 0);
}

TEST_F(Calibration, FlashFileRoundTripsBigEndianAndAMissingFileFailsTheRead) {
  const std::string path = support::ownTempPath("vorn_cal_flash.bin");
  std::filesystem::remove(path);
  vx::board::setCalibrationFile(path);
  EXPECT_NE(ReadCalValues(), 0);
  EXPECT_NE(console.find("Reading calibration values from Flash to RAM has failed!\n"), std::string::npos);

  SetCalDefaults();
  static_cast<void>(put_cal_mb(0, 0, 2.0, 0.0));
  ASSERT_EQ(WriteCalValues(), 0);
  unsigned char bytes[4] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(bytes, 1, 4, f), 4u);
  std::fclose(f);
  EXPECT_EQ(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3], static_cast<int>(word(2.0f)));

  VornCalData = {};
  ASSERT_EQ(ReadCalValues(), 0);
  EXPECT_EQ(VornCalData.pair[0].slope, 2.0f);
  EXPECT_EQ(ValidateCalChecksum(), 0);
  std::filesystem::remove(path);

  // A board fresh from production: the missing flash file is created with the factory block.
  ASSERT_TRUE(vx::board::useCalibrationFile(path));
  ASSERT_EQ(ReadCalValues(), 0);
  EXPECT_EQ(VornCalData.pair[0].slope, 1.0f);
  EXPECT_EQ(ValidateCalChecksum(), 0);
  std::filesystem::remove(path);
}

// A write the host refuses is reported and leaves no temporary file behind.
TEST_F(Calibration, AFailedFlashWriteIsReportedAndLeavesNoTemporaryFile) {
  const std::string folder = support::ownTempPath("vorn_cal_flash_failed");
  std::filesystem::create_directories(folder);
  // A folder standing where the flash belongs makes the last step, the rename, fail.
  const std::string taken = folder + "/calibration.flash";
  std::filesystem::create_directories(taken);
  vx::board::setCalibrationFile(taken);
  SetCalDefaults();
  EXPECT_NE(WriteCalValues(), 0);
  EXPECT_NE(console.find("Writing calibration values from RAM to Flash has failed!\n"), std::string::npos);

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"calibration.flash"});
  std::filesystem::remove_all(folder);
}

// In real time the flush runs off the CPU, with the board's lock given up: a task's write and
// another's made while the first waits both come back written, and the block made later stays.
TEST(CalibrationFlash, InRealTimeTwoTasksWriteOffTheCpuAndTheLaterBlockStays) {
  constexpr int kFlashWords = 89;  // the 356-byte block
  vx::board::reset();
  vx::Emulator emu({.mode = vx::TimeMode::Real});
  const std::string folder = support::ownTempPath("vorn_cal_flash_real_time");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/calibration.flash";
  ASSERT_TRUE(vx::board::useCalibrationFile(path));
  std::uint32_t first[kFlashWords] = {}, later[kFlashWords] = {};
  first[0] = 0x11111111;
  later[0] = 0x22222222;
  int results[2] = {1, 1};
  bool done[2] = {false, false};
  emu.spawn("first", 10, [&] {
    results[0] = vx::QMWriteCalibrationData(first, sizeof first);
    done[0] = true;
  });
  emu.spawn("later", 11, [&] {
    results[1] = vx::QMWriteCalibrationData(later, sizeof later);
    done[1] = true;
  });
  // Each task took the CPU at its spawn and gave it back to the root while its flush waits; a task
  // whose wait is over runs again only once the CPU is idle, so both still wait here.
  EXPECT_FALSE(done[0] || done[1]) << "a write held the CPU while it flushed";
  // The board models answer register accesses under the register file's observer lock.
  bool boardFree = false;
  std::thread([&] {
    boardFree = vx::fpga::observerLock().try_lock();
    if (boardFree) vx::fpga::observerLock().unlock();
  }).join();
  EXPECT_TRUE(boardFree) << "a write held the board's lock while it flushed";

  // How soon the host's flushes end is up to the host: the root waits for them however long they
  // take (a write that never comes back fails at the test's time limit).
  while (!(done[0] && done[1])) vx::taskDelay(1);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  std::uint32_t stored[kFlashWords] = {};
  ASSERT_EQ(vx::QMReadCalibrationData(stored, sizeof stored), 0);
  EXPECT_EQ(stored[0], 0x22222222u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"calibration.flash"});
  vx::board::setCalibrationFile("");
  std::filesystem::remove_all(folder);
}

}  // namespace
