// The closed loop of an extraction turbine: the unit of closed_loop.h with a second valve. Part of
// the steam passes the LP valve, which a single-coil actuator on actuator output 2 drives; the
// commissioning engineer configures the turbine type and the LP actuator with the service tool in
// the power-up's configuration window, as for the HP side.
#pragma once
#include <cstdint>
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
  // The turbine type on the ratio interface's configuration list, as the service tool sets it.
  void configureTurbineType() { rig.writeInt("IFACE_IN_RATIO.CONFIG_I.IN_1", kExtraction); }
};

// The extraction turbine driving a generator: configured as a generator application in the
// window, with the generator-breaker and utility-tie contacts on discrete inputs 5 and 6. Once both
// breakers close, the grid holds the rotor at the speed it had then, whatever steam the valves admit.
class GeneratorLoop : public ExtractionLoop {
 public:
  static constexpr std::int32_t kGeneratorBreaker = 5, kUtilityTie = 6;  // contact functions
  static constexpr std::uint32_t kBreakerContacts = 1u << 4 | 1u << 5;

  GeneratorLoop() {
    rig.write("CNFG_OPERATE.CONFIG_B.IN_1", true);
    rig.writeInt("CNFG_BI.BI_05.FUNCT_C", kGeneratorBreaker);
    rig.writeInt("CNFG_BI.BI_06.FUNCT_C", kUtilityTie);
    standIn("CNFG_CHECK.USE_GEN.B_NAME", true);  // the checks' copy of the generator option
    writtenInWindow = writtenInWindow && windowOpen();
  }
  bool ready() { return ExtractionLoop::ready() && rig.getBool("CNFG_CHECK.GEN_SET.B_NAME"); }

  // Both breakers closed onto a grid that holds the speed from the next 10 ms pass on; whether the
  // controller sees the unit on line.
  bool closeBreakers() {
    gridRpm_ = rig.turbine()->speedRpm();
    rig.turbine()->setBreaker(true);
    BoardRig::setContacts(BoardRig::kInput1 | kBreakerContacts);
    afterGather10 = [this] { rig.turbine()->setSpeedRpm(gridRpm_); };
    return passesUntil(10, [&] { return rig.getBool("IFACE_OUT_LOAD.BOTH_BRKRS.B_NAME"); });
  }

 private:
  double gridRpm_ = 0.0;
};

}  // namespace board
