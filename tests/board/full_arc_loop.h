// The full-arc start on the trip-and-throttle valve, run on the closed loop's unit: the simulated
// turbine with its trip-and-throttle valve ahead of the HP valve, set up as a commissioning engineer
// sets it up with the service tool in the power-up's configuration window. The valve is a QX-9
// valve whose CAN check is bypassed, its demand 1 on analog output 1 and its position on analog
// input 2, the automatic valve start enabled; the automatic start sequence runs through idle
// (1000 rpm, held 30 s) to minimum governor (3000 rpm) at 50 rpm/s.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/board/closed_loop.h"

namespace board {

// When something was seen: the virtual time and the passes the 20 and 80 ms groups had made.
struct Moment {
  double seconds;
  int pass20, pass80;
};

// What a chart step saw while it was active.
struct StepExtremes {
  float ttvDemandMax = 0.0f;  // the demand sent to the valve, %
  double ttvMaMax = 0.0;      // the current on analog output 1
  double ttvValveMax = 0.0;   // the simulated valve, %
  double hpMaMin = 20.0;      // the current on actuator output 1 (HP)
  double rpmMin = 1e9, rpmMax = 0.0;  // the simulated rotor
};

class FullArcLoop {
 public:
  static constexpr float kIdle = 1000.0f;
  // Longer than the 10 s of held speed after which the valve may open beyond 3 %.
  static constexpr float kIdleHoldMinutes = 0.5f;
  static constexpr float kRatedRate = 50.0f;  // rpm/s from idle on
  // The automatic sequence ends at minimum governor: the valve's start maximum (20 %) carries
  // this plant there with margin, and the transfer is made there.
  static constexpr float kSequenceRated = ClosedLoop::kMinGov;
  // The speed above which a start counts as hot: the sequence's check wants it between minimum and
  // maximum governor.
  static constexpr float kHotResetLevel = 3600.0f;
  static constexpr std::int32_t kTtvDemand1 = 47, kTtvPosition = 40, kOpenCommand = 76, kCloseCommand = 77;
  static constexpr double kOneCount = 1.0 / 568.89;  // mA: the output converter's step

  static sim::TurbineConfig plant() {
    sim::TurbineConfig p = ClosedLoop::plant();
    p.ttv = true;
    return p;
  }

  // With `relays`, relays 2 and 3 carry the valve's open and close commands, which the valve's
  // interface check accepts only with the valve's relay commands marked used.
  explicit FullArcLoop(bool relays = false) : loop(plant()), rig(loop.rig) {
    for (const char* setting : {"TTV_USED", "QX9_TTV_USED", "BYPASS_CAN", "ENA_TTV_STRT", "TTV_DMD1_USED", "TTVFDBK_AVAIL"})
      rig.write("CNFG_TTV." + std::string(setting) + ".IN", true);
    rig.writeInt("CNFG_AO.AO_01.FUNCT_C", kTtvDemand1);
    rig.writeInt("CNFG_AI.AI_02.FUNCT_C", kTtvPosition);
    if (relays) {
      rig.write("CNFG_TTV.TTV_DO_USED.IN", true);
      rig.writeInt("CNFG_BO.RELAY_02.FUNCT_C", kOpenCommand);
      rig.writeInt("CNFG_BO.RELAY_03.FUNCT_C", kCloseCommand);
    }
    rig.write("CNFG_START.CONFIG_B.IN_6", true);  // the automatic start sequence
    const std::string entry = "CNFG_START.CONFIG_A.IN_";
    rig.write(entry + "1", kIdle);
    for (int k : {5, 6, 7}) rig.write(entry + std::to_string(k), kIdleHoldMinutes);  // cold, warm, hot
    for (int k : {22, 23, 24}) rig.write(entry + std::to_string(k), kRatedRate);
    rig.write(entry + "25", kSequenceRated);
    rig.write(entry + "26", kHotResetLevel);
    writtenInWindow = loop.windowOpen();
  }

  // The closed loop's ready to start, the valve start available with the automatic sequence.
  bool ready() {
    return writtenInWindow && loop.ready() && rig.svcFlag("CNFG_TTV.FARC_AVAIL.AND") &&
           rig.svcFlag("IFACE_IN_START.AUTO_SEQ.B_NAME");
  }

  // The operator's full-arc selection from the service tool, given until the chart is ready for a
  // full-arc start. The recording starts with it.
  bool selectFullArc() {
    loop.onPass = [this](const LoopSample&) { record(); };
    rig.write("CNFG_TTV.FARC_CMDS.IN_2", true);
    const bool readyStep = until(100, [&] { return active("RDY_2_STRT"); });
    rig.write("CNFG_TTV.FARC_CMDS.IN_2", false);
    return readyStep;
  }
  void transferCommand(bool on) { rig.write("CNFG_TTV.FARC_CMDS.IN_3", on); }

  bool active(const std::string& step) { return rig.getBool("TTV_START." + step + ".SFC_STEP"); }
  std::string step() {
    for (const char* s : kSteps)
      if (active(s)) return s;
    return "";
  }
  float ttv(const std::string& field) { return rig.getReal("_ub61." + field); }
  int mode() { return rig.svcInt("CNFG_TTV.HP_INLET_TTV.TTV_MODE"); }
  double ttvMa() { return BoardRig::analogOutMa(1); }
  Moment now() { return {rig.seconds(), rig.app().passes(kR20), rig.app().passes(kR80)}; }
  // 10 ms passes until `done`, at most `limit`: whether it came.
  template <class Done>
  bool until(int limit, Done done) { return loop.passesUntil(limit, done); }

  // Recorded each 10 ms pass from the selection on: the chart's steps, status numbers and texts in the order they were
  // shown, the moment each step became active (its latest activation), and what each step saw.
  std::vector<std::string> steps, texts;
  std::vector<int> numbers;
  std::map<std::string, Moment> entered;
  std::map<std::string, StepExtremes> seen;

  ClosedLoop loop;
  BoardRig& rig;
  bool writtenInWindow = false;

  static constexpr const char* kSteps[] = {"NORMAL_STRT", "TTV_START",    "RDY_2_STRT",  "FARC_INIT",
                                           "FARC_HP100",  "OPEN_TTV",     "FARC_IDLE",   "FARC_RAMPING",
                                           "FARC_MINGOV", "XFER_INIT",    "XFER_PARC",   "NORMAL_RUN"};

 private:
  template <class T>
  static void change(std::vector<T>& list, const T& value) {
    if (list.empty() || list.back() != value) list.push_back(value);
  }
  void record() {
    const std::string s = step();
    if (steps.empty() || steps.back() != s) entered[s] = now();
    change(steps, s);
    change(numbers, static_cast<int>(rig.getInt("TTV_START.FARC_SEQ_STEP.I_OUT_1")));
    change(texts, rig.app().getText("TTV_START.MODE_MSG.B_TO_STR"));
    StepExtremes& x = seen[s];
    x.ttvDemandMax = std::max(x.ttvDemandMax, rig.getReal("CNFG_TTV.DMD_OUT.A_NAME"));
    x.ttvMaMax = std::max(x.ttvMaMax, ttvMa());
    x.ttvValveMax = std::max(x.ttvValveMax, 100.0 * rig.turbine()->ttvValve());
    x.hpMaMin = std::min(x.hpMaMin, BoardRig::actuatorMa(1));
    x.rpmMin = std::min(x.rpmMin, rig.turbine()->speedRpm());
    x.rpmMax = std::max(x.rpmMax, rig.turbine()->speedRpm());
  }
};

}  // namespace board
