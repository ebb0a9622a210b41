// The latched alarm and event list, pass by pass: each case is a run of passes over a list of
// four entries, with what every pass must leave and hand to the event log.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "blocks/latchevents.h"
#include "tests/blocks/blocktest.h"

namespace {

using Entries = std::array<std::int32_t, 4>;
constexpr int kReset = 5, kCleared = 6, kAcknowledge = 7;  // the special entries of a list of 4

struct Logged {
  const BoolWord* list;
  std::int32_t entry;
  TimeValue time;  // read when handed, as the log would read it at once
};
std::vector<Logged> logged;
void record(const BoolWord* list, std::int32_t entry, const TimeValue* time) { logged.push_back({list, entry, *time}); }

struct List {
  BoolWord latchAe = 0, any = 0, horn = 0, rst = 0, ack = 0, faRst = 0, ovrd = 0;
  std::int32_t first = 0, stateCnt = 0, newRed = 0;
  Entries sel{}, almNo{}, in{};
  std::array<TimeValue, 4> evTm{}, timeSrc{};
  TimeValue tod{1000, 0};
  TestBlock block{"LATCH_AE", 4};

  explicit List(bool keepsTimes = true) {
    block.bind("LATCH_AE", latchAe).bind("LOGICAL_OR", any).bind("HORN", horn).bind("FIRST_ALM", first);
    block.bind("STATE_CNT", stateCnt).bind("new_red", newRed);
    block.bindEach("SEL", sel.data()).bindEach("ALM_NO", almNo.data()).bindEach("IN", in.data());
    block.bindEach("EV_TM", evTm.data());
    block.bind("RST", rst).bind("ACK", ack).bind("FA_RST", faRst).bind("OVRD", ovrd);
    if (keepsTimes) block.bind("TOD", tod);
    setLatchEventSink(record);
    logged.clear();
  }
  ~List() { setLatchEventSink(nullptr); }
  void pass() {
    block.run();
    ++tod.sec;
  }
};

struct Pass {
  Entries in;
  BoolWord rst = 0, ack = 0, faRst = 0, ovrd = 0;
  // What the pass leaves:
  Entries almNo;
  std::int32_t first;
  BoolWord horn, latchAe;
  std::vector<std::int32_t> logged;  // entries handed to the log, in order
  bool changed;                      // STATE_CNT raised
};

struct Case {
  const char* name;
  std::vector<Pass> passes;
};

const Case kCases[] = {
    {"a rising input latches its entry and the horn; the entry holds when it falls",
     {{.in = {0, 1, 0, 0}, .almNo = {0, 1, 0, 0}, .first = 2, .horn = 1, .latchAe = 1, .logged = {2}, .changed = true},
      {.in = {0, 0, 0, 0}, .almNo = {0, 1, 0, 0}, .first = 2, .horn = 1, .latchAe = 1, .logged = {}, .changed = false}}},
    {"entries arriving together are appended in table order, the lowest first out",
     {{.in = {0, 1, 0, 1}, .almNo = {0, 1, 0, 2}, .first = 2, .horn = 1, .latchAe = 1, .logged = {2, 4}, .changed = true},
      {.in = {1, 1, 0, 1}, .almNo = {3, 1, 0, 2}, .first = 2, .horn = 1, .latchAe = 1, .logged = {1}, .changed = true}}},
    {"an input that falls and rises again while latched arrives once",
     {{.in = {1, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1}, .changed = true},
      {.in = {0, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {}, .changed = false},
      {.in = {1, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {}, .changed = false}}},
    {"a reset clears the entries whose inputs are 0 and compacts; clearing the first out leaves FIRST_ALM 0",
     {{.in = {1, 1, 1, 0}, .almNo = {1, 2, 3, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1, 2, 3}, .changed = true},
      {.in = {0, 0, 1, 0}, .rst = 1, .almNo = {0, 0, 1, 0}, .first = 0, .horn = 1, .latchAe = 1, .logged = {kReset}, .changed = true},
      // held reset: an input that drops now is cleared now, the reset logged once; the list empties
      {.in = {0, 0, 0, 0}, .rst = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {kCleared}, .changed = true},
      {.in = {0, 1, 0, 0}, .almNo = {0, 1, 0, 0}, .first = 2, .horn = 1, .latchAe = 1, .logged = {2}, .changed = true}}},
    {"a reset that keeps the oldest entry names it first out; nothing is all-cleared",
     {{.in = {0, 1, 1, 0}, .almNo = {0, 1, 2, 0}, .first = 2, .horn = 1, .latchAe = 1, .logged = {2, 3}, .changed = true},
      {.in = {0, 1, 0, 0}, .rst = 1, .almNo = {0, 1, 0, 0}, .first = 2, .horn = 1, .latchAe = 1, .logged = {kReset}, .changed = true}}},
    {"a reset with every input back at 0 empties the list: reset, then all-cleared",
     {{.in = {0, 0, 1, 0}, .almNo = {0, 0, 1, 0}, .first = 3, .horn = 1, .latchAe = 1, .logged = {3}, .changed = true},
      {.in = {0, 0, 0, 0}, .rst = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {kReset, kCleared}, .changed = true},
      {.in = {0, 0, 0, 0}, .rst = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {}, .changed = false}}},
    {"a reset of an empty list changes only the reset",
     {{.in = {0, 0, 0, 0}, .rst = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {kReset}, .changed = true}}},
    {"acknowledge silences the horn, touches no entry, and is logged on its edge",
     {{.in = {1, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1}, .changed = true},
      {.in = {1, 0, 0, 0}, .ack = 1, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 0, .latchAe = 1, .logged = {kAcknowledge}, .changed = true},
      // a new arrival sounds the horn again while the acknowledge is held; the next pass silences it
      {.in = {1, 1, 0, 0}, .ack = 1, .almNo = {1, 2, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {2}, .changed = true},
      {.in = {1, 1, 0, 0}, .ack = 1, .almNo = {1, 2, 0, 0}, .first = 1, .horn = 0, .latchAe = 1, .logged = {}, .changed = false},
      {.in = {1, 1, 0, 0}, .almNo = {1, 2, 0, 0}, .first = 1, .horn = 0, .latchAe = 1, .logged = {}, .changed = false}}},
    {"an acknowledge with nothing latched is still logged",
     {{.in = {0, 0, 0, 0}, .ack = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {kAcknowledge}, .changed = true}}},
    {"the log order of one pass: reset, all-cleared, acknowledge, new entries",
     {{.in = {1, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1}, .changed = true},
      {.in = {0, 0, 0, 1}, .rst = 1, .ack = 1, .almNo = {0, 0, 0, 1}, .first = 4, .horn = 1, .latchAe = 1,
       .logged = {kReset, kCleared, kAcknowledge, 4}, .changed = true}}},
    {"the first-alarm reset: FIRST_ALM 0 except in a pass where an entry arrives",
     {{.in = {1, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1}, .changed = true},
      {.in = {1, 0, 0, 0}, .faRst = 1, .almNo = {1, 0, 0, 0}, .first = 0, .horn = 1, .latchAe = 1, .logged = {}, .changed = false},
      {.in = {1, 0, 1, 1}, .faRst = 1, .almNo = {1, 0, 2, 3}, .first = 3, .horn = 1, .latchAe = 1, .logged = {3, 4}, .changed = true},
      {.in = {1, 1, 0, 0}, .almNo = {1, 4, 2, 3}, .first = 3, .horn = 1, .latchAe = 1, .logged = {2}, .changed = true}}},
    {"with the override nothing latches, and a reset clears entries whatever their inputs",
     {{.in = {1, 1, 0, 0}, .almNo = {1, 2, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1, 2}, .changed = true},
      {.in = {1, 1, 1, 0}, .ovrd = 1, .almNo = {1, 2, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {}, .changed = false},
      {.in = {1, 1, 1, 0}, .rst = 1, .ovrd = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0,
       .logged = {kReset, kCleared}, .changed = true}}},
    {"a boolean word is true only at 1: other values neither latch nor reset",
     {{.in = {2, -1, 0, 0}, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {}, .changed = false},
      {.in = {1, 0, 0, 0}, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {1}, .changed = true},
      {.in = {2, 0, 0, 0}, .rst = 2, .ack = -1, .almNo = {1, 0, 0, 0}, .first = 1, .horn = 1, .latchAe = 1, .logged = {}, .changed = false},
      // an input of 2 counts as 0 for the reset
      {.in = {2, 0, 0, 0}, .rst = 1, .almNo = {0, 0, 0, 0}, .first = 0, .horn = 0, .latchAe = 0, .logged = {kReset, kCleared}, .changed = true}}},
};

TEST(LatchAE, PassesFollowTheirCases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    List l;
    for (std::size_t p = 0; p < c.passes.size(); ++p) {
      SCOPED_TRACE(p);
      const Pass& s = c.passes[p];
      l.in = s.in;
      l.rst = s.rst, l.ack = s.ack, l.faRst = s.faRst, l.ovrd = s.ovrd;
      const std::int32_t before = l.stateCnt;
      logged.clear();
      l.pass();
      EXPECT_EQ(l.almNo, s.almNo);
      for (int e = 0; e < 4; ++e) EXPECT_EQ(l.sel[e], s.almNo[e] != 0 ? 1 : 0) << "SEL_" << e + 1;
      EXPECT_EQ(l.first, s.first);
      EXPECT_EQ(l.horn, s.horn);
      EXPECT_EQ(l.latchAe, s.latchAe);
      EXPECT_EQ(l.any, std::any_of(s.in.begin(), s.in.end(), [](std::int32_t v) { return v == 1; }) ? 1 : 0);
      std::vector<std::int32_t> entries;
      for (const Logged& g : logged) {
        entries.push_back(g.entry);
        EXPECT_EQ(g.list, &l.latchAe);
      }
      EXPECT_EQ(entries, s.logged);
      EXPECT_EQ(l.stateCnt != before, s.changed);
    }
  }
}

TEST(LatchAE, TimesOfArrivalsAndSpecialEvents) {
  List l;
  TimeValue capture{77, 123};
  l.block.bind("TIME_3", capture);
  l.tod = {500, 999999};
  l.in = {1, 0, 1, 0};
  l.pass();  // tod 500.999999
  EXPECT_EQ(l.evTm[0].sec, 500u);
  EXPECT_EQ(l.evTm[0].usec, 999999u);
  EXPECT_EQ(l.evTm[2].sec, 77u);  // the entry's own time source, not the pass's
  EXPECT_EQ(l.evTm[2].usec, 123u);
  l.in = {0, 0, 0, 0};
  l.pass();
  l.in = {1, 0, 0, 0};
  l.pass();  // falls and rises again: keeps its first time
  EXPECT_EQ(l.evTm[0].sec, 500u);

  l.in = {0, 0, 0, 0};
  l.rst = 1;
  logged.clear();
  l.pass();  // tod 503.999999: the all-cleared entry 1 us later, carried into the seconds
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_EQ(logged[0].time.sec, 503u);
  EXPECT_EQ(logged[0].time.usec, 999999u);
  EXPECT_EQ(logged[1].time.sec, 504u);
  EXPECT_EQ(logged[1].time.usec, 0u);
  EXPECT_EQ(l.evTm[0].sec, 0u);
  EXPECT_EQ(l.evTm[2].usec, 0u);
}

// Without a time of day the list keeps no times: its reset and its clearing are no changes.
TEST(LatchAE, AListWithoutTimeOfDayCountsOnlyArrivals) {
  List l(false);
  l.in = {0, 1, 0, 0};
  l.pass();
  EXPECT_EQ(l.stateCnt, 1);
  EXPECT_EQ(l.evTm[1].sec, 0u);
  ASSERT_EQ(logged.size(), 1u);
  l.in = {0, 0, 0, 0};
  l.rst = l.ack = 1;
  l.pass();
  EXPECT_EQ(l.latchAe, 0);
  EXPECT_EQ(l.horn, 0);
  EXPECT_EQ(l.stateCnt, 1);
  EXPECT_EQ(logged.size(), 1u);
}

TEST(LatchAE, TheChangeCounterSkipsZeroAndTheNewFlagStopsAtTwo) {
  List l;
  l.stateCnt = -1;  // 0xFFFFFFFF
  for (std::int32_t& v : l.in) {
    v = 1;
    l.pass();
  }
  EXPECT_EQ(l.stateCnt, 4);  // -1 -> 1 (never 0), then 2, 3, 4
  EXPECT_EQ(l.newRed, 2);
}

// SEL written to 0 from outside while latched: the entry leaves the arrival order, the others
// move up, and its input still at 1 brings it back once, at the end.
TEST(LatchAE, AnEntryUnselectedFromOutsideStandsInTheOrderOnce) {
  List l;
  l.in = {1, 1, 1, 0};
  l.pass();
  l.sel[0] = 0;
  l.pass();
  EXPECT_EQ(l.almNo, (Entries{0, 1, 2, 0}));
  l.pass();
  EXPECT_EQ(l.almNo, (Entries{3, 1, 2, 0}));
  l.in = {0, 0, 0, 0};
  l.rst = 1;
  l.pass();
  EXPECT_EQ(l.almNo, (Entries{0, 0, 0, 0}));
  EXPECT_EQ(l.latchAe, 0);
}

// A resynchronisation from the partner brings the list's value words but not its arrival order:
// the order is rebuilt from the arrival numbers, so the next arrival and a reset work as before.
TEST(LatchAE, AnArrivalOrderTheValueWordsNoLongerMatchIsRebuiltFromThem) {
  List l;
  Entries latched{1, 0, 1, 0};
  std::int32_t count = 2;
  l.block.bindEach("latched", latched.data()).bind("count", count);
  l.sel = {1, 0, 1, 0};
  l.almNo = {2, 0, 1, 0};
  l.latchAe = 1;
  l.first = 3;
  l.in = {0, 1, 0, 0};
  l.pass();
  EXPECT_EQ(l.almNo, (Entries{2, 3, 1, 0}));
  l.in = {0, 0, 0, 0};
  l.rst = 1;
  l.pass();
  EXPECT_EQ(l.almNo, (Entries{0, 0, 0, 0}));
  EXPECT_EQ(l.sel, (Entries{0, 0, 0, 0}));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(l.latchAe, 0);
}

}  // namespace

// The partner's words against an arrival order the list kept itself: a slot still filled past the
// partner's count, two latched entries that give the same ALM_NO (words taken in the middle of a
// pass). The order becomes the partner's, every latched entry in it once, and a reset with the
// inputs at 0 empties the list as it would on the partner.
TEST(LatchAE, AResynchronisedListKeepsEveryLatchedEntryInItsOrderOnce) {
  const struct {
    const char* name;
    Entries latched, almNo, order;  // as the partner's words and the list's own order left them
    std::int32_t count;
    Entries orderAfter, almNoAfter;
  } cases[] = {
      {"a slot filled past the count", {0, 1, 0, 0}, {0, 1, 0, 0}, {2, 1, 3, 0}, 1, {2, 0, 0, 0}, {0, 1, 0, 0}},
      {"two entries at one place", {1, 0, 1, 0}, {1, 0, 1, 0}, {0, 0, 0, 0}, 2, {1, 3, 0, 0}, {1, 0, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List l;
    Entries latched = c.latched, order = c.order;
    std::int32_t count = c.count;
    l.block.bindEach("latched", latched.data()).bindEach("order", order.data()).bind("count", count);
    l.sel = c.latched;
    l.almNo = c.almNo;
    l.latchAe = l.horn = 1;
    l.pass();
    EXPECT_EQ(order, c.orderAfter);
    EXPECT_EQ(l.almNo, c.almNoAfter);
    logged.clear();
    l.rst = 1;
    l.pass();
    EXPECT_EQ(l.sel, (Entries{0, 0, 0, 0}));
    EXPECT_EQ(latched, (Entries{0, 0, 0, 0}));
    EXPECT_EQ(order, (Entries{0, 0, 0, 0}));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(l.latchAe, 0);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[1].entry, kCleared);
  }
}
