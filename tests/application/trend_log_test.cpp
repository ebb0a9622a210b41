// The trend log with the application's own DATALOG_SLOW sheet: its memory figures, its
// configuration file, and a run started, stopped and printed through the sheet's service commands,
// the file read back as a user reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/varlookup.h"
#include "executive/appreports.h"
#include "executive/masterclock.h"
#include "image/syslog.h"
#include "logs/loglayer.h"
#include "logs/trendlog.h"
#include "platform/qmosproc.h"
#include "tests/application/app_clock.h"
#include "tests/platform/file_layer_fixture.h"
#include "tests/support/datalog_reader.h"

namespace {

using namespace appclock;
using disk_fixture::hostRead;
using disk_fixture::hostWrite;
using datalog_reader::DataLog;
using datalog_reader::readDataLog;
using datalog_reader::Record;

float asReal(std::uint32_t w) {
  float f;
  std::memcpy(&f, &w, sizeof f);
  return f;
}

struct TrendLog : file_layer::FileLayer {
  AppHarness ctl;
  int ticks = 0;

  void SetUp() override {
    FileLayer::SetUp();
    HeadEvent = TailEvent = 0;
    vx::clearSystemLog();
    static_cast<void>(BindTrendWords());
    LoadStaticDATA_LOG_M_Configuration();
    ASSERT_TRUE(TrendLogUsable);
  }
  void TearDown() override {
    ReleaseDATA_LOG_M_Memory();
    TrendRunRequest = TrendCollectRequest = TrendCollecting = TrendPrinting = TrendPrintError = 0;
    DATALOG_SLOW_TREND_DLOGPrintFlag = 0;  // a print not yet published would turn the next test's slot
    FileLayer::TearDown();
  }

  // One 5 ms tick of the controller: the groups it releases, each group's sampler as its task
  // resumes (the 10 ms one keeping the 160 ms boundary), the publication, and every 100 ms a pass
  // of the trend-log task.
  void tick() {
    int before[kRateGroups];
    for (int g = 0; g < kRateGroups; ++g) before[g] = ctl.passes(g);
    ctl.runTicks(1);
    _R160_frame_count = ctl.passes(kR160) != before[kR160] ? 32 : 0;
    void (*const samplers[kRateGroups])() = {populate_R10Data_Log_Values, populate_R20Data_Log_Values,
                                            populate_R40Data_Log_Values, populate_R80Data_Log_Values,
                                            populate_R160Data_Log_Values};
    for (int g = 0; g < kRateGroups; ++g)
      if (ctl.passes(g) != before[g]) samplers[g]();
    if (ctl.passes(kR160) != before[kR160]) UpdateDataLogOutputValues();
    if (++ticks % 20 == 0) TrendLogTaskPass();
  }
  // One 160 ms cycle of the samplers alone, 10 ms frame by frame, the first keeping the boundary;
  // `afterFrame` runs after each frame.
  static void samplerCycle(const std::function<void()>& afterFrame = {}) {
    for (int k = 0; k < 16; ++k) {
      _R160_frame_count = k == 0 ? 32 : 31 - k;
      populate_R10Data_Log_Values();
      if (k % 2 == 0) populate_R20Data_Log_Values();
      if (k % 4 == 0) populate_R40Data_Log_Values();
      if (k % 8 == 0) populate_R80Data_Log_Values();
      if (afterFrame) afterFrame();
    }
    populate_R160Data_Log_Values();
  }
  void runSeconds(float s) {
    for (int n = static_cast<int>(s * 200.0f); n > 0; --n) tick();
  }
  // The sheet's run settings, one pass for the sheet to take them, and the task's layout.
  bool layOut(bool continuous, std::int32_t intervalMs, std::int32_t reqSec) {
    ctl.setBool("DATALOG_SLOW.CONTIN.NC", continuous);
    ctl.setInt("DATALOG_SLOW.MININTVL.NC", intervalMs);
    ctl.setInt("DATALOG_SLOW.TREND_DLOG.REQ_SEC", reqSec);
    runPasses(ctl, kR160, 1);
    return configure_Log_Dataspace();
  }
  // The sheet's start, stop and print gates as the task reads them (the sheet is not run).
  void gates(bool start, bool stop, bool print) {
    ctl.setBool("DATALOG_SLOW.EVENT_STRT.OR", start);
    ctl.setBool("DATALOG_SLOW.EVENT_STP.OR", stop);
    ctl.setBool("DATALOG_SLOW.PRINT.OR", print);
    ctl.setBool("DATALOG_SLOW.STOP_PRT.OR", false);
  }
  // A stop command, the print command as given, and the boundary that ends the collection.
  void stopRun(bool print) {
    gates(false, true, print);
    TrendLogTaskPass();
    samplerCycle();
  }
  void command(const char* input) { serviceWrite(ctl, "DATALOG_SLOW", input); }

