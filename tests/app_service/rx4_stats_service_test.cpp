// The statistics of actuator unit 9 as the service tool reads them: the travel a demand step adds,
// the stroke the operator enters, and the hour meters and odometers carried across a save of the
// value log and a restart, each running interval counted once.
#include <cstdint>
#include <filesystem>
#include <string>

#include "blocks/nvmemlog.h"
#include "data/nvlog.h"
#include "executive/runwords.h"
#include "logs/condmontask.h"
#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/application/full_arc.h"
#include "tests/service/rig.h"

namespace {

using namespace appclock;

// Unit 9 in use with a good link, its demand and position at `percent`, its servo at `celsius`;
// the controller in charge (the statistics' lags run only there). The value log starts empty and
// its restore is installed as the log layer installs it.
struct UnitNineStats : ::testing::Test {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const std::uint32_t savedMaster = VmeMasterController;

  void SetUp() override {
    VmeMasterController = 1;
    std::filesystem::remove(std::filesystem::path(rig::config().appDir) / (std::string(uvAppName) + ".nlg"));
    _NVnumWrites = 0;
    ExistingNVFile = 0;
    SetNvMemLogRestore(RestoreCondMonValues);
  }
  void TearDown() override {
    SetNvMemLogRestore(nullptr);
    VmeMasterController = savedMaster;
  }

  void drive(float percent, float celsius = 25.0f) {
    unit9Position(c.app, percent, true);
    c.app.setInt("_ub168.ID2415.IOUT", static_cast<std::int32_t>(percent * 16384.0f / 100.0f));
    c.app.setInt("_ub168.ID2419.IOUT", static_cast<std::int32_t>((celsius + 273.15f) / 0.015625f));
  }
  void write(const std::string& name, bool on) { session.write(name, on); }
  float read(const std::string& name) { return session.read(name); }
  float runHours() { return read("RX4_STATS.NODE9.VLV_RUN_HRS"); }
  float hotHours() { return read("RX4_STATS.NODE9.VLV_HOT_HRS"); }
  float mileage() { return read("RX4_STATS.NODE9.DEMAND_MILEAGE"); }
  float feedbackMileage() { return read("RX4_STATS.NODE9.POS_FDBK_MILEAGE"); }
  // The whole seconds the run-time counter has counted, as the tool reads them.
  float counted() { return read("RX4_STATS.NODE9.RUNANALOG.T_TO_AN"); }

  // A restart of the application: its service connections end with it, and the tool connects
  // again once the new listener is up, a second after the start.
  void restart() {
    session.t.reset();
    static_cast<void>(RunLayerHooks(LayerStage::StopComms));
    c.app.reset();
    AllRgExecutedwMMM = 1;
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
    QMOS_SleepMillisec(1100);
    session.t = c.tool();
    std::uint8_t level = 0;
    EXPECT_EQ(session.t->client.login("service", "s3rvice", &level), 0);
  }

  // Lifetime mileages entered as the operator enters them: each shown as its entry value, saved,
  // the log reset set and cleared.
  void enterMileages(float demand, float feedback) {
    EXPECT_EQ(session.t->client.writeByName("RX4_STATS.NODE9.DMDODO_ENTRY.IN", svc::Value::real(demand)), 0);
    EXPECT_EQ(session.t->client.writeByName("RX4_STATS.NODE9.FDBKODO_ENTRY.IN", svc::Value::real(feedback)), 0);
    write("RX4_STATS.NODE9.DMD_ODO.CTRL", true);
    write("RX4_STATS.NODE9.FDBK_ODO.CTRL", true);
    runPasses(c.app, kR160, 2);
    save();
    runPasses(c.app, kR160, 2);
    write("RX4_STATS.NODE9.RST_VALS_NVLOG", true);
    runPasses(c.app, kR160, 2);
    write("RX4_STATS.NODE9.RST_VALS_NVLOG", false);
    write("RX4_STATS.NODE9.DMD_ODO.CTRL", false);
    write("RX4_STATS.NODE9.FDBK_ODO.CTRL", false);
    runPasses(c.app, kR160, 2);
    ASSERT_FLOAT_EQ(mileage(), demand);
    ASSERT_FLOAT_EQ(feedbackMileage(), feedback);
  }

