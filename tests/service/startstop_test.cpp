// The service protocol as the platform starts and stops the module: served once the rate groups
// run, closed with the application.
#include "tests/executive/startstop_fixture.h"
#include "tests/service/rig.h"

namespace {

TEST(ServiceWithTheModule, StartsWithTheApplicationAndClosesWithIt) {
  startstop::Controller controller;
  ASSERT_EQ(tRGStart(), 0);
  QMOS_SleepMillisec(1500);  // the listener starts a second after the start barrier
  ASSERT_GE(listenerSocket, 0);
  const int port = boundPort(listenerSocket);
  {
    rig::Tool t(port);
    ASSERT_TRUE(t.client.connect());
    EXPECT_EQ(t.client.ping(), 0);
    svc::Value v;
    ASSERT_EQ(t.client.readByName("SVC.DOUBLE.ADD", &v), 0);
    EXPECT_EQ(v.asReal(), 200.0f);  // computed by the running 10 ms group
  }
  _SYS_INFO_STOP_PER = 1;
  ASSERT_EQ(tRGEnd(), 0);
  EXPECT_EQ(IsQuenportRunning(), 0);
  EXPECT_EQ(listenerSocket, -1);
  const auto closing = controller.console.find("Closing Quenport ...\n");
  ASSERT_NE(closing, std::string::npos) << controller.console;
  EXPECT_NE(controller.console.find(" Closed.\n", closing), std::string::npos) << controller.console;
  rig::VxLink after(port);
  EXPECT_FALSE(after.ok());
}

}  // namespace
