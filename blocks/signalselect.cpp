// Priority selects and signal-select buses.
//
// A priority select (A_MUX_HSS, I_MUX_HSS) passes the input of the highest-numbered select that
// is 1, and IN_0, the default input (0 when unwired), when none is; INT_SEL names the input
// passed, 0 for the default. The values themselves are never compared.
//
// A signal-select bus passes the highest (HSS_BUS) or lowest (LSS_BUS) of its inputs, a tie
// going to the lower-numbered one, then clamps it to HI_LIM and after that to LO_LIM. SEL_n marks
// the winner found before clamping, also when the value shown is a limit. The comparisons are
// strict as written, so a not-a-number in IN_1 wins over every later input and passes unclamped.
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxInputs = 255;

constexpr FieldDef kRealPrio[] = {
    out("A_MUX_HSS", Real), out("INT_SEL", Int), optionalIn("IN_0", Real), inEach("SEL", Bool), inEach("IN", Real),
};
constexpr FieldDef kIntPrio[] = {
    out("I_MUX_HSS", Int), out("INT_SEL", Int), optionalIn("IN_0", Int), inEach("SEL", Bool), inEach("IN", Int),
};
constexpr FieldDef kHighBus[] = {
    out("HSS_BUS", Real), out("LO_LIM_I", Bool), out("HI_LIM_I", Bool), outEach("SEL", Bool), inEach("IN", Real),
    in("HI_LIM", Real),   in("LO_LIM", Real),
};
constexpr FieldDef kLowBus[] = {
    out("LSS_BUS", Real), out("LO_LIM_I", Bool), out("HI_LIM_I", Bool), outEach("SEL", Bool), inEach("IN", Real),
    in("HI_LIM", Real),   in("LO_LIM", Real),
};

// The output is each type's first field, named after the type.
template <ValueType V, const auto& kFields>
void prioritySelectStep(const BlockFrame& f) {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<Int> kIntSel = fieldOf(kFields, "INT_SEL");
  static constexpr Field<V> kDefault = fieldOf(kFields, "IN_0");
  static constexpr EachField<Bool> kSel = fieldOf(kFields, "SEL");
  static constexpr EachField<V> kIn = fieldOf(kFields, "IN");
  std::int32_t s = 0;
  for (int n = 1; n <= f.repeat; ++n)
    if (f.at(kSel, n - 1) == 1) s = n;
  typename Field<V>::Value value{};
  if (s > 0)
    value = f.at(kIn, s - 1);
  else if (f.wired(kDefault))
    value = f[kDefault];
  f[kIntSel] = s;
  f[kOut] = value;
}

template <bool kHighest, const auto& kFields>
void busStep(const BlockFrame& f) {
  static constexpr Field<Real> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<Bool> kLoLimI = fieldOf(kFields, "LO_LIM_I");
  static constexpr Field<Bool> kHiLimI = fieldOf(kFields, "HI_LIM_I");
  static constexpr EachField<Bool> kSel = fieldOf(kFields, "SEL");
  static constexpr EachField<Real> kIn = fieldOf(kFields, "IN");
  static constexpr Field<Real> kHiLim = fieldOf(kFields, "HI_LIM");
  static constexpr Field<Real> kLoLim = fieldOf(kFields, "LO_LIM");
  const int n = f.repeat;
  const float hi = f[kHiLim];
  const float lo = f[kLoLim];

  float value = f.at(kIn, 0);
  int s = 0;
  for (int k = 1; k < n; ++k) {
    const float x = f.at(kIn, k);
    if (kHighest ? x > value : x < value) {
      value = x;
      s = k;
    }
  }
  BoolWord atHigh = 0, atLow = 0;
  if (value >= hi) {
    value = hi;
    atHigh = 1;
  }
  if (value <= lo) {
    value = lo;
    atLow = 1;
  }
  f[kHiLimI] = atHigh;
  f[kLoLimI] = atLow;
  f[kOut] = value;
  for (int k = 0; k < n; ++k) f.at(kSel, k) = k == s ? 1 : 0;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_MUX_HSS", .fields = kRealPrio, .minRepeat = 1, .maxRepeat = kMaxInputs,
     .step = prioritySelectStep<Real, kRealPrio>},
    {.name = "I_MUX_HSS", .fields = kIntPrio, .minRepeat = 1, .maxRepeat = kMaxInputs,
     .step = prioritySelectStep<Int, kIntPrio>},
    {.name = "HSS_BUS", .fields = kHighBus, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = busStep<true, kHighBus>},
    {.name = "LSS_BUS", .fields = kLowBus, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = busStep<false, kLowBus>},
};

}  // namespace

std::span<const BlockTypeDef> signalSelectTypes() { return kTypes; }
