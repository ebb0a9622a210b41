// Placements of user-block inner blocks (the type's, a named cut's, an instance's own), the fixed
// instance numbers, and order keys that put a block first in its piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

// Builds models from sheets and user-block files held as strings, then checks in which group and
// piece a block ends up, in what order a piece runs and which _ub number an instance gets.
// buildPlaced parses the files and the number list, and goes on to buildModel only while there are
// no diagnostics. Cases that should succeed require an empty list before they look at the model,
// often through placed(), which finds a block by one of its variables. Cases that should fail
// ignore the model and search the diagnostics.
struct PlacedFile {
  std::string path;
  std::string text;
};

Model buildPlaced(const std::vector<PlacedFile>& files, std::vector<Diagnostic>& diags, const std::string& numbers = "") {
  Inputs in;
  for (const PlacedFile& f : files) in.files.push_back(parseSheetFile(f.path, f.text, diags));
  in.numbers = parseNumberList("numbers.list", numbers, diags);
  // Parse errors end the build here with an empty model, so a caller has to look at diags before
  // it uses the result. Messages left in diags from an earlier build have the same effect.
  if (!diags.empty()) return {};
  return buildModel(in, diags);
}

// A user block with a fast part, a slow part the cut SLOW places, and a nested gate.
const PlacedFile kTypeFile = {"U.ublock",
                    "userblock U\n"
                    "pin IN in V.IN\n"
                    "cut SLOW\n"
                    "  place W @R160.7\n"
                    "block V A_NAME\n"
                    "block W A_NAME @+2\n"
                    "  IN = V.A_NAME\n"
                    "block G GATE\n"
                    "  IN = W.A_NAME\n"};
// Block G of kTypeFile is an instance of this type, so the two files are passed together. The type
// has one input pin, leading to X, so an instance has a single pin to be copied.
const PlacedFile kGate = {"GATE.ublock",
                    "userblock GATE\n"
                    "pin IN in X.IN\n"
                    "block X A_NAME\n"};

const PlacedFile kThreeGates = {"A.sheet",
                          "sheet A\n"
                          "block G1 GATE @R10.1\n  IN = 1\n"
                          "block G2 GATE @R10.1\n  IN = 1\n"
                          "block G3 GATE @R10.1\n  IN = 1\n"};

// The group and piece of the block that owns a variable, by the variable's full name.
std::pair<int, int> placed(const Model& m, const std::string& full) {
  // Pin copies are skipped so that the answer is the place of the block itself and not of a copy
  // made for its input. The test for a negative index must come before m.vars is read.
  for (const Instance& inst : m.instances)
    for (const FrameField& ff : inst.frame)
      if (!inst.pinCopy && ff.var >= 0 && m.vars[ff.var].fullName() == full) return {inst.group, inst.piece};
  // No expected place is negative, so a misspelt or missing variable shows up as a mismatch.
  return {-1, -1};
}

TEST(Placement, TypeCutAndInstanceLinesPlaceInnerBlocks) {
  const PlacedFile sheet = {"A.sheet",
                      "sheet A\n"
                      "block P U @R10.4\n"            // the type's placements
                      "  IN = 1\n"
                      "block Q U @R20.3 cut SLOW\n"   // the cut's
                      "  IN = 1\n"
                      "block R U @R20.3 cut SLOW\n"   // the instance's own lines win over the cut
                      "  IN = 1\n"
                      "  place W @R40.1\n"
                      "  place G.X @-1\n"};  // reaching into the nested gate
  std::vector<Diagnostic> diags;
  Model m = buildPlaced({sheet, kTypeFile, kGate}, diags);
  // The message reads diags[0] only when the check fails, and then the list has an entry.
  ASSERT_TRUE(diags.empty()) << diags[0].where.line << ": " << diags[0].message;
  // Instances in byte order: A.P 1, A.P.G 2, A.Q 3, A.Q.G 4, A.R 5, A.R.G 6.
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"_ub1.V.A_NAME", {0, 4}}, {"_ub1.W.A_NAME", {0, 6}}, {"_ub2.X.A_NAME", {0, 4}},
      {"_ub3.V.A_NAME", {1, 3}}, {"_ub3.W.A_NAME", {4, 7}}, {"_ub4.X.A_NAME", {1, 3}},
      {"_ub5.W.A_NAME", {2, 1}}, {"_ub6.X.A_NAME", {1, 2}},
  };
  // The first number is the group's index: R10 is 0, R20 is 1, R40 is 2 and R160 is 4. In P, W is
  // @+2 from piece 4 and so runs in piece 6. In R, W goes to R40.1 although the cut says R160.7,
  // and G.X at @-1 from piece 3 runs in piece 2.
  for (const auto& [name, at] : expected) EXPECT_EQ(placed(m, name), at) << name;
  // An input pin is copied where its block runs.
  auto copy = std::find_if(m.instances.begin(), m.instances.end(),
                           [](const Instance& inst) { return inst.pinCopy && inst.sheet == "_ub6"; });
  ASSERT_NE(copy, m.instances.end());
  // The copy has to follow X to piece 2; R itself stands in piece 3 of the same group.
  EXPECT_EQ(std::make_pair(copy->group, copy->piece), std::make_pair(1, 2));
}

