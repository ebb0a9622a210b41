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

void textListStep(const BlockFrame& f) {
  for (int k = 0; k < f.repeat; ++k)
    copyStoreString(static_cast<char*>(f.field[2 * k]), static_cast<const char*>(f.field[2 * k + 1]));
}

constexpr FieldDef kBoolList[] = {outEach("LIST", Bool), inEach("IN", Bool)};
constexpr FieldDef kRealList[] = {outEach("LIST", Real), inEach("IN", Real)};
constexpr FieldDef kIntList[] = {outEach("LIST", Int), inEach("IN", Int)};
constexpr FieldDef kTextList[] = {outEach("LIST", String), inEach("IN", String)};

constexpr BlockTypeDef kTypes[] = {
    {.name = "B_LIST", .fields = kBoolList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<BoolWord>},
    {.name = "A_LIST", .fields = kRealList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<float>},
    {.name = "I_LIST", .fields = kIntList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = listStep<std::int32_t>},
    {.name = "S_LIST", .fields = kTextList, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = textListStep},
};

}  // namespace

std::span<const BlockTypeDef> listTypes() { return kTypes; }
