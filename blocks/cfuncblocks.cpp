// Custom function blocks as block types: a user block holds its hand-written body as the block
// `_C_FUNC`, whose type is the body's name (`block _C_FUNC duplicate_chk`). The pins are the
// body's, in the order of its arrays: A_IN_n (real), I_IN_n (integer), B_IN_n (boolean), then
// A_OUT_n, I_OUT_n and B_OUT_n. A body indexes its arrays at fixed places, so every pin must be
// there and every input wired; I_OUT_1 is the error word that the repeat guard sets bits in. The
// hidden text word `name` after the pins is the name the body is called with (blocks/cfuncstep.h),
// a word of the block's own table rather than of mr_c.
#include <array>
#include <cstdint>

#include "blocks/cfuncstep.h"
#include "blocks/customfunc.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/numberednames.h"

namespace {

using namespace fields;

constexpr int kMostPins = 32;
constexpr NumberedNames<kMostPins> kNames[] = {
    {"A_IN_", ""}, {"I_IN_", ""}, {"B_IN_", ""}, {"A_OUT_", ""}, {"I_OUT_", ""}, {"B_OUT_", ""},
};
constexpr ValueType kKinds[] = {Real, Int, Bool, Real, Int, Bool};
constexpr int kOutputKinds = 3;

template <const CFuncPins& kPins>
constexpr auto cFuncFields() {
  std::array<FieldDef, cfuncstep::pinCount(kPins) + 1> f{};
  int at = 0;
  for (int kind = 0; kind < 6; ++kind)
    for (int k = 0; k < kPins[kind]; ++k)
      f[at++] = kind < kOutputKinds ? in(kNames[kind].text[k], kKinds[kind]) : out(kNames[kind].text[k], kKinds[kind]);
  f[at] = own("name", String);
  return f;
}

// The bodies offered on the sheets.
using namespace cfuncpins;

constexpr auto kVlvFields = cFuncFields<kVlvCnfgCheck>();
constexpr auto kDupFields = cFuncFields<kDuplicateChk>();
constexpr auto kMapFields = cFuncFields<kMapCheck>();
constexpr auto kVibFields = cFuncFields<kCUb1>();
constexpr auto kKb7Fields = cFuncFields<kKb7Demux>();
constexpr auto kRevMapFields = cFuncFields<kRevMap>();
constexpr auto kKCalcFields = cFuncFields<kKCalc>();
constexpr auto kOptiRatioFields = cFuncFields<kOptiRatio>();
constexpr auto kRatioFdbkFields = cFuncFields<kRatioLimFdbk>();

// A body's per-frame companion, as a block of the sheet `_GENERIC`: the group calls it with the
// block's three outputs, which it leaves as they start.
constexpr FieldDef kCompanionFields[] = {out("A_OUT_1", Real), out("I_OUT_1", Int), out("B_OUT_1", Bool)};
constexpr Field<Real> kCompanionReal = fieldOf(kCompanionFields, "A_OUT_1");
constexpr Field<Int> kCompanionInt = fieldOf(kCompanionFields, "I_OUT_1");
constexpr Field<Bool> kCompanionBool = fieldOf(kCompanionFields, "B_OUT_1");

void companionStep(const BlockFrame& f) { cFuncCompanion(&f[kCompanionReal], &f[kCompanionInt], &f[kCompanionBool]); }

// The optimiser's sequence lives in the body's static state, which a restart of the application in
// the same process does not reload: each start puts it back where power-up has it, so that no
// status, fault or latched test value of the run before stands in the new one.
void optiRatioStart(const BlockFrame&) { optiRatioPowerUp(); }

constexpr BlockTypeDef kTypes[] = {
    {.name = "vlv_cnfg_check",
     .fields = kVlvFields,
     .step = cFuncStep<vlv_cnfg_check, kVlvCnfgCheck, kVlvCnfgCheckRepeat>},
    {.name = "duplicate_chk",
     .fields = kDupFields,
     .step = cFuncStep<duplicate_chk, kDuplicateChk, kDuplicateChkRepeat>},
    {.name = "map_check", .fields = kMapFields, .step = cFuncStep<map_check, kMapCheck, 0>},
    {.name = "c_ub1", .fields = kVibFields, .step = cFuncStep<c_ub1, kCUb1, 0>},
    {.name = "kb7_demux", .fields = kKb7Fields, .step = cFuncStep<kb7_demux, kKb7Demux, 0>},
    {.name = "rev_map", .fields = kRevMapFields, .step = cFuncStep<rev_map, kRevMap, 0>},
    {.name = "k_calc", .fields = kKCalcFields, .step = cFuncStep<k_calc, kKCalc, 0>},
    {.name = "opti_ratio",
     .fields = kOptiRatioFields,
     .step = cFuncStep<opti_ratio, kOptiRatio, 0>,
     .start = optiRatioStart},
    {.name = "ratio_lim_fdbk", .fields = kRatioFdbkFields, .step = cFuncStep<ratio_lim_fdbk, kRatioLimFdbk, 0>},
    {.name = "C_COMPANION", .fields = kCompanionFields, .step = companionStep},
};

}  // namespace

std::span<const BlockTypeDef> customFunctionTypes() { return kTypes; }
