#include <cstdint>
#include <vector>

#include "tests/blocks/blocktest.h"
#include "tests/blocks/startstep.h"

namespace {

struct CounterRig {
  BoolWord count = 0, rst = 0, cmpOut = 0;
  std::int32_t rstVal;
  float compare, value = 0;
  TestBlock block{"COUNTER"};
  CounterRig(std::int32_t resetValue, float compareValue) : rstVal(resetValue), compare(compareValue) {
    block.bind("COUNTER", value).bind("CMP_OUT", cmpOut).bind("COUNT", count).bind("RST", rst);
    block.bind("RST_VAL", rstVal).bind("IN_1", compare);
  }
  void pass(BoolWord c, BoolWord r) {
    count = c;
    rst = r;
    block.run();
  }
};

TEST(Counter, CountsRisingEdgesAndLatchesTheComparison) {
  CounterRig k(5, 7.0f);
  k.pass(1, 1);  // reset and count rising together: the reset value plus 1
  EXPECT_EQ(k.value, 6.0f);
  EXPECT_EQ(k.cmpOut, 0);
  k.pass(1, 1);  // both held: nothing
  EXPECT_EQ(k.value, 6.0f);
  k.pass(0, 1);
  k.pass(1, 1);  // the reset still held does not reset again
  EXPECT_EQ(k.value, 7.0f);
  EXPECT_EQ(k.cmpOut, 1);
  k.compare = 100.0f;
  k.pass(0, 0);
  EXPECT_EQ(k.cmpOut, 1);  // only a reset clears it
  k.pass(2, 0);            // a word other than 1 is no count
  EXPECT_EQ(k.value, 7.0f);
  k.pass(0, 1);
  EXPECT_EQ(k.value, 5.0f);
  EXPECT_EQ(k.cmpOut, 0);
}

TEST(Counter, CompareOutputWiredToTheResetRestartsOnePassLater) {
  BoolWord count = 0, cmpOut = 0;
  std::int32_t rstVal = 1;
  float compare = 3.0f, value = 1.0f;
  TestBlock block("COUNTER");
  block.bind("COUNTER", value).bind("CMP_OUT", cmpOut).bind("COUNT", count).bind("RST", cmpOut);
  block.bind("RST_VAL", rstVal).bind("IN_1", compare);
  std::vector<float> values;
  std::vector<BoolWord> flags;
  for (int n = 0; n < 8; ++n) {
    count = n % 2;  // a rising edge every second pass
    block.run();
    values.push_back(value);
    flags.push_back(cmpOut);
  }
  EXPECT_EQ(values, (std::vector<float>{1, 2, 2, 3, 1, 2, 2, 3}));
  EXPECT_EQ(flags, (std::vector<BoolWord>{0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Counter, StartsAtItsResetValue) {
  for (std::int32_t resetValue : {1, -3, 16777217}) {
    float value = 99;
    std::int32_t rstVal = resetValue;
    runStart("COUNTER", 0, {{"COUNTER", &value}, {"RST_VAL", &rstVal}});
    EXPECT_EQ(value, static_cast<float>(static_cast<double>(resetValue)));
  }
  float value = 99;
  runStart("COUNTER", 0, {{"COUNTER", &value}});
  EXPECT_EQ(value, 0.0f);  // no reset value wired
}

}  // namespace
