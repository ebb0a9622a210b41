// The first closed loop as a user runs it: the application on the emulated board turning the
// simulated turbine, configured and commanded through the service tool. A unit without idle,
// minimum governor 3000 rpm, maximum governor 3780, started from standstill at 100 rpm/s. The same
// scenario serves the board tests and the trace program of bench/.
#pragma once
#include <functional>
#include <string>

#include "tests/application/speed_settings.h"
#include "tests/support/board_rig.h"

namespace board {

// One 10 ms pass as seen from outside.
struct LoopSample {
  double seconds;      // virtual time since the rig started
  double turbineRpm;   // the plant's rotor
  float speed;         // the controller's turbine speed
  float reference;     // the speed reference
  float hpDemand;      // the HP demand, %
  double hpMa;         // the current the board drives to the HP actuator
  double hpValve;      // the plant's HP valve, %
};

class ClosedLoop {
 public:
  static constexpr float kMinGov = 3000.0f, kMaxGov = 3780.0f, kTrip = 4000.0f, kTestLimit = 4400.0f;
  static constexpr float kStartRate = 100.0f;  // rpm/s up to minimum governor
  static constexpr float kDeadband = 5.0f;     // rpm either side of the reference, on line

  // The plant vornbox runs.
  static sim::TurbineConfig plant() { return {}; }

  explicit ClosedLoop(const sim::TurbineConfig& turbine = plant()) : rig({.turbine = true, .plant = turbine}) {
    // The unit's stored speed settings and start mode; the probes take their maximum speed over
    // only while starting, before the service tool can connect. The overspeed-test limit is
    // written by the tool in the window (configure()).
    AppHarness& app = rig.app();
    setSpeedSetting(app, 2, kTrip);
    app.setReal("CNFG_SETPT.OSPD_TRIP.A_NAME", kTrip);
    setSpeedSetting(app, 3, kMaxGov);
    app.setReal("CNFG_SETPT.MAX_GOV.A_NAME", kMaxGov);
    setRated(app, 3600.0f);
    setMinGov(app, kMinGov);
    setProbeMaximum(app, 5000.0f);
    setStartMode(app, 2);
    configure();
  }

  // The unit's settings as the commissioning engineer writes them with the service tool while the
  // power-up's configuration window is open: the overspeed-test limit, the start rate and a
  // single-coil HP actuator on actuator output 1.
  void configure() {
    rig.write("CNFG_SETPT.CONFIG_A.IN_1", kTestLimit);
    rig.write("CNFG_START.RATE_MIN_SPD.IN", kStartRate);
    rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_1", kSingleCoil);
    rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_2", kActuatorChannel1);
    writtenInWindow = windowOpen();
  }
  static constexpr std::int32_t kSingleCoil = 2, kActuatorChannel1 = 2;  // the HP kind and its drive
  static constexpr std::int32_t kHpValveDemand = 2;                       // actuator 1's driver function
  bool writtenInWindow = false;

  bool windowOpen() { return rig.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME"); }
  // Whether the lists took the settings over before the window closed.
  bool configurationTaken() {
    return rig.getReal("CNFG_SETPT.OST_LIMIT.A_NAME") == kTestLimit &&
           rig.getReal("CNFG_START.RATE_MIN_SPD.A_NAME") == kStartRate &&
           rig.getInt("CNFG_DRIVER.DRIVER_DMDS.OUT_2") == kHpValveDemand &&
           rig.getBool("CNFG_DRIVER.DRIVER_ENABLES.OUT_2");
  }

  std::function<void(const LoopSample&)> onPass;  // each 10 ms pass, once it has run

  LoopSample sample() {
    return {rig.seconds(),
            rig.turbine()->speedRpm(),
            rig.getReal("MPU.TURB_SPD.A_NAME"),
            rig.getReal("IFACE_OUT_SPEED.SPEED_REF.A_NAME"),
            rig.getReal("IFACE_OUT_VLV.HP_DMD.A_NAME"),
            BoardRig::actuatorMa(1),
            100.0 * rig.turbine()->hpValve()};
  }
  void passes10(int n) {
    for (int k = 0; k < n; ++k) {
      rig.passes10(1);
      if (onPass) onPass(sample());
    }
  }
  // 10 ms passes until `done`, at most `limit`: whether it came.
  template <class Done>
  bool passesUntil(int limit, Done done) {
    for (int n = 0; n < limit && !done(); ++n) passes10(1);
    return done();
  }
  bool speedStep(const std::string& step) { return rig.getBool("SPDC." + step + ".SFC_STEP"); }

  // The operator's reset by the service tool once the power-up trip has come and both its
  // shutdown pulse (which cuts a reset short) and the power-up's own reset pulse (in which a
  // request makes no new edge) have ended; held until the shutdowns are clear.
  bool reset() {
    passesUntil(500, [&] { return rig.getBool("SHUTDOWNS.ANY_SD.B_NAME"); });
    passesUntil(500, [&] {
      return !rig.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT") && !rig.getBool("RESET.PWR_UP_RST.ONE_SHOT");
    });
    rig.write("RESET.DEBUG_RST.TRIGGER", true);
    const bool clear = passesUntil(500, [&] { return !rig.getBool("SHUTDOWNS.ANY_SD.B_NAME"); });
    rig.write("RESET.DEBUG_RST.TRIGGER", false);
    return clear;
  }

  // From power-up to ready to start: the configuration window closed with the settings taken, the
  // power-up trip reset, the shutdowns clear for the start permissive's time and the power-up checks
  // passed, the speed chart in its ready step; the speed controller's deadband written by the
  // service tool.
  bool ready() {
    const bool configured =
        writtenInWindow && passesUntil(300, [&] { return !windowOpen(); }) && configurationTaken();
    const bool ok = configured && reset() && passesUntil(1500, [&] {
      return speedStep("A00_STEP") && !rig.getBool("START.STRT_PRM_D.DELAY") &&
             rig.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY");
    });
    rig.write("IFACE_IN_SPEED.ONLINE_DB.IN", kDeadband);
    return ok;
  }

  // The start sheet's own command input, written by the service tool until the run latches.
  bool start() {
    rig.write("START.START.IN_3", true);
    const bool latched = passesUntil(100, [&] { return rig.getBool("START.RUN_CMD.LATCH_R"); });
    rig.write("START.START.IN_3", false);
    return latched;
  }
  // Until the start is complete (the speed chart's step at minimum governor).
  bool toMinimumGovernor(int limit) { return passesUntil(limit, [&] { return speedStep("A08_STEP"); }); }
  void raise(bool on) { rig.write("IFACE_IN_SPEED.RSE_LWR.IN_1", on); }
  void trip() { rig.write("SHUTDOWNS.TUNABLE_TRIP.IN", true); }

  BoardRig rig;
};

}  // namespace board
