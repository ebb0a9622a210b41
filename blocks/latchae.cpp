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

// Frame: the outputs, then per entry its input, latch, SEL, ALM_NO, EV_TM, time source and one
// slot of the arrival order, then the inputs after the group and the list's state.
enum : int { kLatchAe, kAny, kHorn, kFirst, kStateCnt, kEntries };
enum : int { kIn, kLatched, kSel, kAlmNo, kEvTm, kTimeSrc, kOrder, kEntrySize };
enum : int { kFaRst, kOvrd, kRst, kAck, kTod, kCount, kLast, kRstMem, kAckMem, kRstTime, kAckTime, kClrTime,
             kChanged, kNewRed, kTailSize };

class LatchList {
 public:
  explicit LatchList(const BlockFrame& f) : f_(f), n_(f.repeat), tail_(kEntries + f.repeat * kEntrySize) {}

  void pass() {
    tail(kChanged) = 0;
    count() = std::clamp(count(), 0, n_);
    resetEdge();
    if (isOne(kRst)) resetClearing();
    if (count() == 0 && head(kLatchAe) == 1) head(kLatchAe) = head(kHorn) = 0;
    acknowledge();
    if (isOne(kFaRst)) tail(kLast) = head(kFirst) = 0;
    scan();
    if (tail(kChanged) != 0) {
      const auto next = static_cast<std::uint32_t>(head(kStateCnt)) + 1u;
      head(kStateCnt) = next == 0 ? 1 : static_cast<std::int32_t>(next);
    }
  }

 private:
  std::int32_t& head(int i) const { return f_.at<std::int32_t>(i); }
  std::int32_t& tail(int i) const { return f_.at<std::int32_t>(tail_ + i); }
  TimeValue& time(int i) const { return f_.at<TimeValue>(tail_ + i); }
  bool isOne(int i) const { return f_.wired(tail_ + i) && f_.at<BoolWord>(tail_ + i) == 1; }
  bool keepsTimes() const { return f_.wired(tail_ + kTod); }
  std::int32_t& count() const { return tail(kCount); }
  // Entry e is 1..N; slot k of the arrival order 0..N-1.
  static int at(int e, int member) { return kEntries + (e - 1) * kEntrySize + member; }
  std::int32_t& entry(int e, int member) const { return f_.at<std::int32_t>(at(e, member)); }
  TimeValue& entryTime(int e, int member) const { return f_.at<TimeValue>(at(e, member)); }
  std::int32_t& slot(int k) const { return entry(k + 1, kOrder); }

  void markChanged() { tail(kChanged) = 1; }
  void hand(std::int32_t e, const TimeValue* t) const {
    if (eventSink) eventSink(&f_.at<BoolWord>(kLatchAe), e, t);
  }
  // A special event of a list that keeps times: its time, a change, a line of the log.
  void special(int timeWord, std::int32_t e, TimeValue at) {
    time(timeWord) = at;
    markChanged();
    hand(n_ + e, &time(timeWord));
  }

  void resetEdge() {
    if (!isOne(kRst)) {
      tail(kRstMem) = 0;
      return;
    }
    if (tail(kRstMem) != 0) return;
    tail(kRstMem) = 1;
    if (keepsTimes()) special(kRstTime, 1, time(kTod));
  }

  void clearEntry(int e) const {
    entry(e, kLatched) = entry(e, kSel) = entry(e, kAlmNo) = 0;
    entryTime(e, kEvTm) = {0, 0};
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
    head(kFirst) = slot(0);
    if (cleared == 0) return;
    compact();
    if (count() != 0) return;
    head(kLatchAe) = head(kHorn) = 0;
    if (!keepsTimes()) return;
    // Just after the reset of the same pass, carried into the seconds so that the time stays a
    // valid one for every reader.
    const TimeValue oneMicrosecond{0, 1};
    special(kClrTime, 2, timer_add(&time(kTod), &oneMicrosecond));
  }

  void acknowledge() {
    if (!isOne(kAck)) {
      tail(kAckMem) = 0;
      return;
    }
    head(kHorn) = 0;
    if (tail(kAckMem) != 0) return;
    tail(kAckMem) = 1;
    if (keepsTimes()) special(kAckTime, 3, time(kTod));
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
        if (count() == 0 || tail(kLast) == 0) head(kFirst) = e;
        head(kHorn) = head(kLatchAe) = entry(e, kSel) = entry(e, kLatched) = 1;
        markChanged();
        slot(count()) = e;
        if (tail(kNewRed) <= 1) ++tail(kNewRed);
        tail(kLast) = ++count();
        entry(e, kAlmNo) = count();
        entryTime(e, kEvTm) = f_.wired(at(e, kTimeSrc)) ? entryTime(e, kTimeSrc)
                              : keepsTimes()                                         ? time(kTod)
                                                                                     : TimeValue{0, 0};
        hand(e, &entryTime(e, kEvTm));
      } else if (entry(e, kSel) == 0) {
        if (entry(e, kLatched) != 0) dropFromOrder(e);
        clearEntry(e);
      }
      if (active) any = 1;
    }
    head(kAny) = any;
  }

  const BlockFrame& f_;
  const int n_;
  const int tail_;
};

void latchAeStep(const BlockFrame& f) { LatchList(f).pass(); }

constexpr FieldDef kFields[] = {
    // STATE_CNT is no variable of the sheet, but the service tool reads it under this name.
    out("LATCH_AE", Bool), out("LOGICAL_OR", Bool), out("HORN", Bool), out("FIRST_ALM", Int), hidden("STATE_CNT", Int),
    inEach("IN", Bool), hiddenEach("latched", Bool), outEach("SEL", Bool), outEach("ALM_NO", Int),
    outEach("EV_TM", Time), optionalInEach("TIME", Time), hiddenEach("order", Int),
    optionalIn("FA_RST", Bool), optionalIn("OVRD", Bool), optionalIn("RST", Bool), optionalIn("ACK", Bool),
    optionalIn("TOD", Time),
    hidden("count", Int), hidden("last", Int), hidden("rst_mem", Bool), hidden("ack_mem", Bool),
    hidden("rst_time", Time), hidden("ack_time", Time), hidden("clr_time", Time),
    hidden("changed", Bool), hidden("new_red", Int),
};
static_assert(sizeof kFields / sizeof kFields[0] == int{kEntries} + int{kEntrySize} + int{kTailSize});

constexpr BlockTypeDef kTypes[] = {
    {.name = "LATCH_AE", .fields = kFields, .minRepeat = 1, .maxRepeat = kMaxEntries, .step = latchAeStep},
};

}  // namespace

void setLatchEventSink(LatchEventSink sink) { eventSink = sink; }

std::span<const BlockTypeDef> latchListTypes() { return kTypes; }
