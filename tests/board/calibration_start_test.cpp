// The board's calibration block at the application's start, on the whole application.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/varlookup.h"
#include "drivers/VornCalibration.h"
#include "image/boardsim.h"
#include "tests/executive/startstop_fixture.h"

// A named namespace: in a unity batch the fixture's names stay out of the other files' way.
namespace calibration_at_start {

using namespace startstop;

// A calibration block that cannot be read, or whose sum is wrong, would scale every input by
// whatever it holds: the start applies the defaults, says so, and shows the fault by name.
TEST(CalibrationAtStart, ABlockThatCannotBeReadOrDoesNotSumStartsOnTheDefaults) {
  struct Case {
    const char* name;
    void (*spoil)();
    bool faulty;
  };
  const Case cases[] = {
      {"sound", [] {}, false},
      {"unreadable", [] { vx::board::setCalibrationReadFault(true); }, true},
      {"wrong sum",
       [] {
         VornCalData = {};
         VornCalData.pair[3] = {2.0f, 0.5f};
         VornCalData.checksum = 1;
         ASSERT_EQ(WriteCalValues(), 0);
       },
       true},
  };
  const Report faultEvent = event(3, "Vorn Calibration Fault - Applying default calibration values.");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    vx::board::reset();  // the factory block, readable: nothing of an earlier case stays in the flash
    Controller c;
    k.spoil();
    VornCalData = {};
    ASSERT_EQ(tRGStart(), 0u);
    c.settle(200);
    vx::board::setCalibrationReadFault(false);
    char type = 0;
    void* address = nullptr;
    ASSERT_EQ(get_dbug_address("VORNTARN_IO.CHASS_STATUS.CAL_FLT", &type, 0, &address, nullptr), kLookupFound);
    EXPECT_EQ(*static_cast<std::int32_t*>(address), k.faulty ? 1 : 0);
    const std::vector<Report> reports = c.takeReports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), faultEvent), k.faulty ? 1 : 0);
    EXPECT_EQ(c.console.find("Vorn Calibration Fault - Applying default calibration values.\n") != std::string::npos,
              k.faulty);
    if (k.faulty) {
      EXPECT_EQ(VornCalData.pair[3].slope, 1.0f);
      EXPECT_EQ(VornCalData.pair[3].intercept, 0.0f);
    }
  }
}

}  // namespace calibration_at_start
