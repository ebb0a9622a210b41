// The analog input signals as the sheet tests give them, through the sources the function
// selector routes: the controller's channels and the remote channels' value list.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace analogin {


inline std::string remoteChannel(int k) {
  return (k <= 8 ? "ZN1_AIO.CNFG_AI_" : "ZN2_AIO.CNFG_AI_") + std::to_string(k <= 8 ? k : k - 8);
}

// Remote channel k (1 .. 16, position k of the value list) serving `function` with `value`, as a
// stored configuration leaves it: the function entry and its sample, a range of 0 .. `top` over the
// 16 mA span (by default 0 .. 16, so that the value is the current above 4 mA), and that current as
// the node's block would give it (its code is not registered in the sheet tests). A channel not yet
// on that range is given it first and a 160 ms frame, so that the 20 ms group scales with it; the
// filtered value and the list position are then set with the current, so that the value is in
// force at once, whether or not the lags run.
inline void remoteValue(AppHarness& app, int k, int function, float value, float top = 16.0f) {
  const std::string ch = remoteChannel(k);
  const std::string sheet = appclock::instanceSheet(ch);
  app.setInt(appclock::pinVariable(ch + ".FUNCT_C"), function);
  app.setInt(sheet + ".FUN_NUM.TUNE", function);
  app.setInt(sheet + ".FUN_NUM.SAMP_ITUNE", function);
  if (app.getReal(sheet + ".MIN.SAMP_TUNE") != 0.0f || app.getReal(sheet + ".MAX.SAMP_TUNE") != top) {
    const std::pair<const char*, float> ends[] = {{"MIN", 0.0f}, {"MAX", top}};
    for (const auto& [end, at] : ends) {
      app.setReal(sheet + "." + end + ".TUNE", at);
      app.setReal(sheet + "." + end + ".SAMP_TUNE", at);
    }
    app.setReal(sheet + ".RANGE_LO.IN", 0.0f);
    app.setReal(sheet + ".RANGE_HI.IN", top);
    appclock::runPasses(app, appclock::kR160, 1);
  }
  const int node = k <= 8 ? 1 : 2;
  app.setReal("ZN" + std::to_string(node) + "_AIO.AI_" + std::to_string(k <= 8 ? k : k - 8) + ".ZN_AI", value * 16.0f / top + 4.0f);
  app.setReal(sheet + ".AI_LAG.LAG_2", value);
  app.setReal(sheet + ".VALUE.A_NAME", value);
  app.setReal("CLVN_OUTS.ZN_AINS.LIST_" + std::to_string(k), value);
}

// The node's block's range latch of remote channel k, which faults the channel.
inline void remoteFault(AppHarness& app, int k, bool fault) {
  app.setBool("ZN" + std::to_string(k <= 8 ? 1 : 2) + "_AIO.AI_" + std::to_string(k <= 8 ? k : k - 8) + ".LATCH_OR", fault);
}

inline std::string channel(int n) { return "CNFG_AI.AI_0" + std::to_string(n); }

// Controller channel n serving `function`, as a stored configuration leaves it (range 0 .. 100
// from the start values): the entry, which every sample of a configuration window takes again, and
// the sampled function; two 160 ms passes carry it to the 20 ms routing and back.
inline void channelFunction(AppHarness& app, int n, int function) {
  const std::string sheet = appclock::instanceSheet(channel(n));
  app.setInt(appclock::pinVariable(channel(n) + ".FUNCT_C"), function);
  app.setInt(sheet + ".FUN_NUM.TUNE", function);
  app.setInt(sheet + ".FUN_NUM.SAMP_ITUNE", function);
  appclock::runPasses(app, appclock::kR160, 2);
}

// The hardware block's outputs: its code is not registered in the sheet tests, so the current and
// the range latch are set where the block would put them.
inline void channelPercent(AppHarness& app, int n, float percent) {
  app.setReal(channel(n) + "_VORN.AI_4_20", 4.0f + percent * 0.16f);
}
inline void channelFault(AppHarness& app, int n, bool fault) { app.setBool(channel(n) + "_VORN.LATCH_OR", fault); }

