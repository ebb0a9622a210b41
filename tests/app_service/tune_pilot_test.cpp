// The application of app/ served to the svc tool as a user runs it: a tunable of the sheets is
// tuned, read back and held to its range and step, and a block output is forced for one pass.
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

support::CommandRun asService(const std::string& args) { return svcTool(args, "SVC_PASSWORD=s3rvice"); }

TEST(ApplicationService, APilotTunableIsTunedWithTheToolWithinItsRangeAndStep) {
  rig::Controller c(1.0, {}, "");
  rig::installAccounts();
  const std::string login = "--port " + std::to_string(c.port()) + " --user service ";
  const std::string name = "SPD_CTRL.SPD_SW_DLY.DLY_TIME";

  support::CommandRun r = asService(login + "read " + name);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(name + " = 0.5"), std::string::npos) << r.out;
  // While the control runs a tunable moves by a tenth at most, unless the step permissive is set.
  r = asService(login + "write " + name + " 0.75");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("(3)"), std::string::npos) << r.out;
  _SYS_INFO_A_STEP_PER = 1;
  r = asService(login + "write " + name + " 0.75");
  EXPECT_EQ(r.status, 0) << r.out;
  r = asService(login + "read " + name);
  EXPECT_NE(r.out.find(name + " = 0.75"), std::string::npos) << r.out;
  EXPECT_EQ(c.app.getReal(name), 0.75f);
  for (const char* outside : {"10.5", "-0.1"}) {
    r = asService(login + "write " + name + " " + outside);
    EXPECT_EQ(r.status, 1) << outside;
    EXPECT_NE(r.out.find("outside its limits"), std::string::npos) << r.out;
  }
  EXPECT_EQ(c.app.getReal(name), 0.75f);

  // A block output is not forced from outside: the write is refused and the output keeps its value.
  const bool output = c.app.getBool("SPD_CTRL.SPD_SW_DLY.DELAY");
  r = asService(login + "write SPD_CTRL.SPD_SW_DLY.DELAY " + (output ? "0" : "1"));
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("not writable"), std::string::npos) << r.out;
  EXPECT_EQ(c.app.getBool("SPD_CTRL.SPD_SW_DLY.DELAY"), output);
  vx::clearAccounts();
}

}  // namespace
