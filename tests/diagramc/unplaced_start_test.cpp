// A block that no group runs (placed @None) still has its type's start and stop: they run once,
// with the 10 ms group's, and the block never takes a pass.
#include <gtest/gtest.h>

#include <string>

#include "tests/diagramc/generated_files.h"

namespace {

using diagramc_test::occurrences;

TEST(UnplacedBlocks, AStartAndStopOfTheirTypeRunOnceWithTheFastGroupAndNoPass) {
  const auto files = diagramc_test::generatedFiles({{"A.sheet",
                                                     "sheet A\n"
                                                     "block PORT CAN_PORT @None\n"
                                                     "block LINK TCP_P @None\n"
                                                     "block COPY A_NAME @R10.1\n"
                                                     "  IN = 1\n"}},
                                                   "", "unplaced");
  ASSERT_TRUE(files.count("app_R10.cpp"));
  const std::string& fast = files.at("app_R10.cpp");
  EXPECT_EQ(occurrences(fast, "findBlockType(\"CAN_PORT\")->start"), 1);
  EXPECT_EQ(occurrences(fast, "findBlockType(\"CAN_PORT\")->stop"), 1);
  EXPECT_EQ(occurrences(fast, "findBlockType(\"TCP_P\")"), 0) << "a port block without a start has nothing to run";
  const std::string calls = fast.substr(fast.find("_calls[]"));
  EXPECT_EQ(occurrences(calls, "CAN_PORT"), 0) << "no pass runs it";
  for (const char* slower : {"app_R20.cpp", "app_R40.cpp", "app_R80.cpp", "app_R160.cpp"}) {
    const auto file = files.find(slower);
    EXPECT_TRUE(file == files.end() || occurrences(file->second, "CAN_PORT") == 0) << slower;
  }
}

}  // namespace
