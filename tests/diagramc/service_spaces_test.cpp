// Service names in top-level namespaces of their own: the tool finds the same variable, with its
// type, limits and levels, under the sheet's name and under the namespace's; names that would
// clash with the definition's other namespaces are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/emit_sid.h"
#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

struct SpaceFile {
  std::string path;
  std::string text;
};

struct SpaceBuilt {
  Model model;
  std::vector<Diagnostic> diags;
};

SpaceBuilt buildSpaces(const std::vector<SpaceFile>& files) {
  SpaceBuilt b;
  Inputs in;
  for (const SpaceFile& f : files) in.files.push_back(parseSheetFile(f.path, f.text, b.diags));
  in.pending = parsePendingList("pending.list", "P.CLOCK.T time R10\n", b.diags);
  if (b.diags.empty()) b.model = buildModel(in, b.diags);
  return b;
}

std::string point(const std::string& sheet, const std::string& init, const std::string& as) {
  return "sheet " + sheet + "\nblock S1 A_NAME @R160.1\n  IN = tune " + init + " [-5, 110] levels 0/2\n" +
         "  service IN as " + as + "\n";
}

// What the definition says of item `name` inside the nested namespaces `path`, its name and
// address left out: type, handle, initial value, limits and levels.
std::string itemBody(const std::string& doc, const std::vector<std::string>& path, const std::string& name) {
  std::size_t at = 0;
  for (const std::string& p : path) at = doc.find("<Namespace Name=\"" + p + "\">", at);
  at = doc.find("<DataItem Name=\"" + name + "\"", at);
  if (at == std::string::npos) return "(none)";
  const std::size_t body = doc.find('>', at) + 1;
  return doc.substr(body, doc.find("</DataItem>", body) - body);
}

TEST(ServiceSpaces, SheetsShareANamespaceThatShowsTheirVariablesAsTheyAre) {
  const SpaceBuilt b = buildSpaces({{"A.sheet", point("A", "10", "QT_P.S1")}, {"B.sheet", point("B", "20", "QT_P.S2")}});
  ASSERT_TRUE(b.diags.empty()) << b.diags[0].message;
  const std::string doc = sidDocument(b.model, serviceEntries(b.model), {});
  const std::string a = itemBody(doc, {"A", "S1"}, "IN"), bIn = itemBody(doc, {"B", "S1"}, "IN");
  ASSERT_NE(a, bIn);
  EXPECT_NE(a.find("<Security Operation=\"Write\" Level=\"2\"/>"), std::string::npos) << a;
  EXPECT_EQ(itemBody(doc, {"QT_P"}, "S1"), a);
  EXPECT_EQ(itemBody(doc, {"QT_P"}, "S2"), bIn);
  EXPECT_EQ(doc.find("<DataItem Name=\"QT_P.S1\""), std::string::npos);
}

