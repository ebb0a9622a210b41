// Device blocks: a catalogue type whose code a higher folder registers by name (here the drivers'
// discrete-input block), run from the generated pieces and block start-up, with the hidden words
// the I/O gather fills bound by name.
#include <gtest/gtest.h>

#include <cstring>

#include "blocks/deviceblocks.h"
#include "data/appcode.h"
#include "data/varlookup.h"
#include "drivers/VornDiscreteIns.h"
#include "drivers/discreteinblock.h"
#include "drivers/driverlayer.h"
#include "drivers/iogather.h"
#include "executive/layerhooks.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "image/fpga.h"
#include "tests/support/harness.h"

namespace {

constexpr std::uint32_t kFpgaInputsLow = 0x8080F166u;

template <typename T>
T* hiddenWord(const char* blockField) {
  for (std::int32_t i = 0; i < numHiddenWord; ++i)
    if (std::strcmp(_hidden_word[i].name, blockField) == 0) return static_cast<T*>(_hidden_word[i].address);
  return nullptr;
}

TimeValue timeOf(const char* fullName) {
  char type = 'T';
  void* address = nullptr;
  EXPECT_EQ(get_dbug_address(fullName, &type, 0, &address, nullptr), kLookupFound) << fullName;
  return address ? *static_cast<TimeValue*>(address) : TimeValue{};
}

struct DeviceBlocks : ::testing::Test {
  vx::Emulator emu;
  void SetUp() override {
    vx::board::reset();
    ClearDeviceBlocks();
    ASSERT_TRUE(InstallDriverLayer());
    LoEventLatch = HiEventLatch = 0;
  }
  void TearDown() override {
    RunLayerHooks(LayerStage::StopTasks);  // the speed inputs' tasks that the block start began
    ClearDeviceBlocks();
    LoEventLatch = HiEventLatch = 0;
  }
};

TEST_F(DeviceBlocks, TheGatherBindsTheHiddenWordsByNameAndTheStartHookArmsTheReports) {
  AppHarness app;  // block start-up of every group
  ASSERT_NE(hiddenWord<std::int32_t>("BI_02_VORN.MASK"), nullptr);
  EXPECT_EQ(*hiddenWord<std::int32_t>("BI_02_VORN.MASK"), 3);
  EXPECT_EQ(*hiddenWord<std::int32_t>("BI_01_VORN.MASK"), 3);
  static_cast<void>(BindIoGatherWords());
  EXPECT_EQ(_iogather_words.diLevel[1], hiddenWord<BoolWord>("BI_02_VORN.RAW"));
  EXPECT_EQ(_iogather_words.diFallMask[1], hiddenWord<std::int32_t>("BI_02_VORN.LO_LATCH"));
  EXPECT_EQ(_iogather_words.diRiseMask[0], hiddenWord<std::int32_t>("BI_01_VORN.HI_LATCH"));
  // Inputs the application has no block for stay on private words.
  EXPECT_EQ(*_iogather_words.diLevel[5], 0);
}

// One frame after another: the gather copies the input and the latch words, then the block's
// piece runs.
TEST_F(DeviceBlocks, TheRegisteredStepReportsTheFirstEdgeUntilItIsReArmed) {
  AppHarness app;
  static_cast<void>(BindIoGatherWords());
  auto frame = [&](std::uint16_t inputs) {
    vx::fpga::poke(kFpgaInputsLow, inputs);
    _R10_iogather();
    app.runPiece(0, 1);
    app.runPiece(0, 2);
  };
  app.setBool("BI_02.TS_FUNC.B_NAME", true);
  DinTimeStampHi[1] = {1000, 250000};
  HiEventLatch = 0x2;
  frame(0x0002);
  EXPECT_TRUE(app.getBool("CNFG_BI.BI_02_VORN.BI_VORN"));
  EXPECT_FALSE(app.getBool("CNFG_BI.BI_02_VORN.BI_NOT"));
  EXPECT_TRUE(app.getBool("CNFG_BI.BI_02_VORN.HI_TSEVENT"));
  EXPECT_FALSE(app.getBool("CNFG_BI.BI_02_VORN.LO_TSEVENT"));
  EXPECT_EQ(timeOf("CNFG_BI.BI_02_VORN.HI_TIME").sec, 1000u);
  EXPECT_FALSE(app.getBool("CNFG_BI.BI_01_VORN.HI_TSEVENT")) << "bit 0 is input 1's";

  // Reported once: a later stamp does not move the reported time.
  DinTimeStampHi[1] = {2000, 0};
  frame(0x0002);
  EXPECT_EQ(timeOf("CNFG_BI.BI_02_VORN.HI_TIME").sec, 1000u);

  // The reset re-arms and clears the driver's bits; the copy taken before it reports again.
  app.setBool("RESET.TS_RESET.B_NAME", true);
  frame(0x0002);
  EXPECT_EQ(HiEventLatch & 0x2u, 0u);
  EXPECT_TRUE(app.getBool("CNFG_BI.BI_02_VORN.HI_TSEVENT"));
  EXPECT_EQ(timeOf("CNFG_BI.BI_02_VORN.HI_TIME").sec, 2000u);
  frame(0x0002);
  EXPECT_FALSE(app.getBool("CNFG_BI.BI_02_VORN.HI_TSEVENT"));
  app.setBool("RESET.TS_RESET.B_NAME", false);

  // With the channel's time-stamp function off every frame re-arms; input 1 has none and reports.
  app.setBool("BI_02.TS_FUNC.B_NAME", false);
  LoEventLatch = 0x3;
  frame(0x0000);
  EXPECT_FALSE(app.getBool("CNFG_BI.BI_02_VORN.LO_TSEVENT"));
  EXPECT_EQ(LoEventLatch, 0x1u);
  EXPECT_TRUE(app.getBool("CNFG_BI.BI_01_VORN.LO_TSEVENT"));
  EXPECT_TRUE(app.getBool("CNFG_BI.BI_01_VORN.BI_NOT"));
}

TEST_F(DeviceBlocks, ATypeWithoutCodeIsNamedAtEachBlockStartAndItsBlocksRunAsNothing) {
  ClearDeviceBlocks();
  AppHarness app;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    _app_start_blocks(0);
    for (const char* expected : {"BI_VORN", "TSS_VORN", "AO_VORN"}) {
      const char* type = _app_unregistered_device_type();
      ASSERT_NE(type, nullptr);
      EXPECT_STREQ(type, expected);
    }
    EXPECT_EQ(_app_unregistered_device_type(), nullptr) << "once per type";
  }
  _app_start_blocks(1);
  EXPECT_EQ(_app_unregistered_device_type(), nullptr) << "the 20 ms group has no device block";
  app.setBool("BI_02.TS_FUNC.B_NAME", true);
  *hiddenWord<BoolWord>("BI_02_VORN.RAW") = 1;
  app.runPiece(0, 1);
  EXPECT_FALSE(app.getBool("CNFG_BI.BI_02_VORN.BI_VORN"));
}

TEST_F(DeviceBlocks, RegistrationIsByTypeHandleAndRefusesWhatCannotRun) {
  // A type the catalogue lacks, or one that is not a device type, is not a handle and does not
  // compile (the build's block_field_handles checks).
  struct Case {
    const char* name;
    DeviceType type;
    DeviceBlockCode code;
    DeviceRegistration expected;
  };
  const Case cases[] = {
      {"the same code again", DeviceType::BI_VORN, {discreteinblock::step, discreteinblock::start, nullptr},
       DeviceRegistration::Done},
      {"other code for a taken type", DeviceType::BI_VORN, {discreteinblock::step, nullptr, nullptr},
       DeviceRegistration::Taken},
      {"code without a step", DeviceType::BI_VORN, {nullptr, discreteinblock::start, nullptr},
       DeviceRegistration::NoStep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RegisterDeviceBlock(c.type, c.code), c.expected);
  }
  EXPECT_TRUE(isDeviceBlockType(*findBlockType("BI_VORN")));
  EXPECT_FALSE(isDeviceBlockType(*findBlockType("DELAY")));
}

}  // namespace
