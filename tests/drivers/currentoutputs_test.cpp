// Current outputs: readback conversion and median, actuator counts, dither and range, and the
// readback supervision's persistence.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include "drivers/VornActuator.h"
#include "tests/drivers/drivers_fixture.h"

namespace {

using CurrentOutputs = Board;

TEST_F(CurrentOutputs, ReadbackCountsConvertToMilliamperes) {
  struct Case {
    int n;
    std::uint16_t command;
    std::uint16_t source, ret;
    float sourceMa, returnMa;
  };
  const Case cases[] = {
      {0, 0, 1500, 800, 1500 * 0.04002001f - 40.96048f, 800 * 0.01235f},
      {0, 0, 500, 0, 0.0f, 0.0f},                      // negative currents read 0
      {6, 0, 400, 100, 400 * 0.0522f, 100 * 0.2001f},  // actuator, low range
      {7, 1, 500, 500, 500 * 0.4002f, 500 * 0.2001f},  // actuator, high range
      {6, 0, 4000, 4000, 2047 * 0.0522f, 2047 * 0.2001f},  // counts above 2047 are limited
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    VornActData& d = stVornActData[c.n];
    d.Command = c.command;
    d.SourceReadback = c.source;
    d.ReturnReadback = c.ret;
    CalcVornSrcRetReadback(static_cast<std::uint32_t>(c.n));
    EXPECT_FLOAT_EQ(d.SourceRbMa, c.sourceMa);
    EXPECT_FLOAT_EQ(d.ReturnRbMa, c.returnMa);
    EXPECT_EQ(d.SourceReadback, c.source) << "the raw counts stay as gathered";
  }
  VornCalData.pair[24] = {2.0f, 1.0f};
  stVornActData[0].ReturnReadback = 100;
  CalcVornSrcRetReadback(0);
  EXPECT_FLOAT_EQ(stVornActData[0].ReturnRbMa, 100 * 0.01235f * 2.0f + 1.0f);
}

TEST_F(CurrentOutputs, FilteredReadbackIsTheMedianOfThree) {
  VornActData& d = stVornActData[6];
  const std::uint16_t counts[] = {100, 300, 200, 50, 50, 400};
  const float median[] = {0, 100, 200, 200, 50, 50};
  for (int i = 0; i < 6; ++i) {
    d.ReturnReadback = counts[i];
    CalcVornSrcRetReadback(6);
    EXPECT_FLOAT_EQ(d.FiltRtnRbMa, median[i] * 0.2001f) << "pass " << i;
  }
  CalcVornSrcRetReadback(8);  // refused
}

TEST_F(CurrentOutputs, ActuatorCountsRangeAndEnable) {
  struct Case {
    std::uint32_t n;
    std::uint16_t command;
    float demand, slope;
    std::uint32_t shutdown;
    float counts, driven;
    std::uint16_t controlBits;
  };
  const Case cases[] = {
      {6, 0, 20.0f, 517.86f, 0, 20.0f * 517.86f, 20.0f, 0x0001},
      {7, 1, 250.0f, 67.546f, 0, 13937.5605f, 210.0f, 0x000C},  // capped at the register and the range
      {7, 0, 27.0f, 517.86f, 0, 13937.5605f, 27.0f, 0x0004},
      {6, 0, 20.0f, 517.86f, 1, 0.0f, 0.0f, 0x0000},  // shut down: disabled, nothing driven
      {6, 0, -3.0f, 517.86f, 0, 0.0f, 0.0f, 0x0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.demand);
    vx::fpga::poke(kFpgaControl, 0x8000);
    VornActData& d = stVornActData[c.n];
    d = {};
    d.Rategroup = 10;
    d.Command = c.command;
    d.MaDemand = c.demand;
    d.SlopeMaBits = c.slope;
    d.Shutdown = c.shutdown;
    CalcVornActOutput(c.n);
    EXPECT_FLOAT_EQ(d.S_actout, c.counts);
    EXPECT_FLOAT_EQ(d.MaDemandwDither, c.driven);
    EXPECT_EQ(QMIO_fpgaRdUint16(kFpgaControl), 0x8000 | c.controlBits);
  }
  io_lock(kIoLockAssert);
  stVornActData[6] = {};
  stVornActData[6].MaDemand = 10.0f;
  stVornActData[6].SlopeMaBits = 517.86f;
  CalcVornActOutput(6);
  EXPECT_EQ(stVornActData[6].S_actout, 0.0f) << "the I/O lock holds the output at 0";
}

TEST_F(CurrentOutputs, DitherRunsAFortyMillisecondCycleAboveTheFloor) {
  VornActData& d = stVornActData[6];
  d.Rategroup = 10;
  d.SlopeMaBits = 517.86f;
  const float expected[] = {10, 10, 11, 10, 9, 10, 11, 10, 9};
  for (float e : expected) {
    d.MaDemand = 10.0f;
    d.Dither = 1.0f;
    CalcVornActOutput(6);
    EXPECT_FLOAT_EQ(d.MaDemandwDither, e);
  }
  // At or below the floor of 1.375 mA there is no dither.
  d.MaDemand = 1.0f;
  d.Dither = 0.5f;
  CalcVornActOutput(6);
  EXPECT_EQ(d.Dither, 0.0f);
  EXPECT_FLOAT_EQ(d.MaDemandwDither, 1.0f);
  // Above it, the dither is cut so that demand - dither stays at the floor.
  d.MaDemand = 2.0f;
  d.Dither = 1.0f;
  CalcVornActOutput(6);
  EXPECT_FLOAT_EQ(d.Dither, 0.625f);
}

// One supervision pass of analog output 1 with the given demand and readback currents.
void pass(float demand, float source, float ret, std::uint32_t shutdown = 0) {
  VornActData& d = stVornActData[0];
  d.MaDemandwDither = demand;
  d.Shutdown = shutdown;
  d.SourceRbMa = source;
  d.ReturnRbMa = ret;
  CheckVornSrcRetReadbackFaults(0);
}

TEST_F(CurrentOutputs, ReadbackFaultsRiseOnTheirSixthPassAndNotBefore) {
  stVornActData[0].Rategroup = 10;
  pass(10.0f, 10.0f, 10.0f);
  // The source current stuck at 0 with 10 mA demanded.
  for (int i = 1; i <= 5; ++i) {
    pass(10.0f, 0.0f, 10.0f);
    ASSERT_EQ(stVornActData[0].SourceRbErr, 0u) << "pass " << i;
  }
  pass(10.0f, 0.0f, 10.0f);
  EXPECT_EQ(stVornActData[0].SourceRbLoErr, 1u);
  EXPECT_EQ(stVornActData[0].SourceRbErr, 1u);
  EXPECT_EQ(stVornActData[0].ReturnRbErr, 0u);
  // It holds while the condition persists and clears when the current is back.
  pass(10.0f, 0.0f, 10.0f);
  EXPECT_EQ(stVornActData[0].SourceRbErr, 1u);
  pass(10.0f, 10.0f, 10.0f);
  EXPECT_EQ(stVornActData[0].SourceRbErr, 0u);
}

TEST_F(CurrentOutputs, LowDemandInhibitsTheLowCurrentFault) {
  stVornActData[0].Rategroup = 10;
  for (int i = 0; i < 20; ++i) pass(1.0f, 0.0f, 0.0f);  // below the 5 % band of 1.38 mA
  EXPECT_EQ(stVornActData[0].SourceRbLoErr + stVornActData[0].ReturnRbLoErr, 0u);
}

TEST_F(CurrentOutputs, AHighCounterClearedWhileTheCurrentIsLowRestartsTwoPassesBack) {
  struct Case {
    float firstSource;  // the pass before the source current goes high
    int passes;         // passes of the high condition until the flag rises
  };
  // With the source low (LowCurrent still 1 from load) the high counter restarts at -2.
  for (const Case& c : {Case{20.0f, 6}, Case{10.0f, 8}}) {
    SCOPED_TRACE(c.firstSource);
    ResetVornActState();
    stVornActData[0] = {};
    stVornActData[0].Rategroup = 10;
    pass(20.0f, c.firstSource, 20.0f);
    int passes = 0;
    while (stVornActData[0].SourceRbHiErr == 0 && passes < 20) {
      pass(20.0f, 30.0f, 20.0f);
      ++passes;
    }
    EXPECT_EQ(passes, c.passes);
  }
}

TEST_F(CurrentOutputs, CurrentWhileShutDownRaisesTheHighFlagOnTheThirdPass) {
  stVornActData[0].Rategroup = 10;
  for (int i = 1; i <= 3; ++i) {
    pass(0.0f, 5.0f, 0.0f, 1);
    EXPECT_EQ(stVornActData[0].SourceRbHiErr, i == 3 ? 1u : 0u) << "pass " << i;
  }
  EXPECT_EQ(stVornActData[0].SourceRbErr, 0u) << "the summary waits for a normal pass";
}

// The main readback check and the four single-side checks, each run alone on analog output 1
// with the same current on both readbacks; `source` is the side a check watches (the main
// check is watched on its source side).
struct Check {
  const char* name;
  void (*run)(std::uint32_t);
  bool source;
};
const Check kChecks[] = {{"main", CheckVornSrcRetReadbackFaults, true},
                         {"source", CheckVornSrcReadbackFaults, true},
                         {"return", CheckVornRetReadbackFaults, false},
                         {"source backup", CheckVornSrcBkupRBFaults, true},
                         {"return backup", CheckVornRetBkupRBFaults, false}};

enum class Flag { Low, High, Summary };
std::uint32_t flagOf(const Check& c, Flag f) {
  const VornActData& d = stVornActData[0];
  switch (f) {
    case Flag::Low: return c.source ? d.SourceRbLoErr : d.ReturnRbLoErr;
    case Flag::High: return c.source ? d.SourceRbHiErr : d.ReturnRbHiErr;
    default: return c.source ? d.SourceRbErr : d.ReturnRbErr;
  }
}

void feed(const Check& c, float demand, float current, std::uint32_t shutdown = 0) {
  VornActData& d = stVornActData[0];
  d.MaDemandwDither = demand;
  d.Shutdown = shutdown;
  d.SourceRbMa = d.ReturnRbMa = current;
  c.run(0);
}

// The pass on which the flag rises when the same input repeats; 0 when it has not within 60.
int passesUntil(const Check& c, Flag f, float demand, float current, std::uint32_t shutdown = 0) {
  for (int pass = 1; pass <= 60; ++pass) {
    feed(c, demand, current, shutdown);
    if (flagOf(c, f) != 0) return pass;
  }
  return 0;
}

void freshOutput() {
  ResetVornActState();
  stVornActData[0] = {};
  stVornActData[0].Rategroup = 10;
}

TEST_F(CurrentOutputs, EveryReadbackCheckRaisesItsLowFaultOnTheSixthPassAndLeavesTheOtherSideAlone) {
  for (const Check& c : kChecks) {
    SCOPED_TRACE(c.name);
    freshOutput();
    VornActData& d = stVornActData[0];
    // The side a single-side check does not watch keeps what it holds.
    if (c.run != CheckVornSrcRetReadbackFaults) {
      (c.source ? d.ReturnRbErr : d.SourceRbErr) = 7;
      (c.source ? d.ReturnRbLoErr : d.SourceRbLoErr) = 7;
    }
    EXPECT_EQ(passesUntil(c, Flag::Low, 10.0f, 0.0f), 6);
    EXPECT_EQ(flagOf(c, Flag::Summary), 1u);
    if (c.run != CheckVornSrcRetReadbackFaults) {
      EXPECT_EQ(c.source ? d.ReturnRbErr : d.SourceRbErr, 7u);
      EXPECT_EQ(c.source ? d.ReturnRbLoErr : d.SourceRbLoErr, 7u);
    }
    feed(c, 10.0f, 10.0f);
    EXPECT_EQ(flagOf(c, Flag::Summary), 0u) << "clears when the current is back";
  }
}

TEST_F(CurrentOutputs, ReadbackChecksDifferInInhibitBandsClearingAndShutDown) {
  struct Case {
    const char* check;
    int lowDemandNoCurrent;      // 1 mA demanded, none flows: pass of the low flag (0: never)
    std::uint32_t lowAfterDrop;  // a low fault, then demand and current 0: the low flag
    int estopHigh;               // e-stop active, 5 mA flowing: pass of the high flag
    std::uint32_t estopSummary;  // the summary on that pass
    int lowAfterShutDown;        // one shut-down pass at 10 mA, then no current: pass of the low flag
  };
  // 1 mA with no current: the main and source backup checks hold their low counters below the
  // 5 % band; the source and return checks only below 1.5 x the 1 % band, so they fail it once
  // 32 steady passes have narrowed the band to 2 %; the return backup check's fixed 2 % band
  // fails it from the start. After a shut-down pass the return backup check's low counter starts
  // at -32.
  const Case cases[] = {
      {"main", 0, 0, 3, 0, 6},
      {"source", 38, 1, 3, 1, 6},
      {"return", 38, 0, 3, 0, 6},
      {"source backup", 0, 0, 6, 1, 6},
      {"return backup", 6, 1, 3, 0, 38},
  };
  for (const Case& k : cases) {
    const Check& c = *std::find_if(std::begin(kChecks), std::end(kChecks),
                                   [&](const Check& x) { return std::string(x.name) == k.check; });
    SCOPED_TRACE(c.name);
    freshOutput();
    EXPECT_EQ(passesUntil(c, Flag::Low, 1.0f, 0.0f), k.lowDemandNoCurrent);

    freshOutput();
    ASSERT_EQ(passesUntil(c, Flag::Low, 10.0f, 0.0f), 6);
    feed(c, 0.0f, 0.0f);
    EXPECT_EQ(flagOf(c, Flag::Low), k.lowAfterDrop);
    feed(c, 0.0f, 0.5f);
    EXPECT_EQ(flagOf(c, Flag::Low), 0u) << "a flowing current clears it";

    freshOutput();
    vx::board::setEstop(true);
    EXPECT_EQ(passesUntil(c, Flag::High, 0.0f, 5.0f), k.estopHigh);
    EXPECT_EQ(flagOf(c, Flag::Summary), k.estopSummary);
    vx::board::setEstop(false);

    freshOutput();
    feed(c, 10.0f, 10.0f, 1);
    EXPECT_EQ(passesUntil(c, Flag::Low, 10.0f, 0.0f), k.lowAfterShutDown);
  }
}

TEST_F(CurrentOutputs, ReadbackChecksKeepCountersOfTheirOwn) {
  // Four passes of a stuck source through the main check, then the source check: its own count
  // starts from nothing.
  freshOutput();
  for (int i = 0; i < 4; ++i) feed(kChecks[0], 10.0f, 0.0f);
  EXPECT_EQ(passesUntil(kChecks[1], Flag::Low, 10.0f, 0.0f), 6);
  CheckVornSrcReadbackFaults(8);  // refused
  CheckVornRetBkupRBFaults(8);
}

TEST_F(CurrentOutputs, AnalogOutputWritesAreClampedAndRefusedOutsideOneToSix) {
  struct Case {
    std::int32_t output;
    double counts;
    std::uint16_t written;
  };
  const Case cases[] = {{1, -1.0, 0}, {2, 20000.0, 13937}, {3, 13937.9, 13937}, {6, 1234.7, 1234}};
  for (const Case& c : cases) {
    vx::fpga::poke(0x8080F170u + 0x10u * static_cast<std::uint32_t>(c.output - 1), 99);
    WriteAnalogOut(c.output, c.counts);
    EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F170u + 0x10u * static_cast<std::uint32_t>(c.output - 1)), c.written);
  }
  vx::fpga::poke(0x8080F1D0u, 99);
  WriteAnalogOut(0, 100.0);
  WriteAnalogOut(7, 100.0);
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F1D0u), 99) << "output 7 is not the first actuator";
}

