// Value lists: LIST_k is a copy of input k, every pass, by the rules of the name blocks. A
// constant or tunable input is the block's IN_k, which sits right after its LIST_k.
#include "blocks/blockvalues.h"
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

constexpr int kMaxEntries = 255;

template <typename T>
void listStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k) f.at<T>(2 * k) = f.at<T>(2 * k + 1);
}

// The list with an enable: the entries follow their inputs while B_ENABLE is 1, else keep.
void enabledListStep(const BlockFrame& f) {
  if (f.at<std::int32_t>(0) != 1) return;
  for (int k = 0; k < f.repeat; ++k) f.at<std::int32_t>(1 + 2 * k) = f.at<std::int32_t>(2 + 2 * k);
}

void textListStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k)
    copyStoreString(static_cast<char*>(f.field[2 * k]), static_cast<const char*>(f.field[2 * k + 1]));
}

constexpr FieldDef kBoolList[] = {outEach("LIST", Bool), inEach("IN", Bool)};
constexpr FieldDef kRealList[] = {outEach("LIST", Real), inEach("IN", Real)};
constexpr FieldDef kIntList[] = {outEach("LIST", Int), inEach("IN", Int)};
constexpr FieldDef kEnabledIntList[] = {in("B_ENABLE", Bool), outEach("LIST", Int), inEach("IN", Int)};
constexpr FieldDef kTextList[] = {outEach("LIST", String), inEach("IN", String)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_LIST", .fields = kBoolList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<BoolWord>},
    {.name = "A_LIST", .fields = kRealList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<float>},
    {.name = "I_LIST", .fields = kIntList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<std::int32_t>},
    {.name = "I_LIST_EN", .fields = kEnabledIntList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = enabledListStep},
    {.name = "S_LIST", .fields = kTextList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = textListStep},
};

}  // namespace

std::span<const BlockTypeDef> listTypes() { return kTypes; }
