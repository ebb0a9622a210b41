// Texts chosen by number (I_TO_STR) and by condition (B_TO_STR).
//
// I_TO_STR shows TEXT_n for the first entry whose key equals its input, KEY_n where wired and n
// otherwise, and DEFAULT for any other value. B_TO_STR shows the text of the first input that is
// 1 and puts its number in MSG_SEL, or DEFAULT and 0 when none is. An unwired DEFAULT is the
// empty text. The texts are literals of the block, copied with a bound of 39 characters.
#include <cstdint>
#include <cstring>

#include "blocks/fielddefs.h"
#include "blocks/selectionparts.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxEntries = 255;

constexpr FieldDef kByNumber[] = {
    out("I_TO_STR", String),
    in("IN", Int),
    optionalIn("DEFAULT", String),
    {"KEY", FieldRole::Input, Int, true, true},
    inEach("TEXT", String),
};
constexpr FieldDef kByCondition[] = {
    out("B_TO_STR", String), out("MSG_SEL", Int), optionalIn("DEFAULT", String), inEach("IN", Bool), inEach("TEXT", String),
};

constexpr Field<String> kNumOut = fieldOf(kByNumber, "I_TO_STR");
constexpr Field<Int> kNumIn = fieldOf(kByNumber, "IN");
constexpr Field<String> kNumDefault = fieldOf(kByNumber, "DEFAULT");
constexpr EachField<Int> kKey = fieldOf(kByNumber, "KEY");
constexpr EachField<String> kNumText = fieldOf(kByNumber, "TEXT");

constexpr Field<String> kCondOut = fieldOf(kByCondition, "B_TO_STR");
constexpr Field<Int> kMsgSel = fieldOf(kByCondition, "MSG_SEL");
constexpr Field<String> kCondDefault = fieldOf(kByCondition, "DEFAULT");
constexpr EachField<Bool> kCond = fieldOf(kByCondition, "IN");
constexpr EachField<String> kCondText = fieldOf(kByCondition, "TEXT");

// Writes the whole string variable: the text's first 39 characters, zeros behind them, and the
// closing NUL whatever the text holds. An unwired text (a null slot) shows as the empty text.
void showText(char* dest, const void* textSlot) {
  const char* text = textSlot != nullptr ? static_cast<const char*>(textSlot) : "";
  std::strncpy(dest, text, kStoreStringBytes - 1);
  dest[kStoreStringBytes - 1] = '\0';
}

void textByNumberStep(const BlockFrame& f) {
  const std::int32_t value = f[kNumIn];
  for (int n = 1; n <= f.repeat; ++n) {
    if (value == (f.wired(kKey, n - 1) ? f.at(kKey, n - 1) : n)) return showText(f[kNumOut], f.slot(kNumText, n - 1));
  }
  showText(f[kNumOut], f.slot(kNumDefault));
}

void textByConditionStep(const BlockFrame& f) {
  for (int n = 1; n <= f.repeat; ++n) {
    if (f.at(kCond, n - 1) == 1) {
      f[kMsgSel] = n;
      return showText(f[kCondOut], f.slot(kCondText, n - 1));
    }
  }
  f[kMsgSel] = 0;
  showText(f[kCondOut], f.slot(kCondDefault));
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "I_TO_STR", .fields = kByNumber, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = textByNumberStep},
    {.name = "B_TO_STR", .fields = kByCondition, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = textByConditionStep},
};

}  // namespace

std::span<const BlockTypeDef> textTypes() { return kTypes; }
