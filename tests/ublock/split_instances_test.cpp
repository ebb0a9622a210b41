// A user block whose blocks run in two rate groups and several pieces, instantiated twice with
// different cuts: its tables, and its running values beside the same logic written flat.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "data/vartables.h"
#include "tests/support/harness.h"

namespace {

constexpr int kR10 = 0, kR40 = 2, kR160 = 4;

// UNITS.U2 is fixed as instance 1 by the number table; UNITS.U1 takes the number left free.
const char* const kU1 = "_ub2";
const char* const kU2 = "_ub1";

std::string groupOf(const std::string& full) {
  for (int s = 1; s < numDbugHdr - 1; ++s)
    for (int r = _dbug_hdr[s].first; r <= _dbug_hdr[s].last; ++r)
      if (full == std::string(_dbug_hdr[s].name) + "." + _dbug_var[r].name) return _dbug_var[r].rateGroup;
  return "?";
}

TEST(SplitTables, TheNumberTableFixesInstancesAndTheRestFollowInByteOrder) {
  std::vector<std::string> instances(UserBlockNames, UserBlockNames + numUserBlockNames);
  EXPECT_EQ(instances, (std::vector<std::string>{"UNITS.U2", "UNITS.U1"}));
  std::vector<std::string> mappings(UserBlockOutputMappings, UserBlockOutputMappings + numUserBlockOutputMappings);
  EXPECT_EQ(mappings.front(), "UNITS.U2.IN _ub1.SRC.IN");  // grouped by instance number
  EXPECT_EQ(mappings.back(), "UNITS.U1.AVG _ub2.AVG.CALCULATE");
}

TEST(SplitTables, InnerVariablesCarryTheGroupTheirInstanceOrCutGivesThem) {
  const std::map<std::string, std::string> expected = {
      // U1: the instance's group for the fast part, the cut's 40 ms group for the slow part.
      {"_ub2.SRC.A_NAME", "_R10"},       {"_ub2.SRC.IN", "_R10"},   {"_ub2.FAST.CALCULATE", "_R10"},
      {"_ub2.SAMPLE.A_NAME", "_R40"},    {"_ub2.AVG.CALCULATE", "_R40"},
      // U2: the 160 ms cut; its own line moves FAST to another piece of its group.
      {"_ub1.FAST.CALCULATE", "_R10"},   {"_ub1.SEEN.A_NAME", "_R10"}, {"_ub1.SAMPLE.A_NAME", "_R160"},
      {"_ub1.AVG.CALCULATE", "_R160"},  {"_ub1.TRIM.IN", "_R160"},
  };
  for (const auto& [name, group] : expected) EXPECT_EQ(groupOf(name), group) << name;
}

TEST(SplitTables, EachInnerBlockRunsInThePieceItIsPlacedIn) {
  AppHarness app;
  app.setReal("DRIVE.SRC.IN", 5.0f);
  app.runPiece(kR10, 1);  // DRIVE and U2's FAST (which reads its source of the last pass: 0)
  app.runPiece(kR10, 2);  // both instances' pin copies and sources
  EXPECT_EQ(app.getReal(std::string(kU2) + ".SRC.A_NAME"), 5.0f);
  EXPECT_EQ(app.getReal(std::string(kU1) + ".FAST.CALCULATE"), 0.0f);  // @+1: piece 3
  app.runPiece(kR10, 3);
  EXPECT_EQ(app.getReal(std::string(kU1) + ".FAST.CALCULATE"), 5.0f);
  EXPECT_EQ(app.getReal(std::string(kU2) + ".FAST.CALCULATE"), 0.0f);
  app.runPiece(kR10, 1);
  EXPECT_EQ(app.getReal(std::string(kU2) + ".FAST.CALCULATE"), 5.0f);
}

// Every tick a new input; after each tick every variable of each instance equals its flat twin's.
TEST(SplitRun, EachInstanceComputesWhatItsFlatTwinComputes) {
  AppHarness app;
  const char* const fields[] = {"SRC.A_NAME", "SEEN.A_NAME", "FAST.CALCULATE", "SAMPLE.A_NAME", "TRIM.A_NAME",
                                "AVG.CALCULATE"};
  const std::pair<const char*, const char*> twins[] = {{kU1, "FLAT1"}, {kU2, "FLAT2"}};
  int changed = 0;
  for (int tick = 0; tick < 400; ++tick) {
    app.setReal("DRIVE.SRC.IN", static_cast<float>(100.0 * std::sin(tick * 0.05) + tick % 7));
    app.runTicks(1);
    for (const auto& [instance, flat] : twins)
      for (const char* field : fields) {
        float mine = app.getReal(std::string(instance) + "." + field);
        ASSERT_EQ(mine, app.getReal(std::string(flat) + "." + field)) << instance << "." << field << " at tick " << tick;
        changed += mine != 0.0f;
      }
    // The output pins, read by outer blocks in other groups.
    ASSERT_EQ(app.getReal("UNITS.OUT1.A_NAME"), app.getReal("FLAT1.OUT.A_NAME")) << tick;
    ASSERT_EQ(app.getReal("UNITS.OUT2.A_NAME"), app.getReal("FLAT2.OUT.A_NAME")) << tick;
  }
  EXPECT_GT(changed, 3000);  // the run moved every part
  EXPECT_NE(app.getReal("UNITS.OUT2.A_NAME"), 0.0f);
}

// Inside an instance, the slow part samples the fast result of the last fast pass before its frame
// boundary, and the fast part sees the slow average only from the next boundary on: one frame of the
// slower group either way.
TEST(SplitRun, ReadsAcrossGroupsInsideAnInstanceLagOneFrameOfTheSlowerGroup) {
  struct Case {
    const char* instance;
    int slowGroup;
  };
  for (const Case& c : {Case{kU1, kR40}, Case{kU2, kR160}}) {
    SCOPED_TRACE(c.instance);
    AppHarness app;
    const std::string fast = std::string(c.instance) + ".FAST.CALCULATE";
    const std::string sample = std::string(c.instance) + ".SAMPLE.A_NAME";
    const std::string avg = std::string(c.instance) + ".AVG.CALCULATE";
    const std::string seen = std::string(c.instance) + ".SEEN.A_NAME";
    float fastBefore = 0, avgAtLastBoundary = 0, avgBefore = 0;
    int slowPasses = 0;
    for (int tick = 0; tick < 200; ++tick) {
      app.setReal("DRIVE.SRC.IN", static_cast<float>(tick % 13) * 3.0f);
      app.runTicks(1);
      if (app.passes(c.slowGroup) != slowPasses) {
        slowPasses = app.passes(c.slowGroup);
        EXPECT_EQ(app.getReal(sample), fastBefore) << "tick " << tick;
        avgAtLastBoundary = avgBefore;
      }
      EXPECT_EQ(app.getReal(seen), avgAtLastBoundary) << "tick " << tick;
      fastBefore = app.getReal(fast);
      avgBefore = app.getReal(avg);
    }
    EXPECT_GE(slowPasses, c.slowGroup == kR40 ? 20 : 5);
    EXPECT_NE(avgAtLastBoundary, 0.0f);
  }
}

}  // namespace
