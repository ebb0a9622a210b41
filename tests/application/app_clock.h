// Running the application's groups by whole passes, for the sheet tests.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/sideeffects.h"
#include "data/varlookup.h"
#include "data/vartables.h"
#include "executive/runwords.h"
#include "tests/application/map_entries.h"
#include "tests/application/speed_settings.h"
#include "tests/support/harness.h"

namespace appclock {

inline constexpr int kR10 = 0, kR20 = 1, kR40 = 2, kR80 = 3, kR160 = 4;

// Ticks of the master clock until `group` has made `n` more passes; the other groups and the
// movers run as the clock releases them, so values cross groups as they do in the controller.
inline void runPasses(AppHarness& app, int group, int n) {
  const int target = app.passes(group) + n;
  while (app.passes(group) < target) app.runTicks(1);
}

// The passes of `group`, out of `n`, in which the boolean `name` was 1.
inline int passesWith(AppHarness& app, int group, int n, const std::string& name) {
  int on = 0;
  for (int k = 0; k < n; ++k) {
    runPasses(app, group, 1);
    on += app.getBool(name) ? 1 : 0;
  }
  return on;
}

// The passes of a group of period dt until a timer that adds dt each pass, in float32 as the
// blocks do, reaches `seconds`.
inline int timerPasses(float seconds, float dt) {
  int n = 0;
  for (float elapsed = 0.0f; elapsed < seconds; elapsed = elapsed + dt) ++n;
  return n;
}

// The passes of a group of period dt that a ramp at `rate` a second takes from `from` until it
// stands on `to`, as the block computes them: one fused multiply-add a pass, the last step ending
// on the target.
inline int steppedRampPasses(float rate, float from, float to, float dt) {
  int n = 0;
  for (float value = from; value != to; ++n) {
    const float next = std::fmaf(to > from ? rate : -rate, dt, value);
    value = (to > from) == (next >= to) ? to : next;
  }
  return n;
}

// The run words of the controller in charge (lags advance) before every group has run (sampled
// tunables not yet held to their limits), as long as the object lives.
struct InCharge {
  std::uint32_t savedRunWord = AllRgExecutedwMMM, savedMaster = VmeMasterController;
  InCharge() {
    AllRgExecutedwMMM = 0;
    VmeMasterController = 1;
  }
  ~InCharge() {
    AllRgExecutedwMMM = savedRunWord;
    VmeMasterController = savedMaster;
  }
  InCharge(const InCharge&) = delete;
  InCharge& operator=(const InCharge&) = delete;
};


// The turbine speed as the speed probes give it. The probes' hardware block has no code in the
// sheet tests, so its outputs are set here; a probe maximum below the speed (which would limit the
// turbine speed from the 160 ms group's next pass) is raised to a commissioned one, or to the speed
// itself, and not beyond: the probe's failed level must stay above its share of the maximum. The
// speed shows at once for the pieces that run before the speed selection's next pass. The speed
// reads 0 during the power-up delay all the same.
inline void setTurbineSpeed(AppHarness& app, float rpm) {
  app.setReal("VORNTARN_IO.TSS_01.TSS_VORN", rpm);
  app.setReal("VORNTARN_IO.TSS_01.MONITOR", rpm);
  if (app.getReal("CNFG_SPEED.SPD1_MAXSPD.IN") < rpm)
    app.setReal("CNFG_SPEED.SPD1_MAXSPD.IN", rpm > 5000.0f ? rpm : 5000.0f);
  app.setReal("MPU.TURB_SPD.A_NAME", rpm);
}

// An option of a configuration list (`CNFG_OPERATE.CONFIG_B`, entry k) as a configuration window
// leaves it: the stored entry, and the list's copy, which only a window refreshes.
inline void setOption(AppHarness& app, const std::string& list, int k, bool on) {
  app.setBool(list + ".IN_" + std::to_string(k), on);
  app.setBool(list + ".LIST_" + std::to_string(k), on);
}

// A generator application (the generator option of the operating list), and the configuration
// checks' copy of it, which accepts the breaker contacts.
inline void setGeneratorSet(AppHarness& app, bool on) {
  setOption(app, "CNFG_OPERATE.CONFIG_B", 1, on);
  app.setBool("CNFG_CHECK.USE_GEN.B_NAME", on);
}

// The operator's reset once the shutdown pulse has ended (a reset during it is cut short), held
// until the 80 ms group has seen the shutdowns clear.
inline void clearShutdowns(AppHarness& app) {
  while (app.getBool("SHUTDOWNS.SD_SHOOT.ONE_SHOT")) runPasses(app, kR10, 1);
  app.setBool("RESET.DEBUG_RST.TRIGGER", true);
  for (int n = 0; n < 50 && app.getBool("SPDC.A00_SD.B_NAME"); ++n) runPasses(app, kR80, 1);
  app.setBool("RESET.DEBUG_RST.TRIGGER", false);
}

// The turbine type (0 a single valve, 1 extraction, 2 admission, 3 admission and extraction) as a
// sampled configuration holds it, with the flags the 160 ms group derives from it already shown,
// for the pieces that read them before that group's next pass.
inline void setTurbineType(AppHarness& app, int type) {
  app.setInt("IFACE_IN_RATIO.CONFIG_I.IN_1", type);
  app.setInt("IFACE_IN_RATIO.CONFIG_I.LIST_1", type);
  app.setInt("IFACE_IN_RATIO.TURBINE_TYPE.I_NAME", type);
  app.setBool("IFACE_OUT_RATIO.EXTRACTION_ONLY.B_NAME", type == 1);
  app.setBool("IFACE_OUT_RATIO.ADMISSION_ONLY.B_NAME", type == 2);
  app.setBool("IFACE_OUT_RATIO.ADMISS_EXTRACT.B_NAME", type == 3);
  app.setBool("IFACE_OUT_RATIO.STEAM_MAP_USED.B_NAME", type != 0);
  app.setBool("IFACE_OUT_RATIO.SINGLE_VALVE.B_NAME", type == 0);
  app.setBool("IFACE_OUT_RATIO.ADM_EA_TURB.OR", type >= 2);
  app.setBool("IFACE_OUT_RATIO.ANY_ADM_TURB.B_NAME", type >= 2);
  // These units have no LP valve configured, which a steam map needs: the valve configuration
  // check is switched off for them, keeping the verdict it last gave, so that the missing valve
  // does not trip them.
  app.setBool("_ub55._ENABLE.IN", type == 0);
}

// An LP actuator fitted (a single-coil one, kind 2) or none (kind 1), as the driver configuration
// has it: the entry and the list it has been taken into.
inline void setLpActuator(AppHarness& app, bool fitted) {
  app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_6", fitted ? 2 : 1);
  app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.LIST_6", fitted ? 2 : 1);
}

// K values K1 .. K6 as a user trims them: between samples of the map each is a tunable, so the
// power-up samples are let pass first.
inline void trimKValues(AppHarness& app, const std::array<float, 6>& k) {
  runPasses(app, kR160, 20);
  for (int n = 0; n < 6; ++n) app.setReal("K_VALS.K" + std::to_string(n + 1) + "_ADJ.TUNE", k[static_cast<std::size_t>(n)]);
}

// A start as the operator gives it from the service tool: once the shutdowns have been clear for
// the start permissive's 1.5 s and the power-up checks have passed, the start key is held until
// the run command latches, then let go. False when the start was refused.
inline bool serviceStart(AppHarness& app) {
  for (int n = 0; n < 100 && (app.getBool("START.STRT_PRM_D.DELAY") || !app.getBool("PWR_UP_MSG.N_ERR_DLY.DELAY")); ++n)
    runPasses(app, kR80, 1);
  app.setBool("IFACE_IN_START.START_KEY.IN", true);
  for (int n = 0; n < 10 && !app.getBool("START.RUN_CMD.LATCH_R"); ++n) runPasses(app, kR80, 1);
  app.setBool("IFACE_IN_START.START_KEY.IN", false);
  return app.getBool("START.RUN_CMD.LATCH_R");
}

// Whether the controller raises its power-up trip: the tunable, and its copy as it stands before
// the first 160 ms pass (the 10 ms shutdown logic reads it from the start).
inline void setPowerUpTrip(AppHarness& app, bool on) {
  app.setBool("S_ALARMS.S6.IN", on);
  app.setBool("S_ALARMS.S6.B_NAME", on);
}

// A speed configuration entry (CNFG_SETPT.CONFIG_A.IN_k) as if it had been entered in the
// configuration window: the entry, the list that took it over and the named value that the speed
// sheets read, all at once, so that it holds whether or not the window is still open.
inline void enterSpeedEntry(AppHarness& app, int entry, const std::string& named, float value) {
  setNamedSpeedSetting(app, entry, named, value);
}

// Valve driver entries (CNFG_DRIVER.TYPE_DRVR_SEL.IN_k, k and value) entered with the I/O locked,
// as a commissioning engineer enters them: taken over in the configuration window, which stays open
// 2 s after the lock is released. A CAN unit's analog slot shows one 160 ms frame after the unit.
inline void enterDriverConfig(AppHarness& app, const std::vector<std::pair<int, int>>& entries) {
  app.setBool("_MASTER._SYS_INFO.C_PWD", true);
  for (const auto& [entry, value] : entries) app.setInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_" + std::to_string(entry), value);
  runPasses(app, kR160, 4);
  app.setBool("_MASTER._SYS_INFO.C_PWD", false);
}

// The configuration window held open by the platform's I/O lock, or let shut: it stays open 2 s
// after the lock is released and through the power-up period; this waits until it has changed.
inline void holdConfigWindow(AppHarness& app, bool open) {
  app.setBool("_MASTER._SYS_INFO.C_PWD", open);
  runPasses(app, kR160, 1);
  for (int n = 0; n < 50 && app.getBool("MASTER.IO_LOCK_OR_PWR.B_NAME") != open; ++n) runPasses(app, kR160, 1);
}

// Inside the window, the 160 ms passes up to the next one that gives the sample pulse.
inline void runThroughSample(AppHarness& app) {
  runPasses(app, kR160, 1);
  for (int n = 0; n < 3 && !app.getBool("CALMODE.CFG_SAMPL_OK.B_NAME"); ++n) runPasses(app, kR160, 1);
}

// Configuration tunables written beforehand taken as a commissioning engineer's are: the I/O
// locked for one sample pulse, then released until the window has shut.
inline void sampleConfiguration(AppHarness& app) {
  holdConfigWindow(app, true);
  runThroughSample(app);
  holdConfigWindow(app, false);
}

// A commissioned unit without power-up trip that starts at once to minimum governor (3000 rpm) with the
// turbine at 3600 rpm: the operator's start, then held until the start is complete. Returns whether
// it is.
// `turn` gives the turbine its speed (the probes by default, or a simulation).
inline bool startToMinimumGovernor(AppHarness& app, void (*turn)(AppHarness&, float) = setTurbineSpeed) {
  setPowerUpTrip(app, false);
  commissionUnit(app);  // minimum governor 3000, maximum 3780
  setOverspeedTrip(app, 4000.0f);
  enterSpeedEntry(app, 1, "OST_LIMIT", 4400.0f);
  app.setReal("CNFG_START.RATE_MIN_SPD.IN", 100.0f);
  runPasses(app, kR160, 2);  // the trip levels reach the 10 ms group before the speed does
  turn(app, 3600.0f);
  runPasses(app, kR160, 19);
  if (!serviceStart(app)) return false;
  for (int n = 0; n < 500 && !app.getBool("SPDC.A08_STEP.SFC_STEP"); ++n) runPasses(app, kR80, 1);
  return app.getBool("SPDC.A08_STEP.SFC_STEP");
}

// The variable header of a sheet, or null.
inline const DbugHdrEntry* sheetHeader(const std::string& name) {
  for (int k = 1; k < numDbugHdr - 1; ++k)
    if (name == _dbug_hdr[k].name) return &_dbug_hdr[k];
  return nullptr;
}

// Whether the application has a variable of that full name.
inline bool variableExists(const std::string& name) {
  char type = 0;
  void* address = nullptr;
  return get_dbug_address(name.c_str(), &type, 0, &address, nullptr) == kLookupFound;
}

// The steps of the charts on a sheet: per step block its rate group and number of transitions.
inline std::map<std::string, std::pair<std::string, int>> chartSteps(const std::string& sheet) {
  std::map<std::string, std::pair<std::string, int>> found;
  const DbugHdrEntry* s = sheetHeader(sheet);
  if (s == nullptr) return found;
  for (int r = s->first; r <= s->last; ++r) {
    const std::string name = _dbug_var[r].name;
    const std::string block = name.substr(0, name.find('.'));
    const std::string field = name.substr(name.find('.') + 1);
    if (field == "SFC_STEP") found[block].first = _dbug_var[r].rateGroup;
    if (field.rfind("TRAN_", 0) == 0) ++found[block].second;
  }
  return found;
}

// The sheet that holds the variables of a user-block instance ("INL_CTRL.INL_DB" -> "_ub3").
inline std::string instanceSheet(const std::string& instance) {
  for (int k = 0; k < numUserBlockNames; ++k)
    if (instance == UserBlockNames[k]) return "_ub" + std::to_string(k + 1);
  return "no instance " + instance;
}

// The variable behind a pin or alias of a user-block instance ("CNFG_ACT.ACT_01.DEMAND_OUT" ->
// "_ub8.DEMAND.A_NAME"); any other name as it is.
inline std::string pinVariable(const std::string& name) {
  for (int k = 0; k < numUserBlockOutputMappings; ++k) {
    const std::string m = UserBlockOutputMappings[k];
    if (m.size() > name.size() && m.compare(0, name.size(), name) == 0 && m[name.size()] == ' ')
      return m.substr(name.size() + 1);
  }
  return name;
}

// The auxiliary function configured as a controller and enabled by its service command, or taken
// away. A controller newly configured first sees its open enable contact as a disable, and a
// disable present (a shutdown pulse) wins over the command, so the command waits until none is
// left; the 10 ms enable follows within a few 160 ms passes.
inline void setAuxiliaryControl(AppHarness& app, bool on) {
  setOption(app, "CNFG_AUX.CONFIG_B", 1, on);
  setOption(app, "CNFG_AUX.CONFIG_B", 4, on);
  if (!on) return;
  runPasses(app, kR160, 2);
  for (int n = 0; n < 40 && app.getBool("AUX_ENBL.OR_DISABLE.OR"); ++n) runPasses(app, kR160, 1);
  app.setBool("IFACE_IN_AUX.AUX_ENB.IN", true);
  runPasses(app, kR160, 2);
  app.setBool("IFACE_IN_AUX.AUX_ENB.IN", false);
}

// The auxiliary controller permitted and enabled, so that it is in control with a sound process
// value; the enable reaches the 10 ms group within a few 160 ms passes.
inline void enableAuxiliaryControl(AppHarness& app) {
  setAuxiliaryControl(app, true);
  for (int n = 0; n < 4 && !app.getBool("AUX_ACTIVE.AUX_EN_N_FLD.AND"); ++n) runPasses(app, kR160, 1);
}

// A boolean as the service tool writes it: the value, then the write's side effect, which re-arms
// an operator command's hold timer.
inline void serviceWrite(AppHarness& app, const std::string& sheet, const std::string& variable, bool value = true) {
  app.setBool(sheet + "." + variable, value);
  const DbugHdrEntry* s = sheetHeader(sheet);
  if (s == nullptr) return;
  for (int k = s->first; k <= s->last; ++k)
    if (variable == _dbug_var[k].name) special_case_tune(_dbug_var[k].address);
}

// The shutdown warm-up configured and switched on with the service tool, the speed under its limit
// (minimum governor 1000 rpm). Returns whether it latched, which it does only during a shutdown.
inline bool selectShutdownWarmUp(AppHarness& app) {
  app.setBool("CNFG_START.CONFIG_B.IN_18", true);
  sampleConfiguration(app);
  setMinGov(app, 1000.0f);
  runPasses(app, kR160, 2);
  serviceWrite(app, "IFACE_IN_START", "SD_WARM.IN_1");
  runPasses(app, kR160, 2);
  return app.getBool("START.SD_WARM_ON.B_NAME");
}

// Calibration mode as a commissioning engineer enters it, with the turbine stopped and shut down
// (the permanent request), or leaves it (the request withdrawn and the exit command). True when
// the mode is as asked.
inline bool setCalibrationMode(AppHarness& app, bool on) {
  app.setBool("CALMODE.CAL_ENABLE.IN_1", on);
  if (!on) serviceWrite(app, "MASTER", "COMMANDS.IN_5", true);
  for (int n = 0; n < 4 && app.getBool("CALMODE.CALMODE.B_NAME") != on; ++n) runPasses(app, kR160, 1);
  return app.getBool("CALMODE.CALMODE.B_NAME") == on && app.getBool("CALMODE.NOTCALMODE.B_NAME") != on;
}

// Stroking of the HP valve as a commissioning engineer starts it: calibration mode, and a stroke
// request while the power-up trip holds the unit shut down. True when stroking latched.
inline bool startStroking(AppHarness& app) {
  runPasses(app, kR160, 3);
  if (!setCalibrationMode(app, true)) return false;
  app.setBool("IFACE_IN_VLV.HP_STRK_ENBL.IN", true);
  runPasses(app, kR160, 2);
  app.setBool("IFACE_IN_VLV.HP_STRK_ENBL.IN", false);
  return app.getBool("HP_DRIVER.STRK_LTCH.LATCH_R");
}

// An actuator channel's forcing set point ("CNFG_ACT.ACT_01") taken to `percent` while stroking,
// as the operator does it: the go-to value and the go-to command at the fastest forcing rate, held
// until the set point has arrived in the channel's 10 ms half. False when it does not arrive.
inline bool forceSetPoint(AppHarness& app, const std::string& channel, float percent) {
  const std::string ub = instanceSheet(channel);
  app.setReal("CNFG_ACT.ACT_FORCE_RATE.TUNE", 100.0f);
  app.setReal(ub + ".ENTR_SETPT.TUNE", percent);
  serviceWrite(app, ub, "COMMANDS.IN_5", true);
  const std::string sp = pinVariable(channel + ".FORCE_SP_OUT");
  for (int n = 0; n < 20 && !(app.getReal(sp) == percent && !app.getBool(ub + ".GOTO_CMD.B_ACTION")); ++n)
    runPasses(app, kR160, 1);
  serviceWrite(app, ub, "COMMANDS.IN_5", false);
  runPasses(app, kR160, 1);
  return app.getReal(sp) == percent;
}

}  // namespace appclock

