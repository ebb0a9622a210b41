// Two-way switches and N-input selectors.
//
// A switch passes NO while CTRL is true (any nonzero word) and NC otherwise. A selector passes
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

enum : int { kSwOut, kCtrl, kNc, kNo };

template <typename T>
void switchStep(const BlockFrame& f) {
  assignValue<T>(f.field[kSwOut], f.field[f.at<BoolWord>(kCtrl) != 0 ? kNo : kNc]);
}

enum : int { kMuxOut, kSel, kFirstIn };

template <typename T>
void muxStep(const BlockFrame& f) {
  const std::int32_t i = f.at<std::int32_t>(kSel);
  if (i < 1 || i > f.repeat) return;
  assignValue<T>(f.field[kMuxOut], f.field[kFirstIn + i - 1]);
}

constexpr FieldDef kRealSw[] = {out("A_SW", Real), in("CTRL", Bool), in("NC", Real), in("NO", Real)};
constexpr FieldDef kBoolSw[] = {out("B_SW", Bool), in("CTRL", Bool), in("NC", Bool), in("NO", Bool)};
constexpr FieldDef kIntSw[] = {out("I_SW", Int), in("CTRL", Bool), in("NC", Int), in("NO", Int)};
constexpr FieldDef kTextSw[] = {out("S_SW", String), in("CTRL", Bool), in("NC", String), in("NO", String)};
constexpr FieldDef kTimeSw[] = {out("T_SW", Time), in("CTRL", Bool), in("NC", Time), in("NO", Time)};

constexpr FieldDef kRealMux[] = {out("A_MUX_N_1", Real), in("SEL", Int), inEach("IN", Real)};
constexpr FieldDef kBoolMux[] = {out("B_MUX_N_1", Bool), in("SEL", Int), inEach("IN", Bool)};
constexpr FieldDef kIntMux[] = {out("I_MUX_N_1", Int), in("SEL", Int), inEach("IN", Int)};
constexpr FieldDef kTextMux[] = {out("S_MUX_N_1", String), in("SEL", Int), inEach("IN", String)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_SW", .fields = kRealSw, .step = switchStep<float>},
    {.name = "B_SW", .fields = kBoolSw, .step = switchStep<BoolWord>},
    {.name = "I_SW", .fields = kIntSw, .step = switchStep<std::int32_t>},
    {.name = "S_SW", .fields = kTextSw, .step = switchStep<StoreString>},
    {.name = "T_SW", .fields = kTimeSw, .step = switchStep<TimeValue>},
    {.name = "A_MUX_N", .fields = kRealMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<float>},
    {.name = "B_MUX_N", .fields = kBoolMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<BoolWord>},
    {.name = "I_MUX_N", .fields = kIntMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<std::int32_t>},
    {.name = "S_MUX_N", .fields = kTextMux, .minRepeat = 1, .maxRepeat = kMaxInputs, .step = muxStep<StoreString>},
};

}  // namespace

std::span<const BlockTypeDef> switchTypes() { return kTypes; }
