// Two-output switches. B_SW_REV routes one boolean to NO while CTRL is 1 and to NC otherwise; the
// other output is 0. A_SW_REV crosses two reals over: NC = IN_1 and NO = IN_2 while CTRL is 0,
// exchanged while CTRL is 1. An unwired input is 0, so A_SW_REV with IN_1 alone routes it as
// B_SW_REV routes its IN, and with IN_2 alone it is the router that reads the other way.
// Values are copied as they are, not-a-numbers included, as every selection does.
#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

enum : int { kNc, kNo, kCtrl, kIn1, kIn2 };

void boolRouteStep(const BlockFrame& f) {
  const bool on = f.at<BoolWord>(kCtrl) != 0;
  const BoolWord in = f.at<BoolWord>(kIn1);
  f.at<BoolWord>(kNo) = on ? in : 0;
  f.at<BoolWord>(kNc) = on ? 0 : in;
}

void realCrossStep(const BlockFrame& f) {
  const float in1 = f.wired(kIn1) ? f.at<float>(kIn1) : 0.0f;
  const float in2 = f.wired(kIn2) ? f.at<float>(kIn2) : 0.0f;
  const bool on = f.at<BoolWord>(kCtrl) != 0;
  f.at<float>(kNc) = on ? in2 : in1;
  f.at<float>(kNo) = on ? in1 : in2;
}

constexpr FieldDef kBoolFields[] = {out("NC", Bool), out("NO", Bool), in("CTRL", Bool), in("IN", Bool)};
constexpr FieldDef kRealFields[] = {
    out("NC", Real), out("NO", Real), in("CTRL", Bool), optionalIn("IN_1", Real), optionalIn("IN_2", Real),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_SW_REV", .fields = kBoolFields, .step = boolRouteStep},
    {.name = "A_SW_REV", .fields = kRealFields, .step = realCrossStep},
};

}  // namespace

std::span<const BlockTypeDef> reverseSwitchTypes() { return kTypes; }
