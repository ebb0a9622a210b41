// The valve linearisation points as the service tool writes them: level 2 and within -5 .. 110.
#include <string>

#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

using namespace appclock;

TEST(ActuatorAdjustService, APointTakesLevelTwoAndStaysWithinItsLimits) {
  rig::Controller c(1.0, {}, "");
  rig::installAccounts();
  _SYS_INFO_A_STEP_PER = 1;  // commissioning: whole steps
  const auto write = [&](const std::string& user, const std::string& password, const std::string& entry) {
    const std::string login = "--port " + std::to_string(c.port()) + " --user " + user + " ";
    return svcTool(login + "write " + entry, "SVC_PASSWORD=" + password).status;
  };
  for (const char* sheet : {"ACT1ADJUST", "ACT2ADJUST", "ACTLPADJUST"}) {
    SCOPED_TRACE(sheet);
    const std::string point = std::string(sheet) + ".S21.IN";
    EXPECT_NE(write("viewer", "look", point + " 105"), 0) << "level 1";
    EXPECT_EQ(c.app.getReal(point), 100.0f);
    EXPECT_EQ(write("tech", "tune-it", point + " 105"), 0);
    EXPECT_EQ(c.app.getReal(point), 105.0f);
    EXPECT_NE(write("tech", "tune-it", point + " 120"), 0) << "above the limit";
    EXPECT_EQ(c.app.getReal(point), 105.0f);
  }
  runPasses(c.app, kR160, 1);
  EXPECT_EQ(c.app.getReal("ACTLPADJUST.S21.A_NAME"), 105.0f);
}

}  // namespace
