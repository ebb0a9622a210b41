// The application as the platform starts and stops it on the emulated board: it may be stopped
// only while the turbine stands still and is shut down, as its calibration permissive says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/varlookup.h"
#include "tests/executive/startstop_fixture.h"

namespace {

using namespace startstop;

float turbineSpeed() {
  char type = 0;
  void* address = nullptr;
  if (get_dbug_address("MPU.TURB_SPD.A_NAME", &type, 0, &address, nullptr) != kLookupFound) return -1.0f;
  return *static_cast<float*>(address);
}

bool reported(const std::vector<Report>& reports, const Report& r) {
  return std::find(reports.begin(), reports.end(), r) != reports.end();
}

// Probe 1 at 60 teeth and gear 1 reads 1 rpm per Hz; the failed-speed level is 250 rpm and the
// power-up trip holds the unit shut down.
TEST(StopPermissive, ATurningTurbineRefusesTheStopAndAStoppedOneTakesIt) {
  Controller c;
  vx::board::setToothFrequency(0, 600.0);
  ASSERT_EQ(tRGStart(), 0u);
  c.settle(4000);  // past the speed inputs' power-up delay
  ASSERT_GT(turbineSpeed(), 255.0f);
  c.takeReports();
  EXPECT_EQ(tRGEnd(), kStartStopRefused);
  EXPECT_TRUE(reported(c.takeReports(), state(3, "Can not stop. SYS_INFO->STOP_PER field is FALSE.")));
  EXPECT_EQ(ApplicationRunning, 1u);

  vx::board::setToothFrequency(0, 0.0);
  c.settle(2000);
  ASSERT_LE(turbineSpeed(), 250.0f);
  EXPECT_EQ(tRGEnd(), 0u);
  EXPECT_EQ(ApplicationIsNotStopped, 0u);
}

}  // namespace
