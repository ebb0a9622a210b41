// Value lists: LIST_k is a copy of input k, every pass, by the rules of the name blocks. A
// constant or tunable input is the block's IN_k, which sits right after its LIST_k.
#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/valuecopy.h"

namespace {

using namespace fields;

constexpr int kMaxEntries = 255;

constexpr FieldDef kBoolList[] = {outEach("LIST", Bool), inEach("IN", Bool)};
constexpr FieldDef kRealList[] = {outEach("LIST", Real), inEach("IN", Real)};
constexpr FieldDef kIntList[] = {outEach("LIST", Int), inEach("IN", Int)};
constexpr FieldDef kEnabledIntList[] = {in("B_ENABLE", Bool), outEach("LIST", Int), inEach("IN", Int)};
constexpr FieldDef kTextList[] = {outEach("LIST", String), inEach("IN", String)};

template <ValueType V, const auto& kFields>
void listStep(const BlockFrame& f) {
  static constexpr EachField<V> kList = fieldOf(kFields, "LIST");
  static constexpr EachField<V> kIn = fieldOf(kFields, "IN");
  for (int k = 0; k < f.repeat; ++k) assignValue<typename EachField<V>::Value>(f.slot(kList, k), f.slot(kIn, k));
}

// The list with an enable: the entries follow their inputs while B_ENABLE is 1, else keep.
constexpr Field<Bool> kEnable = fieldOf(kEnabledIntList, "B_ENABLE");
constexpr EachField<Int> kEnabledList = fieldOf(kEnabledIntList, "LIST");
constexpr EachField<Int> kEnabledIn = fieldOf(kEnabledIntList, "IN");

void enabledListStep(const BlockFrame& f) {
  if (f[kEnable] != 1) return;
  for (int k = 0; k < f.repeat; ++k) f.at(kEnabledList, k) = f.at(kEnabledIn, k);
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_LIST", .fields = kBoolList, .minRepeat = 1, .maxRepeat = kMaxEntries,
     .step = listStep<Bool, kBoolList>},
    {.name = "A_LIST", .fields = kRealList, .minRepeat = 1, .maxRepeat = kMaxEntries,
     .step = listStep<Real, kRealList>},
    {.name = "I_LIST", .fields = kIntList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<Int, kIntList>},
    {.name = "I_LIST_EN", .fields = kEnabledIntList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = enabledListStep},
    {.name = "S_LIST", .fields = kTextList, .minRepeat = 1, .maxRepeat = kMaxEntries,
     .step = listStep<String, kTextList>},
};

}  // namespace

std::span<const BlockTypeDef> listTypes() { return kTypes; }
