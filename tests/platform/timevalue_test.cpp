#include "platform/timevalue.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  TimeValue a;
  TimeValue b;
  TimeValue want;
};

void expect_eq(TimeValue got, TimeValue want) {
  EXPECT_EQ(got.sec, want.sec);
  EXPECT_EQ(got.usec, want.usec);
}

TEST(TimeValueArithmetic, AddCarriesAndRejectsOverflow) {
  const Case cases[] = {
      {{1, 600000}, {2, 500000}, {4, 100000}},
      {{1, 200000}, {2, 300000}, {3, 500000}},
      {{0, 999999}, {0, 1}, {1, 0}},               // carry to exactly a whole second
      {{7, 999999}, {1, 999999}, {9, 999998}},     // largest valid microsecond sum
      {{7, 999999}, {1, 1000000}, {0, 0}},         // one above it
      {{0, 0xFFFFFFFF}, {0, 0xFFFFFFFF}, {0, 0}},  // a sum that wraps 32 bits is still seen
      {{0xFFFFFFFF, 0}, {0, 999999}, {0xFFFFFFFF, 999999}},
      {{0xFFFFFFFF, 0}, {1, 0}, {0, 0}},            // seconds overflow
      {{0xFFFFFFFF, 500000}, {0, 500000}, {0, 0}},  // overflow by the carry alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.a.sec << "." << c.a.usec << " + " << c.b.sec << "." << c.b.usec);
    expect_eq(timer_add(&c.a, &c.b), c.want);
  }
}

TEST(TimeValueArithmetic, SubtractBorrowsAndRejectsNegativeOrInvalid) {
  const Case cases[] = {
      {{5, 200000}, {3, 700000}, {1, 500000}},
      {{5, 700000}, {3, 200000}, {2, 500000}},
      {{5, 0}, {5, 0}, {0, 0}},
      {{3, 0}, {5, 0}, {0, 0}},
      {{5, 100}, {5, 200}, {0, 0}},                     // earlier within the same second
      {{0xFFFFFFFF, 0}, {0, 1}, {0xFFFFFFFE, 999999}},  // seconds compared unsigned
      {{9, 1000000}, {1, 0}, {0, 0}},
      {{9, 0}, {1, 1000000}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.a.sec << "." << c.a.usec << " - " << c.b.sec << "." << c.b.usec);
    expect_eq(timer_sub(c.a, c.b), c.want);
  }
}

TEST(TimeValueArithmetic, TcBuildsFromClockFields) {
  expect_eq(TC(1, 2, 3, 4), {3723, 4000});
  expect_eq(TC(0, 0, 0, 999), {0, 999000});
}

}  // namespace
