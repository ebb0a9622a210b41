#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "tests/blocks/cfunctest.h"

namespace {

// The valve-function check on its pins: HP, LP and ISO types, members 1 ... 18 (all "not used"
// unless given), enable and steam map used.
struct ValveCheck {
  CFuncCall c{"vlv_cnfg_check"};
  enum Out : int {
    HP_CNFGD = 1, LP_CNFGD, HP2_CNFGD, LP2_CNFGD, HP_DUP, HP2_DUP, LP_DUP, LP2_DUP,
    HP_ERR, LP_ERR, LP2_ERR, ISO_ERR, ISO_CNFGD, ISO_DUP,
  };
  ValveCheck(int hpType, int lpType, int isoType, bool mapUsed,
             std::initializer_list<std::pair<int, int>> members) {
    c.ii[0] = hpType, c.ii[1] = lpType, c.ii[2] = isoType;
    for (int k = 1; k <= 18; ++k) c.ii[2 + k] = 1;
    for (auto [member, code] : members) c.ii[2 + member] = code;
    c.bi[0] = 1, c.bi[1] = mapUsed;
    c.run();
  }
  int operator[](Out o) const { return c.bo[o]; }
};

TEST(ValveConfigCheck, TypesAndFunctions) {
  using V = ValveCheck;
  // HP dual coil needs both coils.
  V dual(3, 1, 1, false, {{1, 3}, {2, 4}});
  EXPECT_EQ(dual[V::HP_CNFGD], 1);
  EXPECT_EQ(dual[V::HP_ERR], 0);
  EXPECT_EQ(dual[V::LP_ERR], 0);
  EXPECT_EQ(V(3, 1, 1, false, {{1, 3}})[V::HP_ERR], 1);
  // Single coil: the demand channel is required, and at most four of the other HP functions.
  EXPECT_EQ(V(2, 1, 1, false, {{3, 2}})[V::HP_ERR], 0);
  EXPECT_EQ(V(2, 1, 1, false, {{3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 3}})[V::HP_ERR], 1);
  // A type without a rule raises nothing.
  EXPECT_EQ(V(5, 1, 1, false, {})[V::HP_ERR], 0);

  // LP: only with the steam map, and then it must be configured.
  EXPECT_EQ(V(1, 2, 1, true, {{4, 7}})[V::LP_ERR], 0);
  EXPECT_EQ(V(1, 2, 1, false, {{4, 7}})[V::LP_ERR], 1);
  EXPECT_EQ(V(1, 1, 1, true, {})[V::LP_ERR], 1);
  EXPECT_EQ(V(1, 4, 1, true, {{4, 10}, {5, 11}})[V::LP_ERR], 0);
  EXPECT_EQ(V(1, 4, 1, true, {{4, 10}})[V::LP_ERR], 1);
  // LP2 alone, ISO missing.
  V lp2(1, 1, 2, false, {{6, 13}});
  EXPECT_EQ(lp2[V::LP2_CNFGD], 1);
  EXPECT_EQ(lp2[V::LP2_ERR], 1);
  EXPECT_EQ(lp2[V::ISO_ERR], 1);
  EXPECT_EQ(lp2[V::ISO_CNFGD], 0);
}

TEST(ValveConfigCheck, DuplicatesAllowOneMoreOnTheCanChannels) {
  using V = ValveCheck;
  EXPECT_EQ(V(2, 1, 1, false, {{1, 2}, {12, 2}})[V::HP_DUP], 0);
  EXPECT_EQ(V(2, 1, 1, false, {{1, 2}, {2, 2}})[V::HP_DUP], 1);
  EXPECT_EQ(V(2, 1, 1, false, {{1, 2}, {3, 2}, {12, 2}})[V::HP_DUP], 1);
  EXPECT_EQ(V(1, 2, 1, true, {{1, 9}, {16, 9}})[V::LP_DUP], 0);
  EXPECT_EQ(V(1, 1, 1, false, {{1, 12}, {2, 12}})[V::HP2_DUP], 1);
  EXPECT_EQ(V(1, 1, 1, false, {{1, 13}, {15, 13}})[V::LP2_DUP], 0);

  // The isolation valve has no allowance, and a later pass with one channel clears the flag.
  V iso(1, 1, 2, false, {{1, 14}, {11, 14}});
  EXPECT_EQ(iso[V::ISO_DUP], 1);
  iso.c.ii[2 + 11] = 1;
  iso.c.run();
  EXPECT_EQ(iso[V::ISO_DUP], 0);
  EXPECT_EQ(iso[V::ISO_CNFGD], 1);
}

TEST(ValveConfigCheck, DisabledKeepsEveryOutput) {
  using V = ValveCheck;
  V v(3, 1, 2, true, {{1, 3}});
  const std::vector<std::int32_t> before = v.c.bo;
  v.c.bo[0] = 0;
  v.c.bi[0] = 0;
  v.c.ii[2 + 2] = 4;
  v.c.run();
  EXPECT_EQ(v.c.bo[0], 1);
  v.c.bo[0] = before[0];
  EXPECT_EQ(v.c.bo, before);
}

// With a shorter group than the members it reads, the guard keeps every read inside the group
// and records the error.
TEST(ValveConfigCheck, ShortGroupStaysInside) {
  for (std::int32_t count : {0, 5}) {
    CFuncCall c("vlv_cnfg_check", count);
    c.bi[0] = 1;
    c.run();
    EXPECT_EQ(c.io[0], 2) << count;
    EXPECT_EQ(c.bo[0], 1) << count;
  }
}

TEST(DuplicateCheck, CountsEqualMembersButNotTheIgnoredOnes) {
  CFuncCall c("duplicate_chk");
  c.ii[0] = 1;
  for (int k = 1; k <= 15; ++k) c.ii[k] = 1;
  c.ii[1] = 4, c.ii[5] = 4, c.ii[7] = 0, c.ii[9] = 0, c.ii[10] = 0;
  c.run();
  for (int k = 1; k <= 15; ++k) {
    const int expected = (k == 1 || k == 5) ? 2 : (k == 7 || k == 9 || k == 10) ? 3 : 1;
    EXPECT_EQ(c.io[k], expected) << "member " << k;
    EXPECT_EQ(c.bo[k], expected >= 2 ? 1 : 0) << "member " << k;
  }
  EXPECT_EQ(c.io[0], 0);

  CFuncCall none("duplicate_chk", 0);
  none.io[1] = 77;
  none.run();
  EXPECT_EQ(none.io[1], 77);
  EXPECT_EQ(none.bo[0], 1);
}

TEST(VibrationEnables, FollowTheNumberOfChannels) {
  CFuncCall c("c_ub1");
  c.bi[0] = 1, c.bi[1] = 0;
  for (std::int32_t number : {0, 3, 8, 20, -1}) {
    c.ii[0] = number;
    c.run();
    EXPECT_EQ(c.bo[1], 1);
    for (int k = 2; k <= 8; ++k) EXPECT_EQ(c.bo[k], number >= k ? 1 : 0) << number << " channel " << k;
  }
  c.ii[0] = 0, c.bi[1] = 1;
  c.run();
  for (int k = 2; k <= 8; ++k) EXPECT_EQ(c.bo[k], 1);
  EXPECT_EQ(c.io[1], 0);  // I_OUT_2 is not written
}

TEST(Kb7Demux, SortsMessagesByIdentifier) {
  CFuncCall c("kb7_demux");
  c.ii[1] = 12, c.ii[2] = 3456;
  // I_OUT_n of data bytes 1-2 and 3-6 for each identifier.
  const struct {
    std::int32_t id;
    int bytes12, bytes3456;
  } routes[] = {{0, 0, 2},    {1, 3, 5},    {2, 4, 6},    {3, 0, 7},    {4, 0, 8},   {8, 0, 9},
                {10, 0, 10},  {12, 0, 11},  {15, 0, 14},  {16, 12, 13}, {27, 15, 16}, {5, 0, 0},
                {-1, 0, 0},   {28, 0, 0},   {9, 0, 0}};
  for (const auto& r : routes) {
    for (int n = 2; n <= 16; ++n) c.io[n - 1] = -7;
    c.ii[0] = r.id;
    c.run();
    for (int n = 2; n <= 16; ++n) {
      const int expected = n == r.bytes12 ? 12 : n == r.bytes3456 ? 3456 : -7;
      EXPECT_EQ(c.io[n - 1], expected) << "identifier " << r.id << ", I_OUT_" << n;
    }
  }
  c.bi[0] = 1;
  c.run();
  for (int n = 2; n <= 16; ++n) EXPECT_EQ(c.io[n - 1], 0);
}

}  // namespace