// A large type written over several files: one type, its cuts merged by name, an instance's own
// tunable beside the type's.
TEST(Placement, AUserBlockMayBeWrittenOverSeveralFiles) {
  const PlacedFile main = {"dir/U.ublock", "userblock U\npin IN in V.IN\ncut SLOW\n  place V @R40.2\nblock V A_NAME\n"};
  const PlacedFile part = {"dir/U.slow.ublock",
                     "userblock U\ncut SLOW\n  place W @R160.7\nblock W A_NAME @+2\n  IN = V.A_NAME\n"
                     "block F I_NAME\n  IN = 14\n"};
  const PlacedFile sheet = {"A.sheet",
                      "sheet A\nblock P U @R10.4\n  IN = 1\n"
                      "block Q U @R20.3 cut SLOW\n  IN = 1\n  set F.IN = tune 15 [14, 15]\n"};
  std::vector<Diagnostic> diags;
  // The part is passed before the main file, so the merge must not depend on the main file being
  // read first.
  Model m = buildPlaced({sheet, part, main}, diags);
  for (const Diagnostic& d : diags) ADD_FAILURE() << d.where.file << ":" << d.where.line << ": " << d.message;
  ASSERT_TRUE(diags.empty());
  // P names no cut, so V stays in piece 4 and W takes 4 + 2 = 6. Q names SLOW, whose two lines
  // come from different files: V goes to R40.2 by the main file's line and W to R160.7 by the
  // part's.
  const std::vector<std::pair<std::string, std::pair<int, int>>> expected = {
      {"_ub1.V.A_NAME", {0, 4}}, {"_ub1.W.A_NAME", {0, 6}}, {"_ub2.V.A_NAME", {2, 2}}, {"_ub2.W.A_NAME", {4, 7}}};
  for (const auto& [name, at] : expected) EXPECT_EQ(placed(m, name), at) << name;
  // Counts instead of searching, so that a variable made twice would also fail the checks below.
  auto named = [&](const std::string& full) {
    return std::count_if(m.vars.begin(), m.vars.end(), [&](const auto& v) { return v.fullName() == full; });
  };
  EXPECT_EQ(named("_ub1.F.IN"), 0) << "a folded constant on the first instance";
  EXPECT_EQ(named("_ub2.F.IN"), 1) << "a tunable of its own on the second";

  const PlacedFile again = {"dir/U.more.ublock", "userblock U\nblock W A_NAME\n"};
  diags.clear();
  buildPlaced({sheet, part, main, again}, diags);
  EXPECT_TRUE(std::any_of(diags.begin(), diags.end(), [](const Diagnostic& d) {
    return d.message.find("block W is defined twice") != std::string::npos;
  }));
  // Without this the messages about block W would remain, and the check below would pass whatever
  // became of the two sheets.
  diags.clear();
  buildPlaced({{"A.sheet", "sheet A\n"}, {"B/A.sheet", "sheet A\n"}}, diags);
  EXPECT_FALSE(diags.empty()) << "a sheet stays one file";
}

