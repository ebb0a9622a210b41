// The driver slot of each analog output as the service tool shows it under the channel: wired from
// the driver configuration per instance, so each channel names its own slot's variables.
#include <string>

#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

TEST(AnalogOutputService, EachChannelShowsItsOwnDriverSlot) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const rig::Definition d(*t);
  const svc::Catalog catalog = d.catalog();
  for (int n = 1; n <= 6; ++n) {
    const std::string channel = "CNFG_AO.AO_0" + std::to_string(n) + ".";
    const std::string slot = ".OUT_" + std::to_string(n + 3);
    for (const auto& [item, variable] : {std::pair{"QT_DRVR_ENA", "CNFG_DRIVER.DRIVER_ENABLES"},
                                         std::pair{"QT_DRVR_FUNCT", "CNFG_DRIVER.DRIVER_DMDS"}})
      EXPECT_EQ(rig::Definition::variableOf(catalog, channel + item), std::string(variable) + slot) << channel << item;
  }
}

}  // namespace
