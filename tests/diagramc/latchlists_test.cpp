// The latched lists by number: the list file's checks, the tables the readers walk and the lists'
// events in the service interface definition.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/emit.h"
#include "tools/diagramc/emit_sid.h"
#include "tools/diagramc/latchlists.h"
#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

// A list of three entries that keeps times and is acknowledged, one of two that keeps none (as an
// actuator unit's lists), and a plain block.
const char* const kLatchSheet =
    "sheet A\n"
    "block LOG LATCH_AE[3] @R10.1\n"
    "  IN_1 = 0\n  IN_2 = X.B_NAME\n  IN_3 = 0\n  RST = 0\n  ACK = 0\n  TOD = P.CLOCK.T\n"
    "  text SEL_2 = \"Overspeed\"\n"
    "block QUIET LATCH_AE[2] @R160.1\n"
    "  IN_1 = 0\n  IN_2 = 0\n  RST = 0\n"
    "block X B_NAME @R10.1\n"
    "  IN = 0\n";

struct LatchBuilt {
  Model model;
  std::vector<Diagnostic> diags;
};

LatchBuilt buildLatched(const std::string& lists, const std::string& sheet = kLatchSheet) {
  LatchBuilt b;
  Inputs in;
  in.files.push_back(parseSheetFile("A.sheet", sheet, b.diags));
  in.pending = parsePendingList("pending.list", "P.CLOCK.T time R10\n", b.diags);
  in.latchLists = parseLatchListFile("latch_lists.list", lists, b.diags);
  if (b.diags.empty()) b.model = buildModel(in, b.diags);
  return b;
}

std::string messages(const std::vector<Diagnostic>& diags) {
  std::string all;
  for (const Diagnostic& d : diags) all += d.where.file + ":" + std::to_string(d.where.line) + ": " + d.message + "\n";
  return all;
}

int countOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(LatchLists, TheListFileIsChecked) {
  const struct {
    const char* lists;
    const char* message;  // "" when the file is taken
  } kCases[] = {
      {"1 A.LOG\n7 A.QUIET unlogged\n", ""},
      // A list whose sheet is not written yet waits, as does one the sheet has not got yet.
      {"1 A.LOG\n7 A.QUIET unlogged\n2 ALARMS.ANY\n3 A.LATER\n", ""},
      {"1 A.LOG\n7 A.QUIET\n17 A.X\n", "latch_lists.list:3: list number 17 is not one of 1 .. 16"},
      {"0 A.LOG\n1 A.LOG\n7 A.QUIET\n", "latch_lists.list:1: list number 0 is not one of 1 .. 16"},
      {"1 A.LOG\n7 A.QUIET\n1 A.X\n", "latch_lists.list:3: list 1 is also given at latch_lists.list:1"},
      {"1 A.LOG\n2 A.LOG\n7 A.QUIET\n", "latch_lists.list:2: A.LOG is also numbered at latch_lists.list:1"},
      {"1 A.LOG\n7 A.QUIET\n8 A.X\n", "latch_lists.list:3: A.X is no LATCH_AE block"},
      {"1 A.LOG\n", "A.sheet:10: list A.QUIET has no number in the list file (one of 1 .. 16)"},
      {"1 A.LOG\n7 A.QUIET\n7 A.QUIET quiet\n", "latch_lists.list:3: expected 'NUMBER SHEET.BLOCK [unlogged]'"},
      {"1 A.LOG\n7 A.QUIET\none A.X\n", "latch_lists.list:3: expected 'NUMBER SHEET.BLOCK [unlogged]'"},
      {"1 A.LOG\n7 A.QUIET\n2 A.LOG.LATCH_AE\n", "latch_lists.list:3: expected 'NUMBER SHEET.BLOCK [unlogged]'"},
  };
  for (const auto& c : kCases) {
    const LatchBuilt b = buildLatched(c.lists);
    EXPECT_EQ(messages(b.diags), std::string(c.message).empty() ? "" : std::string(c.message) + "\n") << c.lists;
  }
  // Without a list file no list is numbered, and none is refused for it.
  std::vector<Diagnostic> diags;
  Inputs in;
  in.files.push_back(parseSheetFile("A.sheet", "sheet A\nblock L LATCH_AE[1] @R10.1\n  IN_1 = 0\n", diags));
  const Model m = buildModel(in, diags);
  EXPECT_TRUE(diags.empty()) << messages(diags);
  EXPECT_TRUE(m.latchLists.empty());
}