// The source of kW signal 1 or 2 as a configuration window leaves it: the entry, the list's copy
// (which only a window refreshes) and the named value the sheets read.
inline void kwSource(AppHarness& app, int signal, int source) {
  const std::string entry = std::to_string(signal + 1);
  app.setInt("CNFG_OPERATE.CONFIG_I.IN_" + entry, source);
  app.setInt("CNFG_OPERATE.CONFIG_I.LIST_" + entry, source);
  app.setInt("CNFG_OPERATE.KW_SRC" + std::to_string(signal) + ".I_NAME", source);
}

// A peer unit's sheet (IFACE_PXLR2 or IFACE_TVRX) in its test mode, the link task not running:
// the real power is the test value and the link fault, with no alarm delay, faults it at once.
// A maximum load still at its default is set out of the way of the power's range check.
inline void peerTestMode(AppHarness& app, const std::string& sheet, float kw, bool fault) {
  app.setBool(sheet + ".TESTING.IN", true);
  app.setReal(sheet + ".TEST_KW.NO", kw);
  app.setBool(sheet + ".TEST_FLT.NO", fault);
  app.setReal(sheet + ".LNKALM_DLY.IN", 0.0f);
  if (app.getReal("CNFG_OPERATE.CONFIG_A.IN_1") == 5000.0f) {
    app.setReal("CNFG_OPERATE.CONFIG_A.IN_1", 1e9f);
    app.setReal("CNFG_OPERATE.CONFIG_A.LIST_1", 1e9f);
  }
}

// The generator load as the PXLR2 unit gives it (primary kW source 3, no backup).
inline void peerLoad(AppHarness& app, float kw, bool fault = false) {
  kwSource(app, 1, 3);
  peerTestMode(app, "IFACE_PXLR2", kw, fault);
}

// Several controller channels (channel, function) given their functions at once, each with a
// healthy signal at half its range, and carried to the routing together: the configuration checks
// then never see a function without its option, or an option without its input, in between.
inline void channelFunctions(AppHarness& app, const std::vector<std::pair<int, int>>& functions) {
  for (const auto& [n, function] : functions) {
    const std::string sheet = appclock::instanceSheet(channel(n));
    app.setInt(appclock::pinVariable(channel(n) + ".FUNCT_C"), function);
    app.setInt(sheet + ".FUN_NUM.TUNE", function);
    app.setInt(sheet + ".FUN_NUM.SAMP_ITUNE", function);
    channelPercent(app, n, 50.0f);
  }
  appclock::runPasses(app, appclock::kR160, 2);
}

// The auxiliary function configured as a controller together with its transmitter on controller
// channel n: configured apart, the checks would latch an option without its input or the other way.
inline void auxiliaryTransmitter(AppHarness& app, int n) {
  constexpr int kAuxiliaryInput = 8;
  appclock::setOption(app, "CNFG_AUX.CONFIG_B", 1, true);
  appclock::setOption(app, "CNFG_AUX.CONFIG_B", 4, true);
  channelFunctions(app, {{n, kAuxiliaryInput}});
}

// The extraction option taken together with its process value on controller channel 4.
inline void configureExtraction(AppHarness& app) {
  appclock::setOption(app, "CNFG_EXTRACT.CONFIG_B", 1, true);
  channelFunctions(app, {{4, 29}});
}

// On a started unit at `rpm` (within its commissioned range): extraction configured on controller
// channel 4 and enabled by its service command, held for two 160 ms frames. Whether it latched.
inline bool enableConfiguredExtraction(AppHarness& app, float rpm) {
  configureExtraction(app);
  setCommissionedTurbineSpeed(app, rpm);
  appclock::runPasses(app, appclock::kR160, 3);
  app.setBool("EXT_ENBL.OR_ENABLE.IN_4", true);
  appclock::runPasses(app, appclock::kR160, 2);
  app.setBool("EXT_ENBL.OR_ENABLE.IN_4", false);
  appclock::runPasses(app, appclock::kR160, 1);
  return app.getBool("EXT_ENBL.ENABLED.LATCH_R");
}