  static std::vector<std::string> events(std::uint32_t level) {
    std::vector<std::string> out;
    for (std::int32_t i = TailEvent; i != HeadEvent; i = (i + 1) % kAppEventRingSize)
      if (EventSharedMem[i].level == level) out.emplace_back(EventSharedMem[i].text);
    return out;
  }
  static std::string systemLog() {
    std::string all;
    for (const std::string& line : vx::systemLog()) all += line;
    return all;
  }
};

// Every built-in tag names a variable of its entry's rate group and type.
TEST_F(TrendLog, BuiltInEntriesNameVariablesOfTheirClass) {
  int perClass[kTrendClasses] = {};
  for (const TrendBuiltIn& b : kTrendBuiltIns) {
    char type = 0;
    void* address = nullptr;
    const char* group = nullptr;
    ++perClass[b.cls];
    if (get_dbug_address(b.tag, &type, 0, &address, &group) != kLookupFound) {
      ADD_FAILURE() << "no variable " << b.tag;
      continue;
    }
    EXPECT_EQ(type, kTrendTypeChar[b.cls % kTrendTypes]) << b.tag;
    EXPECT_EQ(std::string(group), "_R" + std::to_string(kTrendGroupPeriodMs[b.cls / kTrendTypes])) << b.tag;
  }
  for (int cls = 0; cls < kTrendClasses; ++cls) EXPECT_EQ(trendClasses[cls].staticCount, perClass[cls]) << cls;
  EXPECT_EQ(computeNumVariables(), 147);
  EXPECT_EQ(TrendActualMemory, 6);
}

// The worked example of a 6 MiB block with the built-in entries alone, continuous mode off and the
// interval set through the sheet's normal-mode tunable.
TEST_F(TrendLog, SecondsTheBuffersHoldFollowTheInterval) {
  const struct {
    std::int32_t requestMs, reqSec, interval, bytesPerCycle, maxSec;
  } cases[] = {
      {10, 100000, 10, 5633, 178},   {40, 100000, 40, 1629, 616},   {160, 100000, 160, 444, 2260},
      {1000, 100000, 1120, 444, 15822}, {320, 100000, 320, 444, 4520}, {10, 60, 10, 5633, 60},
      {15, 100000, 20, -1, -1},      {161, 100000, 320, -1, -1},    {481, 100000, 640, -1, -1},
  };
  for (const auto& c : cases) {
    ctl.setInt("DATALOG_SLOW.MININTVL.NC", c.requestMs);
    ctl.setInt("DATALOG_SLOW.TREND_DLOG.REQ_SEC", c.reqSec);
    runPasses(ctl, kR160, 1);
    static_cast<void>(configure_Log_Dataspace());
    EXPECT_EQ(TrendSampleInterval, c.interval) << c.requestMs;
    if (c.maxSec < 0) continue;
    EXPECT_EQ(numBytesPerCycle, c.bytesPerCycle) << c.requestMs;
    EXPECT_EQ(TrendMaxSeconds, c.maxSec) << c.requestMs;
    runPasses(ctl, kR160, 1);
    UpdateDataLogOutputValues();
    EXPECT_EQ(ctl.getInt("DATALOG_SLOW.TREND_DLOG.MAX_SEC"), c.maxSec);
  }
  // Commissioning mode: 10 ms and continuous, so half the 60 s.
  ctl.setInt("DATALOG_SLOW.TREND_DLOG.REQ_SEC", 60);
  command("DLOG_CMDS.IN_5");
  runPasses(ctl, kR160, 2);
  ASSERT_TRUE(ctl.getBool("DATALOG_SLOW.CONTIN.B_SW"));
  static_cast<void>(configure_Log_Dataspace());
  EXPECT_EQ(TrendSampleInterval, 10);
  EXPECT_EQ(TrendMaxSeconds, 30);
}

// A file with a revision, one good line and bad lines that add nothing; then a run started,
// stopped and printed from the sheet's commands.
TEST_F(TrendLog, ConfigurationFileAndAPrintedRun) {
  hostWrite(app(kTrendConfigFile), std::string(kTrendConfigHeader) +
                                      "\r\n[Revision] R7\r\n"
                                      "// the speed as the controller sees it\r\n"
                                      "MPU.TURB_SPD.A_NAME Turbine Speed\r\n"
                                      "ONEWORD\r\n"
                                      "NO_SHEET.NO_BLOCK.A_NAME Nothing\r\n"
                                      "VORNTARN_IO.RTC.TOD Clock\r\n"
                                      "[Revision] R8\r\n"
                                      "ALSO.NOT.THERE Nothing\r\n"
                                      "AND.NOT.THIS Nothing\r\n");
  setTurbineSpeed(ctl, 3600.0f);
  // The start-up's mode-change pulse stops the log, which prints its empty recording into slot 1;
  // 3.5 s after that print began the log starts again by itself.
  runSeconds(8.0f);
  ASSERT_EQ(ctl.getInt("DATALOG_SLOW.CNTATOI.OUT_1"), 2);
  command("DLOG_CMDS.IN_1");
  runSeconds(3.0f);
  EXPECT_TRUE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.COLLECTING"));
  EXPECT_EQ(ctl.getText("DATALOG_SLOW.TREND_DLOG.CFG_ID"), "R7");
  EXPECT_TRUE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.CFG_ERROR"));
  EXPECT_EQ(ctl.getInt("DATALOG_SLOW.TREND_DLOG.ANALOG_CNT"), 90);
  EXPECT_EQ(events(3), std::vector<std::string>{"DATA_LOG_M Configuration error:  See LogFile.txt for details"});
  const std::string log = systemLog();
  for (const char* part : {"Loaded new configuration 'TREND_DLOG.logConfig'", "Improper line 'ONEWORD'",
                           "Could not find 'NO_SHEET.NO_BLOCK.A_NAME'", "Unsupported value type for 'VORNTARN_IO.RTC.TOD'",
                           "Duplicate revision string ignored ('R8')", "Could not find 'ALSO.NOT.THERE'",
                           "Max error count reached.  Further errors from this file will not be logged...\n"})
    EXPECT_NE(log.find(part), std::string::npos) << part;
  EXPECT_EQ(log.find("AND.NOT.THIS"), std::string::npos);

  command("DLOG_CMDS.IN_2");
  runSeconds(5.0f);  // the stop writes the file 3 s later
  EXPECT_FALSE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.COLLECTING"));
  EXPECT_FALSE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.P_ERROR"));
  EXPECT_EQ(ctl.getInt("DATALOG_SLOW.CNTATOI.OUT_1"), 1);

  const DataLog file = readDataLog(hostRead(app("TREND_DLOG2.log")));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.title, std::string("Varnholt Binary Datalog File (MOTOROLA)\0", 40));
  EXPECT_EQ(file.version, 0x3F8CCCCDu);
  EXPECT_EQ(file.name, "DATALOG_SLOW_TREND_DLOG");
  EXPECT_EQ(file.records.size(), 148u);
  EXPECT_NE(file.system.find("\rDynamic Configuration Name:R7\rMIN_INTVL:1120 MS\r"), std::string::npos);
  const Record* added = file.find("MPU.TURB_SPD.A_NAME");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->display, "Turbine Speed");
  EXPECT_EQ(added->origin, 1u);
  EXPECT_EQ(added->interval, 1120u);
  ASSERT_GT(added->count, 0u);
  EXPECT_EQ(asReal(added->samples.back()), 3600.0f);
  // The built-in copy of the speed, sampled in the same rows.
  const Record* speed = file.find("DATALOG_SLOW.SPEED.A_NAME");
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(speed->type, "A4");
  EXPECT_EQ(speed->origin, 0u);
  EXPECT_EQ(speed->samples, added->samples);
  EXPECT_EQ(file.find("DATALOG_SLOW.TURB_START.B_NAME")->type, "b");
  EXPECT_FALSE(std::filesystem::exists(app("TREND_DLOG2.tmp")));
}

