// A custom function body takes its inputs by value: an input pin wired from a signal or a literal
// makes no variable inside the instance and no pin mapping, and the body reads what feeds it at
// the call (after its producer in the same piece, through an exchange slot from another group).
// A constant or tunable given to the pin stays a variable of the instance; output pins keep their
// mappings.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/diagramc/model.h"
#include "tools/diagramc/parse.h"

namespace {

using namespace diagramc;

const char* const kVib =
    "userblock VIB\n"
    "pin QTY in _C_FUNC.I_IN_1\n"
    "pin ENABLE in _C_FUNC.B_IN_1\n"
    "pin CH_1 out _C_FUNC.B_OUT_2\n"
    "block _C_FUNC c_ub1\n"
    "  A_IN_1 = 0\n"
    "  B_IN_2 = 0\n";

Model buildWithVib(const std::string& sheet, std::vector<Diagnostic>& diags) {
  Inputs in;
  in.files.push_back(parseSheetFile("VIB.ublock", kVib, diags));
  in.files.push_back(parseSheetFile("S.sheet", sheet, diags));
  return diags.empty() ? buildModel(in, diags) : Model{};
}

bool hasVariable(const Model& m, const std::string& name) {
  return std::any_of(m.vars.begin(), m.vars.end(), [&](const Var& v) { return v.fullName() == name; });
}

bool mapped(const Model& m, const std::string& pin) {
  return std::any_of(m.userBlockMappings.begin(), m.userBlockMappings.end(),
                     [&](const std::string& e) { return e.starts_with(pin + " "); });
}

TEST(CustomFunctionInputs, APinFedByASignalOrLiteralIsPassedByValue) {
  const struct {
    const char* qty;       // the outer wiring of the pin QTY
    bool variable;         // _ub1._C_FUNC.I_IN_1 exists and the pin maps to it
    Source::Kind source;   // what the body's I_IN_1 reads
    const char* feeder;    // the variable it reads, for a signal
  } cases[] = {
      {"QTY_SRC.I_NAME", false, Source::Var, "S.QTY_SRC.I_NAME"},
      {"FAST.I_NAME", false, Source::Exchange, "S.FAST.I_NAME"},
      {"3", false, Source::Literal, ""},
      {"const 3", true, Source::Var, "_ub1._C_FUNC.I_IN_1"},
      {"tune 3 [0, 8]", true, Source::Var, "_ub1._C_FUNC.I_IN_1"},
  };
  for (const auto& c : cases) {
    // The instance comes first in the file: the data flow, not the file, puts the producer ahead.
    const std::string sheet = std::string("sheet S\n") +
                              "block V VIB @R160.1\n  QTY = " + c.qty + "\n  ENABLE = ON.B_NAME\n" +
                              "block QTY_SRC I_NAME @R160.1\n  IN = tune 2 [0, 8]\n" +
                              "block ON B_NAME @R160.1\n  IN = tune 1\n" +
                              "block FAST I_NAME @R10.1\n  IN = tune 2 [0, 8]\n";
    std::vector<Diagnostic> diags;
    const Model m = buildWithVib(sheet, diags);
    for (const Diagnostic& d : diags) ADD_FAILURE() << c.qty << ": " << d.where.line << ": " << d.message;
    if (!diags.empty()) continue;
    EXPECT_EQ(hasVariable(m, "_ub1._C_FUNC.I_IN_1"), c.variable) << c.qty;
    EXPECT_EQ(mapped(m, "S.V.QTY"), c.variable) << c.qty;
    EXPECT_FALSE(hasVariable(m, "_ub1._C_FUNC.B_IN_1")) << c.qty;
    EXPECT_FALSE(mapped(m, "S.V.ENABLE")) << c.qty;
    EXPECT_TRUE(mapped(m, "S.V.CH_1")) << c.qty;
    EXPECT_FALSE(std::any_of(m.instances.begin(), m.instances.end(), [](const Instance& i) { return i.pinCopy; }));

    const auto body = std::find_if(m.instances.begin(), m.instances.end(),
                                   [](const Instance& i) { return i.name == "_C_FUNC"; });
    ASSERT_NE(body, m.instances.end());
    const FrameField& qty = body->frame[1];  // after the analog A_IN_1
    ASSERT_EQ(qty.name, "I_IN_1");
    EXPECT_EQ(qty.source.kind, c.source) << c.qty;
    if (*c.feeder != '\0') {
      EXPECT_EQ(m.vars[qty.source.var].fullName(), c.feeder) << c.qty;
    }

    const std::vector<int>& order = m.pieceOrder[4];
    auto at = [&](const std::string& name) {
      return std::find_if(order.begin(), order.end(), [&](int i) { return m.instances[i].name == name; }) - order.begin();
    };
    if (c.source == Source::Var && !c.variable) {
      EXPECT_LT(at("QTY_SRC"), at("_C_FUNC")) << c.qty;
    }
    EXPECT_LT(at("ON"), at("_C_FUNC")) << c.qty;
  }
}

}  // namespace
