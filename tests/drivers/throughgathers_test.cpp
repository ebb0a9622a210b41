// The drivers under the executive's master clock in virtual time: a wheel on the probe model
// reaches the filtered speed, a current command reaches the output register and comes back
// through the readback converters.
#include <cmath>

#include "drivers/VornActuator.h"
#include "drivers/VornCalibration.h"
#include "drivers/VornTurbineSpeed.h"
#include "image/boardsim.h"
#include "tests/executive/clock_rig.h"

namespace {

TEST(ThroughTheGathers, ProbeSpeedAndActuatorCurrentMakeTheRoundTrip) {
  ClockRig rig;
  vx::board::reset();
  ResetVornTssState();
  ResetVornActState();
  static_cast<void>(ReadCalValues());  // the board's factory calibration
  io_lock(kIoLockRelease);
  VornTssData& speed = stVornTssData[0];
  speed.Tau1Ms = speed.Tau2Ms = 10;
  InitVornTss(0);
  speed.MaxSpeed = 6000.0f;
  speed.TeethPerPeriod = 2;
  speed.SlewPpm = 100.0f;
  ConfigVornTss(0);
  vx::board::setToothFrequency(0, 1200.0);

  VornActData& act = stVornActData[6];
  act = {};
  act.Rategroup = 10;
  act.MaDemand = 12.0f;
  act.SlopeMaBits = 517.86f;
  CalcVornActOutput(6);  // as the actuator channel piece does in its pass
  rig.start();

  rig.toTick(3);  // the first 10 ms release's gather writes the counts
  EXPECT_EQ(QMIO_fpgaRdUint16(0x8080F1D0u), static_cast<std::uint16_t>(12.0f * 517.86f));
  EXPECT_NEAR(vx::board::drivenMa(6), 12.0, 0.01);
  rig.toTick(5);  // and the next one samples the readbacks of the current driven
  CalcVornSrcRetReadback(6);
  EXPECT_NEAR(act.SourceRbMa, 12.0f, 0.0522f);
  EXPECT_NEAR(act.ReturnRbMa, 12.0f, 0.2001f);

  rig.toTick(120);  // 0.6 s of 5 ms filter steps
  RunVornTss(0);
  EXPECT_NEAR(speed.Speed, 1200.0f, 0.01f);
  EXPECT_EQ(speed.Status, 0u);
}

}  // namespace
