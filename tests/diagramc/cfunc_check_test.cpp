// Custom function blocks: accepted as the `_C_FUNC` block of a user block, refused elsewhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

const char* const kUserBlock =
    "userblock VIB\n"
    "pin QTY in _C_FUNC.I_IN_1\n"
    "pin _ERROR out _C_FUNC.I_OUT_1\n"
    "block _C_FUNC c_ub1\n"
    "  A_IN_1 = 0\n"
    "  B_IN_1 = 1\n"
    "  B_IN_2 = 0\n";
const char* const kSheet =
    "sheet S\n"
    "block V VIB @R160.1\n"
    "  QTY = tune 2 [0, 8]\n";

// The model is built only when both parses reported nothing, so the messages returned come from
// one stage alone, and an empty list means that both stages accepted the texts.
std::vector<Diagnostic> checkCall(const std::string& userBlock, const std::string& sheet) {
  std::vector<Diagnostic> diags;
  Inputs in;
  in.files.push_back(parseSheetFile("VIB.ublock", userBlock, diags));
  in.files.push_back(parseSheetFile("S.sheet", sheet, diags));
  if (diags.empty()) buildModel(in, diags);
  return diags;
}

TEST(CustomFunctionChecks, AcceptedAsTheUserBlocksCFuncBlock) {
  const std::vector<Diagnostic> diags = checkCall(kUserBlock, kSheet);
  for (const Diagnostic& d : diags) ADD_FAILURE() << d.where.file << ":" << d.where.line << ": " << d.message;
}

TEST(CustomFunctionChecks, MistakesNameTheirFileAndLine) {
  const struct {
    const char* what;
    std::string userBlock, sheet, file;
    int line;
    std::string message;
  } cases[] = {
      {"on a plain sheet", kUserBlock,
       std::string(kSheet) + "block C c_ub1 @R160.1\n  A_IN_1 = 0\n  I_IN_1 = 0\n  B_IN_1 = 0\n  B_IN_2 = 0\n", "S.sheet", 4,
       "custom function c_ub1 belongs in a user block, as its block _C_FUNC"},
      {"under another name",
       "userblock VIB\npin QTY in F.I_IN_1\nblock F c_ub1\n  A_IN_1 = 0\n  B_IN_1 = 1\n  B_IN_2 = 0\n", kSheet,
       "VIB.ublock", 3, "custom function c_ub1 must be the block named _C_FUNC, not F"},
      {"a pin left unwired",
       "userblock VIB\npin QTY in _C_FUNC.I_IN_1\nblock _C_FUNC c_ub1\n  A_IN_1 = 0\n  B_IN_1 = 1\n", kSheet,
       "VIB.ublock", 3, "input B_IN_2 of block _C_FUNC is not wired"},
      {"a pin the body does not have", std::string(kUserBlock) + "  B_IN_3 = 0\n", kSheet, "VIB.ublock", 8,
       "has no field B_IN_3"},
  };
  for (const auto& c : cases) {
    const std::vector<Diagnostic> diags = checkCall(c.userBlock, c.sheet);
    bool found = false;
    // File, line and message part must all match in the same diagnostic; further messages beside
    // it do not fail the case.
    for (const Diagnostic& d : diags)
      found = found || (d.where.file == c.file && d.where.line == c.line && d.message.find(c.message) != std::string::npos);
    EXPECT_TRUE(found) << c.what << (diags.empty() ? ": accepted" : ": " + diags[0].message);
  }
}

}  // namespace
