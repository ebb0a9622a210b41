// Comparators. A_COMPARE switches with hysteresis and holds in between; EQ sorts two integers
// into GT, EQ or LT; RAISE_LOWER says which way a difference should be corrected and whether it
// has left a wider band.
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

// A_COMPARE with hysteresis h (0 when unwired): for h >= 0 it switches on at IN_1 >= IN_2 + h
// and off below IN_2; for h < 0 on at IN_1 >= IN_2 and off below IN_2 + h. A not-a-number on
// either input compares false both ways and so holds the output: each branch switches only on a
// comparison that came out true, never on one that merely failed. A not-a-number hysteresis
// takes the negative branch, so it still switches on at IN_1 >= IN_2 but never off.
constexpr FieldDef kCompareFields[] = {
    out("A_COMPARE", Bool), out("A_EQUAL", Bool), in("IN_1", Real), in("IN_2", Real), optionalIn("HYSTER", Real),
};
constexpr Field<Bool> kCompare = fieldOf(kCompareFields, "A_COMPARE");
constexpr Field<Bool> kEqual = fieldOf(kCompareFields, "A_EQUAL");
constexpr Field<Real> kCmpIn1 = fieldOf(kCompareFields, "IN_1");
constexpr Field<Real> kCmpIn2 = fieldOf(kCompareFields, "IN_2");
constexpr Field<Real> kHyster = fieldOf(kCompareFields, "HYSTER");

void compareStep(const BlockFrame& f) {
  const float a = f[kCmpIn1];
  const float b = f[kCmpIn2];
  const float h = f.wired(kHyster) ? f[kHyster] : 0.0f;
  const float shifted = b + h;
  BoolWord& out = f[kCompare];
  if (h >= 0.0f) {
    if (a >= shifted)
      out = 1;
    else if (a < b)
      out = 0;
  } else if (a < b) {
    if (a < shifted) out = 0;
  } else if (a >= b) {
    out = 1;
  }
  f[kEqual] = a == b ? 1 : 0;
}

constexpr FieldDef kIntCompareFields[] = {
    out("GT", Bool), out("EQ", Bool), out("LT", Bool), in("IN_1", Int), in("IN_2", Int),
};
constexpr Field<Bool> kGt = fieldOf(kIntCompareFields, "GT");
constexpr Field<Bool> kEq = fieldOf(kIntCompareFields, "EQ");
constexpr Field<Bool> kLt = fieldOf(kIntCompareFields, "LT");
constexpr Field<Int> kEqIn1 = fieldOf(kIntCompareFields, "IN_1");
constexpr Field<Int> kEqIn2 = fieldOf(kIntCompareFields, "IN_2");

void intCompareStep(const BlockFrame& f) {
  const std::int32_t a = f[kEqIn1];
  const std::int32_t b = f[kEqIn2];
  f[kGt] = a > b ? 1 : 0;
  f[kEq] = a == b ? 1 : 0;
  f[kLt] = a < b ? 1 : 0;
}

// With e = IN_1 - IN_2: RAISE_VAL when e > DB, LOWER_VAL when -e > DB, EXCD_DB_2 when |e| > DB_2,
// all strict; a not-a-number e raises nothing. A disabled block shows all three at 0.
constexpr FieldDef kRaiseLowerFields[] = {
    out("RAISE_VAL", Bool), out("LOWER_VAL", Bool), out("EXCD_DB_2", Bool), in("IN_1", Real),
    in("IN_2", Real),       in("DB", Real),         in("DB_2", Real),       in("ENABLE", Bool),
};
constexpr Field<Bool> kRaise = fieldOf(kRaiseLowerFields, "RAISE_VAL");
constexpr Field<Bool> kLower = fieldOf(kRaiseLowerFields, "LOWER_VAL");
constexpr Field<Bool> kExceeds = fieldOf(kRaiseLowerFields, "EXCD_DB_2");
constexpr Field<Real> kRlIn1 = fieldOf(kRaiseLowerFields, "IN_1");
constexpr Field<Real> kRlIn2 = fieldOf(kRaiseLowerFields, "IN_2");
constexpr Field<Real> kBand = fieldOf(kRaiseLowerFields, "DB");
constexpr Field<Real> kBand2 = fieldOf(kRaiseLowerFields, "DB_2");
constexpr Field<Bool> kEnable = fieldOf(kRaiseLowerFields, "ENABLE");

void raiseLowerStep(const BlockFrame& f) {
  BoolWord& raise = f[kRaise];
  BoolWord& lower = f[kLower];
  BoolWord& exceeds = f[kExceeds];
  if (f[kEnable] == 0) {
    raise = lower = exceeds = 0;
    return;
  }
  const float e = f[kRlIn1] - f[kRlIn2];
  const float band = f[kBand];
  float size = e;
  if (e >= 0.0f) {
    lower = 0;
    raise = e > band ? 1 : 0;
  } else {
    raise = 0;
    size = -e;
    lower = size > band ? 1 : 0;
  }
  exceeds = size > f[kBand2] ? 1 : 0;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_COMPARE", .fields = kCompareFields, .step = compareStep},
    {.name = "EQ", .fields = kIntCompareFields, .step = intCompareStep},
    {.name = "RAISE_LOWER", .fields = kRaiseLowerFields, .step = raiseLowerStep},
};

}  // namespace

std::span<const BlockTypeDef> compareTypes() { return kTypes; }
