// Discrete inputs: levels, relay readbacks, and edges latched with a 1 ms time stamp.
#include <array>
#include <cstdint>

#include "drivers/VornDiscreteIns.h"
#include "drivers/VornDiscreteOuts.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

struct DiscreteIns : Board {
  void SetUp() override {
    Board::SetUp();
    VornTimeStampEn = 1;
    TimeStampClockVorn = {1000, 500000};
    TimeStampMsCntrVorn = 0;
    for (DinTimeStamp& t : DinTimeStampLo) t = {};
    for (DinTimeStamp& t : DinTimeStampHi) t = {};
  }
};

TEST_F(DiscreteIns, EdgesCarryTheMillisecondOfTheirSnapshot) {
  // Input 5 rises 3 ms before the tick and falls 1 ms before it; input 18 (high word) rises now.
  constexpr std::uint32_t kIn5 = 1u << 4, kIn18 = 1u << 17;
  vx::board::setInputHistory({0, kIn5, kIn5, 0, kIn18});
  UpdateVornDITimeStamp();
  EXPECT_EQ(TimeStampMsCntrVorn, 5u);
  EXPECT_EQ(HiEventLatch, kIn5 | kIn18);
  EXPECT_EQ(LoEventLatch, kIn5);
  // Snapshot k ms ago: base + 5 ms - k ms.
  EXPECT_EQ(DinTimeStampHi[4].sec, 1000u);
  EXPECT_EQ(DinTimeStampHi[4].usec, 502000u);
  EXPECT_EQ(DinTimeStampLo[4].usec, 504000u);
  EXPECT_EQ(DinTimeStampHi[17].usec, 505000u);

  // A second rising edge before the consumer re-arms keeps the first one.
  vx::board::setInputHistory({kIn18, 0, 0, kIn5, kIn5});
  UpdateVornDITimeStamp();
  EXPECT_EQ(DinTimeStampHi[4].usec, 502000u);
  EXPECT_EQ(DinTimeStampLo[17].usec, 507000u);
  EXPECT_EQ(LoEventLatch, kIn5 | kIn18);
}

TEST_F(DiscreteIns, TimeStampsCrossASecondAndNeverRunBackWithinOne) {
  TimeStampClockVorn = {1000, 998000};
  vx::board::setInputHistory({0, 0, 0, 0, 1});
  UpdateVornDITimeStamp();
  EXPECT_EQ(DinTimeStampHi[0].sec, 1001u);
  EXPECT_EQ(DinTimeStampHi[0].usec, 3000u);
  // The base time steps back within the same second: the stamp holds at the last one.
  TimeStampClockVorn = {1001, 0};
  TimeStampMsCntrVorn = 0;
  vx::board::setInputHistory({1, 0, 0, 0, 0});  // falls 3 ms before the tick: 1001 s + 2 ms
  UpdateVornDITimeStamp();
  EXPECT_EQ(DinTimeStampLo[0].sec, 1001u);
  EXPECT_EQ(DinTimeStampLo[0].usec, 3000u);
}

TEST_F(DiscreteIns, DisabledStampingOnlyCountsAndHighBitsMakeNoEvents) {
  VornTimeStampEn = 0;
  vx::board::setInputs(0xFFFFF);
  UpdateVornDITimeStamp();
  EXPECT_EQ(TimeStampMsCntrVorn, 5u);
  EXPECT_EQ(HiEventLatch, 0u);
  VornTimeStampEn = 1;
  vx::fpga::poke(0x8080F164u, 0xFFF0);  // relay readbacks and unused bits only
  for (std::uint32_t a = 0x8080F154u; a <= 0x8080F162u; a += 2) vx::fpga::poke(a, 0);
  vx::fpga::poke(0x8080F166u, 0);
  UpdateVornDITimeStamp();
  EXPECT_EQ(HiEventLatch, 0u);
}

TEST_F(DiscreteIns, RelaysFollowOnlyTheValueOneAndReadBackThroughTheirContacts) {
  WriteBooleanOutput(3, 1);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F150u), 0x4008);
  EXPECT_EQ(ReadBooleanInput(27), 1);
  WriteBooleanOutput(3, 2);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F150u), 0x4000);
  EXPECT_EQ(ReadBooleanInput(27), 0);
  WriteBooleanOutput(8, 1);
  WriteBooleanOutput(-1, 1);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F150u), 0x4000);
  // A welded contact reads closed whatever the coil; the I/O lock opens the others.
  vx::board::setRelayFault(0, true, false);
  WriteBooleanOutput(1, 1);
  io_lock(kIoLockAssert);
  EXPECT_EQ(ReadBooleanInput(24), 1);
  EXPECT_EQ(ReadBooleanInput(25), 0);
  EXPECT_EQ(ReadBooleanInput(-3), 0);
}

}  // namespace