// On a unit started to minimum governor and then held 500 rpm below it, so that the speed PID opens
// toward its maximum: the inlet function configured on controller channel n, reverse acting or
// not, its transmitter at `percent` of its 0 .. 100 range. On a single-valve unit the inlet loop is
// a limiter in use without an enable command; once active, its demand wins the speed-side select.
// Runs until the inlet PID is in control (the select held for the in-control delay) and says
// whether it got there. The set point is the caller's, or `setPoint` entered once the loop is
// configured, before it takes the select, so that the loop comes into control on it.
inline bool enterInletSetPoint(AppHarness& app, float value);
inline bool inletLoopInControl(AppHarness& app, int n, bool reverse, float percent,
                               std::optional<float> setPoint = std::nullopt) {
  if (!startCommissionedToMinimumGovernor(app)) return false;
  setCommissionedTurbineSpeed(app, 2500.0f);
  appclock::setOption(app, "CNFG_INLET.CONFIG_B", 1, true);
  appclock::setOption(app, "CNFG_INLET.CONFIG_B", 3, reverse);
  channelFunctions(app, {{n, 12}});  // the inlet process value
  channelPercent(app, n, percent);
  if (setPoint && !enterInletSetPoint(app, *setPoint)) return false;
  for (int k = 0; k < 200 && !app.getBool("IN_CNTL_PID.INL_PID_CTRL.B_NAME"); ++k)
    appclock::runPasses(app, appclock::kR80, 1);
  return app.getBool("IN_CNTL_PID.INL_PID_CTRL.B_NAME") && app.getBool("HP_DRIVER.S_LSS.SEL_3");
}

// The inlet set point as an operator enters it on a configured inlet: the value typed and the go
// given, again while the unit's start-up resets still refuse it; then held until the set point has
// ramped onto the value and the go-to latch has let go. Says whether the set point stands at the
// value.
inline bool enterInletSetPoint(AppHarness& app, float value) {
  const std::string latch = "INL_ENTRD.H_SER_LAT.LATCH_R";
  app.setReal("INL_ENTRD.ENTR_INL_SP.TUNE", value);
  for (int attempt = 0; attempt < 20 && !app.getBool(latch); ++attempt) {
    appclock::serviceWrite(app, "IFACE_IN_INL", "INL_TUN_OK.IN", true);
    appclock::runPasses(app, appclock::kR160, 6);  // past the go's 0.5 s pulse
    if (app.getBool(latch)) break;
    appclock::serviceWrite(app, "IFACE_IN_INL", "INL_TUN_OK.IN", false);
    appclock::runPasses(app, appclock::kR160, 2);
  }
  for (int k = 0; k < 4000 && app.getBool(latch); ++k) appclock::runPasses(app, appclock::kR80, 1);
  appclock::serviceWrite(app, "IFACE_IN_INL", "INL_TUN_OK.IN", false);
  appclock::runPasses(app, appclock::kR160, 2);
  return app.getReal("INL_SETPT.SETPT.RAMP") == value && !app.getBool(latch);
}

// A process loop in use on a unit started to minimum governor: its function chosen (input 1 of
// `option`, its sheet's CONFIG_B) and its process value on controller channel 4, then three 160 ms
// frames. On a single-valve unit the inlet is thus a limiter in use without an enable command.
// Says whether the unit started.
inline bool processLoopInUse(AppHarness& app, const std::string& option, int function) {
  if (!startCommissionedToMinimumGovernor(app)) return false;
  appclock::setOption(app, option, 1, true);
  channelFunctions(app, {{4, function}});
  appclock::runPasses(app, appclock::kR160, 3);
  return true;
}

}  // namespace analogin
