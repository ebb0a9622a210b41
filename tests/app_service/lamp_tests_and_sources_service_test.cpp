// What the tool finds in the application's definition beside the namespaces: the two lamp tests
// it invokes as momentary functions, the signal-source selectors under their service names, and
// the sampled integer settings it writes as sampled tunables.
#include <string>

#include "service/QuenportSupport.h"
#include "tests/app_service/commissioning.h"
#include "tests/application/app_clock.h"
#include "tests/service/definition.h"

namespace {

using namespace appclock;

// Each function writes true through the closing entry of its command input; the block withdraws
// the command 5 s later by itself, as the function's timeout tells the tool.
TEST(MomentaryFunctionService, TheLampTestsRunThroughTheirClosingEntriesForFiveSeconds) {
  rig::Commissioning session;
  rig::Controller& c = session.c;
  const rig::Definition d(*session.t);
  ASSERT_FALSE(d.xml.empty());
  EXPECT_EQ(d.xpath("count(/ServiceInterfaceDefinition/MomentaryFunction)"), "2");
  EXPECT_EQ(d.xpath("count(/ServiceInterfaceDefinition/MomentaryFunction/following-sibling::Namespace)"), "0")
      << "the functions follow the namespaces";
  const struct {
    const char* name;
    const char* input;
    const char* output;
    int fromEnd;  // entries before the end record
  } functions[] = {
      {"Alarm LED test", "ALARMS.LED_TEST.IN_1", "ALARMS.LED_TEST.OUT_1", 4},
      {"Trip LED test", "SHUTDOWNS.LED_TEST.IN_1", "SHUTDOWNS.LED_TEST.OUT_1", 2},
  };
  for (const auto& f : functions) {
    SCOPED_TRACE(f.name);
    const std::string at = std::string("/ServiceInterfaceDefinition/MomentaryFunction[@Name=\"") + f.name + "\"]";
    EXPECT_EQ(d.xpath("string(" + at + "/@InvokeValue)"), "true");
    EXPECT_EQ(d.xpath("string(" + at + "/@TimeoutTime)"), "5");
    const std::string item = at + "/InvokeDataItem";
    EXPECT_EQ(d.xpath("string(" + item + "/@Name)"), f.input);
    EXPECT_EQ(d.xpath("string(" + item + "/@Access)"), "DeviceOnlyWrite");
    EXPECT_EQ(d.xpath("count(" + item + "/Boolean[@Size=\"8\"])"), "1");
    const std::string handleText = d.xpath("string(" + item + "/CommunicationProperties/Quenport/@Handle)");
    ASSERT_FALSE(handleText.empty());
    const auto handle = static_cast<std::uint32_t>(std::stoul(handleText));
    const std::int32_t index = GetValueIndex(handle);
    ASSERT_EQ(index, numHmiData - 1 - f.fromEnd);
    EXPECT_STREQ(HmiDataName[index], f.input);

    EXPECT_EQ(session.t->client.write(handle, svc::Value::boolean(true)), 0);
    runPasses(c.app, kR160, 1);
    EXPECT_TRUE(c.app.getBool(f.output));
    runPasses(c.app, kR160, 31);
    EXPECT_TRUE(c.app.getBool(f.output)) << "4.96 s";
    runPasses(c.app, kR160, 1);
    EXPECT_FALSE(c.app.getBool(f.output));
    EXPECT_FALSE(c.app.getBool(f.input));
  }
}

TEST(SourceSelectorService, TheSelectorsNameTheirSettingsWithinOneToFive) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const rig::Definition d(*t);
  const svc::Catalog catalog = d.catalog();
  const std::pair<const char*, const char*> items[] = {
      {"QT_KW_SRC1", "IN_2"},   {"QT_KW_SRC2", "IN_3"},      {"QT_SYNC_SRC1", "IN_4"},
      {"QT_SYNC_SRC2", "IN_5"}, {"QT_SYNC_LS_SRC1", "IN_6"}, {"QT_SYNC_LS_SRC2", "IN_7"},
  };
  for (const auto& [name, input] : items) {
    const std::string item = std::string("CNFG_OPERATE.") + name;
    EXPECT_EQ(rig::Definition::variableOf(catalog, item), std::string("CNFG_OPERATE.CONFIG_I.") + input);
    ASSERT_EQ(catalog.items.count(item), 1u) << item;
    const svc::Item& i = catalog.items.at(item);
    EXPECT_TRUE(i.writable) << item;
    EXPECT_EQ(i.minimum + ".." + i.maximum, "1..5") << item;
    EXPECT_EQ(d.xpath("string(//Namespace[@Name=\"CNFG_OPERATE\"]/DataItem[@Name=\"" + std::string(name) +
                      "\"]/InitialValue)"),
              "1")
        << item;
  }
}

// A sampled integer has no step limit to waive, but the tool sees it sampled all the same; its
// range still holds.
TEST(SampledIntegerService, ASampledIntegerIsWrittenAsASampledTunableWithinItsRange) {
  rig::Commissioning session;
  _SYS_INFO_A_STEP_PER = 0;
  const std::string name = "IFACE_IN_SPEED.SP_STEP.TUNE";  // -100 .. 100
  const svc::Catalog* catalog = session.t->client.catalog();
  ASSERT_NE(catalog, nullptr);
  ASSERT_EQ(catalog->handles.count(name), 1u);
  const std::uint32_t handle = catalog->handles.at(name);
  EXPECT_EQ(handleFlags(handle), 5u);
  EXPECT_EQ(session.t->client.write(handle, svc::Value::integer(0)), 0);
  EXPECT_EQ(session.t->client.write(handle, svc::Value::integer(101)), 2) << "above its range";
  EXPECT_EQ(session.t->client.write(handle, svc::Value::integer(-101)), 2) << "below its range";
  EXPECT_EQ(session.t->client.write(handle, svc::Value::integer(100)), 0);
  EXPECT_EQ(session.c.app.getInt(name), 100);
}

}  // namespace
