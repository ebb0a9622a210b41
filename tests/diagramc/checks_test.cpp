// The generator refuses broken sheets: one message per problem, each naming its file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

// One input text with the path handed to the parser. The cases compare that path with the
// where.file of a diagnostic, so it must be spelled the same in the input and in the expectation.
struct File {
  std::string path;
  std::string text;
};

// Runs the parser and the model builder on texts held in memory and returns all they reported. The
// sheets and the three lists are parsed even after an error in one of them, but the model is built
// only if no parse reported anything. A mistake that only the model can find stays hidden behind a
// parse error, so a case should not mix the two kinds.
std::vector<Diagnostic> check(const std::vector<File>& files, const std::string& pending = "",
                              const std::string& serviceFirst = "", const std::string& serviceLast = "") {
  std::vector<Diagnostic> diags;
  Inputs in;
  // The order of the files counts when two of them clash: the later one gets the message, as the
  // duplicate sheet case expects for B/A.sheet after A.sheet.
  for (const File& f : files) in.files.push_back(parseSheetFile(f.path, f.text, diags));
  in.pending = parsePendingList("pending.list", pending, diags);
  // The closing `true` goes with the list whose lines may carry an entry count: `A.X.A_NAME 29`
  // passes in this list, while `A.X.IN 2` is refused in the closing list, which is parsed without
  // it.
  in.serviceFirst = parseNameList("service_first.list", serviceFirst, diags, true);
  in.serviceLast = parseNameList("service_last.list", serviceLast, diags);
  if (diags.empty()) buildModel(in, diags);
  return diags;
}

const char* const kGoodSheet =
    "sheet A\n"
    "block X B_NAME @R10.1\n"
    "  IN = const 1\n";

// Latched lists of one and two entries, for their entry texts.
const std::string kList1 = "sheet A\nblock L LATCH_AE[1] @R10.1\n  IN_1 = 0\n";
const std::string kList2 = "sheet A\nblock L LATCH_AE[2] @R10.1\n  IN_1 = 0\n  IN_2 = 0\n";

TEST(Checks, AGoodSheetPasses) { EXPECT_TRUE(check({{"A.sheet", kGoodSheet}}).empty()); }

// The accepted side of the number rules whose refusals stand in the table below. 010.5 passes
// although 010 is refused, since with a fraction C++ reads it as a decimal too. 3.4e38 lies just
// below the largest float, about 3.403e38, and 1.2e-38 just above the smallest normal one, about
// 1.175e-38. 0.0 and 0e0 are written as zero, unlike 1e-50, which becomes zero only by rounding
// and is refused.
TEST(Checks, AnExpressionTakesEveryDecimalForm) {
  EXPECT_TRUE(check({{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n"
                                 "  expr = .5 + 5. + 2.5E-3 + 1e5 + 0.0 + 0e0 + 010.5 + 3.4e38 + 1.2e-38 + 0\n"}})
                  .empty());
}

// An `idle` line needs a `when` gate on its block and a numeric or boolean output; RAMP has both
// here. The table below holds the refused forms: an idle output without a gate, and an idle input.
TEST(Checks, AGatedBlockMayShowItsStartValueWhileOff) {
  const std::string sheet = std::string(kGoodSheet) +
                            "block R RAMP[1] @R10.1 when X.B_NAME\n  start RAMP = 5\n  DFLT_RATE = 1\n  idle RAMP\n";
  EXPECT_TRUE(check({{"A.sheet", sheet}}).empty());
}

// The inverted input of a drawn gate keeps its diagram name, colon and exclamation mark included.
TEST(Checks, BlockNamesMayCarryColonAndExclamationMarkAfterTheirFirstCharacter) {
  // The AND reads the same output twice, once by its name within the sheet and once with the sheet
  // in front. Its own name, OK, is also the start of the other block's name, so a reference cut at
  // the colon instead of the dot would lead to the wrong block.
  const std::string sheet =
      "sheet A\nblock OK:IN_3! NOT @R10.1\n  IN = const 1\nblock OK AND @R10.1\n  IN_1 = OK:IN_3!.NOT\n"
      "  IN_2 = A.OK:IN_3!.NOT\n";
  EXPECT_TRUE(check({{"A.sheet", sheet}}).empty());
  // The first two break the rule for the first character. X-Y shows that other marks are refused
  // after it as well, so the wider set does not let a hyphen in.
  for (const char* bad : {":X", "!X", "X-Y"}) {
    const auto diags = check({{"A.sheet", std::string("sheet A\nblock ") + bad + " NOT @R10.1\n  IN = const 1\n"}});
    // Ends the test if the name was accepted, since the next line reads the first entry of the
    // list.
    ASSERT_FALSE(diags.empty()) << bad;
    EXPECT_EQ(diags[0].where.line, 2) << bad;
  }
}

