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

// Writes the whole string variable: the text's first 39 characters, zeros behind them, and the
// closing NUL whatever the text holds.
void showText(const BlockFrame& f, int outIndex, int textIndex) {
  char* dest = static_cast<char*>(f.field[outIndex]);
  const char* text = f.wired(textIndex) ? static_cast<const char*>(f.field[textIndex]) : "";
  std::strncpy(dest, text, kStoreStringBytes - 1);
  dest[kStoreStringBytes - 1] = '\0';
}

enum : int { kNumOut, kNumIn, kNumDefault, kFirstKeyed };

void textByNumberStep(const BlockFrame& f) {
  const std::int32_t value = f.at<std::int32_t>(kNumIn);
  for (int n = 1; n <= f.repeat; ++n) {
    const int key = kFirstKeyed + 2 * (n - 1);
    if (value == (f.wired(key) ? f.at<std::int32_t>(key) : n)) return showText(f, kNumOut, key + 1);
  }
  showText(f, kNumOut, kNumDefault);
}

enum : int { kCondOut, kMsgSel, kCondDefault, kFirstCond };

void textByConditionStep(const BlockFrame& f) {
  for (int n = 1; n <= f.repeat; ++n) {
    const int in = kFirstCond + 2 * (n - 1);
    if (f.at<BoolWord>(in) == 1) {
      f.at<std::int32_t>(kMsgSel) = n;
      return showText(f, kCondOut, in + 1);
    }
  }
  f.at<std::int32_t>(kMsgSel) = 0;
  showText(f, kCondOut, kCondDefault);
}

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

constexpr BlockTypeDef kTypes[] = {
    {.name = "I_TO_STR", .fields = kByNumber, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = textByNumberStep},
    {.name = "B_TO_STR", .fields = kByCondition, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = textByConditionStep},
};

}  // namespace

std::span<const BlockTypeDef> textTypes() { return kTypes; }
