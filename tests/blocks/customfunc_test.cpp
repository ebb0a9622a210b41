#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "blocks/customfunc.h"
#include "tests/blocks/cfunctest.h"

namespace {

// A body that remembers what it was handed.
struct Seen {
  const char* name = nullptr;
  std::int32_t repeat = -1;
  double a0 = 0, period = 0;
  const std::int32_t* bi = nullptr;
  float* out = nullptr;
} seen;

double recordingBody(const char* name, std::int32_t* rpt, const double* ai, const std::int32_t*,
                     const std::int32_t* bi, float* const* ao, std::int32_t* const*, std::int32_t* const* bo,
                     double period) {
  seen = Seen{name, *rpt, ai[0], period, bi, ao[0]};
  *ao[0] = static_cast<float>(ai[0]);
  *bo[0] = 1;
  return 0.0;
}

TEST(CustomFunction, WrapperBindsTheOutputsAtItsFirstCall) {
  CFuncWrapper<1, 0, 0, 1, 1, 1> wrapper("SHEET.BLOCK", 0, recordingBody, 0.16);
  float a1 = 0, a2 = 0;
  std::int32_t err1 = 0, err2 = 0, done1 = 0, done2 = 0;
  wrapper.call({2.5}, {}, {}, {&a1}, {&err1}, {&done1});
  EXPECT_STREQ(seen.name, "SHEET.BLOCK");
  EXPECT_EQ(seen.repeat, 0);
  EXPECT_EQ(seen.period, 0.16);
  EXPECT_NE(seen.bi, nullptr);  // a kind without pins still gets its array
  EXPECT_EQ(a1, 2.5f);
  EXPECT_EQ(done1, 1);

  wrapper.call({7.0}, {}, {}, {&a2}, {&err2}, {&done2});
  EXPECT_EQ(seen.a0, 7.0);  // inputs are taken at every call
  EXPECT_EQ(a1, 7.0f);      // outputs go where the first call said
  EXPECT_EQ(a2, 0.0f);
  EXPECT_EQ(done2, 0);
}

TEST(CustomFunction, RepeatGuard) {
  struct Case {
    std::int32_t index, count, wordBefore, result, wordAfter;
  };
  const Case cases[] = {
      {1, 3, 0, 0, 0}, {3, 3, 0, 2, 0},     {0, 3, 0, 0, 1}, {-4, 3, 0, 0, 1},
      {4, 3, 0, 2, 2}, {4, 3, 2, 2, 2},     {0, 3, 3, 0, 3}, {1, 3, 8, 0, 8},
      // An empty group has no last member: its first place, never an offset in front of it.
      {1, 0, 0, 0, 2}, {std::numeric_limits<std::int32_t>::max(), 0, 1, 0, 3},
  };
  for (const Case& c : cases) {
    std::int32_t word = c.wordBefore;
    EXPECT_EQ(_rpt_(c.index, c.count, &word, "X", "RPT"), c.result) << c.index << " of " << c.count;
    EXPECT_EQ(word, c.wordAfter) << c.index << " of " << c.count;
  }
}

TEST(CustomFunction, BodiesAreFoundByNameAndEntry) {
  EXPECT_EQ(cFuncBodies().size(), 9u);
  for (const CFuncBodyDef& d : cFuncBodies()) {
    EXPECT_EQ(findCFuncBody(d.name), &d);
    EXPECT_EQ(findCFuncBody(d.entry), &d);
  }
  EXPECT_EQ(findCFuncBody("k_calc")->body, _77ba5a57_cdff_4729_9be8_44ba30a91762_);
  EXPECT_EQ(findCFuncBody("no_such_body"), nullptr);
}

// Every body on its pins, with inputs at zero and at extremes: it writes only its own outputs,
// and B_OUT_1 is 1 after every call.
TEST(CustomFunction, EveryBodySetsItsDoneFlag) {
  for (const CFuncBodyDef& d : cFuncBodies()) {
    for (double a : {0.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
      if (d.body == opti_ratio) optiRatioPowerUp();
      CFuncCall c(d.name);
      for (double& x : c.ai) x = a;
      for (std::int32_t& x : c.ii) x = a == 0.0 ? 0 : std::numeric_limits<std::int32_t>::min();
      c.run();
      EXPECT_EQ(c.bo[0], 1) << d.name;
    }
  }
}

}  // namespace
