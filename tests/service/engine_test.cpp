// The engine's start and stop: the two tasks, the serial records, the close report, and no
// request served before every rate group has run twice.
#include "service/ZqSerial.h"
#include "tests/service/rig.h"

namespace {

// Starts and stops the service inside an emulator and checks the tasks, globals and console text
// each step leaves behind. The fixture gives every test its own emulator and collects console
// output in a string. Tests call InitializeQuenport, observe the result, then call QuenportClose,
// so that no task or serial record outlives the test.
struct Engine : ::testing::Test {
  vx::Emulator emu{rig::config()};
  std::string console;
  void SetUp() override { emu.setConsole([this](std::string_view t) { console += t; }); }
};

TEST_F(Engine, AStartWithoutTcpOrSerialPortsRunsOnlyTheServiceTaskAndClosesCleanly) {
  EXPECT_EQ(QuenportClose(), 0);  // nothing started: closes at once
  EXPECT_NE(console.find("Closing Quenport ...\n Closed.\n"), std::string::npos);
  ASSERT_EQ(InitializeQuenport(0, 0, 1, 7, 11), 0);
  EXPECT_EQ(IsQuenportRunning(), 1);
  EXPECT_NE(vx::taskNameToId("ZQ_SLAVE"), vx::ERROR);
  EXPECT_EQ(vx::taskNameToId("TCP_LISTENER"), vx::ERROR);
  EXPECT_EQ(pTcpZqSlave, nullptr);
  EXPECT_EQ(QuenportClose(), 0);
  EXPECT_EQ(IsQuenportRunning(), 0);
  EXPECT_EQ(vx::taskNameToId("ZQ_SLAVE"), vx::ERROR);
}

TEST_F(Engine, SerialRecordsAreTakenAndGivenBack) {
  ASSERT_EQ(InitializeQuenport(0, 2, 1, 7, 11), 0);
  EXPECT_EQ(numSerialZQPorts, 2);
  EXPECT_NE(ZQSerialPorts, nullptr);
  EXPECT_EQ(pSerialZqSlave, &serialZqSlave);
  EXPECT_EQ(QuenportClose(), 0);
  EXPECT_EQ(numSerialZQPorts, 0);
  EXPECT_EQ(ZQSerialPorts, nullptr);
}

TEST_F(Engine, ConnectionsAreAcceptedButNotServedUntilTheRateGroupsRun) {
  app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
  // Zero holds requests back, so this must be set before the service starts; the link below
  // connects and sends while it is still zero.
  AllRgExecutedwMMM = 0;
  ASSERT_EQ(InitializeQuenport(1, 0, 1, 7, 11), 0);
  static_cast<void>(QMOS_FlushSemaphore(app_inited));
  QMOS_SleepMillisec(1100);
  rig::VxLink link(boundPort(listenerSocket));
  ASSERT_TRUE(link.ok());
  ASSERT_TRUE(link.sendBytes({0x00, 0x00, 0x01, 0x00}));
  QMOS_SleepMillisec(200);
  EXPECT_EQ(link.waiting(), 0);
  // Nothing is sent again: the four bytes already waiting on the connection must now draw the
  // seven-byte reply.
  AllRgExecutedwMMM = 1;
  EXPECT_EQ(link.receiveBytes(7), (std::vector<std::uint8_t>{0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x00}));
  EXPECT_EQ(QuenportClose(), 0);
  QMOS_CloseSemaphore(app_inited);
  // The semaphore handle and the flag are globals that outlive the fixture, so both go back to
  // zero once the service has stopped.
  app_inited = 0;
  AllRgExecutedwMMM = 0;
}

}  // namespace
