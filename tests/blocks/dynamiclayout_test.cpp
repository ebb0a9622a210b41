// Hidden words whose place is fixed: the tunable side effect and block start-up reach a lag's
// coefficient as the word after its time constant, and readers of the value arrays expect the
// ramp's and the curve's state where the controller keeps them.
#include <gtest/gtest.h>

#include "blocks/catalogue.h"

namespace {

TEST(DynamicLayout, StateWordsSitWhereTheyAreExpected) {
  const struct {
    const char* type;
    int repeat;
    const char* before;
    const char* word;
  } cases[] = {
      {"LAG", 0, "LAG_TAU", "coeff"},
      {"RAMP", 2, "REV_RAMP", "current"},
      {"CURVES_2", 3, "FIRST_X_A", "segment"},
  };
  for (auto c : cases) {
    const BlockTypeDef* t = findBlockType(c.type);
    ASSERT_NE(t, nullptr) << c.type;
    const int at = frameIndex(*t, c.word, c.repeat);
    ASSERT_GE(at, 1) << c.type << "." << c.word;
    EXPECT_EQ(frameIndex(*t, c.before, c.repeat), at - 1) << c.type << "." << c.word;
    EXPECT_EQ(t->fields[at].role, FieldRole::Hidden) << c.type << "." << c.word;
  }
}

}  // namespace
