// The speed PID's gain curves as an operator shapes them with the svc tool: a point entered and
// its gain tuned within range, the curve and the largest-gain display read back by full name.
// The plant's configuration comes through the pending entries of the sheets not written yet.
#include <map>
#include <sstream>

#include "tests/application/app_clock.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

using namespace appclock;

// The feed-forward bias, held after the 40 ms piece that computes it (shut down it is 0): here it
// carries the controller's set point.
AppHarness* biased = nullptr;
float heldBias = 0.0f;
void holdBias(int group, int piece) {
  if (biased != nullptr && group == kR40 && piece == 13) biased->setReal("FORWARD.SW_DPC_FW.A_SW", heldBias);
}

TEST(SpeedGainsService, AnEnteredPointGainReshapesTheCurveBetweenItsPoints) {
  rig::Controller c(1.0, {}, "");
  rig::installAccounts();
  _SYS_INFO_A_STEP_PER = 1;  // commissioning: whole steps
  const std::string login = "--port " + std::to_string(c.port()) + " --user service ";
  const auto tool = [&](const std::string& args) { return svcTool(login + args, "SVC_PASSWORD=s3rvice"); };
  // The values the tool shows, by name.
  const auto read = [&](const std::string& names) {
    const support::CommandRun r = tool("read " + names);
    EXPECT_EQ(r.status, 0) << r.out;
    std::map<std::string, float> values;
    std::istringstream lines(r.out);
    std::string name, equals, value;
    while (lines >> name >> equals >> value)
      if (equals == "=") values[name] = std::stof(value);
    return values;
  };

  // A single-valve unit with two points, minimum governor 3000, the set point at 3645. Point 2 is
  // entered once the start has settled: until the 80 ms group's first frame the 40 ms group sees
  // no curves configured and folds point 2 onto point 1.
  // Shut down, the reference holds its shut-down value; the decoupling feed-forward, which adds to
  // it, carries the set point.
  c.app.setBool("IFACE_IN_SPEED.USE_GAIN_CURV.IN", true);
  setTurbineType(c.app, 0);
  c.app.setBool("IFACE_IN_SPEED.USE_2PT.IN", true);
  setMinGov(c.app, 3000.0f);
  heldBias = 0.0f;
  const auto setPoint = [&](float rpm) {
    heldBias = rpm - (c.app.getReal("SPD_CTRL.SPD_SETPT.A_NAME") - heldBias);
    biased = &c.app;
    c.app.setPieceHook(holdBias);
    c.app.setReal("FORWARD.SW_DPC_FW.A_SW", heldBias);
  };
  setPoint(3645.0f);
  runPasses(c.app, kR160, 2);
  setPoint(3645.0f);
  runPasses(c.app, kR160, 8);
  // A gain far from the present one goes in only with the point's entry enabled.
  for (const char* entry :
       {"SPD_GAINS.ONLIN_SP2.TUNE 3690", "SPD_GAINS.ONLIN_PGAIN2.ENBL_ENTER 1", "SPD_GAINS.ONLIN_PGAIN2.TUNE 1"}) {
    const support::CommandRun r = tool(std::string("write ") + entry);
    EXPECT_EQ(r.status, 0) << r.out;
    runPasses(c.app, kR40, 1);
  }
  runPasses(c.app, kR160, 3);
  std::map<std::string, float> v = read("SPD_GAINS.P_CURV.CURVES_2 IFACE_OUT_SPEED.MAX_GAIN.A_MAX");
  EXPECT_NEAR(v["SPD_GAINS.P_CURV.CURVES_2"], 3.0f, 1e-5f) << "half way from P 5 at 3600 to P 1 at 3690";
  EXPECT_EQ(v["IFACE_OUT_SPEED.MAX_GAIN.A_MAX"], 5.0f);

  const support::CommandRun low = tool("write SPD_GAINS.ONLIN_PGAIN2.TUNE 0.005");
  EXPECT_EQ(low.status, 1);
  EXPECT_NE(low.out.find("outside its limits"), std::string::npos) << low.out;
  const support::CommandRun raised = tool("write SPD_GAINS.ONLIN_PGAIN2.TUNE 8");
  EXPECT_EQ(raised.status, 0) << raised.out;
  runPasses(c.app, kR160, 3);
  v = read("SPD_GAINS.PGAIN_PT2.A_NAME SPD_GAINS.P_CURV.CURVES_2 IFACE_OUT_SPEED.P_MAX2.A_MAX "
           "IFACE_OUT_SPEED.MAX_GAIN.A_MAX");
  EXPECT_EQ(v["SPD_GAINS.PGAIN_PT2.A_NAME"], 8.0f);
  EXPECT_NEAR(v["SPD_GAINS.P_CURV.CURVES_2"], 6.5f, 1e-5f);
  EXPECT_EQ(v["IFACE_OUT_SPEED.P_MAX2.A_MAX"], 8.0f);
  EXPECT_EQ(v["IFACE_OUT_SPEED.MAX_GAIN.A_MAX"], 8.0f);
  vx::clearAccounts();
}

}  // namespace