// The samplers alone, frame by frame, in continuous mode at 160 ms with a 60 s request: each half
// completed is handed to the task at the next boundary, and the wrap marks the buffer full.
TEST_F(TrendLog, ContinuousModeHandsOverEachCompletedHalf) {
  ASSERT_TRUE(layOut(true, 160, 60));
  EXPECT_EQ(TrendMaxSeconds, 30);  // (2 x 160 + 60000) / 160 = 377 cycles, halved
  TrendCollectRequest = 1;
  const TrendRegion& speeds = trendClasses[trendClass(0, 0)].region;
  const std::int64_t rowBytes = 62 * 4;
  std::vector<std::int32_t> handedOver;  // the half each print request names, in order
  auto frame160 = [&] {
    samplerCycle([&] {
      if (DatalogPrintRequested == 1) {
        handedOver.push_back(ContinuousDatalogPrintSection);
        DatalogPrintRequested = 0;
      }
    });
  };
  frame160();
  EXPECT_EQ(TrendCollecting, 1);
  EXPECT_EQ(speeds.cur - speeds.begin, rowBytes);  // one row in the first frame of the run
  EXPECT_EQ(percentDatalogBufferToPrint(), 50);
  for (int n = 1; n < 377 / 2 + 1; ++n) frame160();
  EXPECT_EQ(handedOver, std::vector<std::int32_t>{1});
  EXPECT_EQ(TrendBufferFull, 0);
  while (speeds.cur != speeds.begin) frame160();
  EXPECT_EQ(TrendBufferFull, 1);
  frame160();
  EXPECT_EQ(handedOver, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(ContinuousDatalogCollectSection, 1);
  // A stop ends collection at the next boundary, and continuous mode with it.
  TrendCollectRequest = 0;
  frame160();
  EXPECT_EQ(TrendCollecting, 0);
  EXPECT_EQ(ctl.getBool("DATALOG_SLOW.TREND_DLOG.CONTINUING"), false);
}

// A stop given in the pass that prints a completed half: the boundary that ends the run, and
// continuous mode with it, falls inside the print. A task above the trend task's priority stands
// in for the 10 ms group and keeps that boundary 7 ms into the print, in its pause before the
// integers. Every list of the file is still of that half.
TEST_F(TrendLog, AHalfPrintedAcrossTheStopIsOneHalfThroughout) {
  ASSERT_TRUE(layOut(true, 160, 60));
  TrendRunRequest = TrendCollectRequest = 1;
  while (DatalogPrintRequested != 1) samplerCycle();
  for (int n = 0; n < 5; ++n) samplerCycle();  // the task comes late: rows of the other half
  ASSERT_EQ(ContinuousDatalogPrintSection, 1);
  const std::uint32_t half = 377 / 2;

  gates(false, true, false);
  emu.spawn("boundary", 50, [] {
    QMOS_SleepMillisec(7);
    _R160_frame_count = 32;
    populate_R10Data_Log_Values();
  });
  TrendLogTaskPass();
  ASSERT_EQ(TrendCollecting, 0);
  ASSERT_FALSE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.CONTINUING"));
  EXPECT_EQ(TrendPrintError, 0);

  const DataLog file = readDataLog(hostRead(app("RamLog/TREND_DLOG_1.log")));
  ASSERT_TRUE(file.ok);
  ASSERT_EQ(file.records.size(), 147u);
  std::set<std::uint32_t> counts;
  for (const Record& v : file.records) counts.insert(v.count);
  EXPECT_EQ(counts, std::set<std::uint32_t>{half});
}

std::uint32_t trendRamDriveAsked = 0;
int trendRamDriveWithRoom(std::uint32_t bytes) {
  trendRamDriveAsked = bytes;
  return 0;
}

// A half handed over is printed into its half's file, the RAM drive asked for room for a half,
// even when the boundary that hands it over also ends the run (and continuous mode with it); and
// a print command after a continuous run stopped before its first boundary, with no half handed
// over, prints into the operator's slot.
TEST_F(TrendLog, OnlyAHalfHandedOverIsPrintedAsAHalf) {
  emu.addSymbol("QMRAMDriveSpaceAvailable", reinterpret_cast<void*>(trendRamDriveWithRoom));
  hostWrite(app("TREND_DLOG3.log"), "previous");
  ASSERT_TRUE(layOut(true, 160, 60));
  ctl.setInt("DATALOG_SLOW.CNTATOI.OUT_1", 3);
  TrendRunRequest = TrendCollectRequest = 1;
  gates(false, false, false);
  while (TrendBufferFull == 0) {  // until the second half is complete, the first printed
    samplerCycle();
    if (DatalogPrintRequested == 1) TrendLogTaskPass();
  }
  stopRun(false);
  ASSERT_EQ(DatalogPrintRequested, 1);
  ASSERT_EQ(ContinuousDatalogPrintSection, 2);
  ASSERT_FALSE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.CONTINUING"));
  gates(false, false, false);
  trendRamDriveAsked = 0;
  TrendLogTaskPass();
  EXPECT_EQ(TrendPrintError, 0);
  EXPECT_EQ(trendRamDriveAsked, static_cast<std::uint32_t>(DataLogMDataSpace / 2 + DataLogMConfigureSpace));
  EXPECT_TRUE(hostRead(app("TREND_DLOG3.log")) == "previous");
  const DataLog half = readDataLog(hostRead(app("RamLog/TREND_DLOG_2.log")));
  ASSERT_TRUE(half.ok);
  std::set<std::uint32_t> counts;
  for (const Record& v : half.records) counts.insert(v.count);
  EXPECT_EQ(counts, std::set<std::uint32_t>{377 - 377 / 2});

  gates(true, false, false);
  TrendLogTaskPass();
  ASSERT_EQ(TrendCollectRequest, 1);
  stopRun(false);
  ASSERT_EQ(TrendCollecting, 0);
  gates(false, false, true);
  TrendLogTaskPass();
  EXPECT_FALSE(std::filesystem::exists(app("RamLog/TREND_DLOG_0.log")));
  const DataLog slot = readDataLog(hostRead(app("TREND_DLOG3.log")));
  ASSERT_TRUE(slot.ok);
  EXPECT_EQ(slot.records.front().count, 0u);
}

// A print command given with the start lays out the new run before the print decision: the
// recording it would have printed is gone and the new one has no row yet, so the command is held
// like one given while collecting, and prints the new recording once the run has stopped.
TEST_F(TrendLog, APrintCommandWithTheStartWaitsForTheNewRecording) {
  for (const bool continuous : {false, true}) {
    SCOPED_TRACE(continuous);
    hostWrite(app("TREND_DLOG3.log"), "previous");
    ASSERT_TRUE(layOut(continuous, 160, 60));
    ctl.setInt("DATALOG_SLOW.CNTATOI.OUT_1", 3);
    gates(false, false, false);
    TrendLogTaskPass();  // a command of an earlier print released
    gates(true, false, true);
    TrendLogTaskPass();
    ASSERT_EQ(TrendCollectRequest, 1);
    EXPECT_EQ(DATALOG_SLOW_TREND_DLOGPrintFlag, 0);
    EXPECT_TRUE(hostRead(app("TREND_DLOG3.log")) == "previous");
    EXPECT_FALSE(std::filesystem::exists(app("RamLog/TREND_DLOG_0.log")));

    for (int n = 0; n < 5; ++n) samplerCycle();
    stopRun(true);
    ASSERT_EQ(TrendCollecting, 0);
    gates(false, false, true);
    TrendLogTaskPass();
    const DataLog file = readDataLog(hostRead(app("TREND_DLOG3.log")));
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.records.front().count, 5u);
    UpdateDataLogOutputValues();
  }
}

