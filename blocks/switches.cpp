// Two-way switches and N-input selectors.
//
// A switch passes NO while CTRL is 1 and NC otherwise: a word that holds a peer's raw value (a
// servo controller's active-demand word may read 2) takes the NC side. A selector passes
// IN_i for its index i in 1 .. N and keeps its output for any other index, so an index that
// points nowhere freezes the last selection rather than inventing a value.
#include <cstdint>

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "blocks/valuecopy.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxInputs = 255;

constexpr FieldDef kRealSw[] = {out("A_SW", Real), in("CTRL", Bool), in("NC", Real), in("NO", Real)};
constexpr FieldDef kBoolSw[] = {out("B_SW", Bool), in("CTRL", Bool), in("NC", Bool), in("NO", Bool)};
constexpr FieldDef kIntSw[] = {out("I_SW", Int), in("CTRL", Bool), in("NC", Int), in("NO", Int)};
constexpr FieldDef kTextSw[] = {out("S_SW", String), in("CTRL", Bool), in("NC", String), in("NO", String)};
constexpr FieldDef kTimeSw[] = {out("T_SW", Time), in("CTRL", Bool), in("NC", Time), in("NO", Time)};

constexpr FieldDef kRealMux[] = {out("A_MUX_N_1", Real), in("SEL", Int), inEach("IN", Real)};
constexpr FieldDef kBoolMux[] = {out("B_MUX_N_1", Bool), in("SEL", Int), inEach("IN", Bool)};
constexpr FieldDef kIntMux[] = {out("I_MUX_N_1", Int), in("SEL", Int), inEach("IN", Int)};
constexpr FieldDef kTextMux[] = {out("S_MUX_N_1", String), in("SEL", Int), inEach("IN", String)};

// The output is each type's first field, named after the type.
template <ValueType V, const auto& kFields>
void switchStep(const BlockFrame& f) {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<Bool> kCtrl = fieldOf(kFields, "CTRL");
  static constexpr Field<V> kNc = fieldOf(kFields, "NC");
  static constexpr Field<V> kNo = fieldOf(kFields, "NO");
  assignValue<typename Field<V>::Value>(f.slot(kOut), f[kCtrl] == 1 ? f.slot(kNo) : f.slot(kNc));
}

template <ValueType V, const auto& kFields>
void muxStep(const BlockFrame& f) {
  static constexpr Field<V> kOut = fieldOf(kFields, kFields[0].name);
  static constexpr Field<Int> kSel = fieldOf(kFields, "SEL");
  static constexpr EachField<V> kIn = fieldOf(kFields, "IN");
  const std::int32_t i = f[kSel];
  if (i < 1 || i > f.repeat) return;
  assignValue<typename Field<V>::Value>(f.slot(kOut), f.slot(kIn, i - 1));
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_SW", .fields = kRealSw, .step = switchStep<Real, kRealSw>},
    {.name = "B_SW", .fields = kBoolSw, .step = switchStep<Bool, kBoolSw>},
    {.name = "I_SW", .fields = kIntSw, .step = switchStep<Int, kIntSw>},
    {.name = "S_SW", .fields = kTextSw, .step = switchStep<String, kTextSw>},
    {.name = "T_SW", .fields = kTimeSw, .step = switchStep<Time, kTimeSw>},
    {.name = "A_MUX_N", .fields = kRealMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<Real, kRealMux>},
    {.name = "B_MUX_N", .fields = kBoolMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<Bool, kBoolMux>},
    {.name = "I_MUX_N", .fields = kIntMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<Int, kIntMux>},
    {.name = "S_MUX_N", .fields = kTextMux, .minRepeat = 1, .maxRepeat = kMaxInputs,
     .step = muxStep<String, kTextMux>},
};

}  // namespace

std::span<const BlockTypeDef> switchTypes() { return kTypes; }
