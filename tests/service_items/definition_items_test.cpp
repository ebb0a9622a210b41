// Service names, enumerations and pin aliases of the ITEMS application: the definition lists them
// under their sheet or instance with the enumerations they refer to, each handle reads back the
// variable behind it, and the name table resolves the aliases.
#include <set>
#include <string>

#include "data/varlookup.h"
#include "tests/service/definition.h"

namespace {

// The XPath of the nested namespaces "A/B/C".
std::string namespaceQuery(const std::string& path) {
  std::string query = "/ServiceInterfaceDefinition";
  for (std::size_t at = 0, slash; at != std::string::npos; at = slash == std::string::npos ? slash : slash + 1) {
    slash = path.find('/', at);
    query += "/Namespace[@Name=\"" + path.substr(at, slash == std::string::npos ? std::string::npos : slash - at) + "\"]";
  }
  return query;
}

TEST(ServiceItems, TheDefinitionListsNamesEnumerationsAndPinsAndEveryHandleReadsBack) {
  rig::Controller c(0.0, {}, "");
  auto t = c.tool();
  c.app.setInt("_ub1.FUNCT.IN", 2);
  c.app.setInt("_ub2.FUNCT.IN", 3);
  c.app.setReal("_ub2.RANGE_HI.IN", -7.5f);
  const rig::Definition d(*t);
  ASSERT_FALSE(d.xml.empty());

  // The sheet and each instance declare the enumerations of the items inside them once: the sheet's
  // for its names and its blocks' fields, each instance's for its names, pins and inner blocks.
  EXPECT_EQ(d.xpath("count(//Enumeration)"), "4");
  EXPECT_EQ(d.xpath("count(" + namespaceQuery("CNFG_AI") + "/Enumeration[@Name=\"QT_ACT_CONF_Enum\"])"), "1");
  for (const char* ns : {"CNFG_AI/AI_01", "CNFG_AI/AI_02"})
    EXPECT_EQ(d.xpath("count(" + namespaceQuery(ns) + "/Enumeration[@Name=\"QT_AI_FUNCT_Enum\"])"), "1") << ns;
  // A nested instance declares its own; the zone around it, with no items of its own, declares nothing.
  EXPECT_EQ(d.xpath("count(" + namespaceQuery("CNFG_AI/ZONE/MODE") + "/Enumeration[@Name=\"QT_ZONE_MODE_Enum\"])"),
            "1");
  EXPECT_EQ(d.xpath("count(" + namespaceQuery("CNFG_AI/ZONE") + "/Enumeration)"), "0");
  const std::string functs = namespaceQuery("CNFG_AI/AI_02") + "/Enumeration[@Name=\"QT_AI_FUNCT_Enum\"]";
  EXPECT_EQ(d.xpath("string(" + functs + "/@Else)"), "Not Configured");
  EXPECT_EQ(d.xpath("count(" + functs + "/Element)"), "4");
  EXPECT_EQ(d.xpath("string(" + functs + "/Element[@Value=\"2\"]/@Name)"), "Remote Speed Setpoint");
  EXPECT_EQ(d.xpath("string(" + functs + "/Element[@Value=\"-1\"]/@Name)"), "Failed");
  // An instance's inner variables stand under the instance, not under its table name.
  EXPECT_EQ(d.xpath("count(/ServiceInterfaceDefinition/Namespace[starts-with(@Name, \"_ub\")])"), "0");

  struct Item {
    const char* path;         // the data item in its namespaces
    const char* variable;     // the entry its handle names
    const char* enumeration;  // "" without one
  };
  const Item items[] = {
      {"CNFG_AI/AI_01/QT_AI_FUNCT", "_ub1.FUNCT.IN", "CNFG_AI.AI_01.QT_AI_FUNCT_Enum"},
      {"CNFG_AI/AI_02/QT_AI_FUNCT", "_ub2.FUNCT.IN", "CNFG_AI.AI_02.QT_AI_FUNCT_Enum"},
      {"CNFG_AI/AI_02/QT_AI_HI", "_ub2.RANGE_HI.IN", ""},
      {"CNFG_AI/AI_01/FUNCT_C", "_ub1.FUNCT.IN", "CNFG_AI.AI_01.QT_AI_FUNCT_Enum"},
      {"CNFG_AI/AI_02/RANGE_HI_C", "_ub2.RANGE_HI.IN", ""},
      {"CNFG_AI/AI_02/SCALED_OUT", "_ub2.SCALED.A_NAME", ""},
      {"CNFG_AI/AI_02/QT_FORCE_EN", "CNFG_AI.FORCE_RATE.A_NAME", ""},  // what feeds an inner input
      {"CNFG_AI/QT_ACT_CONF", "CNFG_AI.ACT_CONF.IN", "CNFG_AI.QT_ACT_CONF_Enum"},
      {"CNFG_AI/QT_CONF_SHOWN", "CNFG_AI.CONF_SHOWN.I_NAME", "CNFG_AI.QT_ACT_CONF_Enum"},
      {"CNFG_AI/ACT_CONF/IN", "CNFG_AI.ACT_CONF.IN", "CNFG_AI.QT_ACT_CONF_Enum"},
      // and under its inner block in the instance
      {"CNFG_AI/AI_01/FUNCT/IN", "_ub1.FUNCT.IN", "CNFG_AI.AI_01.QT_AI_FUNCT_Enum"},
      {"CNFG_AI/AI_02/SCALED/A_NAME", "_ub2.SCALED.A_NAME", ""},
      // a nested instance's items under its path, naming its own declaration
      {"CNFG_AI/ZONE/MODE/QT_MODE", "_ub4.SELECT.IN", "CNFG_AI.ZONE.MODE.QT_ZONE_MODE_Enum"},
      {"CNFG_AI/ZONE/MODE/SELECT/IN", "_ub4.SELECT.IN", "CNFG_AI.ZONE.MODE.QT_ZONE_MODE_Enum"},
  };
  const svc::Catalog catalog = d.expectEveryHandleReadsBack(*t);
  for (const Item& item : items) {
    std::string name = item.path, query;
    for (std::size_t at = 0, slash; at != std::string::npos; at = slash == std::string::npos ? slash : slash + 1) {
      slash = name.find('/', at);
      const std::string part = name.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
      query += (slash == std::string::npos ? "/DataItem[@Name=\"" : "/Namespace[@Name=\"") + part + "\"]";
    }
    query = "/ServiceInterfaceDefinition" + query;
    SCOPED_TRACE(item.path);
    EXPECT_EQ(d.xpath("string(" + query + "/Integer/@Enumeration)"), item.enumeration);
    for (char& ch : name) ch = ch == '/' ? '.' : ch;
    const auto handle = catalog.handles.find(name);
    ASSERT_NE(handle, catalog.handles.end());
    EXPECT_STREQ(HmiDataName[GetValueIndex(handle->second)], item.variable);
  }
  // The tool reads a channel's function under its service name.
  svc::Value v;
  ASSERT_EQ(t->client.read(catalog.handles.at("CNFG_AI.AI_02.QT_AI_FUNCT"), &v), 0);
  EXPECT_EQ(v.word, 3u);
}

TEST(ServiceItems, TheNameTableResolvesPinAliases) {
  const std::set<std::string> mappings(UserBlockOutputMappings, UserBlockOutputMappings + numUserBlockOutputMappings);
  for (const char* m : {"CNFG_AI.AI_01.FUNCT_C _ub1.FUNCT.IN", "CNFG_AI.AI_02.RANGE_HI_C _ub2.RANGE_HI.IN",
                        "CNFG_AI.AI_02.SCALED_OUT _ub2.SCALED.A_NAME"})
    EXPECT_EQ(mappings.count(m), 1u) << m;
  AppHarness app;
  app.setInt("_ub2.FUNCT.IN", 3);
  char type = 0;
  void* value = nullptr;
  const char* group = nullptr;
  ASSERT_EQ(get_dbug_address("CNFG_AI.AI_02.FUNCT_C", &type, 0, &value, &group), 1);
  EXPECT_EQ(type, kTypeInt);
  EXPECT_EQ(*static_cast<std::int32_t*>(value), 3);
}

}  // namespace
