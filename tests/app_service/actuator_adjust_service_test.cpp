// The valve linearisation points as the service tool writes them: level 2 and within -5 .. 110,
// by the sheets' names and by the names of the points' own namespaces (QT_ACT1ADJUST.S5 ...).
#include <string>

#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

using namespace appclock;

const char* const kSheets[] = {"ACT1ADJUST", "ACT2ADJUST", "ACTLPADJUST"};

// The controller holds eight connections and frees a closed one only once it has idled: a test
// makes few tool calls, one controller each.
class ActuatorAdjustService : public ::testing::Test {
 protected:
  void SetUp() override {
    rig::installAccounts();
    _SYS_INFO_A_STEP_PER = 1;  // commissioning: whole steps
  }

  support::CommandRun tool(const std::string& user, const std::string& password, const std::string& args) {
    const std::string login = "--port " + std::to_string(c.port()) + " --user " + user + " ";
    return svcTool(login + args, "SVC_PASSWORD=" + password);
  }
  int write(const std::string& user, const std::string& password, const std::string& entry) {
    return tool(user, password, "write " + entry).status;
  }

  rig::Controller c{1.0, {}, ""};
};

TEST_F(ActuatorAdjustService, APointTakesLevelTwoAndStaysWithinItsLimits) {
  for (const char* sheet : kSheets) {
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

TEST_F(ActuatorAdjustService, ThePointsNamespacesNameTheSheetsTunables) {
  EXPECT_NE(write("viewer", "look", "QT_ACT1ADJUST.S5 25"), 0) << "level 1";
  EXPECT_EQ(c.app.getReal("ACT1ADJUST.S5.IN"), 20.0f);
  std::string names;
  for (const char* sheet : kSheets) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(write("tech", "tune-it", std::string("QT_") + sheet + ".S5 25"), 0);
    EXPECT_EQ(c.app.getReal(std::string(sheet) + ".S5.IN"), 25.0f);
    names += std::string(" QT_") + sheet + ".S6";
  }
  c.app.setReal("ACT1ADJUST.S6.IN", 21.0f);
  c.app.setReal("ACT2ADJUST.S6.IN", 22.0f);
  c.app.setReal("ACTLPADJUST.S6.IN", 23.0f);
  const support::CommandRun read = tool("viewer", "look", "read" + names);
  EXPECT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(read.out,
            "svc: logged in at level 1\nQT_ACT1ADJUST.S6 = 21\nQT_ACT2ADJUST.S6 = 22\nQT_ACTLPADJUST.S6 = 23\n");
}

}  // namespace
