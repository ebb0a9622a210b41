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

enum : int { kPsOut, kIntSel, kDefault, kFirstPair };

template <typename T>
void prioritySelectStep(const BlockFrame& f) {
  std::int32_t s = 0;
  for (int n = 1; n <= f.repeat; ++n)
    if (f.at<BoolWord>(kFirstPair + 2 * (n - 1)) == 1) s = n;
  T value{};
  if (s > 0)
    value = f.at<T>(kFirstPair + 2 * (s - 1) + 1);
  else if (f.wired(kDefault))
    value = f.at<T>(kDefault);
  f.at<std::int32_t>(kIntSel) = s;
  f.at<T>(kPsOut) = value;
}

enum : int { kBusOut, kLoLimI, kHiLimI, kFirstEntry };

template <bool kHighest>
void busStep(const BlockFrame& f) {
  const int n = f.repeat;
  auto sel = [&](int k) -> BoolWord& { return f.at<BoolWord>(kFirstEntry + 2 * k); };
  auto in = [&](int k) { return f.at<float>(kFirstEntry + 2 * k + 1); };
  const float hi = f.at<float>(kFirstEntry + 2 * n);
  const float lo = f.at<float>(kFirstEntry + 2 * n + 1);

  float value = in(0);
  int s = 0;
  for (int k = 1; k < n; ++k) {
    const float x = in(k);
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
  f.at<BoolWord>(kHiLimI) = atHigh;
  f.at<BoolWord>(kLoLimI) = atLow;
  f.at<float>(kBusOut) = value;
  for (int k = 0; k < n; ++k) sel(k) = k == s ? 1 : 0;
}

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

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_MUX_HSS", .fields = kRealPrio, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = prioritySelectStep<float>},
    {.name = "I_MUX_HSS", .fields = kIntPrio, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = prioritySelectStep<std::int32_t>},
    {.name = "HSS_BUS", .fields = kHighBus, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = busStep<true>},
    {.name = "LSS_BUS", .fields = kLowBus, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = busStep<false>},
};

}  // namespace

std::span<const BlockTypeDef> signalSelectTypes() { return kTypes; }
