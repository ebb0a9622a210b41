// A CAN actuator unit's shutdown list read by the service tool through its handle, as a user reads
// it: the latched entries in arrival order, each with the time {0, 0} this list keeps, and the
// list's events in the service definition.
#include <string>
#include <vector>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/application/held_values.h"
#include "tests/service/definition.h"

namespace {

using namespace appclock;

TEST(Rx4ShutdownListService, TheToolReadsTheUnitsListInArrivalOrder) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  auto& client = session.t->client;
  const svc::Catalog* catalog = client.catalog();
  ASSERT_NE(catalog, nullptr);
  ASSERT_EQ(catalog->lists.count("RX4_DATA.UNIT1.SD_MSG"), 1u);
  const std::uint32_t handle = catalog->lists.at("RX4_DATA.UNIT1.SD_MSG");
  const auto listed = [&] {
    std::vector<svc::ListItem> items;
    EXPECT_EQ(client.readList(handle, &items), 0);
    std::string text;
    for (const auto& i : items)
      text += std::to_string(i.code) + " " + std::to_string(i.seconds) + "." + std::to_string(i.microseconds) + "\n";
    return text;
  };

  HeldValues held(c.app);
  held.hold("_ub164.ORVD_ALM.OR", false);
  held.hold("_ub164.ALMRST_CMD.OR", false);
  held.hold("_ub164.CAN1FLT.OR", true);
  runPasses(c.app, kR160, 2);
  EXPECT_EQ(listed(), "");
  c.app.setInt("_ub164.GRP1_16VALS.I_OUT_12", 1 << 9);  // word 4 bit 10: entry 74
  c.app.setInt("_ub164.GRP1_16VALS.I_OUT_8", 1 << 4);   // word 0 bit 5: entry 5
  runPasses(c.app, kR160, 1);
  c.app.setBool("_ub164.COMFLT_SD.IN_2", true);  // the link fault listed: entry 81
  runPasses(c.app, kR160, 1);
  EXPECT_EQ(listed(), "5 0.0\n74 0.0\n81 0.0\n");

  c.app.setInt("_ub164.GRP1_16VALS.I_OUT_8", 0);
  held.hold("_ub164.ALMRST_CMD.OR", true);
  runPasses(c.app, kR160, 1);
  EXPECT_EQ(listed(), "74 0.0\n81 0.0\n") << "no reset item: the list has none";

  // One event per entry, with its text and source; no special events. The list stands under the
  // unit, its sources and state value named by the unit's path.
  const rig::Definition d(*session.t);
  const std::string list = "/ServiceInterfaceDefinition/Namespace[@Name=\"RX4_DATA\"]/Namespace[@Name=\"UNIT1\"]"
                           "/EventStatus[@Name=\"SD_MSG\"]";
  EXPECT_EQ(d.xpath("count(" + list + "/Event)"), "82");
  EXPECT_EQ(d.xpath("string(" + list + "/Event[@Identifier=\"82\"]/Constant[4])"), "RX4_DATA.UNIT1.SD_MSG.SEL_82");
  EXPECT_EQ(d.xpath("string(" + list + "/StateCommunicationProperties/Quenport/@Handle)"),
            std::to_string(catalog->handles.at("RX4_DATA.UNIT1.SD_MSG.STATE_CNT")));
}

}  // namespace
