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

enum : int { kOut, kEnblEnter, kTune, kLimited, kEnEntOut, kLoLimOut, kHiLimOut, kEdge, kIn, kSample, kLo, kHi, kRange };

// Step 1; true when this pass takes a sample.
bool risingSample(const BlockFrame& f, int edgeIndex, int inIndex, int sampleIndex) {
  BoolWord& edge = f.at<BoolWord>(edgeIndex);
  if (!f.wired(sampleIndex) || f.at<BoolWord>(sampleIndex) != 1) {
    edge = 0;
    return false;
  }
  if (edge != 0) return false;
  edge = 1;
  return f.wired(inIndex);
}

template <typename T, typename Range, bool kExclusive>
void sampledTuneStep(const BlockFrame& f) {
  T& tune = f.at<T>(kTune);
  if (risingSample(f, kEdge, kIn, kSample)) {
    T x = f.at<T>(kIn);
    bool take = true;
    if (f.wired(kRange)) {
      const auto* range = static_cast<const Range*>(f.field[kRange]);
      if (x > range->maximum) x = range->maximum;
      if (x < range->minimum) x = range->minimum;
      take = x == x;  // no range holds a not-a-number: such a sample is refused
    }
    if (take) tune = x;
  }

  const T lo = f.at<T>(kLo);
  const T hi = f.at<T>(kHi);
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
  f.at<BoolWord>(kLimited) = limited;

  f.at<T>(kOut) = tune;
  f.at<BoolWord>(kEnEntOut) = f.wired(kEnblEnter) ? f.at<BoolWord>(kEnblEnter) : 0;
  f.at<T>(kLoLimOut) = lo;
  f.at<T>(kHiLimOut) = hi;
}

// Before the first pass the output already shows the tunable restored from the EE file.
template <typename T>
void sampledTuneStart(const BlockFrame& f) {
  f.at<T>(kOut) = f.at<T>(kTune);
}

enum : int { kBOut, kBTune, kBEdge, kBIn, kBSample };

void sampledBoolStep(const BlockFrame& f) {
  BoolWord& tune = f.at<BoolWord>(kBTune);
  if (risingSample(f, kBEdge, kBIn, kBSample)) tune = f.at<BoolWord>(kBIn);
  f.at<BoolWord>(kBOut) = tune;
}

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

constexpr BlockTypeDef kTypes[] = {
    {.name = "SAMP_TUNE", .fields = kRealFields, .step = sampledTuneStep<float, RealTunableRange, true>,
     .start = sampledTuneStart<float>},
    {.name = "SAMP_ITUNE", .fields = kIntFields, .step = sampledTuneStep<std::int32_t, IntTunableRange, false>,
     .start = sampledTuneStart<std::int32_t>},
    {.name = "SAMP_BTUNE", .fields = kBoolFields, .step = sampledBoolStep},
};

}  // namespace

std::span<const BlockTypeDef> sampledTuneTypes() { return kTypes; }