// The readback converters show the current a loop drives after whatever wrote last: a driver's
// write of the control or output word, a register set from outside, an injected fault. After
// every step the readbacks are those the model computes afresh (setting a loop's fault again
// makes it compute anew), and they move exactly where the driven current moved.
TEST_F(CurrentOutputs, TheBoardsReadbacksFollowWhateverWroteLast) {
  using vx::board::LoopFault;
  constexpr std::uint32_t kControl = 0x8080F040u, kOutput1 = 0x8080F170u, kSource1 = 0x8080F130u;
  constexpr std::uint32_t kActuator1 = 0x8080F1D0u;
  struct Loop {
    int ch;
    std::uint32_t source, ret;
  };
  const Loop loops[2] = {{0, kSource1, 0x8080F138u}, {6, 0x8080F136u, 0x8080F13Eu}};
  struct Step {
    const char* what;
    void (*act)();
    bool moves[2];           // output 1, actuator 1
    LoopFault actuatorFault;  // as the step leaves it
  };
  const Step steps[] = {
      {"outputs enabled, nothing commanded", [] { QMIO_fpgaWrUint16(kControl, 0x8000); }, {false, false}, LoopFault::None},
      {"output 1 commanded", [] { QMIO_fpgaWrUint16(kOutput1, 5000); }, {true, false}, LoopFault::None},
      {"a readback overwritten, then the same control word",
       [] {
         vx::fpga::poke(kSource1, 0);
         QMIO_fpgaWrUint16(kControl, 0x8000);
       },
       {false, false}, LoopFault::None},
      {"outputs disabled from outside, then the same output word",
       [] {
         vx::fpga::poke(kControl, 0);
         QMIO_fpgaWrUint16(kOutput1, 5000);
       },
       {true, false}, LoopFault::None},
      {"outputs and actuator 1 enabled, its high range",
       [] {
         QMIO_fpgaWrUint16(kControl, 0x8003);
         QMIO_fpgaWrUint16(kActuator1, 1000);
       },
       {true, true}, LoopFault::None},
      {"its low range by the control word alone", [] { QMIO_fpgaWrUint16(kControl, 0x8001); }, {false, true},
       LoopFault::None},
      {"its return shorted", [] { vx::board::setLoopFault(6, LoopFault::Short); }, {false, true}, LoopFault::Short},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    std::uint16_t before[2][2];
    for (int i = 0; i < 2; ++i) {
      before[i][0] = QMIO_fpgaRdUint16(loops[i].source);
      before[i][1] = QMIO_fpgaRdUint16(loops[i].ret);
    }
    step.act();
    for (int i = 0; i < 2; ++i) {
      const Loop& l = loops[i];
      const std::uint16_t source = QMIO_fpgaRdUint16(l.source), ret = QMIO_fpgaRdUint16(l.ret);
      EXPECT_EQ(source != before[i][0] || ret != before[i][1], step.moves[i]) << "loop " << l.ch;
      vx::board::setLoopFault(l.ch, l.ch == 6 ? step.actuatorFault : LoopFault::None);
      EXPECT_EQ(QMIO_fpgaRdUint16(l.source), source) << "loop " << l.ch;
      EXPECT_EQ(QMIO_fpgaRdUint16(l.ret), ret) << "loop " << l.ch;
    }
  }
}

}  // namespace
