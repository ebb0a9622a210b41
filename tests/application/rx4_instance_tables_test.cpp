// The variables of a CAN actuator unit instance as the service tool sees them: every variable the
// unit block names, plus the few that its sound behaviours add, and nothing more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/application/app_clock.h"

namespace {

using namespace appclock;

// Variables the block adds beyond those it names, each with the reason it stands.
const std::vector<std::string> kAddedByEveryUnit = {
    "GRP0_NOT_GATH.NOT",  // groups 1 and 2 are counted stuck only once group 0 has ended ...
    "GRP1_STALL.AND",     // ... and group 1 stands on its first entry ...
    "GRP2_STALL.AND",     // ... or group 2 on its own
    "READ_GRP2.ERROR",    // a refused group-2 answer keeps the stored value
};
// Outputs of conversion blocks that their rules leave at 0: they stand like those of every other
// conversion block of a unit object.
const std::vector<std::string> kUnwrittenOutputs = {"ID2415_CALC.I_OUT_1", "ID2415_CALC.B_OUT_1",
                                                    "ID2418_CALC.B_OUT_1"};

// Unit 9 names one variable more than the others: its node-function tunable. Its calibration-mode
// copy reads the constant 0, which is no variable.
TEST(Rx4InstanceTables, EachUnitHoldsItsNamedVariablesAndTheAddedOnes) {
  const struct {
    const char* sheet;
    int named;
  } units[] = {{"_ub164", 2371}, {"_ub165", 2371}, {"_ub166", 2371}, {"_ub167", 2371}, {"_ub168", 2372}};
  for (const auto& u : units) {
    SCOPED_TRACE(u.sheet);
    const std::string ub = u.sheet;
    const std::vector<std::string>& added = kAddedByEveryUnit;
    for (const std::string& name : added) EXPECT_TRUE(variableExists(ub + "." + name)) << name;
    for (const std::string& name : kUnwrittenOutputs) EXPECT_TRUE(variableExists(ub + "." + name)) << name;
    EXPECT_FALSE(variableExists(ub + ".IN_CALMODE.IN"));
    const DbugHdrEntry* sheet = sheetHeader(ub);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->last - sheet->first + 1, u.named + static_cast<int>(added.size()));
  }
}

}  // namespace
