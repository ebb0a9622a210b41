/*
 * Runs the first-out list blocks LOGICAL_OR and ALM_LIST over three inputs and checks what each
 * pass leaves in their outputs. A fixture binds its own members to the block, so a test sets the
 * controls, hands the inputs to a pass and then reads the same members back. The latched state
 * carries over from pass to pass, so the order of the passes within a test is part of what it
 * checks.
 */
#include <array>
#include <cstdint>

#include "tests/blocks/blocktest.h"

namespace {

using Entries = std::array<std::int32_t, 3>;

// A three-entry first-out list over locals; the reset and the override may stay unwired.
struct List {
  BoolWord latch1 = 0, any = 0, horn = 0, rst = 0, ovrd = 0;
  std::int32_t first = 0;
  Entries sel{}, almNo{}, in{};
  TestBlock block;

  // The members are bound by reference: a value changed between passes is what the next run sees.
  // With the flag false, RST and OVRD stay unbound, and setting rst or ovrd then has no effect.
  explicit List(const char* type, bool wireResetAndOverride = true) : block(type, 3) {
    block.bind("LATCH1", latch1).bind("LOGICAL_OR", any).bind("HORN", horn).bind("FIRST_ALM", first);
    block.bindEach("SEL", sel.data()).bindEach("ALM_NO", almNo.data()).bindEach("IN", in.data());
    if (wireResetAndOverride) block.bind("RST", rst).bind("OVRD", ovrd);
  }
  void pass(Entries inputs) {
    in = inputs;
    block.run();
  }
};

TEST(FirstOutList, LatchesInArrivalOrderUntilReset) {
  List l("LOGICAL_OR");
  l.pass({1, 0, 1});  // two arrive together: the lower number counts as first
  EXPECT_EQ(l.first, 1);
  EXPECT_EQ(l.almNo, (Entries{1, 0, 2}));
  EXPECT_EQ(l.sel, (Entries{1, 0, 1}));
  EXPECT_EQ(l.horn, 1);
  EXPECT_EQ(l.latch1, 1);
  EXPECT_EQ(l.any, 1);

  l.pass({0, 0, 0});  // inputs gone: everything but LOGICAL_OR holds
  EXPECT_EQ(l.any, 0);
  EXPECT_EQ(l.sel, (Entries{1, 0, 1}));
  EXPECT_EQ(l.horn, 1);

  // Input 3 comes back while its entry is still latched and keeps number 2; input 2 is new and is
  // appended as 3.
  l.pass({0, 1, 1});
  EXPECT_EQ(l.almNo, (Entries{1, 3, 2}));
  EXPECT_EQ(l.first, 1);

  l.rst = 1;
  l.pass({0, 0, 0});
  EXPECT_EQ(l.almNo, (Entries{0, 0, 0}));
  EXPECT_EQ(l.sel, (Entries{0, 0, 0}));
  EXPECT_EQ(l.first, 0);
  EXPECT_EQ(l.horn, 0);
  EXPECT_EQ(l.latch1, 0);

  l.rst = 0;
  l.pass({0, 0, 1});  // numbering starts again after the reset
  EXPECT_EQ(l.first, 3);
  EXPECT_EQ(l.almNo, (Entries{0, 0, 1}));
}

TEST(FirstOutList, InputStillPresentDuringResetLatchesAgainAtOnce) {
  List l("LOGICAL_OR");
  l.pass({1, 0, 0});
  l.pass({0, 0, 1});
  l.rst = 1;
  // Before this pass entry 1 has number 1 and entry 3 has number 2. The reset drops entry 1, whose
  // input is gone, and entry 3 latches afresh as number 1, so FIRST_ALM moves to 3.
  l.pass({0, 0, 1});
  EXPECT_EQ(l.sel, (Entries{0, 0, 1}));
  EXPECT_EQ(l.almNo, (Entries{0, 0, 1}));
  EXPECT_EQ(l.first, 3);
  EXPECT_EQ(l.horn, 1);
}

TEST(FirstOutList, OverrideHoldsEntriesBackButNotLogicalOr) {
  List l("LOGICAL_OR");
  l.pass({1, 0, 0});
  l.ovrd = 1;
  l.pass({1, 1, 0});
  EXPECT_EQ(l.any, 1);
  EXPECT_EQ(l.sel, (Entries{1, 0, 0}));  // the earlier entry stays latched
  EXPECT_EQ(l.almNo, (Entries{1, 0, 0}));
  l.ovrd = 0;
  // Input 2 latches once the override is gone and takes number 2, after the entry kept from before
  // it.
  l.pass({0, 1, 0});
  EXPECT_EQ(l.almNo, (Entries{1, 2, 0}));

  // A fresh list shows the override with nothing latched earlier: LOGICAL_OR follows the input
  // while latch, horn and SEL stay 0.
  List fresh("LOGICAL_OR");
  fresh.ovrd = 1;
  fresh.pass({0, 1, 0});
  EXPECT_EQ(fresh.any, 1);
  EXPECT_EQ(fresh.latch1, 0);
  EXPECT_EQ(fresh.horn, 0);
  EXPECT_EQ(fresh.sel, (Entries{0, 0, 0}));
}

TEST(FirstOutList, OnlyAWordOfOneCountsAndUnwiredControlsAreZero) {
  List l("LOGICAL_OR", false);
  l.pass({2, 0, 0});
  EXPECT_EQ(l.any, 0);
  EXPECT_EQ(l.latch1, 0);
  // That this entry latches shows the unwired override does not hold it back.
  l.pass({0, 1, 0});
  EXPECT_EQ(l.first, 2);
  EXPECT_EQ(l.sel, (Entries{0, 1, 0}));
}

TEST(FirstOutList, PerPassListWithResetHeldShowsThePresentInputs) {
  List l("ALM_LIST");
  // The reset is held through all the passes, so nothing carries over: in the second pass input 3
  // is numbered 2 behind input 1, although it was already present in the first.
  l.rst = 1;
  const struct {
    Entries in, sel, almNo;
    std::int32_t first;
    BoolWord horn;
  } passes[] = {
      {{0, 1, 1}, {0, 1, 1}, {0, 1, 2}, 2, 1},
      {{1, 0, 1}, {1, 0, 1}, {1, 0, 2}, 1, 1},
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0},
  };
  for (const auto& p : passes) {
    l.pass(p.in);
    EXPECT_EQ(l.sel, p.sel);
    EXPECT_EQ(l.almNo, p.almNo);
    EXPECT_EQ(l.first, p.first);
    EXPECT_EQ(l.horn, p.horn);
    EXPECT_EQ(l.latch1, p.horn);
  }
}

// The same arrivals without a reset: the latching list keeps its first entry and its horn; the
// per-pass list names in FIRST_ALM and HORN only what latched in this pass.
TEST(FirstOutList, FirstAlarmAndHornOfBothVariants) {
  // The new arrivals are input 2, none, input 1, then input 3. The per-pass list therefore gives
  // FIRST_ALM 2, 0, 1, 3, while the arrival numbers end as 2, 1, 3 for both types.
  const Entries inputs[] = {{0, 1, 0}, {0, 1, 0}, {1, 1, 0}, {1, 1, 1}};
  const struct {
    const char* type;
    std::int32_t first[4];
    BoolWord horn[4];
  } cases[] = {
      {"LOGICAL_OR", {2, 2, 2, 2}, {1, 1, 1, 1}},
      {"ALM_LIST", {2, 0, 1, 3}, {1, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    List l(c.type);
    for (int p = 0; p < 4; ++p) {
      l.pass(inputs[p]);
      EXPECT_EQ(l.first, c.first[p]) << c.type << " pass " << p;
      EXPECT_EQ(l.horn, c.horn[p]) << c.type << " pass " << p;
    }
    EXPECT_EQ(l.almNo, (Entries{2, 1, 3})) << c.type;
  }
}

}  // namespace
