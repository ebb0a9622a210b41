// Sampled tunables (SAMP_TUNE real, SAMP_ITUNE integer, SAMP_BTUNE boolean): a tunable TUNE that
// the block itself also writes.
//
// 1. On each rising edge of SAMPLE (a word of 1 after one that was not) TUNE takes IN, clamped
//    to the range record of TUNE, the same range a service write must respect. A not-a-number
//    cannot be brought into that range; it is not taken and TUNE keeps its value.
// 2. Only once every rate group has run (AllRgExecutedwMMM = 1), TUNE is held within the running
//    limits LO and HI and LIMITED says it was moved. Before that a value restored from the EE
//    file beyond the limits is kept as it is, with LIMITED 0. The real variant tests HI first and
//    LO only when HI did not apply; the integer variant tests both in turn, so with crossed
//    limits the real one ends at HI and the integer one at LO.
// 3. The main output, EN_ENT_OUT, LO_LIM_OUT and HI_LIM_OUT show TUNE, ENBL_ENTER, LO and HI.
//
// The boolean variant only samples. Between samples TUNE is an ordinary tunable: a service write
// reaches the output through step 2 on the next pass.
//
// `tune_range` is not a value of the store: the generator binds it to the range record of TUNE
// (RealTunableRange for SAMP_TUNE, IntTunableRange for SAMP_ITUNE); left unbound (TUNE not a
// ranged tunable), a sample is taken unclamped. Only the record's minimum and maximum are read.
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"
#include "executive/runwords.h"

namespace {

using namespace fields;

constexpr FieldDef kRealFields[] = {
    out("SAMP_TUNE", Real),  optionalIn("ENBL_ENTER", Bool), in("TUNE", Real),
    out("LIMITED", Bool),    out("EN_ENT_OUT", Bool),        out("LO_LIM_OUT", Real),
    out("HI_LIM_OUT", Real), hidden("edge", Bool),           optionalIn("IN", Real),
    optionalIn("SAMPLE", Bool), in("LO", Real),              in("HI", Real),
    {"tune_range", FieldRole::Input, Real, false, true, false, "TUNE"},
};
constexpr FieldDef kIntFields[] = {
    out("SAMP_ITUNE", Int),  optionalIn("ENBL_ENTER", Bool), in("TUNE", Int),
    out("LIMITED", Bool),    out("EN_ENT_OUT", Bool),        out("LO_LIM_OUT", Int),
    out("HI_LIM_OUT", Int),  hidden("edge", Bool),           optionalIn("IN", Int),
    optionalIn("SAMPLE", Bool), in("LO", Int),               in("HI", Int),
    {"tune_range", FieldRole::Input, Int, false, true, false, "TUNE"},
};
constexpr FieldDef kBoolFields[] = {
    out("SAMP_BTUNE", Bool), in("TUNE", Bool), hidden("edge", Bool), optionalIn("IN", Bool), optionalIn("SAMPLE", Bool),
};

// Step 1; true when this pass takes a sample.
template <ValueType V>
bool risingSample(const BlockFrame& f, Field<Bool> edgeField, Field<V> in, Field<Bool> sample) {
  BoolWord& edge = f[edgeField];
  if (!f.wired(sample) || f[sample] != 1) {
    edge = 0;
    return false;
  }
  if (edge != 0) return false;
  edge = 1;
  return f.wired(in);
}

// The real and the integer variant share their field names; the output is each one's first
// field, named after the type.
template <ValueType V, const auto& kFields>
struct TuneFields {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<Bool> kEnblEnter = fieldOf(kFields, "ENBL_ENTER");
  static constexpr Field<V> kTune = fieldOf(kFields, "TUNE");
  static constexpr Field<Bool> kLimited = fieldOf(kFields, "LIMITED");
  static constexpr Field<Bool> kEnEntOut = fieldOf(kFields, "EN_ENT_OUT");
  static constexpr Field<V> kLoLimOut = fieldOf(kFields, "LO_LIM_OUT");
  static constexpr Field<V> kHiLimOut = fieldOf(kFields, "HI_LIM_OUT");
  static constexpr Field<Bool> kEdge = fieldOf(kFields, "edge");
  static constexpr Field<V> kIn = fieldOf(kFields, "IN");
  static constexpr Field<Bool> kSample = fieldOf(kFields, "SAMPLE");
  static constexpr Field<V> kLo = fieldOf(kFields, "LO");
  static constexpr Field<V> kHi = fieldOf(kFields, "HI");
  static constexpr Field<V> kRange = fieldOf(kFields, "tune_range");
};

template <ValueType V, const auto& kFields, typename Range, bool kExclusive>
void sampledTuneStep(const BlockFrame& f) {
  using F = TuneFields<V, kFields>;
  using T = typename Field<V>::Value;
  T& tune = f[F::kTune];
  if (risingSample(f, F::kEdge, F::kIn, F::kSample)) {
    T x = f[F::kIn];
    bool take = true;
    if (f.wired(F::kRange)) {
      const auto* range = static_cast<const Range*>(f.slot(F::kRange));
      if (x > range->maximum) x = range->maximum;
      if (x < range->minimum) x = range->minimum;
      take = x == x;  // no range holds a not-a-number: such a sample is refused
    }
    if (take) tune = x;
  }

  const T lo = f[F::kLo];
  const T hi = f[F::kHi];
  const bool clamping = AllRgExecutedwMMM == 1;
  BoolWord limited = 0;
  if (clamping && tune >= hi) {
    tune = hi;
    limited = 1;
  }
  if (clamping && (!kExclusive || limited == 0) && tune <= lo) {
    tune = lo;
    limited = 1;
  }
  f[F::kLimited] = limited;

  f[F::kOut] = tune;
  f[F::kEnEntOut] = f.wired(F::kEnblEnter) ? f[F::kEnblEnter] : 0;
  f[F::kLoLimOut] = lo;
  f[F::kHiLimOut] = hi;
}

// Before the first pass the output already shows the tunable restored from the EE file.
template <ValueType V, const auto& kFields>
void sampledTuneStart(const BlockFrame& f) {
  using F = TuneFields<V, kFields>;
  f[F::kOut] = f[F::kTune];
}

constexpr Field<Bool> kBOut = fieldOf(kBoolFields, "SAMP_BTUNE");
constexpr Field<Bool> kBTune = fieldOf(kBoolFields, "TUNE");
constexpr Field<Bool> kBEdge = fieldOf(kBoolFields, "edge");
constexpr Field<Bool> kBIn = fieldOf(kBoolFields, "IN");
constexpr Field<Bool> kBSample = fieldOf(kBoolFields, "SAMPLE");

void sampledBoolStep(const BlockFrame& f) {
  BoolWord& tune = f[kBTune];
  if (risingSample(f, kBEdge, kBIn, kBSample)) tune = f[kBIn];
  f[kBOut] = tune;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "SAMP_TUNE", .fields = kRealFields, .step = sampledTuneStep<Real, kRealFields, RealTunableRange, true>,
     .start = sampledTuneStart<Real, kRealFields>},
    {.name = "SAMP_ITUNE", .fields = kIntFields, .step = sampledTuneStep<Int, kIntFields, IntTunableRange, false>,
     .start = sampledTuneStart<Int, kIntFields>},
    {.name = "SAMP_BTUNE", .fields = kBoolFields, .step = sampledBoolStep},
};

}  // namespace

std::span<const BlockTypeDef> sampledTuneTypes() { return kTypes; }
