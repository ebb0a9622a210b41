// Latched alarm and event lists (LATCH_AE): N boolean inputs, each latched on the pass that first
// sees it at 1, kept in the order they arrived with the time of arrival, until a reset finds the
// input back at 0. The list drives a horn and a summary, names the first-out entry and hands
// every change to the event log.
//
// Booleans are true when exactly 1. The time of day (TOD) is optional: a list without it keeps
// no special times, so its reset edge and its complete clearing are no changes of the list
// (neither counted nor logged); its entries take their TIME_n, or {0, 0}.
#include <algorithm>
#include <cstdint>

#include "blocks/families.h"
#include "blocks/fielddefs.h"
#include "blocks/latchevents.h"
#include "data/vartables.h"
#include "platform/timevalue.h"

namespace {

using namespace fields;

constexpr int kMaxEntries = 255;

LatchEventSink eventSink = nullptr;

// The outputs, then per entry its input, latch, SEL, ALM_NO, EV_TM, time source and one slot of
// the arrival order, then the inputs after the group and the list's state. An entry the sheet
// wires to a constant reads a word of the list set at start. The arrival order, the change flag
// and the new-entry flag are the list's own table, not words of the value arrays.
constexpr FieldDef kFields[] = {
    // STATE_CNT is no variable of the sheet, but the service tool reads it under this name.
    out("LATCH_AE", Bool), out("LOGICAL_OR", Bool), out("HORN", Bool), out("FIRST_ALM", Int), hidden("STATE_CNT", Int),
    inEachWord("IN", Bool), hiddenEach("latched", Bool), outEach("SEL", Bool), outEach("ALM_NO", Int),
    outEach("EV_TM", Time), optionalInEach("TIME", Time), ownEach("order", Int),
    optionalIn("FA_RST", Bool), optionalIn("OVRD", Bool), optionalIn("RST", Bool), optionalIn("ACK", Bool),
    optionalIn("TOD", Time),
    hidden("count", Int), hidden("last", Int), hidden("rst_mem", Bool), hidden("ack_mem", Bool),
    hidden("rst_time", Time), hidden("ack_time", Time), hidden("clr_time", Time),
    own("changed", Bool), own("new_red", Int),
};
constexpr Field<Bool> kLatchAe = fieldOf(kFields, "LATCH_AE");
constexpr Field<Bool> kAny = fieldOf(kFields, "LOGICAL_OR");
constexpr Field<Bool> kHorn = fieldOf(kFields, "HORN");
constexpr Field<Int> kFirst = fieldOf(kFields, "FIRST_ALM");
constexpr Field<Int> kStateCnt = fieldOf(kFields, "STATE_CNT");
constexpr EachField<Bool> kIn = fieldOf(kFields, "IN");
constexpr EachField<Bool> kLatched = fieldOf(kFields, "latched");
constexpr EachField<Bool> kSel = fieldOf(kFields, "SEL");
constexpr EachField<Int> kAlmNo = fieldOf(kFields, "ALM_NO");
constexpr EachField<Time> kEvTm = fieldOf(kFields, "EV_TM");
constexpr EachField<Time> kTimeSrc = fieldOf(kFields, "TIME");
constexpr EachField<Int> kOrder = fieldOf(kFields, "order");
constexpr Field<Bool> kFaRst = fieldOf(kFields, "FA_RST");
constexpr Field<Bool> kOvrd = fieldOf(kFields, "OVRD");
constexpr Field<Bool> kRst = fieldOf(kFields, "RST");
constexpr Field<Bool> kAck = fieldOf(kFields, "ACK");
constexpr Field<Time> kTod = fieldOf(kFields, "TOD");
constexpr Field<Int> kCount = fieldOf(kFields, "count");
constexpr Field<Int> kLast = fieldOf(kFields, "last");
constexpr Field<Bool> kRstMem = fieldOf(kFields, "rst_mem");
constexpr Field<Bool> kAckMem = fieldOf(kFields, "ack_mem");
constexpr Field<Time> kRstTime = fieldOf(kFields, "rst_time");
constexpr Field<Time> kAckTime = fieldOf(kFields, "ack_time");
constexpr Field<Time> kClrTime = fieldOf(kFields, "clr_time");
constexpr Field<Bool> kChanged = fieldOf(kFields, "changed");
constexpr Field<Int> kNewRed = fieldOf(kFields, "new_red");

class LatchList {
 public:
  explicit LatchList(const BlockFrame& f) : f_(f), n_(f.repeat) {}

