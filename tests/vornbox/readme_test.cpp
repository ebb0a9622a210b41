// The README as a reader of a clone of the repository reads it: what it points to is in the clone.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(Readme, PointsToNothingOutsideTheRepository) {
  std::ifstream in(REPO_README);
  ASSERT_TRUE(in) << REPO_README;
  std::stringstream text;
  text << in.rdbuf();
  std::istringstream lines(text.str());
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number)
    for (const char* outside : {"`../", "(../"})
      EXPECT_EQ(line.find(outside), std::string::npos) << "README.md:" << number << ": " << line;
}

}  // namespace