TEST(Placement, MistakesAreRefusedWithFileAndLine) {
  struct Case {
    const char* what;
    std::vector<PlacedFile> files;
    std::string numbers;
    std::string file;
    int line;
    std::string message;
  };
  const PlacedFile gateOnly = {"A.sheet", "sheet A\nblock G GATE @R10.1\n  IN = 1\n"};
  // The place is where the mistake was written, which can be the type's file or the number list
  // instead of the sheet. In the out-of-range case V is moved by -4 from piece 4, which gives
  // piece 0, and the message belongs to the 'place' line.
  const std::vector<Case> cases = {
      {"unknown cut", {{"A.sheet", "sheet A\nblock P U @R10.4 cut FAST\n  IN = 1\n"}, kTypeFile, kGate}, "", "A.sheet", 2,
       "user block U has no cut FAST"},
      {"place of no inner block", {{"A.sheet", "sheet A\nblock P U @R10.4\n  IN = 1\n  place Z @R10.1\n"}, kTypeFile, kGate},
       "", "A.sheet", 4, "user block U has no block Z"},
      {"place through a block that is no instance",
       {{"A.sheet", "sheet A\nblock P U @R10.4\n  IN = 1\n  place W.X @R10.1\n"}, kTypeFile, kGate}, "", "A.sheet", 4,
       "block W of user block U is not a user-block instance"},
      {"cut placing no inner block",
       {{"A.sheet", "sheet A\nblock P U @R10.4 cut C\n  IN = 1\n"},
        {"U.ublock", "userblock U\npin IN in V.IN\ncut C\n  place NOPE @R10.1\nblock V A_NAME\n"}},
       "", "U.ublock", 4, "has no block NOPE"},
      {"inner block in a group under an instance no group runs",
       {{"A.sheet", "sheet A\nblock P U @None cut SLOW\n  IN = 1\n"}, kTypeFile, kGate}, "", "A.sheet", 2,
       "inner block W of instance A.P is placed in R160, but its instance is placed @None"},
      {"relative inner block under an instance no group runs",
       {{"A.sheet", "sheet A\nblock P U @None\n  IN = 1\n"}, kTypeFile, kGate}, "", "A.sheet", 2,
       "inner block W of instance A.P is placed relative to its instance"},
      {"relative piece out of range",
       {{"A.sheet", "sheet A\nblock P U @R10.4\n  IN = 1\n  place V @-4\n"}, kTypeFile, kGate}, "", "A.sheet", 4,
       "falls in piece 0"},
      {"relative placement on a sheet", {{"A.sheet", "sheet A\nblock X A_NAME @+1\n  IN = 1\n"}}, "", "A.sheet", 2,
       "only for blocks of a user block"},
      {"cut on a sheet", {{"A.sheet", "sheet A\ncut C\n"}}, "", "A.sheet", 2, "cuts belong to user blocks"},
      {"cut declared twice", {{"U.ublock", "userblock U\ncut C\ncut C\n"}}, "", "U.ublock", 3, "declared twice"},
      {"inner block placed twice",
       {{"A.sheet", "sheet A\nblock P U @R10.4\n  IN = 1\n  place V @R10.1\n  place V @R10.2\n"}, kTypeFile, kGate}, "",
       "A.sheet", 5, "placed twice"},
      {"cut on a block that is no instance", {{"A.sheet", "sheet A\nblock X A_NAME @R10.1 cut C\n  IN = 1\n"}}, "",
       "A.sheet", 2, "not a user-block instance"},
      {"number given twice", {gateOnly, kGate}, "_ub1 A.G\n_ub1 B.G\n", "numbers.list", 2, "also given at numbers.list:1"},
      {"instance numbered twice", {gateOnly, kGate}, "_ub1 A.G\n_ub2 A.G\n", "numbers.list", 2, "also numbered"},
      {"no such instance on a written sheet", {gateOnly, kGate}, "_ub1 A.H\n", "numbers.list", 1,
       "no user-block instance A.H"},
      {"bad number line", {gateOnly, kGate}, "ub1 A.G\n", "numbers.list", 1, "expected '_ubNUMBER SHEET.BLOCK'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh list for each case keeps one case's messages from satisfying or stopping the next.
    std::vector<Diagnostic> diags;
    buildPlaced(c.files, diags, c.numbers);
    // This must end the test when nothing was reported, because the failure text further down
    // reads diags[0].
    ASSERT_FALSE(diags.empty());
    // One diagnostic has to match in file, line and message together; others may stand beside it.
    bool found = std::any_of(diags.begin(), diags.end(), [&](const Diagnostic& d) {
      return d.where.file == c.file && d.where.line == c.line && d.message.find(c.message) != std::string::npos;
    });
    EXPECT_TRUE(found) << "first message: " << diags[0].where.file << ":" << diags[0].where.line << ": "
                       << diags[0].message;
  }
}

TEST(Placement, FixedNumbersWinAndALineOfAnUnwrittenSheetWaits) {
  std::vector<Diagnostic> diags;
  Model m = buildPlaced({kThreeGates, kGate}, diags, "_ub2 A.G3\n_ub9 LATER.G\n");
  ASSERT_TRUE(diags.empty()) << diags[0].message;
  // Entry i names the instance numbered i + 1. G3 holds number 2, so G1 and G2 take the free
  // numbers 1 and 3 in order. The line for LATER.G raises no diagnostic and does not stretch the
  // list to nine entries.
  EXPECT_EQ(m.userBlockNames, (std::vector<std::string>{"A.G1", "A.G3", "A.G2"}));
  EXPECT_EQ(placed(m, "_ub2.X.A_NAME"), std::make_pair(0, 1));
}

TEST(Placement, AFixedNumberAboveTheCountLeavesEmptyNumbersThatNothingUses) {
  std::vector<Diagnostic> diags;
  Model m = buildPlaced({kThreeGates, kGate}, diags, "_ub5 A.G1\n_ub2 A.G3\n");
  ASSERT_TRUE(diags.empty()) << diags[0].message;
  // G1 and G3 are fixed at 5 and 2, which leaves G2 the lowest free number, 1. Numbers 3 and 4
  // stay as empty names so that position and number still agree.
  EXPECT_EQ(m.userBlockNames, (std::vector<std::string>{"A.G2", "A.G3", "", "", "A.G1"}));
  EXPECT_EQ(placed(m, "_ub5.X.A_NAME"), std::make_pair(0, 1));
  for (const Var& v : m.vars) {
    EXPECT_FALSE(v.fullName().starts_with("_ub3.")) << v.fullName();
    EXPECT_FALSE(v.fullName().starts_with("_ub4.")) << v.fullName();
  }
  // An empty name from the gap must not turn up as a part of a service item's path.
  for (const ServiceItem& item : m.serviceItems)
    for (const std::string& part : item.path) EXPECT_FALSE(part.empty()) << item.name;
}

TEST(Placement, ANegativeOrderKeyRunsFirstInItsPiece) {
  std::vector<Diagnostic> diags;
  Model m = buildPlaced({{"A.sheet", "sheet A\nblock X A_NAME @R10.5\n  IN = 1\n"},
                   {"B.sheet", "sheet B\nblock Y A_NAME @R10.5\n  IN = 1\nblock Z A_NAME @R10.5.-1\n  IN = 1\n"}},
                  diags);
  ASSERT_TRUE(diags.empty()) << diags[0].message;
  std::vector<std::string> order;
  for (int i : m.pieceOrder[0]) order.push_back(m.instances[i].sheet + "." + m.instances[i].name);
  // Z is written last but its key of -1 puts it ahead of both blocks without a key, even the one
  // from another sheet. X and Y keep the order of their sheets.
  EXPECT_EQ(order, (std::vector<std::string>{"B.Z", "A.X", "B.Y"}));
}

// `last REF` reads what the previous pass left: it orders nothing, so a block may take the value of
// one that runs after it in the same piece, where a plain reference would close a cycle.
TEST(Placement, AnInputReadAsTheLastPassLeftItOrdersNothing) {
  std::vector<Diagnostic> diags;
  Model m = buildPlaced({{"A.sheet", "sheet A\nblock X A_NAME @R10.5\n  IN = last Y.A_SW\n"
                               "block Y A_SW @R10.5\n  CTRL = const 1\n  NO = X.A_NAME\n  NC = 0\n"}},
                  diags);
  ASSERT_TRUE(diags.empty()) << diags[0].message;
  std::vector<std::string> order;
  for (int i : m.pieceOrder[0]) order.push_back(m.instances[i].name);
  // Y reads X.A_NAME plainly, so X has to run first; the `last` reference back to Y adds no
  // opposite demand.
  EXPECT_EQ(order, (std::vector<std::string>{"X", "Y"}));
  // The indices rely on the instances standing in sheet order and on a frame holding the output
  // before the inputs.
  EXPECT_EQ(m.instances[0].frame[1].source.var, m.instances[1].frame[0].var);  // X.IN reads Y.A_SW itself
  // A separate variable to hold the previous value would make this four.
  EXPECT_EQ(m.vars.size(), 3u);                                                 // X.A_NAME, Y.A_SW, Y.CTRL
}

}  // namespace