// A block without room for one cycle behind its entries refuses the run. The refused run takes
// no continuous mode up (a print then goes to its slot, not to a half), holds no seconds, and
// counts the entries a print writes.
TEST_F(TrendLog, ARefusedRunLeavesNoContinuousMode) {
  hostWrite(app(kTrendConfigFile), std::string(kTrendConfigHeader) + "\r\nMPU.TURB_SPD.A_NAME Turbine Speed\r\n");
  ASSERT_TRUE(layOut(true, 10, 60));
  ASSERT_EQ(TrendAnalogCount, 90);
  TrendCollectRequest = 1;
  samplerCycle();
  TrendCollectRequest = 0;  // stopped: that run's end clears its continuous mode
  samplerCycle();
  ASSERT_FALSE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.CONTINUING"));

  std::filesystem::remove(app(kTrendConfigFile));
  // No block the start-up accepts is that small: the layout is shown the built-in entries and
  // less than two cycles behind them.
  struct Narrowed {
    std::uint32_t full = DATA_LOG_M_MEMORY_SIZE;
    ~Narrowed() { DATA_LOG_M_MEMORY_SIZE = full; }
  } narrowed;
  const auto entryBytes = pDynamicCfgStart - static_cast<std::uint8_t*>(DATA_LOG_M_MEMORY_START);
  DATA_LOG_M_MEMORY_SIZE = static_cast<std::uint32_t>(entryBytes + numBytesPerCycle);
  gates(true, false, false);
  TrendLogTaskPass();
  EXPECT_EQ(TrendRunRequest, 0);
  EXPECT_EQ(events(3), std::vector<std::string>{"ERROR:  No room in the DATA_LOG_M block for a recording"});
  UpdateDataLogOutputValues();
  EXPECT_TRUE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.P_ERROR"));
  EXPECT_FALSE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.CONTINUING"));
  EXPECT_EQ(ctl.getInt("DATALOG_SLOW.TREND_DLOG.MAX_SEC"), 0);
  EXPECT_EQ(ctl.getInt("DATALOG_SLOW.TREND_DLOG.ANALOG_CNT") + ctl.getInt("DATALOG_SLOW.TREND_DLOG.INT_CNT") +
                ctl.getInt("DATALOG_SLOW.TREND_DLOG.BOOL_CNT"),
            147);

  gates(false, false, true);
  ctl.setInt("DATALOG_SLOW.CNTATOI.OUT_1", 3);
  TrendLogTaskPass();
  const DataLog file = readDataLog(hostRead(app("TREND_DLOG3.log")));
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.records.size(), 147u);
  EXPECT_EQ(file.records.front().count, 0u);
}

// A print that cannot create its file keeps the previous file, shows P_ERROR and raises event 3.
TEST_F(TrendLog, AFailedPrintKeepsThePreviousFile) {
  hostWrite(app("TREND_DLOG2.log"), "previous");
  std::filesystem::create_directory(app("TREND_DLOG2.tmp"));
  runSeconds(8.0f);  // the start-up's print went to slot 1, and the log runs again
  command("DLOG_CMDS.IN_2");
  runSeconds(4.0f);
  EXPECT_TRUE(ctl.getBool("DATALOG_SLOW.TREND_DLOG.P_ERROR"));
  EXPECT_EQ(hostRead(app("TREND_DLOG2.log")), "previous");
  EXPECT_EQ(events(3), std::vector<std::string>{"Unable to open DATA_LOG_M file for writing"});
}

}  // namespace
