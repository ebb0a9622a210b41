#include <cstdint>
#include <limits>
#include <vector>

#include "tests/blocks/blocktest.h"

namespace {

// Four outputs: output 2 idles at 1 from a wired default, output 4 at whatever its tunable says,
// outputs 1 and 3 unwired (0). Three sources.
struct ContactDemux {
  std::vector<BoolWord> out = std::vector<BoolWord>(4, 7);
  BoolWord one = 1, tunable = 1;
  std::vector<std::int32_t> sel = {0, 0, 0};
  std::vector<BoolWord> in = {1, 0, 1};
  TestBlock block{"B_DEMUX_DFLT", 4};

  ContactDemux() {
    block.bindEach("OUT", out.data()).bind("DFLT_2", one).bind("DFLT_4", tunable);
    for (int k = 0; k < 3; ++k) {
      const std::string n = std::to_string(k + 1);
      block.bind("SEL_" + n, sel[k]).bind("IN_" + n, in[k]);
    }
  }
};

TEST(ContactSelector, IdleValuePerOutputAndLaterSourceWins) {
  ContactDemux d;
  const struct {
    std::vector<std::int32_t> sel;
    BoolWord tunable;
    std::vector<BoolWord> out;
  } cases[] = {
      {{0, 0, 0}, 1, {0, 1, 0, 1}},    // nothing selected: each output's own idle value
      {{0, 0, 0}, 0, {0, 1, 0, 0}},    // an idle value follows its tunable
      {{2, 0, 0}, 1, {0, 1, 0, 1}},    // a closed contact on an output idling at 1
      {{4, 2, 0}, 1, {0, 0, 0, 1}},    // an open contact pulls its output to 0
      {{2, 2, 0}, 1, {0, 0, 0, 1}},    // sources 1 and 2 on output 2: the later one
      {{3, 3, 3}, 1, {0, 1, 1, 1}},
      {{0, 5, -1}, 1, {0, 1, 0, 1}},   // out of range: nothing written, not even beside the table
      {{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 1}, 0, {1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    d.sel = c.sel;
    d.tunable = c.tunable;
    d.block.run();
    EXPECT_EQ(d.out, c.out) << c.sel[0] << " " << c.sel[1] << " " << c.sel[2] << " / " << c.tunable;
  }
}

}  // namespace
