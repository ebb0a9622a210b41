// First-out lists: which of N conditions came first, and in what order the others followed.
//
// Each input that equals 1 while its entry is not latched (and no override holds) latches the
// entry: SEL_n = 1, the arrival count goes up and becomes ALM_NO_n, HORN and LATCH1 go to 1.
// FIRST_ALM names the entry that latched first, the lowest-numbered one when several latch in
// the same pass. A reset of 1 clears the entries before the inputs are looked at, so an input
// still at 1 latches again in the same pass. LOGICAL_OR is any input at 1 now, latched,
// overridden or not.
//
// LOGICAL_OR latches: its outputs hold until the next reset. ALM_LIST starts every pass afresh
// in HORN and FIRST_ALM; with its reset held at 1 the list shows exactly the inputs present, and
// FIRST_ALM the lowest of them, which is how the inhibit-reason lists use it.
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxEntries = 255;

// The summary, the two counters, then per entry SEL, latch word, ALM_NO, IN, then the reset and
// the override.
constexpr FieldDef kFields[] = {
    out("LATCH1", Bool), out("LOGICAL_OR", Bool), out("HORN", Bool), out("FIRST_ALM", Int),
    hidden("count", Int), hidden("pass_count", Int),
    outEach("SEL", Bool), hiddenEach("latched", Bool), outEach("ALM_NO", Int), inEach("IN", Bool),
    optionalIn("RST", Bool), optionalIn("OVRD", Bool),
};
constexpr Field<Bool> kLatch1 = fieldOf(kFields, "LATCH1");
constexpr Field<Bool> kAny = fieldOf(kFields, "LOGICAL_OR");
constexpr Field<Bool> kHorn = fieldOf(kFields, "HORN");
constexpr Field<Int> kFirst = fieldOf(kFields, "FIRST_ALM");
constexpr Field<Int> kCount = fieldOf(kFields, "count");
constexpr Field<Int> kPassCount = fieldOf(kFields, "pass_count");
constexpr EachField<Bool> kSel = fieldOf(kFields, "SEL");
constexpr EachField<Bool> kLatched = fieldOf(kFields, "latched");
constexpr EachField<Int> kAlmNo = fieldOf(kFields, "ALM_NO");
constexpr EachField<Bool> kIn = fieldOf(kFields, "IN");
constexpr Field<Bool> kRst = fieldOf(kFields, "RST");
constexpr Field<Bool> kOvrd = fieldOf(kFields, "OVRD");

// kCount: entries latched since the last reset. kPassCount: the count right after the latest
// latch. FIRST_ALM goes to an entry that latches while either is 0: after a reset, and in
// ALM_LIST, which clears kPassCount every pass, also to the first entry latching in a pass.
template <bool kPerPass>
void firstOutStep(const BlockFrame& f) {
  const int n = f.repeat;
  std::int32_t& count = f[kCount];
  std::int32_t& passCount = f[kPassCount];

  if (f.wired(kRst) && f[kRst] == 1) {
    f[kHorn] = 0;
    f[kLatch1] = 0;
    for (int k = 0; k < n; ++k) f.at(kAlmNo, k) = f.at(kSel, k) = f.at(kLatched, k) = 0;
    f[kFirst] = 0;
    count = 0;
  }
  if (kPerPass) {
    f[kHorn] = 0;
    passCount = 0;
    f[kFirst] = 0;
  }
  const bool overridden = f.wired(kOvrd) && f[kOvrd] != 0;
  BoolWord any = 0;
  for (int k = 0; k < n; ++k) {
    if (f.at(kIn, k) != 1) continue;
    if (f.at(kLatched, k) == 0 && !overridden) {
      if (count == 0 || passCount == 0) f[kFirst] = k + 1;
      f[kHorn] = 1;
      f.at(kSel, k) = 1;
      f[kLatch1] = 1;
      f.at(kLatched, k) = 1;
      count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
      passCount = count;
      f.at(kAlmNo, k) = count;
    }
    any = 1;
  }
  f[kAny] = any;
}

constexpr BlockTypeDef kTypes[] = {
    {.name = "LOGICAL_OR", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = firstOutStep<false>},
    {.name = "ALM_LIST", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = firstOutStep<true>},
};

}  // namespace

std::span<const BlockTypeDef> firstOutTypes() { return kTypes; }
