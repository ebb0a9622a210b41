// The descriptor tables of the latched lists, as generated: a list inside a user block names the
// instance's own sheet, a text that just fills the event log's line, or holds a comma, is taken, and
// a bare entry carries its name alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/listtexts.h"
#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

// Turns small sheets held as strings into a model, then searches the generated C++ text for the
// descriptor strings a case expects. buildTexts runs parsing and model building on one shared list
// of diagnostics and turns each entry into a test failure, so its callers go on to listTextsSource
// with the model alone. The case that expects a diagnostic runs the same two steps itself and
// reads the list.
Model buildTexts(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<Diagnostic> diags;
  Inputs in;
  for (const auto& [path, text] : files) in.files.push_back(parseSheetFile(path, text, diags));
  Model m = buildModel(in, diags);
  // ADD_FAILURE does not end the test, so every diagnostic is printed and the model is still
  // returned to the caller.
  for (const Diagnostic& d : diags) ADD_FAILURE() << d.where.file << ":" << d.where.line << ": " << d.message;
  return m;
}

TEST(ListTexts, EveryInstanceOfAUserBlockHasItsOwnDescriptors) {
  const Model m = buildTexts({{"A.sheet", "sheet A\nblock U1 UNIT @R160.1\nblock U2 UNIT @R160.1\n"},
                         {"UNIT.ublock", "userblock UNIT\nblock AL_MSG LATCH_AE[2]\n  IN_1 = 0\n  IN_2 = 0\n"
                                         "  text SEL_2 = \"Word 0 Bit 2 POWER_UP_RESET_ERR\"\n"}});
  ASSERT_EQ(m.listTexts.size(), 2u);
  const std::string source = listTextsSource(m);
  for (const char* descriptor : {"\"_ub1.AL_MSG.SEL_2,Word 0 Bit 2 POWER_UP_RESET_ERR,,500\"",
                                 "\"_ub2.AL_MSG.SEL_2,Word 0 Bit 2 POWER_UP_RESET_ERR,,500\"",
                                 "\"_ub1.AL_MSG,Reset command activated,,1\"", "{\"_ub2.AL_MSG\", 2, _list_desc_"})
    EXPECT_NE(source.find(descriptor), std::string::npos) << descriptor;
}

TEST(ListTexts, ATextThatJustFillsTheLineOrHoldsACommaIsTaken) {
  const std::string text(214, 'x');  // with "A.L.SEL_1," and ",,500": 229 characters
  const Model m = buildTexts({{"A.sheet", "sheet A\nblock L LATCH_AE[2] @R10.1\n  IN_1 = 0\n  IN_2 = 0\n  text SEL_1 = \"" +
                                         text + "\"\n  text SEL_2 = \"Auxiliary Configured, No AI\"\n"}});
  ASSERT_EQ(m.listTexts.size(), 1u);
  EXPECT_NE(listTextsSource(m).find("\"A.L.SEL_1," + text + ",,500\""), std::string::npos);
  EXPECT_NE(listTextsSource(m).find("\"A.L.SEL_2,Auxiliary Configured, No AI,,500\""), std::string::npos)
      << "a fixed message keeps its comma";
  // A sheet without texts still gets an empty, closed table.
  EXPECT_NE(listTextsSource(buildTexts({})).find("numLatchListTexts = 0"), std::string::npos);
}

TEST(ListTexts, ABareEntryIsNamedAloneAndTakesNoSecondText) {
  // SEL_1 has a text, SEL_2 is bare and SEL_3 is not mentioned. The unmentioned entry still keeps
  // its place as an empty string: the third fragment below spans the line break from that string
  // to the list's own reset descriptor.
  const Model m = buildTexts({{"A.sheet", "sheet A\nblock L LATCH_AE[3] @R10.1\n  IN_1 = 0\n  IN_2 = 0\n  IN_3 = 0\n"
                                     "  text SEL_1 = \"One\"\n  text SEL_2\n"}});
  const std::string source = listTextsSource(m);
  for (const char* descriptor : {"\"A.L.SEL_1,One,,500\",", "\"A.L.SEL_2\",", "\"\",\n    \"A.L,Reset"})
    EXPECT_NE(source.find(descriptor), std::string::npos) << descriptor;

  // buildTexts would fail on the diagnostic wanted here, so its steps are repeated. The bare SEL_1
  // already counts as the entry's text, which makes the second SEL_1 line a duplicate.
  std::vector<Diagnostic> diags;
  Inputs in;
  in.files.push_back(parseSheetFile(
      "B.sheet", "sheet B\nblock L LATCH_AE[1] @R10.1\n  IN_1 = 0\n  text SEL_1\n  text SEL_1 = \"One\"\n", diags));
  buildModel(in, diags);
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_NE(diags[0].message.find("has two texts"), std::string::npos) << diags[0].message;
}

}  // namespace
