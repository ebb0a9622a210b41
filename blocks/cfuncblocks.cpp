// Custom function blocks as block types: a user block holds its hand-written body as the block
// `_C_FUNC`, whose type is the body's name (`block _C_FUNC duplicate_chk`). The pins are the
// body's, in the order of its arrays: A_IN_n (real), I_IN_n (integer), B_IN_n (boolean), then
// A_OUT_n, I_OUT_n and B_OUT_n. A body indexes its arrays at fixed places, so every pin must be
// there and every input wired; I_OUT_1 is the error word that the repeat guard sets bits in.
//
// Each pass the step hands the body the inputs' present values and the outputs' own variables,
// which are the same addresses every pass, as a wrapper that binds them at its first call would.
// The body learns its group's period and the fixed size of its repeated pin group.
#include <array>
#include <cstdint>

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

constexpr int total(const CFuncPins& p) { return p[0] + p[1] + p[2] + p[3] + p[4] + p[5]; }
constexpr int atLeastOne(int n) { return n > 0 ? n : 1; }

template <const CFuncPins& kPins>
constexpr auto cFuncFields() {
  std::array<FieldDef, total(kPins)> f{};
  int at = 0;
  for (int kind = 0; kind < 6; ++kind)
    for (int k = 0; k < kPins[kind]; ++k)
      f[at++] = kind < kOutputKinds ? in(kNames[kind].text[k], kKinds[kind]) : out(kNames[kind].text[k], kKinds[kind]);
  return f;
}

template <CFuncBody kBody, const char* kName, const CFuncPins& kPins, std::int32_t kRepeat>
void cFuncStep(const BlockFrame& f) {
  double ai[atLeastOne(kPins[0])] = {};
  std::int32_t ii[atLeastOne(kPins[1])] = {};
  std::int32_t bi[atLeastOne(kPins[2])] = {};
  float* ao[atLeastOne(kPins[3])] = {};
  std::int32_t* io[atLeastOne(kPins[4])] = {};
  std::int32_t* bo[atLeastOne(kPins[5])] = {};
  int at = 0;
  for (int k = 0; k < kPins[0]; ++k) ai[k] = f.at<float>(at++);
  for (int k = 0; k < kPins[1]; ++k) ii[k] = f.at<std::int32_t>(at++);
  for (int k = 0; k < kPins[2]; ++k) bi[k] = f.at<std::int32_t>(at++);
  for (int k = 0; k < kPins[3]; ++k) ao[k] = &f.at<float>(at++);
  for (int k = 0; k < kPins[4]; ++k) io[k] = &f.at<std::int32_t>(at++);
  for (int k = 0; k < kPins[5]; ++k) bo[k] = &f.at<std::int32_t>(at++);
  std::int32_t repeat = kRepeat;
  kBody(kName, &repeat, ai, ii, bi, ao, io, bo, f.dt);
}

// The bodies offered on the sheets.
using namespace cfuncpins;

constexpr char kVlvName[] = "vlv_cnfg_check";
constexpr char kDupName[] = "duplicate_chk";
constexpr char kMapName[] = "map_check";
constexpr char kVibName[] = "c_ub1";
constexpr char kKb7Name[] = "kb7_demux";
constexpr auto kVlvFields = cFuncFields<kVlvCnfgCheck>();
constexpr auto kDupFields = cFuncFields<kDuplicateChk>();
constexpr auto kMapFields = cFuncFields<kMapCheck>();
constexpr auto kVibFields = cFuncFields<kCUb1>();
constexpr auto kKb7Fields = cFuncFields<kKb7Demux>();

constexpr BlockTypeDef kTypes[] = {
    {.name = kVlvName,
     .fields = kVlvFields,
     .step = cFuncStep<vlv_cnfg_check, kVlvName, kVlvCnfgCheck, kVlvCnfgCheckRepeat>},
    {.name = kDupName,
     .fields = kDupFields,
     .step = cFuncStep<duplicate_chk, kDupName, kDuplicateChk, kDuplicateChkRepeat>},
    {.name = kMapName, .fields = kMapFields, .step = cFuncStep<map_check, kMapName, kMapCheck, 0>},
    {.name = kVibName, .fields = kVibFields, .step = cFuncStep<c_ub1, kVibName, kCUb1, 0>},
    {.name = kKb7Name, .fields = kKb7Fields, .step = cFuncStep<kb7_demux, kKb7Name, kKb7Demux, 0>},
};

}  // namespace

std::span<const BlockTypeDef> customFunctionTypes() { return kTypes; }
