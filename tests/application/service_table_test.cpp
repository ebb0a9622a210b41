// The service-visible table of the application follows the layout rule on the sheets present:
// every tunable writable in the first group with the flags of its kind, the block outputs forced
// through the output-touch routine, the rest read only.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/service_rule.h"

namespace {

TEST(ApplicationServiceTable, EveryTunableIsWritableWithTheFlagsOfItsKind) {
  const std::array<int, 8> counts = support::checkServiceRule({});  // app/service_first.list is empty
  std::printf("service entries by flags: 4 plain %d, 5 sampled %d, 1 side effect %d, 3 outputs %d, 6 read only %d\n",
              counts[4], counts[5], counts[1], counts[3], counts[6]);
  EXPECT_GT(counts[4], 0);
  EXPECT_GT(counts[3], 0);
  EXPECT_EQ(counts[0] + counts[2] + counts[7], 0);
  EXPECT_EQ(counts[5], num_samp_tunes);  // each real sampled tunable once
}

}  // namespace
