// The closed loop of an extraction turbine: the unit of closed_loop.h with a second valve. Part of
// the steam passes the LP valve, which a single-coil actuator on actuator output 2 drives; the
// commissioning engineer configures the turbine type and the LP actuator with the service tool in
// the power-up's configuration window, as for the HP side.
#pragma once
#include <string>

#include "data/appcode.h"
#include "tests/board/closed_loop.h"

namespace board {

class ExtractionLoop : public ClosedLoop {
 public:
  static sim::TurbineConfig extractionPlant() {
    sim::TurbineConfig p = plant();
    p.lpValve = true;
    return p;
  }

  ExtractionLoop() : ClosedLoop(extractionPlant()) {
    configureTurbineType();
    rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_6", kSingleCoil);
    rig.writeInt("CNFG_DRIVER.TYPE_DRVR_SEL.IN_7", kActuatorChannel2);
    writtenInWindow = writtenInWindow && windowOpen();
    standInForSpeedFeedback();
  }
  ~ExtractionLoop() {
    rig.app().setPieceHook(nullptr);
    active = nullptr;
  }
  static constexpr std::int32_t kExtraction = 1;       // the turbine type
  static constexpr std::int32_t kActuatorChannel2 = 3;  // the LP actuator's drive
  static constexpr std::int32_t kLpValveDemand = 7;     // actuator 2's driver function

  // Whether the lists took the LP settings over as well: actuator 2 carries the LP valve demand.
  bool lpConfigurationTaken() {
    return rig.getInt("CNFG_DRIVER.DRIVER_DMDS.OUT_3") == kLpValveDemand &&
           rig.getBool("CNFG_DRIVER.DRIVER_ENABLES.OUT_3");
  }
  bool ready() { return ClosedLoop::ready() && lpConfigurationTaken(); }

  float lpDemand() { return rig.getReal("IFACE_OUT_VLV.LP_DMD.A_NAME"); }
  double lpValvePercent() { return 100.0 * rig.turbine()->lpValve(); }

  // A signal of a sheet that is not written yet.
  static bool pending(const std::string& name) {
    for (int p = 0; p < numPendingVar; ++p)
      if (name == _pending_var[p].name) return true;
    return false;
  }
  // A signal of an unwritten sheet set as that sheet would give it; a written sheet's own value
  // stands.
  void standIn(const std::string& name, bool value) {
    if (pending(name)) rig.setBool(name, value);
  }
  void standIn(const std::string& name, float value) {
    if (pending(name)) rig.setReal(name, value);
  }

 private:
  // The turbine type's list where the ratio interface has it; until then its tags, and the LP
  // valve's configured flag of the driver configuration, are signals of unwritten sheets, set as
  // the configuration would set them.
  void configureTurbineType() {
    if (pending("IFACE_IN_RATIO.TURBINE_TYPE.I_NAME"))
      rig.setInt("IFACE_IN_RATIO.TURBINE_TYPE.I_NAME", kExtraction);
    else
      rig.writeInt("IFACE_IN_RATIO.CONFIG_I.IN_1", kExtraction);
    standIn("IFACE_OUT_RATIO.STEAM_MAP_USED.B_NAME", true);
    standIn("CNFG_DRIVER.LP_USED.B_NAME", true);
  }

  // With a steam map the speed PID tracks the speed-side value that the valve demands stand for,
  // which the ratio limiter's feedback block computes back through the map. Until that block is
  // written the rig stands in for it off the ratio limiter, where it gives the HP select's output
  // (the map's transfer factor at 0).
  static constexpr const char* kSpeedFeedback = "_ub158._C_FUNC.A_OUT_1";
  static constexpr int kFeedbackPiece = 31;  // the piece that publishes the feedback
  static inline ExtractionLoop* active = nullptr;
  void standInForSpeedFeedback() {
    if (!pending(kSpeedFeedback)) return;
    active = this;
    rig.app().setPieceHook([](int group, int piece) {
      if (active == nullptr || group != kR10 || piece != kFeedbackPiece - 1) return;
      active->rig.setReal(kSpeedFeedback, active->rig.getReal("IFACE_OUT_VLV.HP_LSS_OUT.A_NAME"));
    });
  }
};

}  // namespace board