// Display prompts quote words: a text takes a double quote or a backslash after a backslash.
TEST(Checks, EveryProblemNamesItsFileAndLine) {
  // One mistake and the message it must bring. `file` need not be among `files`: a mistake in the
  // pending text is reported under pending.list. `message` is only a part of the expected text, so
  // wording around it may change without touching the case.
  struct Case {
    const char* what;
    std::vector<File> files;
    std::string pending;
    std::string file;
    int line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"unknown block type", {{"A.sheet", "sheet A\nblock X NO_SUCH_TYPE @R10.1\n"}}, "", "A.sheet", 2,
       "unknown block type NO_SUCH_TYPE"},
      {"unknown name", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = B.Y.B_NAME\n"}}, "", "A.sheet", 3,
       "unknown name B.Y.B_NAME"},
      {"unknown field", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 1\n  NOPE = const 1\n"}}, "",
       "A.sheet", 4, "has no field NOPE"},
      {"wired output", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 1\n  B_NAME = const 1\n"}}, "",
       "A.sheet", 4, "is an output"},
      {"unwired input", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n"}}, "", "A.sheet", 2,
       "input IN of block X is not wired"},
      {"record block outside the groups", {{"A.sheet", "sheet A\nblock X PID_2 @None\n"}}, "", "A.sheet", 2,
       "needs a rate group"},
      {"type mismatch",
       {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 1\nblock Y A_NAME @R10.1\n  IN = X.B_NAME\n"}}, "",
       "A.sheet", 5, "type mismatch"},
      {"duplicate block",
       {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 1\nblock X B_NAME @R10.1\n  IN = const 0\n"}}, "",
       "A.sheet", 4, "defined twice"},
      {"duplicate sheet", {{"A.sheet", kGoodSheet}, {"B/A.sheet", kGoodSheet}}, "", "B/A.sheet", 1, "also defined"},
      {"cycle in a piece",
       {{"A.sheet",
         "sheet A\nblock X AND @R10.1\n  IN_1 = Y.AND\n  IN_2 = const 1\nblock Y AND @R10.1\n  IN_1 = X.AND\n"
         "  IN_2 = const 1\n"}},
       "", "A.sheet", 2, "cycle without a unit delay in piece _R10_TASK_1: A.X A.Y"},
      {"range upside down", {{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = tune 5 [10, 1]\n"}}, "", "A.sheet",
       3, "range minimum 10 is above its maximum 1"},
      {"initial value below its range", {{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = tune -1 [0, 10]\n"}},
       "", "A.sheet", 3, "initial value -1 lies outside its range [0, 10]"},
      {"initial value above its range, in a list",
       {{"A.sheet", "sheet A\nlist L = tune 21 [1, 20]\nblock M I_MUX_N[1] @R10.1\n  SEL = 1\n  IN_* = list L\n"}},
       "", "A.sheet", 5, "initial value 21 lies outside its range [1, 20]"},
      {"tunable without range", {{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = tune 5\n"}}, "", "A.sheet", 3,
       "needs a range"},
      {"text too long",
       {{"A.sheet", "sheet A\nblock X S_NAME @R10.1\n  IN = const \"0123456789012345678901234567890123456789\"\n"}},
       "", "A.sheet", 3, "longer than 39 characters"},
      {"long sheet name",
       {{"A.sheet", "sheet A234567890123456789012345678901234567890123456789012345678901234\nblock X B_NAME "
                    "@R10.1\n  IN = const 1\n"}},
       "", "A.sheet", 1, "longer than 63 characters"},
      {"boolean value", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 2\n"}}, "", "A.sheet", 3,
       "a boolean is 0 or 1"},
      {"no placement", {{"A.sheet", "sheet A\nblock X B_NAME\n  IN = const 1\n"}}, "", "A.sheet", 2, "no '@GROUP.PIECE'"},
      {"bad placement", {{"A.sheet", "sheet A\nblock X B_NAME @R15.1\n  IN = const 1\n"}}, "", "A.sheet", 2,
       "bad placement"},
      {"field before block", {{"A.sheet", "sheet A\n  IN = const 1\n"}}, "", "A.sheet", 2, "must follow a block line"},
      {"unknown statement", {{"A.sheet", "sheet A\nblok X B_NAME @R10.1\n"}}, "", "A.sheet", 2, "unknown statement"},
      {"unterminated text", {{"A.sheet", "sheet A\nblock X S_NAME @R10.1\n  IN = const \"abc\n"}}, "", "A.sheet", 3,
       "unterminated text"},
      {"bad pending line", {{"A.sheet", kGoodSheet}}, "B.Y.OUT float R10\n", "pending.list", 1, "expected"},
      {"unwired pin",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n"},
        {"U.ublock", "userblock U\npin IN in V.IN\nblock V A_NAME\n"}},
       "", "A.sheet", 2, "input pin IN of instance G is not wired"},
      {"pin to a missing block",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n  IN = 1\n"},
        {"U.ublock", "userblock U\npin IN in V.IN\npin OUT out W.A_NAME\nblock V A_NAME\n"}},
       "", "U.ublock", 3, "has no block W"},
      {"idle output without a gate",
       {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 1\n  idle B_NAME\n"}}, "", "A.sheet", 2,
       "has no 'when' gate"},
      {"idle input",
       {{"A.sheet", "sheet A\nblock G B_NAME @R10.1\n  IN = const 1\nblock X B_NAME @R10.1 when G.B_NAME\n"
                    "  IN = const 1\n  idle IN\n"}},
       "", "A.sheet", 4, "not a numeric or boolean output"},
      {"live input", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = const 1\n  live IN\n"}}, "", "A.sheet", 2,
       "live IN: not an output of block X"},
      {"live text", {{"A.sheet", "sheet A\nblock X S_NAME @R10.1\n  IN = const \"a\"\n  live S_NAME\n"}}, "", "A.sheet",
       2, "live S_NAME: not a numeric or boolean output"},
      {"held input", {{"A.sheet", "sheet A\nblock X I_NAME @R160.1\n  IN = const 1\n  held IN @R10\n"}}, "", "A.sheet",
       4, "held IN: not an output of block X"},
      {"held for no group", {{"A.sheet", "sheet A\nblock X I_NAME @R160.1\n  IN = const 1\n  held I_NAME @R30\n"}}, "",
       "A.sheet", 4, "no rate group R30"},
      {"held for its own group",
       {{"A.sheet", "sheet A\nblock X I_NAME @R160.1\n  IN = const 1\n  held I_NAME @R160\n"}}, "", "A.sheet", 4,
       "the block runs in that group"},
      {"held live output",
       {{"A.sheet", "sheet A\nblock X I_NAME @R160.1\n  IN = const 1\n  live I_NAME\n  held I_NAME @R10\n"}}, "",
       "A.sheet", 5, "a live output has no copy"},
      {"held twice",
       {{"A.sheet", "sheet A\nblock X I_NAME @R160.1\n  IN = const 1\n  held I_NAME @R10\n  held I_NAME @R10\n"}},
       "", "A.sheet", 5, "named twice"},
      {"held without a group", {{"A.sheet", "sheet A\nblock X I_NAME @R160.1\n  IN = const 1\n  held I_NAME\n"}}, "",
       "A.sheet", 4, "expected 'held FIELD @GROUP'"},
      {"held on an instance",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n  held OUT @R20\n"},
        {"U.ublock", "userblock U\npin OUT out V.B_NAME\nblock V B_NAME\n  IN = const 1\n"}},
       "", "A.sheet", 2, "G is a user-block instance"},
      {"live on an instance",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n  live OUT\n"},
        {"U.ublock", "userblock U\npin OUT out V.B_NAME\nblock V B_NAME\n  IN = const 1\n"}},
       "", "A.sheet", 2, "G is a user-block instance"},
      {"user block inside itself",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n"}, {"U.ublock", "userblock U\nblock INNER U\n"}}, "", "U.ublock", 2,
       "contains itself"},
      {"transition without a target",
       {{"A.sheet", "sheet A\nblock S SFC_STEP @R80.1\n  COND_1 = 1\n"}}, "", "A.sheet", 2, "leads nowhere"},
      {"transition to a block that is no step",
       {{"A.sheet", "sheet A\nblock S SFC_STEP @R80.1\n  COND_1 = 1\n  TRAN_1 -> X\nblock X B_NAME @R80.1\n"
                    "  IN = 1\n"}},
       "", "A.sheet", 2, "not a chart step"},
      {"map of an output", {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\n  IN = 1\n  map B_NAME\n"}}, "", "A.sheet", 2,
       "not an input"},
      {"expression syntax", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 1 + * 2\n"}}, "", "A.sheet", 3,
       "expression of CALCULATE"},
      // The generated code takes a number as written: C++ reads the first two otherwise than as decimals,
      // and does not take a number beyond a float's range, or one the float rounds to zero.
      {"expression number with a leading zero", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 010 + 1\n"}},
       "", "A.sheet", 3, "bad number 010"},
      {"hexadecimal expression number", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 0x1e\n"}}, "",
       "A.sheet", 3, "bad number 0x"},
      {"expression number beyond a float", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 1e39\n"}},
       "", "A.sheet", 3, "number 1e39 out of range"},
      {"expression number a float rounds to zero",
       {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 1e-50\n"}}, "", "A.sheet", 3,
       "number 1e-50 out of range"},
      {"a float's range in wide too", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = wide(1e-50)\n"}},
       "", "A.sheet", 3, "number 1e-50 out of range"},
      {"hexadecimal field value", {{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = 0x1e\n"}}, "", "A.sheet", 3,
       "cannot read the wiring '0x1e'"},
      {"field value a float rounds to zero", {{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = -1e-50\n"}}, "",
       "A.sheet", 3, "number out of the range of a real: -1e-50"},
      {"expression number with an empty exponent", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 2e + 1\n"}},
       "", "A.sheet", 3, "bad number 2e"},
      {"expression name", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = NOPE + 1\n"}}, "", "A.sheet", 3,
       "has no field NOPE"},
      {"expression function", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = sin(1)\n"}}, "", "A.sheet",
       3, "unknown function sin"},
      {"expression of another sheet", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = B.X.Y * 2\n"}}, "",
       "A.sheet", 3, "unknown name B.X.Y"},
      {"two results", {{"A.sheet", "sheet A\nblock C CALCULATE @R10.1\n  expr = 1\n  expr = 2\n"}}, "", "A.sheet", 2,
       "one expression"},
      {"multi output name", {{"A.sheet", "sheet A\nblock M MULTI_CALC @R10.1\n  expr OUT = 1\n"}}, "", "A.sheet", 3,
       "A_OUT_n, I_OUT_n or B_OUT_n"},
      {"logged unknown name", {{"A.sheet", "sheet A\nlogged B.Y.OUT\n"}}, "", "A.sheet", 2, "unknown name B.Y.OUT"},
      {"logged without a name", {{"A.sheet", "sheet A\nlogged\n"}}, "", "A.sheet", 2,
       "expected 'logged SHEET.BLOCK.FIELD'"},
      {"pending but written", {{"A.sheet", kGoodSheet}}, "A.X.B_NAME bool R10\n", "pending.list", 1,
       "provided by a written sheet"},
      {"pending name under a written instance that is no pin",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n"},
        {"U.ublock", "userblock U\npin OUT out V.A_NAME\nblock V A_NAME\n  IN = 1\n"}},
       "A.G.V_OUT real R10\n", "pending.list", 1, "is no pin of the written instance A.G"},
      {"pending start of the wrong type: text on a real", {{"A.sheet", kGoodSheet}}, "B.Y.OUT real R10 = \"101\"\n",
       "pending.list", 1, "a real field needs a number"},
      {"pending start of the wrong type: 1.5 on an integer", {{"A.sheet", kGoodSheet}}, "B.Y.OUT int R10 = 1.5\n",
       "pending.list", 1, "not a whole number"},
      {"pending start of the wrong type: 1.5 on a boolean", {{"A.sheet", kGoodSheet}},
       "# a comment\nB.Y.OUT bool R10 = 1.5\n", "pending.list", 2, "a boolean is 0 or 1"},
      {"pending start of the wrong type: -1 on an unsigned", {{"A.sheet", kGoodSheet}}, "B.Y.OUT uint R10 = -1\n",
       "pending.list", 1, "not a whole number"},
      {"pending start on a time", {{"A.sheet", kGoodSheet}}, "B.Y.OUT time R10 = 0\n", "pending.list", 1,
       "take no written value"},
      {"pending start without a value", {{"A.sheet", kGoodSheet}}, "B.Y.OUT real R10 =\n", "pending.list", 1,
       "[= VALUE]"},
      {"entry text on a block that is no list",
       {{"A.sheet", "sheet A\nblock X LSS_BUS[2] @R10.1\n  IN_1 = 1\n  IN_2 = 2\n  HI_LIM = 100\n  LO_LIM = 0\n"
                    "  text SEL_1 = \"Low\"\n"}},
       "", "A.sheet", 7, "is no latched event list"},
      {"entry text on a first-out list, which logs nothing",
       {{"A.sheet", "sheet A\nblock L LOGICAL_OR[1] @R10.1\n  IN_1 = 0\n  text SEL_1 = \"Trip\"\n"}}, "",
       "A.sheet", 4, "LOGICAL_OR is no latched event list"},
      {"entry text beyond the list",
       {{"A.sheet", kList2 + "  text SEL_3 = \"Third\"\n"}}, "",
       "A.sheet", 5, "SEL_3 is no entry of list L (SEL_1 .. SEL_2)"},
      {"entry text of no entry",
       {{"A.sheet", kList2 + "  text IN_1 = \"First\"\n"}}, "",
       "A.sheet", 5, "is no entry of list L"},
      {"entry text given twice",
       {{"A.sheet", kList2 + "  text SEL_1 = \"a\"\n"
                    "  text SEL_1 = \"b\"\n"}},
       "", "A.sheet", 6, "has two texts"},
      {"empty entry text",
       {{"A.sheet", kList1 + "  text SEL_1 = \"\"\n"}}, "",
       "A.sheet", 4, "must be non-empty"},
      {"entry text not quoted",
       {{"A.sheet", kList1 + "  text SEL_1 = Trip\n"}}, "", "A.sheet", 4,
       "expected 'text SEL_n"},
      // "A.L.SEL_1," and ",,500" leave 214 characters of the 229 for the text.
      {"entry text over the event log's line",
       {{"A.sheet", kList1 + "  text SEL_1 = \"" + std::string(215, 'x') +
                        "\"\n"}},
       "", "A.sheet", 4, "would be 230 characters; an event-log line holds 229 (the text may have 214)"},
      {"repeat count out of range",
       {{"A.sheet", "sheet A\nblock X AND @R10.1\n  IN_1 = const 1\n"}}, "", "A.sheet", 2, "repetitions"},
      {"unknown enumeration",
       {{"A.sheet", "sheet A\nblock X I_NAME @R10.1\n  IN = tune 1 [0, 5]\n  service IN enum NOPE\n"}}, "",
       "A.sheet", 4, "unknown enumeration NOPE"},
      {"enumeration value not whole",
       {{"A.sheet", "sheet A\nenum E\n  1 = \"one\"\n  1.5 = \"half\"\n"}}, "", "A.sheet", 4, "out of range"},
      {"enumeration value beyond 32 bits",
       {{"A.sheet", "sheet A\nenum E\n  4294967296 = \"big\"\n"}}, "", "A.sheet", 3, "out of range"},
      {"enumeration value twice",
       {{"A.sheet", "sheet A\nenum E\n  1 = \"one\"\n  2 = \"two\"\n  1 = \"uno\"\n"}}, "", "A.sheet", 5,
       "value 1 of E is given twice"},
      {"enumeration declared twice",
       {{"A.sheet", "sheet A\nenum E\n  1 = \"one\"\n"}, {"B.sheet", "sheet B\nenum E\n  1 = \"one\"\n"}}, "",
       "B.sheet", 2, "declared twice"},
      {"enumeration of a real",
       {{"A.sheet", "sheet A\nenum E\n  1 = \"one\"\nblock X A_NAME @R10.1\n  IN = tune 1 [0, 5]\n"
                    "  service IN enum E\n"}},
       "", "A.sheet", 6, "not an integer"},
      {"service name of no variable",
       {{"A.sheet", "sheet A\nblock X I_NAME @R10.1\n  IN = 1\n  service IN as QT_X\n"}}, "", "A.sheet", 4,
       "not a variable of block X"},
      {"service name twice",
       {{"A.sheet", "sheet A\nblock X I_NAME @R10.1\n  IN = tune 1 [0, 2]\n  service IN as QT_X\nblock Y I_NAME @R10.1\n"
                    "  IN = 1\n  service I_NAME as QT_X\n"}},
       "", "A.sheet", 7, "named twice"},
      {"alias to an unknown name",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n"},
        {"U.ublock", "userblock U\nalias F_C F.NOPE\nblock F I_NAME\n  IN = tune 1 [0, 2]\n"}},
       "", "U.ublock", 2, "alias F_C to unknown name F.NOPE"},
      {"alias of an instance to no variable of it",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n  alias F_C F.IN\n"}, {"U.ublock", "userblock U\nblock F I_NAME\n  IN = 1\n"}},
       "", "A.sheet", 3, "alias F_C to F.IN, which instance A.G has no variable for"},
      {"alias of an instance named as a pin",
       {{"A.sheet", "sheet A\nblock G U @R10.1\n  alias F_OUT F.IN\n"},
        {"U.ublock", "userblock U\npin F_OUT out F.I_NAME\nblock F I_NAME\n  IN = tune 1 [0, 2]\n"}},
       "", "A.sheet", 3, "alias F_OUT of instance G is a pin of user block U"},
      {"alias of a block that is no instance",
       {{"A.sheet", "sheet A\nblock X I_NAME @R10.1\n  IN = tune 1 [0, 2]\n  alias X_C X.IN\n"}}, "", "A.sheet", 2,
       "'cut', 'place' and 'alias' are for instances"},
      {"field line after an enumeration",
       {{"A.sheet", "sheet A\nblock X I_NAME @R10.1\nenum E\n  1 = \"one\"\n  IN = 1\n"}}, "", "A.sheet", 5,
       "must follow a block line"},
      // Named lists: a B_MUX_N[3] takes three entries.
      {"list length mismatch",
       {{"A.sheet", "sheet A\nlist L = 1, 0\nblock M B_MUX_N[3] @R10.1\n  SEL = 1\n  IN_* = list L\n"}}, "",
       "A.sheet", 5, "list L has 2 entries; block M declares 3 (B_MUX_N[3])"},
      {"unknown list", {{"A.sheet", "sheet A\nblock M B_MUX_N[3] @R10.1\n  SEL = 1\n  IN_* = list NOPE\n"}}, "",
       "A.sheet", 4, "unknown list NOPE"},
      {"list defined twice", {{"A.sheet", "sheet A\nlist L = 1\n"}, {"B.sheet", "sheet B\n\nlist L = 1\n"}}, "",
       "B.sheet", 3, "list L defined twice (first at A.sheet:2)"},
      {"range upside down in a list", {{"A.sheet", "sheet A\nlist L = 1,\n  5..2\n"}}, "", "A.sheet", 3,
       "malformed range '5..2': expected FIRST..LAST, whole numbers with FIRST <= LAST"},
      {"range of no whole numbers", {{"A.sheet", "sheet A\nlist L = 1.5..3\n"}}, "", "A.sheet", 2,
       "malformed range '1.5..3'"},
      {"range without an end", {{"A.sheet", "sheet A\nlist L = 1..\n"}}, "", "A.sheet", 2, "malformed range '1..'"},
      {"repeat count of none", {{"A.sheet", "sheet A\nlist L = 1 x 0\n"}}, "", "A.sheet", 2,
       "expected 'ENTRY x COUNT' with a whole count from 1 to 100000"},
      {"empty list entry", {{"A.sheet", "sheet A\nlist L = 1, , 2\n"}}, "", "A.sheet", 2,
       "list L: expected an entry between two commas"},
      {"list ending in a comma", {{"A.sheet", "sheet A\nlist L = 1,\n"}}, "", "A.sheet", 2,
       "list L: expected an entry after the last comma"},
      {"field wired by a list and a line",
       {{"A.sheet", "sheet A\nlist L = 1, 0\nblock M B_MUX_N[2] @R10.1\n  SEL = 1\n  IN_2 = 1\n  IN_* = list L\n"}}, "",
       "A.sheet", 5, "field IN_2 of block M is wired twice (also by list L)"},
      {"list use without 'list'", {{"A.sheet", "sheet A\nblock M B_MUX_N[2] @R10.1\n  IN_* = L\n"}}, "", "A.sheet", 3,
       "expected 'FIELD_* = list NAME'"},
      {"field line after a list",
       {{"A.sheet", "sheet A\nblock X B_NAME @R10.1\nlist L = 1\n  IN = 1\n"}}, "", "A.sheet", 4,
       "must follow a block line"},
      {"service line syntax",
       {{"A.sheet", "sheet A\nblock X I_NAME @R10.1\n  IN = tune 1\n  service IN as\n"}}, "", "A.sheet", 4,
       "expected 'service FIELD"},
  };
  for (const Case& c : cases) {
    // Puts the name of the case on a failure, since the checks below are the same lines of code
    // for the whole table.
    SCOPED_TRACE(c.what);
    std::vector<Diagnostic> diags = check(c.files, c.pending);
    // An accepted mistake ends the whole test here, and the cases after it do not run. The check
    // must stay fatal, because the failure text below reads the first entry of the list.
    ASSERT_FALSE(diags.empty());
    bool found = false;
    // The whole list is searched, so a mistake may bring further messages, before or after the
    // expected one. File, line and text must match in one and the same diagnostic; a match spread
    // over two of them does not count.
    for (const Diagnostic& d : diags)
      found = found || (d.where.file == c.file && d.where.line == c.line && d.message.find(c.message) != std::string::npos);
    EXPECT_TRUE(found) << "first message: " << diags[0].where.file << ":" << diags[0].where.line << ": "
                       << diags[0].message;
  }
}

// Three mistakes of different kinds on one sheet, to show that the first does not end the run.
// Since check() builds the model only after a clean parse, all three must come from the same
// stage; a mistake that belongs to the other stage would change the count.
TEST(Checks, AllProblemsOfARunAreListed) {
  std::vector<Diagnostic> diags = check({{"A.sheet",
                                          "sheet A\n"
                                          "block X NO_SUCH @R10.1\n"
                                          "block Y B_NAME @R10.1\n"
                                          "  IN = Q.R.S\n"
                                          "block Z A_NAME @R10.1\n"
                                          "  IN = tune 1 [2, 1]\n"}});
  // The count is exact, so a follow-on message from one of the mistakes would fail here. It is
  // fatal because the three lines below index the list.
  ASSERT_EQ(diags.size(), 3u);
  EXPECT_EQ(diags[0].where.line, 2);
  EXPECT_EQ(diags[1].where.line, 6);
  EXPECT_EQ(diags[2].where.line, 4);
}

// A text may hold a quote and a backslash, each written with a backslash before it; any other
// backslash stands for itself.
TEST(Checks, TextsTakeEscapedQuotesAndBackslashes) {
  // `written` is the text as it stands in the sheet, with its quotes, after C++ has taken off its
  // own layer of backslashes. The second case is thus a, two backslashes, b between quotes, and
  // gives the three characters a, backslash, b. In the third the backslash stands before an n, so
  // both characters stay and no line break is made. The last one also shows that the two spaces
  // before the closing quote are kept.
  const struct {
    const char* written;
    const char* text;
  } cases[] = {{"\"\\\"No\\\"\"", "\"No\""},
               {"\"a\\\\b\"", "a\\b"},
               {"\"a\\nb\"", "a\\nb"},
               {"\"\\\"Push\\\\Run\\\"  \"", "\"Push\\Run\"  "}};
  for (const auto& c : cases) {
    std::vector<Diagnostic> diags;
    // The parser alone is enough here: the text is already unescaped in the declaration it
    // returns, before a model exists.
    const SheetDecl sheet =
        parseSheetFile("A.sheet", std::string("sheet A\nblock X S_NAME @R10.1\n  IN = ") + c.written + "\n", diags);
    ASSERT_TRUE(diags.empty()) << c.written;
    ASSERT_EQ(sheet.blocks.size(), 1u);
    // The block has a single field line, so its first input is IN; the text sits in the value of
    // that input's wiring.
    EXPECT_EQ(sheet.blocks[0].inputs[0].second.value.text, c.text) << c.written;
  }
}

// The first group of the service table takes every tunable by itself; its list names plain values,
// each once with the number of its entries. The closing list names any variable, once, and a
// command input there may invoke a momentary function.
TEST(Checks, TheServiceListsNameEachVariableOnceAndTheFirstNoTunable) {
  // The sheet offers one name of each sort the lists tell apart: the tunable A.X.IN, the plain
  // output A.X.A_NAME, and the command block C, whose tunable inputs IN_1 and IN_2 may be
  // momentary while its outputs may not.
  const char* sheet =
      "sheet A\nblock X A_NAME @R10.1\n  IN = tune 1 [0, 2]\n"
      "block C COMMANDS[2] @R10.1\n  IN_1 = tune 0\n  IN_2 = tune 0\n  LIMIT = 5.0\n";
  struct Case {
    const char* first;
    const char* last;
    std::string file;  // empty: accepted
    int line;
    const char* message;
  };
  // A name may stand in both lists, as the first case shows with A.X.A_NAME; it is a duplicate
  // only within one list, and a different entry count does not make it another entry. The counts 0
  // and 100 lie just outside the range of 1 to 99. For `momentary` being a tunable is not enough:
  // A.X.IN is refused because it is no input of a command block. The name of the function must be
  // quoted, and the first list does not take the word at all.
  const Case cases[] = {
      {"A.X.A_NAME 29\n", "A.X.IN\nA.X.A_NAME\n", "", 0, ""},
      {"A.X.A_NAME\nA.X.IN\n", "", "service_first.list", 2, "A.X.IN is a tunable"},
      {"A.X.A_NAME 2\nA.X.A_NAME\n", "", "service_first.list", 2, "A.X.A_NAME is also listed at service_first.list:1"},
      {"A.X.A_NAME 0\n", "", "service_first.list", 1, "how many entries it has (1 to 99)"},
      {"A.X.A_NAME 100\n", "", "service_first.list", 1, "how many entries it has (1 to 99)"},
      {"A.X.NOPE\n", "", "service_first.list", 1, "unknown variable A.X.NOPE"},
      {"", "A.X.IN 2\n", "service_last.list", 1, "expected one full name SHEET.BLOCK.FIELD a line"},
      {"", "A.X.IN\nA.X.IN\n", "service_last.list", 2, "A.X.IN is also listed at service_last.list:1"},
      {"", "A.X.NOPE\n", "service_last.list", 1, "unknown variable A.X.NOPE"},
      {"", "A.C.IN_2 momentary \"Lamp test\"\nA.C.OUT_2\n", "", 0, ""},
      {"", "A.X.IN momentary \"Lamp test\"\n", "service_last.list", 1, "A.X.IN is no command input"},
      {"", "A.C.OUT_1 momentary \"Lamp test\"\n", "service_last.list", 1, "A.C.OUT_1 is no command input"},
      {"", "A.C.IN_1 momentary Lamp\n", "service_last.list", 1, "and momentary \"NAME\""},
      {"A.X.A_NAME momentary \"Lamp test\"\n", "", "service_first.list", 1, "how many entries it has"},
  };
  for (const Case& c : cases) {
    // The empty pending text is given only to reach the two list arguments behind it.
    const std::vector<Diagnostic> d = check({{"A.sheet", sheet}}, "", c.first, c.last);
    // An accepted case must bring no message at all; its line and message fields are not used.
    if (c.file.empty()) {
      EXPECT_TRUE(d.empty()) << c.first << c.last << (d.empty() ? "" : d[0].message);
      continue;
    }
    // Stricter than the big table above: exactly one message, so a refused line must not also
    // cause a second complaint, for example as an unknown variable.
    ASSERT_EQ(d.size(), 1u) << c.first << c.last;
    EXPECT_EQ(d[0].where.file, c.file) << c.first << c.last;
    EXPECT_EQ(d[0].where.line, c.line) << c.first << c.last;
    EXPECT_NE(d[0].message.find(c.message), std::string::npos) << d[0].message;
  }
}

TEST(Checks, PendingSignalsStandInForUnwrittenSheets) {
  // The pending line gives the type and the rate group of a name that no sheet here defines, which
  // is enough to wire it. Without that line the same kind of reference is an unknown name, as the
  // table above expects for B.Y.B_NAME.
  EXPECT_TRUE(check({{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = B.Y.OUT\n"}}, "B.Y.OUT real R10\n").empty());
  // The type in the pending line is binding: a boolean on the real input IN is refused like a
  // boolean output of a written block.
  std::vector<Diagnostic> d =
      check({{"A.sheet", "sheet A\nblock X A_NAME @R10.1\n  IN = B.Y.OUT\n"}}, "B.Y.OUT bool R10\n");
  ASSERT_EQ(d.size(), 1u);
  EXPECT_NE(d[0].message.find("type mismatch"), std::string::npos);
}

// A user block written in part: an output pin may show an inner signal that is still pending, and
// a reader of the pin reads the pending signal; without the pending line the pin stays refused.
TEST(Checks, AnOutputPinMayShowAPendingInnerSignal) {
  // R reads the pin A.G.OUT, and the pin shows W.A_NAME, but U has no block W. The same files are
  // checked twice, so the pending line alone makes the difference between accepted and refused.
  const std::vector<File> files = {
      {"A.sheet", "sheet A\nblock G U @R10.1\nblock R A_NAME @R10.1\n  IN = A.G.OUT\n"},
      {"U.ublock", "userblock U\npin OUT out W.A_NAME\nblock V A_NAME\n  IN = 1\n"}};
  // The inner signal is named by the instance's inner sheet, `_ub1` for the only user-block
  // instance here, and not as A.G.W.A_NAME. Another user-block instance placed on the sheet could
  // change that number.
  EXPECT_TRUE(check(files, "_ub1.W.A_NAME real R10\n").empty());
  const std::vector<Diagnostic> d = check(files);
  ASSERT_FALSE(d.empty());
  // The missing block must be the first message; that the reader R may bring one of its own after
  // it is left open.
  EXPECT_NE(d[0].message.find("has no block W"), std::string::npos);
}

// A variable a log records by name alone: a pending one gets its storage like one a block reads,
// and no other pending signal does.
TEST(Checks, ALoggedPendingSignalHasItsStorage) {
  // The steps of check() are written out here because the test needs the model itself, which
  // check() throws away.
  std::vector<Diagnostic> diags;
  Inputs in;
  // The `logged` line is the only mention of B.Y.OUT; no block reads it. Its storage can therefore
  // come from the log alone.
  in.files.push_back(parseSheetFile("A.sheet", std::string(kGoodSheet) + "logged B.Y.OUT\n", diags));
  in.pending = parsePendingList("pending.list", "B.Y.OUT real R10\nB.Y.OTHER real R10\n", diags);
  // Unlike in check(), the model is built even after a parse error; the parser's messages stay in
  // diags, so the next check still reports them.
  const Model m = buildModel(in, diags);
  EXPECT_TRUE(diags.empty());
  // Two signals are pending and one gets storage: B.Y.OTHER is neither read nor logged and must
  // not appear. The check is fatal because the next line reads the first entry.
  ASSERT_EQ(m.pendings.size(), 1u);
  // The entries of `pendings` are indexes into `vars`, not variables; the field is the last part
  // of the full name, OUT for B.Y.OUT, which tells it from OTHER.
  EXPECT_EQ(m.vars[m.pendings[0]].field, "OUT");
}

}  // namespace