  void pass() {
    f_[kChanged] = 0;
    count() = std::clamp(count(), 0, n_);
    reorder();
    resetEdge();
    if (isOne(kRst)) resetClearing();
    if (count() == 0 && f_[kLatchAe] == 1) f_[kLatchAe] = f_[kHorn] = 0;
    acknowledge();
    if (isOne(kFaRst)) f_[kLast] = f_[kFirst] = 0;
    scan();
    if (f_[kChanged] != 0) {
      const auto next = static_cast<std::uint32_t>(f_[kStateCnt]) + 1u;
      f_[kStateCnt] = next == 0 ? 1 : static_cast<std::int32_t>(next);
    }
  }

 private:
  bool isOne(Field<Bool> h) const { return f_.wired(h) && f_[h] == 1; }
  bool keepsTimes() const { return f_.wired(kTod); }
  std::int32_t& count() const { return f_[kCount]; }
  // Entry e is 1..N; slot k of the arrival order 0..N-1.
  template <typename Handle>
  auto& entry(int e, Handle member) const {
    return f_.at(member, e - 1);
  }
  std::int32_t& slot(int k) const { return f_.at(kOrder, k); }

  void markChanged() { f_[kChanged] = 1; }
  void hand(std::int32_t e, const TimeValue* t) const {
    if (eventSink) eventSink(&f_[kLatchAe], e, t);
  }
  // A special event of a list that keeps times: its time, a change, a line of the log.
  void special(Field<Time> timeWord, std::int32_t e, TimeValue at) {
    f_[timeWord] = at;
    markChanged();
    hand(n_ + e, &f_[timeWord]);
  }

  void resetEdge() {
    if (!isOne(kRst)) {
      f_[kRstMem] = 0;
      return;
    }
    if (f_[kRstMem] != 0) return;
    f_[kRstMem] = 1;
    if (keepsTimes()) special(kRstTime, 1, f_[kTod]);
  }

  void clearEntry(int e) const {
    entry(e, kLatched) = entry(e, kSel) = entry(e, kAlmNo) = 0;
    entry(e, kEvTm) = {0, 0};
  }

  // Moves the non-zero slots to the front, in their order, and renumbers their entries.
  void compact() const {
    int kept = 0;
    for (int k = 0; k < n_; ++k) {
      const std::int32_t e = slot(k);
      slot(k) = 0;
      if (e < 1 || e > n_) continue;
      slot(kept) = e;
      entry(e, kAlmNo) = ++kept;
    }
    count() = kept;
  }

  // The arrival order is the list's own table, which a resynchronisation from the partner does
  // not carry; the value words do, and each latched entry's ALM_NO is its place in the order. An
  // order that no longer matches them (a slot out of step with its entry, a slot still filled past
  // the count, a latched entry missing) is rebuilt from them: each latched entry at its ALM_NO
  // where that place is free, the others after them in table order, so that every latched entry
  // stands there once and a reset can clear it.
  void reorder() const {
    if (orderMatches()) return;
    for (int k = 0; k < n_; ++k) slot(k) = 0;
    for (int e = 1; e <= n_; ++e) {
      const std::int32_t at = entry(e, kAlmNo);
      if (entry(e, kLatched) != 0 && at >= 1 && at <= count() && slot(at - 1) == 0) slot(at - 1) = e;
    }
    compact();
    for (int e = 1; e <= n_; ++e)
      if (entry(e, kLatched) != 0 && !inOrder(e)) {
        slot(count()) = e;
        entry(e, kAlmNo) = ++count();
      }
  }