  // Full strokes as the unit reports them: its demand and position to 100 % and back to 0, each
  // held until the statistics' lags have followed.
  void fullStrokes(int swings) {
    for (int n = 0; n < swings; ++n) {
      drive(100.0f);
      runPasses(c.app, kR160, 6);
      drive(0.0f);
      runPasses(c.app, kR160, 6);
    }
  }

  // The demand and the position swept from `from` to `to` at `rate` %/s, then left to settle.
  void sweep(float from, float to, float rate) {
    const int passes = static_cast<int>(std::lround(std::fabs(to - from) / rate / 0.16f));
    for (int n = 1; n <= passes; ++n) {
      drive(from + (to - from) * static_cast<float>(n) / static_cast<float>(passes));
      runPasses(c.app, kR160, 1);
    }
    runPasses(c.app, kR160, 10);
  }

  // The operator's save request, then the storing task's poll that writes the capture.
  void save() {
    write("RX4_STATS.WRITE_NVL.TRIGGER", true);
    std::int32_t stored = 0;
    for (int n = 0; n < 40 && stored != 1; ++n) {
      runPasses(c.app, kR80, 1);
      stored = StoreCondMonCapture();
    }
    EXPECT_EQ(stored, 1) << "no save";
    write("RX4_STATS.WRITE_NVL.TRIGGER", false);
  }
};

// Unit 9's demand stepped by 10 % (1638 counts, 9.9976 %) and held: the lag spreads the step over
// four 160 ms passes, each losing 0.016 % to the dead band, and adds nothing afterwards.
TEST_F(UnitNineStats, ATenPercentStepAddsItsTravelOverFourPasses) {
  drive(0.0f);
  runPasses(c.app, kR160, 10);
  const float before = read("RX4_STATS.NODE9.DMD_TOTAL.INTEGRATE");
  c.app.setInt("_ub168.ID2415.IOUT", 1638);
  int adding = 0;
  float total = before;
  for (int n = 0; n < 12; ++n) {
    runPasses(c.app, kR160, 1);
    const float now = read("RX4_STATS.NODE9.DMD_TOTAL.INTEGRATE");
    adding += now != total;
    total = now;
  }
  EXPECT_EQ(adding, 4);
  EXPECT_NEAR(total - before, 9.926f, 0.003f);
}

// The stroke entered for unit 9 (8 inches) in millimetres, and as the whole millimetres the
// statistics take.
TEST_F(UnitNineStats, TheEnteredStrokeGivesTwoHundredThreeMillimetres) {
  write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
  runPasses(c.app, kR160, 2);
  EXPECT_EQ(read("RX4_STATS.N9_STROK_MM.MULTIPLY"), 203.2f);
  EXPECT_EQ(read("RX4_STATS.N9_LENGTH.OUT_1"), 203.0f);
  EXPECT_EQ(read("RX4_STATS.NODE9.FULL_MM_MIN.A_MAX"), 203.0f);
}

// Running and hot, the unit's meters are saved on the operator's request; they go on counting
// from the saved values, not from twice them, and after a restart they continue from the saved
// values: the hours from the restored log, the odometers too, in whatever stroke the unit has by
// then.
TEST_F(UnitNineStats, TheMetersContinueFromTheSavedValuesAcrossASaveAndARestart) {
  write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
  drive(50.0f, 120.0f);
  runPasses(c.app, kR160, 100);  // 16 s, past the start's no-save period
  drive(0.0f, 120.0f);
  runPasses(c.app, kR160, 10);
  const float stepMileage = mileage();
  ASSERT_GT(stepMileage, 0.0f);
  EXPECT_GT(hotHours(), 0.0f);

  save();
  const float savedRun = read("COND_MON.NV_MEM_LOG.OUT_30");
  const float savedHot = read("COND_MON.NV_MEM_LOG.OUT_31");
  EXPECT_EQ(read("COND_MON.NV_MEM_LOG.OUT_28"), mileage());
  EXPECT_NEAR(savedRun, counted() / 3600.0f, 1.0f / 3600.0f);
  runPasses(c.app, kR160, 50);
  EXPECT_EQ(runHours(), counted() / 3600.0f) << "each second counted once across the save";
  EXPECT_LT(runHours(), savedRun + 10.0f / 3600.0f);

  // A restart: the settings and the unit's words as a power-up leaves them, the log restored.
  restart();
  runPasses(c.app, kR160, 3);
  EXPECT_EQ(mileage(), read("COND_MON.NV_MEM_LOG.OUT_28"));
  EXPECT_EQ(runHours(), savedRun + counted() / 3600.0f);
  EXPECT_EQ(hotHours(), savedHot);
  write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
  drive(50.0f, 25.0f);
  runPasses(c.app, kR160, 100);  // through the start's no-save period
  EXPECT_EQ(runHours(), savedRun + counted() / 3600.0f);
  EXPECT_GT(counted(), 0.0f);
  EXPECT_EQ(hotHours(), savedHot) << "not hot since the restart";
  drive(0.0f, 25.0f);
  runPasses(c.app, kR160, 10);
  EXPECT_NEAR(mileage(), 2.0f * stepMileage, 1e-6f) << "the same two steps again on top of the saved mileage";
  EXPECT_GT(feedbackMileage(), read("COND_MON.NV_MEM_LOG.OUT_29"));
}

// Hours entered as an operator enters them: shown under the reset to zero, saved, then the reset
// cleared; the meters count on from the entered hours.
TEST_F(UnitNineStats, EnteredHoursSavedUnderTheResetBecomeTheBase) {
  drive(50.0f, 120.0f);
  runPasses(c.app, kR160, 100);
  write("RX4_STATS.NODE9.RST_VALS_ZERO", true);
  runPasses(c.app, kR160, 2);
  EXPECT_EQ(runHours(), 2.0f) << "the entry values at their start values";
  EXPECT_EQ(hotHours(), 1.0f);
  save();
  EXPECT_EQ(read("COND_MON.NV_MEM_LOG.OUT_30"), 2.0f);
  EXPECT_EQ(read("COND_MON.NV_MEM_LOG.OUT_31"), 1.0f);
  runPasses(c.app, kR160, 1);  // the saved values reach the statistics' group
  write("RX4_STATS.NODE9.RST_VALS_ZERO", false);
  runPasses(c.app, kR160, 50);
  EXPECT_EQ(runHours(), 2.0f + counted() / 3600.0f);
  EXPECT_GT(counted(), 0.0f);
  EXPECT_EQ(hotHours(), 1.0f + read("RX4_STATS.NODE9.HOTANALOG.T_TO_AN") / 3600.0f);
}

// A reset held over a restart and cleared while the start still carries the logged mileage: the
// reset made that mileage the carried one (or zeroed it), so it is not carried on top again: the
// odometers stay at the logged values after the log reset, and at 0 after the reset to zero.
TEST_F(UnitNineStats, AResetClearedEarlyAfterARestartDoesNotCarryTheLogAgain) {
  struct Case {
    const char* reset;
    bool keepsLogged;
  };
  for (const Case& k : {Case{"RST_VALS_NVLOG", true}, Case{"RST_VALS_ZERO", false}}) {
    SCOPED_TRACE(k.reset);
    const std::string reset = std::string("RX4_STATS.NODE9.") + k.reset;
    write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
    drive(50.0f);
    runPasses(c.app, kR160, 100);
    drive(0.0f);
    runPasses(c.app, kR160, 10);
    save();
    const float logged = read("COND_MON.NV_MEM_LOG.OUT_28");
    const float loggedFeedback = read("COND_MON.NV_MEM_LOG.OUT_29");
    ASSERT_GT(logged, 0.0f);
    ASSERT_GT(loggedFeedback, 0.0f);

    restart();
    write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
    write(reset, true);  // as it stood, persistent, before the restart
    runPasses(c.app, kR160, 3);
    write(reset, false);
    ASSERT_EQ(read("COND_MON.PWRUPOS.ONE_SHOT"), 1.0f) << "cleared while the start carries the log";
    runPasses(c.app, kR160, 80);
    EXPECT_EQ(read("COND_MON.PWRUPOS.ONE_SHOT"), 0.0f);
    EXPECT_NEAR(mileage(), k.keepsLogged ? logged : 0.0f, 1e-5f * logged);
    EXPECT_NEAR(feedbackMileage(), k.keepsLogged ? loggedFeedback : 0.0f, 1e-5f * loggedFeedback);
  }
}

// The travel a sweep at `rate` %/s over `percent` adds, in units of 100 m of a 203 mm stroke: the
// dead band takes 0.1 %/s off the rate.
float sweptMileage(float percent, float rate) { return percent * (rate - 0.1f) / rate * 203.0f * 1e-7f; }

// Lifetime mileages entered as the operator enters them (each shown as its entry value, saved, the
// log reset set and cleared): the odometers show them, and slow travel then adds to them as it
// adds to a new unit's.
TEST_F(UnitNineStats, SlowTravelAddsToAnEnteredMileage) {
  write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
  drive(0.0f);
  runPasses(c.app, kR160, 100);
  enterMileages(20.0f, 30.0f);

  const float before = mileage(), feedbackBefore = feedbackMileage();
  sweep(0.0f, 50.0f, 0.25f);
  EXPECT_NEAR(mileage() - before, sweptMileage(50.0f, 0.25f), 0.02f * sweptMileage(50.0f, 0.25f));
  EXPECT_NEAR(feedbackMileage() - feedbackBefore, sweptMileage(50.0f, 0.25f), 0.02f * sweptMileage(50.0f, 0.25f));
}

// A unit with 2 km behind it (the operator's entry, about a million percent of its 203 mm stroke)
// swung through 220 full strokes and back, 44000 %, so its odometers' totals move into their
// carried parts four times: each swing adds exactly what the first swing of the new unit added,
// and slow travel afterwards still adds.
TEST_F(UnitNineStats, LongTravelOnAnEnteredMileageCountsEverySwing) {
  write("RX4_DATA.UNIT9.USE_FULL.CTRL", true);
  drive(0.0f);
  runPasses(c.app, kR160, 100);
  float start = mileage(), feedbackStart = feedbackMileage();
  fullStrokes(1);
  const float swing = mileage() - start, feedbackSwing = feedbackMileage() - feedbackStart;
  const float nominal = 200.0f * 1e-5f * 0.01f * 203.0f;  // twice the stroke, less the dead band's share
  ASSERT_NEAR(swing, nominal, 1e-3f * nominal);
  ASSERT_NEAR(feedbackSwing, nominal, 1e-3f * nominal);

  enterMileages(20.0f, 30.0f);
  constexpr int kSwings = 220;
  fullStrokes(kSwings);
  // A swing lost, or a total counted twice as it moves, is 4e-3 or 0.2; the display resolves 2e-6.
  EXPECT_NEAR(mileage(), 20.0f + kSwings * swing, 2e-5f);
  EXPECT_NEAR(feedbackMileage(), 30.0f + kSwings * feedbackSwing, 2e-5f);

  start = mileage();
  feedbackStart = feedbackMileage();
  sweep(0.0f, 50.0f, 0.25f);
  EXPECT_NEAR(mileage() - start, sweptMileage(50.0f, 0.25f), 0.02f * sweptMileage(50.0f, 0.25f));
  EXPECT_NEAR(feedbackMileage() - feedbackStart, sweptMileage(50.0f, 0.25f), 0.02f * sweptMileage(50.0f, 0.25f));
}

}  // namespace
