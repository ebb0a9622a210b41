// The start state of the variables and the serial port before block start-up.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "data/appcode.h"
#include "data/iolock.h"
#include "data/vartables.h"
#include "executive/appinit.h"
#include "executive/masterclock.h"
#include "image/emulator.h"
#include "platform/qmiodev.h"
#include "platform/ttydevice.h"
#include "tests/support/serial_recorder.h"

namespace {

// Each table is filled with the nonzero byte 0x5A first, so a zero found afterwards can only come
// from init_blk_ram and not from memory that was already clear.
TEST(AppInit, BlockRamLeavesEveryValueAndExchangeWordAtZero) {
  std::memset(mr_b, 0x5A, sizeof(BoolWord) * NUM_mr_b);
  std::memset(mr_r, 0x5A, sizeof(float) * NUM_mr_r);
  std::memset(mr_i, 0x5A, sizeof(std::int32_t) * NUM_mr_i);
  std::memset(mr_t, 0x5A, sizeof(TimeValue) * NUM_mr_t);
  std::memset(mr_c, 0x5A, sizeof(StoreString) * NUM_mr_c);
  // The count arrays are indexed by value type: 0 for BoolWord, 1 for float, 4 for StoreString.
  // The index must match the sizeof beside it, or the fill and the check cover the wrong length.
  std::memset(up_r, 0x5A, sizeof(float) * _num_up[1]);
  std::memset(dn_b, 0x5A, sizeof(BoolWord) * _num_dn[0]);
  std::memset(dn_c, 0x5A, sizeof(StoreString) * _num_dn[4]);
  sched_move_R10_R20 = sched_move_R80_R160 = 1;
  // The two permissives start at 0 because init_blk_ram must raise them to 1, unlike the words
  // around them, which it clears.
  _SYS_INFO_STOP_PER = _SYS_INFO_LOCK_PER = 0;
  _SYS_INFO_C_PWD = 1;
  _SYS_INFO_TS_CLOCK_3 = {5, 6};

  init_blk_ram();

  // Compares raw bytes, so padding and the bytes behind a string's terminator must be zero as
  // well.
  auto allZero = [](const void* p, std::size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; ++i)
      if (b[i] != 0) return false;
    return true;
  };
  EXPECT_TRUE(allZero(mr_b, sizeof(BoolWord) * NUM_mr_b));
  EXPECT_TRUE(allZero(mr_r, sizeof(float) * NUM_mr_r));
  EXPECT_TRUE(allZero(mr_i, sizeof(std::int32_t) * NUM_mr_i));
  EXPECT_TRUE(allZero(mr_t, sizeof(TimeValue) * NUM_mr_t));
  EXPECT_TRUE(allZero(mr_c, sizeof(StoreString) * NUM_mr_c));
  EXPECT_TRUE(allZero(up_r, sizeof(float) * _num_up[1]));
  EXPECT_TRUE(allZero(dn_b, sizeof(BoolWord) * _num_dn[0]));
  EXPECT_TRUE(allZero(dn_c, sizeof(StoreString) * _num_dn[4]));
  EXPECT_EQ(sched_move_R10_R20 + sched_move_R80_R160, 0u);
  EXPECT_EQ(_SYS_INFO_STOP_PER, 1);
  EXPECT_EQ(_SYS_INFO_LOCK_PER, 1);
  EXPECT_EQ(_SYS_INFO_C_PWD, 0);
  EXPECT_EQ(_SYS_INFO_TS_CLOCK_3.sec, 0);
  EXPECT_EQ(num_ll_c, 1);
}

// The serial driver of device 1 records every control call.
struct SerialSettings : ::testing::Test {
  vx::Emulator emu;
  SerialControlRecorder serial;
  void SetUp() override {
    init_blk_ram();  // binds the settings (the fixture application has none: private words)
    // A setting is sent when it differs from its copy. Clearing both sides leaves no change
    // pending from an earlier test.
    for (std::uint32_t& copy : CNFG_SIO_COMM1_PORT_3590Temps) copy = 0;
    for (std::int32_t* setting : comm1Words.setting) *setting = 0;
    *comm1Words.flush = 0;
  }
  // The index is not always the control code: 0 to 8 go out under the same number, but setting 9
  // goes out as code 14.
  std::int32_t& setting(int i) { return *comm1Words.setting[i]; }
  SerialControlRecorder::Calls take() { return serial.take(); }
  using Calls = SerialControlRecorder::Calls;
};

TEST_F(SerialSettings, StartUpAppliesEverySettingThenLineMode) {
  // Distinct values, 100 to 109, tie each recorded call to its setting, so a swapped pair would
  // show.
  for (int i = 0; i < kComm1Settings; ++i) setting(i) = 100 + i;
  sio_control(0);
  EXPECT_EQ(take(), Calls{});
  sio_control(1);
  EXPECT_EQ(take(), (Calls{{0, 100}, {1, 101}, {2, 102}, {3, 103}, {4, 104}, {5, 105}, {6, 106}, {7, 107}, {8, 108},
                           {14, 109}, {15, 1}}));
  // The copies were not updated: the housekeeping task re-issues each non-zero setting, one per call.
  setting(4) = 0;
  // Ten calls for nine pending settings: setting 4 now equals its zero copy and is not sent.
  for (int i = 0; i < kComm1Settings; ++i) CheckTTYControlPrams();
  EXPECT_EQ(take(), (Calls{{0, 100}, {1, 101}, {2, 102}, {3, 103}, {5, 105}, {6, 106}, {7, 107}, {8, 108}, {14, 109}}));
  CheckTTYControlPrams();
  EXPECT_EQ(take(), Calls{});
}

TEST_F(SerialSettings, TheHousekeepingTaskAppliesOneChangePerCall) {
  // The rows share one fixture and run in order. Parity set in the second row is only sent in the
  // third, so rows can't be reordered or run alone.
  struct Step {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so the fixture is passed as an
    // argument.
    void (*change)(SerialSettings&);
    Calls expected;
  };
  const Step steps[] = {
      {"nothing changed", [](SerialSettings&) {}, {}},
      {"baud and parity together: baud first",
       [](SerialSettings& s) {
         s.setting(0) = 6;
         s.setting(3) = 2;
       },
       {{0, 6}}},
      {"then parity", [](SerialSettings&) {}, {{3, 2}}},
      {"flush requested, with a setting change waiting",
       [](SerialSettings& s) {
         *comm1Words.flush = 1;
         // The flush goes out first as {16, 0}; this change waits for the next row's call.
         s.setting(9) = 1;
       },
       {{16, 0}}},
      {"then the setting", [](SerialSettings&) {}, {{14, 1}}},
      {"flush request withdrawn: only the copy changes", [](SerialSettings&) { *comm1Words.flush = 0; }, {}},
      {"nothing left", [](SerialSettings&) {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(*this);
    // Exactly one call per row, since a second would send the change that the next row expects.
    CheckTTYControlPrams();
    EXPECT_EQ(take(), step.expected);
  }
}

}  // namespace