TEST(LatchLists, TablesReferToTheBlocksWords) {
  const LatchBuilt b = buildLatched("1 A.LOG\n7 A.QUIET unlogged\n");
  ASSERT_TRUE(b.diags.empty()) << messages(b.diags);
  const Model& m = b.model;
  ASSERT_EQ(m.latchLists.size(), 2u);
  const std::string source = latchListsSource(
      m, [&](int var) { return "v" + std::to_string(var); },
      [](const Source& s) { return s.kind == Source::Literal ? "lit" : s.kind == Source::Exchange ? "xch" : "src"; });
  // The logged list with times: three entries, then the reset, all-cleared and acknowledge entries.
  const auto log = source.find("A_LOG_lPtr[] = {"), logEnd = source.find("};", log);
  ASSERT_NE(log, std::string::npos);
  const std::string logTable = source.substr(log, logEnd - log);
  EXPECT_EQ(countOf(logTable, "\n    {"), 6);
  EXPECT_NE(logTable.find("\"A.LOG.SEL_2,Overspeed,,500\""), std::string::npos);
  EXPECT_EQ(logTable.find("{&lit, "), std::string::npos);  // IN_1, a constant, is a word of the list
  EXPECT_NE(logTable.find("\"A.LOG,Acknowledge command activated,,1\""), std::string::npos);
  // The quiet list: its entries only, no special times, no time source.
  const auto quiet = source.find("A_QUIET_lPtr[] = {"), quietEnd = source.find("};", quiet);
  const std::string quietTable = source.substr(quiet, quietEnd - quiet);
  EXPECT_EQ(countOf(quietTable, "\n    {"), 2);
  EXPECT_EQ(countOf(quietTable, ", nullptr, \"\"}"), 2);
  EXPECT_NE(source.find("A_QUIET_list = {\"A.QUIET\", 2, 0, A_QUIET_lPtr, A_QUIET_nIndex, {nullptr, nullptr, nullptr}"),
            std::string::npos);
  EXPECT_NE(source.find("\"A.LOG\", 3, 3, A_LOG_lPtr, A_LOG_nIndex, {&v"), std::string::npos);
  EXPECT_NE(source.find(", false};"), std::string::npos);
  // By number: 1 and 7, the rest null.
  const auto table = source.substr(source.find("_latch_lists[17] = {"));
  EXPECT_EQ(countOf(table, "nullptr,"), 15);
  EXPECT_LT(table.find("&A_LOG_list"), table.find("&A_QUIET_list"));
}

TEST(LatchLists, TheArrivalOrderIsTheListsOwnTableAndAConstantEntryAWordOfTheList) {
  const LatchBuilt b = buildLatched("1 A.LOG\n7 A.QUIET unlogged\n");
  ASSERT_TRUE(b.diags.empty()) << messages(b.diags);
  const Model& m = b.model;
  const auto in = [&](ValueType t, const int(&sizes)[6]) { return sizes[static_cast<int>(t)]; };
  // mr_i: per list FIRST_ALM, STATE_CNT, the ALM_NO of each entry, the latched count and the last
  // arrival number.
  EXPECT_EQ(in(ValueType::Int, m.arraySize), (4 + 3) + (4 + 2));
  // The lists' own words: an arrival slot per entry and the new-entry flag; the change flag.
  EXPECT_EQ(in(ValueType::Int, m.ownSize), (3 + 1) + (2 + 1));
  EXPECT_EQ(in(ValueType::Bool, m.ownSize), 2);
  for (const Var& v : m.vars) {
    if (v.own) {
      EXPECT_EQ(v.record, -1) << v.fullName();
    }
  }
  // The entries wired to a constant read a hidden word of the list that starts at the constant:
  // IN_1 and IN_3 of LOG, both of QUIET; mr_b holds them beside the list's outputs and state.
  int constantWords = 0;
  for (const Var& v : m.vars)
    if (v.kind == VarKind::Hidden && v.type == ValueType::Bool && v.hasInit && v.init.text == "0" && !v.own)
      ++constantWords;
  EXPECT_EQ(constantWords, 4);
}