// Commissioned starts and speeds built on the clock helpers above.

// A commissioned unit with an automatic start, taken to minimum governor speed by
// startToMinimumGovernor: test limit 4400 rpm and overspeed trip 4000 rpm as that start enters
// them, the rest as commissionSpeeds leaves it.
inline bool startCommissionedToMinimumGovernor(AppHarness& app) {
  commissionSpeeds(app);
  setSpeedSetting(app, 1, 4400.0f);
  setSpeedSetting(app, 2, 4000.0f);
  setStartMode(app, 2);
  return appclock::startToMinimumGovernor(app, setCommissionedSpeed);
}

// The turbine at `rpm` on probes commissioned to 5000 rpm: setTurbineSpeed leaves the probes good to
// 32000 rpm, where a failed level of 250 rpm lies below the lowest speed they measure.
inline void setCommissionedTurbineSpeed(AppHarness& app, float rpm) {
  appclock::setTurbineSpeed(app, rpm);
  setProbeMaximum(app, 5000.0f);
}

// A unit commissioned for a governor range of its own (minimum, maximum, and the rated speeds of
// the start sequences within them), its overspeed settings those of commissionSpeeds, above it;
// maximum governor and the trip level are also given where the speed sheets read them.
inline void commissionGovernorRange(AppHarness& app, float minGov, float maxGov, float rated) {
  commissionSpeeds(app);
  setMinGov(app, minGov);
  appclock::enterSpeedEntry(app, 3, "MAX_GOV", maxGov);
  setRated(app, rated);
  appclock::enterSpeedEntry(app, 2, "OSPD_TRIP", 3900.0f);
  for (int k : {2, 25}) {
    app.setReal("CNFG_START.CONFIG_A.IN_" + std::to_string(k), rated);
    app.setReal("CNFG_START.CONFIG_A.LIST_" + std::to_string(k), rated);
  }
}

