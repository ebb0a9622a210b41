// The service tool's view of a latched list: the special events that happened, then the latched
// entries in arrival order, over a hand-made list of four entries.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "data/latchlists.h"

// Items compare whole; found by argument lookup, so outside the test's own namespace.
bool operator==(const TimeValue& a, const TimeValue& b) { return a.sec == b.sec && a.usec == b.usec; }

namespace {

constexpr std::int32_t kN = 4;

struct Fixture {
  std::array<std::int32_t, kN> slots{};
  std::array<TimeValue, kN> evTm{TimeValue{11, 1}, TimeValue{12, 2}, TimeValue{13, 3}, TimeValue{14, 4}};
  std::array<TimeValue, 3> special{};  // reset, all-cleared, acknowledge
  std::array<LatchAEEntry, kN> entries{};
  std::array<const std::int32_t*, kN> order{};
  LatchList list{};

  explicit Fixture(bool keepsTimes = true) {
    for (int e = 0; e < kN; ++e) {
      entries[e].pEvTm = &evTm[e];
      order[e] = &slots[e];
    }
    list.name = "S.L";
    list.entries = kN;
    list.lPtr = entries.data();
    list.nIndex = order.data();
    for (int s = 0; s < 3; ++s) list.specialTime[s] = keepsTimes ? &special[s] : nullptr;
  }

  std::vector<std::pair<std::uint16_t, TimeValue>> items() const {
    std::vector<std::pair<std::uint16_t, TimeValue>> out;
    std::uint16_t code = 0;
    TimeValue time{};
    for (std::uint32_t k = 0; latchListItem(list, k, &code, &time) == 1; ++k) out.emplace_back(code, time);
    return out;
  }
};

struct Case {
  const char* name;
  std::array<std::int32_t, kN> slots;
  std::array<TimeValue, 3> special;
  bool keepsTimes;
  std::uint32_t size;
  std::vector<std::pair<std::uint16_t, TimeValue>> items;
};

const Case kCases[] = {
    {"an empty list that never reset has no items", {0, 0, 0, 0}, {}, true, 0, {}},
    {"specials that happened come first, in their order, then the entries as they arrived",
     {3, 1, 0, 0},
     {TimeValue{100, 7}, TimeValue{}, TimeValue{300, 9}},
     true,
     4,
     {{5, {100, 7}}, {7, {300, 9}}, {3, {13, 3}}, {1, {11, 1}}}},
    {"a special time counts by its seconds alone", {0, 0, 0, 0}, {TimeValue{0, 500000}, TimeValue{101, 8}, TimeValue{}},
     true, 1, {{6, {101, 8}}}},
    {"a full list ends at N slots", {4, 3, 2, 1}, {}, true, 4, {{4, {14, 4}}, {3, {13, 3}}, {2, {12, 2}}, {1, {11, 1}}}},
    {"the count stops at the first empty slot", {2, 0, 3, 0}, {}, true, 1, {{2, {12, 2}}}},
    {"a list without times reports its entries only", {2, 0, 0, 0}, {TimeValue{100, 0}, {}, {}}, false, 1, {{2, {12, 2}}}},
    // A slot that names no entry of the list indexes nothing: that position has no data.
    {"an entry number above N is no item", {1, 5, 0, 0}, {}, true, 2, {{1, {11, 1}}}},
    {"a negative entry number is no item", {-1, 2, 0, 0}, {}, true, 2, {}},
};

TEST(LatchListReaders, ItemsAreTheHappenedSpecialsThenTheEntriesInArrivalOrder) {
  for (const Case& c : kCases) {
    Fixture f(c.keepsTimes);
    f.slots = c.slots;
    f.special = c.special;
    EXPECT_EQ(latchListSize(f.list), c.size) << c.name;
    EXPECT_EQ(f.items(), c.items) << c.name;
  }
}

TEST(LatchListReaders, APositionWithoutAnItemLeavesTheOutputsAlone) {
  Fixture f;
  f.slots = {2, 1, 0, 0};
  std::uint16_t code = 77;
  TimeValue time{5, 6};
  EXPECT_EQ(latchListItem(f.list, 2, &code, &time), 0);  // the position equal to the count
  EXPECT_EQ(latchListItem(f.list, kN, &code, &time), 0);
  EXPECT_EQ(latchListItem(f.list, 0xFFFFFFFFu, &code, &time), 0);
  EXPECT_EQ(code, 77);
  EXPECT_TRUE(time == (TimeValue{5, 6}));
}

}  // namespace
