// The name a custom function body is called with: its user-block instance as the placing sheet
// names it, or the block name alone for an instance inside another user block.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

const char* const kInnerVib =
    "userblock VIB\n"
    "pin QTY in _C_FUNC.I_IN_1\n"
    "block _C_FUNC c_ub1\n"
    "  A_IN_1 = 0\n"
    "  B_IN_1 = 1\n"
    "  B_IN_2 = 0\n";
// PAIR has no pins, because the inner QTY is a constant; a sheet therefore places it with a block
// line alone.
const char* const kPair =
    "userblock PAIR\n"
    "block INNER_VIB VIB\n"
    "  QTY = const 1\n";

// A parse error gives back an empty model, so a caller must look at diags before it relies on the
// result.
Model buildWithPair(const std::string& sheet, std::vector<Diagnostic>& diags) {
  Inputs in;
  in.files.push_back(parseSheetFile("VIB.ublock", kInnerVib, diags));
  in.files.push_back(parseSheetFile("PAIR.ublock", kPair, diags));
  in.files.push_back(parseSheetFile("S.sheet", sheet, diags));
  return diags.empty() ? buildModel(in, diags) : Model{};
}

// The start text of each body's name word, by the instance table's name of its user block.
std::vector<std::pair<std::string, std::string>> calledNames(const Model& m) {
  std::vector<std::pair<std::string, std::string>> names;
  for (const Instance& inst : m.instances) {
    if (inst.name != "_C_FUNC") continue;
    // The name word is found by position, as the last field of the body's frame; a field added
    // behind it would be read in its place.
    const Var& word = m.vars[inst.frame.back().var];
    // The sheet of an inner instance is `_ub` and a number counted from 1, while the names are
    // indexed from 0: `_ub2` gives 2 - 1 = 1, the second name.
    const std::string instance = m.userBlockNames[std::stoi(inst.sheet.substr(3)) - 1];
    names.emplace_back(instance, word.hasInit ? word.init.text : "(none)");
  }
  return names;
}

TEST(CustomFunctionNames, EachBodyIsNamedByItsInstance) {
  std::vector<Diagnostic> diags;
  const Model m = buildWithPair(
      "sheet S\n"
      "block V1 VIB @R160.1\n"
      "  QTY = tune 2 [0, 8]\n"
      "block V2 VIB @R160.1\n"
      "  QTY = const 3\n"
      "block TWO PAIR @R160.1\n",
      diags);
  for (const Diagnostic& d : diags) ADD_FAILURE() << d.where.file << ":" << d.where.line << ": " << d.message;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"S.V1", "S.V1"}, {"S.V2", "S.V2"}, {"S.TWO.INNER_VIB", "INNER_VIB"}};
  auto names = calledNames(m);
  std::sort(names.begin(), names.end());
  auto want = expected;
  // Both sides are sorted, so the order in which the instances were numbered does not matter.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
}

TEST(CustomFunctionNames, ANameTooLongToPassIsRefusedWhereTheInstanceIsPlaced) {
  std::vector<Diagnostic> diags;
  buildWithPair("sheet S\n"
        "block SHORT VIB @R160.1\n"
        "  QTY = const 1\n"
        "block VIBRATION_ENABLE_CHECK_OF_THE_SECOND_LINE VIB @R160.1\n"
        "  QTY = const 1\n",
        diags);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags[0].where.file, "S.sheet");
  EXPECT_EQ(diags[0].where.line, 4);
  EXPECT_NE(diags[0].message.find("longer than 39 characters"), std::string::npos) << diags[0].message;
}

}  // namespace
