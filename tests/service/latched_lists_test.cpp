// A latched list read by the svc tool through its handle, as a user reads it, while the list's
// passes latch, reset and clear it.
#include <string>

#include "data/latchlists.h"
#include "service/QuenportSupport.h"
#include "tests/service/accounts.h"
#include "tests/service/rig.h"
#include "tests/service/svc_tool.h"

namespace {

TEST(LatchedLists, TheToolReadsAListByItsHandle) {
  rig::Controller c(1.0);
  rig::installAccounts();
  const std::string port = "--port " + std::to_string(c.port()) + " ";
  const std::string login = port + "--user service ";
  const std::string password = "SVC_PASSWORD=s3rvice";
  auto tool = [&](const std::string& args) {
    const support::CommandRun r = svcTool(login + args, password);
    EXPECT_EQ(r.status, 0) << args << ": " << r.out;
    return r.out.substr(r.out.find('\n') + 1);  // after the login line
  };
  auto pass = [&] { c.app.runPass(0); };

  // The controller keeps a closed connection's slot until it expires, so the conditions are set
  // beside the tool and the tool reads: a few runs, all within the controller's slots.
  EXPECT_EQ(tool("list SVC.EVENTS"), "");
  tool("write PLANT.CLOCK.T_NAME 1700000000");
  c.app.setBool("SVC.EVENTS.IN_3", true);
  c.app.setBool("SVC.EVENTS.IN_2", true);
  pass();
  // Arrived together: table order.
  EXPECT_EQ(tool("list SVC.EVENTS"), "2 1700000000.000000\n3 1700000000.000000\n");

  c.app.setBool("SVC.EVENTS.IN_2", false);
  c.app.setBool("SVC.EVENTS.RST", true);
  pass();
  // The reset first, then the entry still active; no all-cleared yet.
  EXPECT_EQ(tool("list SVC.EVENTS"), "4 1700000000.000000\n3 1700000000.000000\n");

  c.app.setBool("SVC.EVENTS.IN_3", false);
  pass();
  EXPECT_EQ(tool("list SVC.EVENTS"), "4 1700000000.000000\n5 1700000000.000001\n");
  EXPECT_EQ(tool("read SVC.EVENTS.STATE_CNT"), "SVC.EVENTS.STATE_CNT = 3\n");

  // Only the low byte of the number selects a list.
  EXPECT_EQ(GetLatchAESize(1), 2u);
  EXPECT_EQ(GetLatchAESize(257), 2u);
  for (std::uint32_t none : {0u, 2u, 17u, 255u}) EXPECT_EQ(GetLatchAESize(none), 0u) << none;
  const support::CommandRun unknown = svcTool(port + "list SVC.NOLIST");
  EXPECT_EQ(unknown.status, 1);
  vx::clearAccounts();
}

// The hooks the platform may call by name for an event manager, data shelves and event data,
// none of which this application has: nothing to count or hand out, and an event-data record
// apart from the one the list items are read into.
TEST(LatchedLists, TheEventAndShelfHooksHaveNothingToGive) {
  EXPECT_EQ(EventMgrSize(), 0u);
  ResetEventShelfIndex();
  EXPECT_EQ(GetNextEventInfo(), 0);
  EXPECT_EQ(NumberOfShelves(), 0u);
  ResetDataShelfIndex();
  std::uint16_t data = 0xBEEF;
  EXPECT_EQ(GetNextDataInfo(3, &data), 0u);
  EXPECT_EQ(data, 0u);

  ZqValue eventData{};
  AssignZQEventDataPointer(&eventData);
  ZqValue listItem{};
  static_cast<void>(ReadArrayItem(0xC0C08001u, &listItem, 0));
  EXPECT_NE(eventData.item, nullptr);
  EXPECT_NE(eventData.item, listItem.item);
}

}  // namespace
