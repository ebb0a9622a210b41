// Items of the service tool that no sheet computes into: unit 9's demand input mode carries its
// texts as an enumeration keyed by the mode itself, and the nine generic blocks' outputs exist by
// name and stand at 0.
#include <string>

#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

std::string itemPath(const std::string& dotted) {
  std::string query = "/ServiceInterfaceDefinition";
  for (std::size_t at = 0, dot; at != std::string::npos; at = dot == std::string::npos ? dot : dot + 1) {
    dot = dotted.find('.', at);
    const std::string part = dotted.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    query += (dot == std::string::npos ? "/DataItem[@Name=\"" : "/Namespace[@Name=\"") + part + "\"]";
  }
  return query;
}

TEST(ModeTextsService, UnitNinesDemandInputModeShowsItsTextsByTheModeItself) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const rig::Definition d(*t);
  // The unit declares the texts its items use; unit 3 has none to declare.
  const std::string unit9 = "/ServiceInterfaceDefinition/Namespace[@Name=\"RX4_DATA\"]/Namespace[@Name=\"UNIT9\"]";
  const std::string e = unit9 + "/Enumeration[@Name=\"DEMAND_IN_MODE_Enum\"]";
  EXPECT_EQ(d.xpath("count(" + unit9 + "/../Namespace[@Name=\"UNIT3\"]//Enumeration)"), "0");
  EXPECT_EQ(d.xpath("string(" + e + "/@Else)"), "none");
  EXPECT_EQ(d.xpath("count(" + e + "/Element)"), "14");
  const std::pair<const char*, const char*> texts[] = {
      {"0", "AI Dual Averaging"}, {"8", "Single CAN1"}, {"13", "TNT - Primary CAN1 plus CAN2"}};
  for (const auto& [value, text] : texts)
    EXPECT_EQ(d.xpath("string(" + e + "/Element[@Value=\"" + value + "\"]/@Name)"), text) << value;

  // Unit 9's mode under its inner block and under the unit's pin; the other units' modes have none.
  const std::pair<const char*, const char*> items[] = {
      {"RX4_DATA.UNIT9.DMD_INP_MODE.I_NAME", "RX4_DATA.UNIT9.DEMAND_IN_MODE_Enum"},
      {"RX4_DATA.UNIT9.DMD_IN_MODE", "RX4_DATA.UNIT9.DEMAND_IN_MODE_Enum"},
      {"RX4_DATA.UNIT3.DMD_INP_MODE.I_NAME", ""},
  };
  for (const auto& [item, enumeration] : items)
    EXPECT_EQ(d.xpath("string(" + itemPath(item) + "/Integer/@Enumeration)"), enumeration) << item;
}

TEST(GenericBlocksService, TheNineBlocksOutputsExistByNameAndStayZero) {
  rig::Commissioning session;
  appclock::runPasses(session.c.app, appclock::kR160, 5);
  for (int n = 1; n <= 9; ++n)
    for (const char* output : {"A_OUT_1", "I_OUT_1", "B_OUT_1"}) {
      const std::string name = "_GENERIC.C" + std::to_string(n) + "." + output;
      EXPECT_EQ(session.read(name), 0.0f) << name;
    }
}

}  // namespace
