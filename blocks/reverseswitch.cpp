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

namespace boolroute {
constexpr FieldDef kFields[] = {out("NC", Bool), out("NO", Bool), in("CTRL", Bool), in("IN", Bool)};
constexpr Field<Bool> kNc = fieldOf(kFields, "NC");
constexpr Field<Bool> kNo = fieldOf(kFields, "NO");
constexpr Field<Bool> kCtrl = fieldOf(kFields, "CTRL");
constexpr Field<Bool> kIn = fieldOf(kFields, "IN");
}  // namespace boolroute

// B_ROUTE: NC follows CTRL and NO its negation (the write/read mode pair of the actuator units).
namespace route {
constexpr FieldDef kFields[] = {out("NC", Bool), out("NO", Bool), in("CTRL", Bool)};
constexpr Field<Bool> kNc = fieldOf(kFields, "NC");
constexpr Field<Bool> kNo = fieldOf(kFields, "NO");
constexpr Field<Bool> kCtrl = fieldOf(kFields, "CTRL");
}  // namespace route

namespace realcross {
constexpr FieldDef kFields[] = {
    out("NC", Real), out("NO", Real), in("CTRL", Bool), optionalIn("IN_1", Real), optionalIn("IN_2", Real),
};
constexpr Field<Real> kNc = fieldOf(kFields, "NC");
constexpr Field<Real> kNo = fieldOf(kFields, "NO");
constexpr Field<Bool> kCtrl = fieldOf(kFields, "CTRL");
constexpr Field<Real> kIn1 = fieldOf(kFields, "IN_1");
constexpr Field<Real> kIn2 = fieldOf(kFields, "IN_2");
}  // namespace realcross

void boolRouteStep(const BlockFrame& f) {
  using namespace boolroute;
  const bool on = f[kCtrl] != 0;
  const BoolWord in = f[kIn];
  f[kNo] = on ? in : 0;
  f[kNc] = on ? 0 : in;
}

void routeStep(const BlockFrame& f) {
  const bool on = f[route::kCtrl] != 0;
  f[route::kNc] = on ? 1 : 0;
  f[route::kNo] = on ? 0 : 1;
}

void realCrossStep(const BlockFrame& f) {
  using namespace realcross;
  const float in1 = f.wired(kIn1) ? f[kIn1] : 0.0f;
  const float in2 = f.wired(kIn2) ? f[kIn2] : 0.0f;
  const bool on = f[kCtrl] != 0;
  f[kNc] = on ? in2 : in1;
  f[kNo] = on ? in1 : in2;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_SW_REV", .fields = boolroute::kFields, .step = boolRouteStep},
    {.name = "A_SW_REV", .fields = realcross::kFields, .step = realCrossStep},
    {.name = "B_ROUTE", .fields = route::kFields, .step = routeStep},
};

}  // namespace

std::span<const BlockTypeDef> reverseSwitchTypes() { return kTypes; }