TEST(ServiceSpaces, NamesThatWouldClashAreRefusedWhereTheyAreWritten) {
  const struct {
    const char* what;
    std::vector<SpaceFile> files;
    std::string file;
    int line;
    std::string message;
  } cases[] = {
      {"a name twice in one namespace",
       {{"A.sheet", point("A", "1", "QT_P.S1")}, {"B.sheet", point("B", "1", "QT_P.S1")}}, "B.sheet", 4, "service item QT_P.S1 is named twice"},
      {"another sheet's namespace", {{"A.sheet", point("A", "1", "B.S1")}, {"B.sheet", point("B", "1", "S1")}},
       "A.sheet", 4, "B is the namespace of a sheet"},
      {"its own sheet's namespace", {{"A.sheet", point("A", "1", "A.S2")}}, "A.sheet", 4,
       "A is the namespace of a sheet"},
      {"a sheet not written yet", {{"A.sheet", point("A", "1", "P.S1")}}, "A.sheet", 4,
       "P is the namespace of a sheet"},
      {"the definition's own", {{"A.sheet", point("A", "1", "_APP.S1")}}, "A.sheet", 4,
       "namespaces beginning with '_' are the definition's own"},
      {"a user block's name",
       {{"A.sheet", "sheet A\nblock G U @R10.1\nblock H U @R10.1\n"},
        {"U.ublock", "userblock U\nblock F I_NAME\n  IN = tune 1 [0, 2]\n  service IN as QT_P.F\n"}},
       "U.ublock", 4, "a user block's names stay in the namespaces of its instances"},
      {"more than one point", {{"A.sheet", point("A", "1", "QT_P.X.S1")}}, "A.sheet", 4,
       "expected 'service FIELD [as [SPACE.]NAME]"},
      {"no namespace before the point", {{"A.sheet", point("A", "1", ".S1")}}, "A.sheet", 4, "expected 'service FIELD"},
      {"no name after the point", {{"A.sheet", point("A", "1", "QT_P.")}}, "A.sheet", 4, "expected 'service FIELD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SpaceBuilt b = buildSpaces(c.files);
    ASSERT_EQ(b.diags.size(), 1u) << (b.diags.empty() ? "" : b.diags[0].message);
    EXPECT_EQ(b.diags[0].where.file, c.file);
    EXPECT_EQ(b.diags[0].where.line, c.line);
    EXPECT_NE(b.diags[0].message.find(c.message), std::string::npos) << b.diags[0].message;
  }
}

// An integer's initial value and limits are written as whole numbers, whatever form the sheet
// gave them; a real's as the sheet wrote it.
TEST(ServiceSpaces, AnIntegersValuesAreWholeNumbersInTheDefinition) {
  const SpaceBuilt b = buildSpaces({{"A.sheet", "sheet A\nblock N I_NAME @R160.1\n  IN = tune 1e1 [-2e1, +3e1]\n"
                                                "block R A_NAME @R160.1\n  IN = tune 2.50 [-.5, 1e1]\n"}});
  ASSERT_TRUE(b.diags.empty()) << b.diags[0].message;
  const std::string doc = sidDocument(b.model, serviceEntries(b.model), {});
  const std::string n = itemBody(doc, {"A", "N"}, "IN"), r = itemBody(doc, {"A", "R"}, "IN");
  EXPECT_NE(n.find("<InitialValue>10</InitialValue>"), std::string::npos) << n;
  EXPECT_NE(n.find("<Minimum><Constant>-20</Constant></Minimum>"), std::string::npos) << n;
  EXPECT_NE(n.find("<Maximum><Constant>30</Constant></Maximum>"), std::string::npos) << n;
  EXPECT_NE(r.find("<InitialValue>2.50</InitialValue>"), std::string::npos) << r;
  EXPECT_NE(r.find("<Minimum><Constant>-.5</Constant></Minimum>"), std::string::npos) << r;
}

// A user block written over two files shows the pins and service names of both under each
// instance.
TEST(ServiceSpaces, AUserBlockInPartsShowsTheNamesOfEveryPart) {
  const SpaceBuilt b = buildSpaces({
      {"U.ublock", "userblock U\npin A_OUT out A.A_NAME\nblock A A_NAME\n  IN = tune 1 [0, 10]\n"},
      {"U.more.ublock", "userblock U\npin B_OUT out B.A_NAME\nblock B A_NAME\n  IN = tune 2 [0, 10]\n  service IN as QT_B\n"},
      {"S.sheet", "sheet S\nblock X U @R160.1\n"},
  });
  ASSERT_TRUE(b.diags.empty()) << b.diags[0].message;
  const std::string doc = sidDocument(b.model, serviceEntries(b.model), {});
  for (const char* name : {"A_OUT", "B_OUT", "QT_B"}) EXPECT_NE(itemBody(doc, {"S", "X"}, name), "(none)") << name;
}

// An alias under an instance's block line names a variable of that instance alone: another
// instance of the type, whose inner input reads a signal, has no such name.
TEST(ServiceSpaces, AnInstancesOwnAliasNamesItsVariableForItAlone) {
  const SpaceBuilt b = buildSpaces({
      {"U.ublock", "userblock U\nblock F I_NAME\n  IN = 1\n"},
      {"S.sheet", "sheet S\nblock X U @R160.1\n  set F.IN = tune 3 [1, 50]\n  alias F_C F.IN\n"
                  "block Y U @R160.1\n"},
  });
  ASSERT_TRUE(b.diags.empty()) << b.diags[0].message;
  const std::string doc = sidDocument(b.model, serviceEntries(b.model), {});
  EXPECT_EQ(itemBody(doc, {"S", "X"}, "F_C"), itemBody(doc, {"S", "X", "F"}, "IN"));
  EXPECT_NE(itemBody(doc, {"S", "X"}, "F_C"), "(none)");
  EXPECT_EQ(itemBody(doc, {"S", "Y"}, "F_C"), "(none)");
}

}  // namespace
