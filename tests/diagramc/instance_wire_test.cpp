// An instance line that wires an inner input to another sheet's signal (`set INNER.FIELD =
// SHEET.BLOCK.FIELD`): the inner block reads the signal itself, each instance its own, and no
// pin variable is made; a two-part name there is refused. An input pin given a tunable on the outer
// sheet is the instance's tunable, with its levels; given a constant, a plain variable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

const char* const kType =
    "userblock CH\n"
    "pin OUT out COPY.A_NAME\n"
    "block COPY A_NAME\n";

Model buildWired(const std::string& sheet, std::vector<Diagnostic>& diags) {
  Inputs in;
  in.files.push_back(parseSheetFile("CH.ublock", kType, diags));
  in.files.push_back(parseSheetFile("A.sheet", sheet, diags));
  if (!diags.empty()) return {};
  return buildModel(in, diags);
}

// The variable the inner COPY block of an instance sheet reads, by full name.
std::string readBy(const Model& m, const std::string& instanceSheet) {
  for (const Instance& inst : m.instances) {
    if (inst.pinCopy || inst.sheet != instanceSheet || inst.name != "COPY") continue;
    for (const FrameField& ff : inst.frame)
      if (ff.name == "IN" && ff.source.kind == Source::Var) return m.vars[ff.source.var].fullName();
  }
  return "";
}

TEST(InstanceWire, EachInstanceReadsItsOwnSignalWithoutAVariable) {
  const std::string sheet =
      "sheet A\n"
      "block SRC_1 A_NAME @R10.1\n  IN = 1\n"
      "block SRC_2 A_NAME @R10.1\n  IN = 2\n"
      "block C1 CH @R10.2\n"
      "  set COPY.IN = A.SRC_1.A_NAME\n"
      "block C2 CH @R10.2\n"
      "  set COPY.IN = A.SRC_2.A_NAME\n";
  std::vector<Diagnostic> diags;
  Model m = buildWired(sheet, diags);
  ASSERT_TRUE(diags.empty()) << diags[0].where.line << ": " << diags[0].message;
  EXPECT_EQ(readBy(m, "_ub1"), "A.SRC_1.A_NAME");
  EXPECT_EQ(readBy(m, "_ub2"), "A.SRC_2.A_NAME");
  for (const Var& v : m.vars) EXPECT_FALSE(v.sheet == "_ub1" && v.field == "IN") << v.fullName();
}

TEST(InstanceWire, ATwoPartNameIsRefused) {
  std::vector<Diagnostic> diags;
  buildWired("sheet A\nblock SRC A_NAME @R10.1\n  IN = 1\nblock C1 CH @R10.2\n  set COPY.IN = SRC.A_NAME\n", diags);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].where.line, 5);
}

TEST(InstanceWire, AnInputPinGivenATunableIsATunableOfTheInstance) {
  const char* const type =
      "userblock SW\n"
      "pin SEL in PICK.CTRL\n"
      "block PICK B_SW\n  NO = 1\n  NC = 0\n";
  const std::string sheet =
      "sheet A\n"
      "block T SW @R10.1\n  SEL = tune 0 levels 0/3\n"
      "block C SW @R10.1\n  SEL = const 1\n";
  std::vector<Diagnostic> diags;
  Inputs in;
  in.files.push_back(parseSheetFile("SW.ublock", type, diags));
  in.files.push_back(parseSheetFile("A.sheet", sheet, diags));
  ASSERT_TRUE(diags.empty()) << diags[0].where.line << ": " << diags[0].message;
  Model m = buildModel(in, diags);
  ASSERT_TRUE(diags.empty()) << diags[0].where.line << ": " << diags[0].message;
  int seen = 0;
  for (const Var& v : m.vars) {
    if (v.block != "PICK" || v.field != "CTRL") continue;
    ++seen;
    const bool tuned = v.sheet == "_ub2";  // A.T, after A.C in byte order
    EXPECT_EQ(v.kind, tuned ? VarKind::Tunable : VarKind::Plain) << v.fullName();
    if (tuned) {
      EXPECT_EQ(v.writeLevel, 3);
    }
  }
  EXPECT_EQ(seen, 2);
}

}  // namespace