  bool inOrder(int e) const {
    const std::int32_t at = entry(e, kAlmNo);
    return at >= 1 && at <= count() && slot(at - 1) == e;
  }

  bool orderMatches() const {
    for (int k = 0; k < n_; ++k) {
      const std::int32_t e = slot(k);
      if (k >= count() ? e != 0 : e < 1 || e > n_ || entry(e, kLatched) == 0 || entry(e, kAlmNo) != k + 1)
        return false;
    }
    for (int e = 1; e <= n_; ++e)
      if (entry(e, kLatched) != 0 && !inOrder(e)) return false;
    return true;
  }

  void resetClearing() {
    const bool overridden = isOne(kOvrd);
    int cleared = 0;
    for (int k = 0; k < count(); ++k) {
      const std::int32_t e = slot(k);
      if (e < 1 || e > n_) continue;
      if (entry(e, kIn) == 1 && !overridden) continue;
      slot(k) = 0;
      clearEntry(e);
      ++cleared;
    }
    f_[kFirst] = slot(0);
    if (cleared == 0) return;
    compact();
    if (count() != 0) return;
    f_[kLatchAe] = f_[kHorn] = 0;
    if (!keepsTimes()) return;
    // Just after the reset of the same pass, carried into the seconds so that the time stays a
    // valid one for every reader.
    const TimeValue oneMicrosecond{0, 1};
    special(kClrTime, 2, timer_add(&f_[kTod], &oneMicrosecond));
  }

  void acknowledge() {
    if (!isOne(kAck)) {
      f_[kAckMem] = 0;
      return;
    }
    f_[kHorn] = 0;
    if (f_[kAckMem] != 0) return;
    f_[kAckMem] = 1;
    if (keepsTimes()) special(kAckTime, 3, f_[kTod]);
  }

  // An entry whose SEL was written to 0 from outside while it was latched leaves the arrival
  // order too, so that each entry stands there at most once.
  void dropFromOrder(int e) const {
    for (int k = 0; k < count(); ++k)
      if (slot(k) == e) slot(k) = 0;
    compact();
  }

  void scan() {
    const bool overridden = isOne(kOvrd);
    BoolWord any = 0;
    for (int e = 1; e <= n_; ++e) {
      const bool active = entry(e, kIn) == 1;
      if (active && entry(e, kLatched) == 0 && !overridden && count() < n_) {
        if (count() == 0 || f_[kLast] == 0) f_[kFirst] = e;
        f_[kHorn] = f_[kLatchAe] = entry(e, kSel) = entry(e, kLatched) = 1;
        markChanged();
        slot(count()) = e;
        if (f_[kNewRed] <= 1) ++f_[kNewRed];
        f_[kLast] = ++count();
        entry(e, kAlmNo) = count();
        entry(e, kEvTm) = f_.wired(kTimeSrc, e - 1) ? entry(e, kTimeSrc)
                          : keepsTimes()                  ? f_[kTod]
                                                          : TimeValue{0, 0};
        hand(e, &entry(e, kEvTm));
      } else if (entry(e, kSel) == 0) {
        if (entry(e, kLatched) != 0) dropFromOrder(e);
        clearEntry(e);
      }
      if (active) any = 1;
    }
    f_[kAny] = any;
  }

  const BlockFrame& f_;
  const int n_;
};

void latchAeStep(const BlockFrame& f) { LatchList(f).pass(); }


constexpr BlockTypeDef kTypes[] = {
    {.name = "LATCH_AE", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = latchAeStep},
};

}  // namespace

void setLatchEventSink(LatchEventSink sink) { eventSink = sink; }

std::span<const BlockTypeDef> latchListTypes() { return kTypes; }