TEST(LatchLists, AnUnackedListReportsNoAcknowledgeButNamesItsEvent) {
  const LatchBuilt b = buildLatched("6 A.SUM\n",
                        "sheet A\nblock SUM LATCH_AE[2] @R160.1\n  IN_1 = 0\n  IN_2 = 0\n  RST = 0\n"
                        "  TOD = P.CLOCK.T\n");
  ASSERT_TRUE(b.diags.empty()) << messages(b.diags);
  const std::string source = latchListsSource(
      b.model, [](int var) { return "v" + std::to_string(var); }, [](const Source&) { return std::string("src"); });
  const auto list = source.find("A_SUM_list = {");
  const std::string record = source.substr(list, source.find(";", list) - list);
  EXPECT_NE(record.find(", nullptr}, &v"), std::string::npos) << record;  // reset and all-cleared only
  const std::string doc = sidDocument(b.model, serviceEntries(b.model), {});
  EXPECT_EQ(countOf(doc, "<Event "), 5);
  EXPECT_NE(doc.find("<Event Identifier=\"5\"><Constant>Acknowledge command activated</Constant><Constant>1</Constant>"
                     "<Constant>3</Constant><Constant>A.SUM</Constant></Event>"),
            std::string::npos);
}

TEST(LatchLists, TheDefinitionNamesEveryListsEventsAndCounter) {
  const LatchBuilt b = buildLatched("1 A.LOG\n7 A.QUIET unlogged\n");
  ASSERT_TRUE(b.diags.empty()) << messages(b.diags);
  const Model& m = b.model;
  const std::vector<ServiceEntry> entries = serviceEntries(m);
  const std::string doc = sidDocument(m, entries, {});
  // Three entries and three specials, then two entries; the generator's counts say so too.
  EXPECT_EQ(countOf(doc, "<EventStatus "), 2);
  EXPECT_EQ(countOf(doc, "<Event "), 3 + 3 + 2);
  EXPECT_NE(countsReport(m).find("latched lists 2 of 16, list events 8\n"), std::string::npos);
  EXPECT_EQ(countOf(doc, "<Attribute "), 2 * 4);
  EXPECT_NE(doc.find("<EventStatus Name=\"LOG\">\n      <CommunicationProperties><Quenport Handle=\"" +
                     std::to_string(0xC0C08001u) + "\"/>"),
            std::string::npos);
  EXPECT_NE(doc.find("<Quenport Handle=\"" + std::to_string(0xC0C08007u) + "\"/>"), std::string::npos);
  EXPECT_NE(doc.find("<Event Identifier=\"2\"><Constant>Overspeed</Constant><Constant>500</Constant><Constant>0</Constant>"
                     "<Constant>A.LOG.SEL_2</Constant></Event>"),
            std::string::npos);
  EXPECT_NE(doc.find("<Event Identifier=\"4\"><Constant>Reset command activated</Constant><Constant>1</Constant>"
                     "<Constant>1</Constant><Constant>A.LOG</Constant></Event>"),
            std::string::npos);
  // STATE_CNT: a read-only integer of the service table, with no variable record, right after its
  // list's LATCH_AE output, whose handle is the list's state handle.
  int counters = 0;
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const Var& v = m.vars[entries[i].var];
    if (v.field != "STATE_CNT") continue;
    ++counters;
    EXPECT_EQ(v.record, -1);
    ASSERT_GT(i, 0);
    EXPECT_EQ(m.vars[entries[i - 1].var].fullName(), v.sheet + "." + v.block + ".LATCH_AE");
    EXPECT_EQ(entries[i].flags, kFlagsReadOnly);
    const unsigned handle = kFlagsReadOnly << 29 | 0x04u << 24 | 0xFu << 20 | static_cast<unsigned>(i);
    EXPECT_NE(doc.find("<StateCommunicationProperties><Quenport Handle=\"" + std::to_string(handle) + "\"/>"),
              std::string::npos)
        << v.fullName();
    EXPECT_NE(doc.find("<DataItem Name=\"STATE_CNT\"><Integer Size=\"32\"/><CommunicationProperties><Quenport Handle=\"" +
                       std::to_string(handle) + "\"/>"),
              std::string::npos);
  }
  EXPECT_EQ(counters, 2);
}

}  // namespace
