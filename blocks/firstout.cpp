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

// Frame: the summary, the two counters, then per entry SEL, latch word, ALM_NO, IN, then the
// reset and the override.
enum : int { kLatch1, kAny, kHorn, kFirst, kCount, kPassCount, kEntries };
enum : int { kSel, kLatched, kAlmNo, kIn, kEntrySize };

// kCount: entries latched since the last reset. kPassCount: the count right after the latest
// latch. FIRST_ALM goes to an entry that latches while either is 0: after a reset, and in
// ALM_LIST, which clears kPassCount every pass, also to the first entry latching in a pass.
template <bool kPerPass>
void firstOutStep(const BlockFrame& f) {
  const int n = f.repeat;
  const int rst = kEntries + n * kEntrySize;
  const int ovrd = rst + 1;
  auto entry = [&](int k, int member) -> std::int32_t& {
    return f.at<std::int32_t>(kEntries + k * kEntrySize + member);
  };
  std::int32_t& count = f.at<std::int32_t>(kCount);
  std::int32_t& passCount = f.at<std::int32_t>(kPassCount);

  if (f.wired(rst) && f.at<BoolWord>(rst) == 1) {
    f.at<BoolWord>(kHorn) = 0;
    f.at<BoolWord>(kLatch1) = 0;
    for (int k = 0; k < n; ++k) entry(k, kAlmNo) = entry(k, kSel) = entry(k, kLatched) = 0;
    f.at<std::int32_t>(kFirst) = 0;
    count = 0;
  }
  if (kPerPass) {
    f.at<BoolWord>(kHorn) = 0;
    passCount = 0;
    f.at<std::int32_t>(kFirst) = 0;
  }
  const bool overridden = f.wired(ovrd) && f.at<BoolWord>(ovrd) != 0;
  BoolWord any = 0;
  for (int k = 0; k < n; ++k) {
    if (entry(k, kIn) != 1) continue;
    if (entry(k, kLatched) == 0 && !overridden) {
      if (count == 0 || passCount == 0) f.at<std::int32_t>(kFirst) = k + 1;
      f.at<BoolWord>(kHorn) = 1;
      entry(k, kSel) = 1;
      f.at<BoolWord>(kLatch1) = 1;
      entry(k, kLatched) = 1;
      count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1u);
      passCount = count;
      entry(k, kAlmNo) = count;
    }
    any = 1;
  }
  f.at<BoolWord>(kAny) = any;
}

constexpr FieldDef kFields[] = {
    out("LATCH1", Bool), out("LOGICAL_OR", Bool), out("HORN", Bool), out("FIRST_ALM", Int),
    hidden("count", Int), hidden("pass_count", Int),
    outEach("SEL", Bool), hiddenEach("latched", Bool), outEach("ALM_NO", Int), inEach("IN", Bool),
    optionalIn("RST", Bool), optionalIn("OVRD", Bool),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "LOGICAL_OR", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = firstOutStep<false>},
    {.name = "ALM_LIST", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = firstOutStep<true>},
};

}  // namespace

std::span<const BlockTypeDef> firstOutTypes() { return kTypes; }
