// A constant written `stored VALUE` is a word of the block's record: it has its slot and its start
// value like a `const`, but no name, so no variable record and nothing the service tool shows; it
// is kept with the persistent values, at its word's place among them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

Model buildStored(const std::string& sheet, std::vector<Diagnostic>& diags) {
  Inputs in;
  in.files.push_back(parseSheetFile("A.sheet", sheet, diags));
  if (!diags.empty()) return {};
  return buildModel(in, diags);
}

// The variable behind a block's field, or -1.
int fieldVar(const Model& m, const std::string& block, const std::string& field) {
  for (const Instance& inst : m.instances) {
    if (inst.name != block) continue;
    for (const FrameField& ff : inst.frame)
      if (ff.name == field) return ff.var;
  }
  return -1;
}

TEST(StoredConst, KeepsItsSlotAndStartValueWithoutAName) {
  std::vector<Diagnostic> diags;
  Model m = buildStored(
      "sheet A\n"
      "block NAMED LAG @R10.1\n  IN = 1\n  LAG_TAU = const 0.02\n"
      "block KEPT LAG @R10.1\n  IN = 1\n  LAG_TAU = stored 0.02\n",
      diags);
  ASSERT_TRUE(diags.empty()) << diags[0].where.line << ": " << diags[0].message;
  const int named = fieldVar(m, "NAMED", "LAG_TAU"), kept = fieldVar(m, "KEPT", "LAG_TAU");
  ASSERT_GE(named, 0);
  ASSERT_GE(kept, 0);
  EXPECT_EQ(m.vars[named].kind, VarKind::Plain);
  EXPECT_EQ(m.vars[kept].kind, VarKind::Hidden);
  EXPECT_EQ(m.vars[kept].field, "");
  EXPECT_GE(m.vars[kept].slot, 0);
  EXPECT_EQ(m.vars[kept].record, -1);
  EXPECT_TRUE(m.vars[kept].hasInit);
  EXPECT_FLOAT_EQ(static_cast<float>(m.vars[kept].init.number), 0.02f);
  // One slot each, in the same place of the record.
  EXPECT_EQ(m.vars[kept].slot - m.vars[fieldVar(m, "KEPT", "LAG")].slot,
            m.vars[named].slot - m.vars[fieldVar(m, "NAMED", "LAG")].slot);
}

TEST(StoredConst, StandsAmongThePersistentValuesAtItsWordsPlace) {
  std::vector<Diagnostic> diags;
  Model m = buildStored(
      "sheet A\n"
      "block Z A_NAME @R10.1\n  IN = tune 2 [0, 3]\n"
      "block NAMED LAG @R10.1\n  IN = 1\n  LAG_TAU = const 0.02\n"
      "block KEPT LAG @R10.1\n  IN = 1\n  LAG_TAU = stored 0.02\n"
      "block A A_NAME @R10.1\n  IN = tune 1 [0, 2]\n",
      diags);
  ASSERT_TRUE(diags.empty()) << diags[0].where.line << ": " << diags[0].message;
  // Blocks by name: A, KEPT, NAMED, Z; a plain constant is not kept.
  EXPECT_EQ(m.persistent, (std::vector<int>{fieldVar(m, "A", "IN"), fieldVar(m, "KEPT", "LAG_TAU"), fieldVar(m, "Z", "IN")}));
}

TEST(StoredConst, TakesNoRangeOrLevels) {
  for (const char* wire : {"stored 0.02 [0, 1]", "stored 0.02 levels 0/1", "stored"}) {
    std::vector<Diagnostic> diags;
    buildStored(std::string("sheet A\nblock K LAG @R10.1\n  IN = 1\n  LAG_TAU = ") + wire + "\n", diags);
    EXPECT_EQ(diags.size(), 1u) << wire;
  }
}

}  // namespace