// An extraction turbine's steam map as its engineer enters it: A at full load without extraction,
// B at the most HP flow with the most extraction, C the zero-extraction line's low end, which
// lies below no load (kW and kg/h, 20000 kW and 110000 kg/h at 100 %). A map update, asked for
// off ratio, takes it into the K values in force; entered with the rest of the configuration, the
// power-up samples take it as well.
inline void commissionSteamMap(AppHarness& app) {
  const std::pair<const char*, float> points[] = {{"SA", 16000.0f},    {"HA", 44000.0f},         {"SB", 4000.0f},
                                                  {"HB", 90000.0f},    {"SC", -2500.0f},         {"HC", 8000.0f},
                                                  {"S_MAX", 20000.0f}, {"HP_MAX_FLOW", 110000.0f}};
  for (const auto& [point, value] : points) enterMapPoint(app, point, value);
  app.setBool("IFACE_IN_RATIO.UPDATE_MAP.IN", true);
  appclock::runPasses(app, appclock::kR160, 3);  // the map's own S0 is in force a pass after its points
  app.setBool("IFACE_IN_RATIO.UPDATE_MAP.IN", false);
  app.setBool("IFACE_IN_RATIO.ENA_ONL_ADJ.IN", false);
}

// Where a variable, or the pin or alias that names it, lives in the store: two names of one variable
// give one address.
inline void* variableAddress(const std::string& name) {
  char type = 0;
  void* at = nullptr;
  return get_dbug_address(name.c_str(), &type, 0, &at, nullptr) == kLookupFound ? at : nullptr;
}
