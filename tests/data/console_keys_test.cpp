/*
 * Checks that listed key codes are replaced, such as 13 by 10, and that others come back
 * unchanged, compared as whole integers.
 */
#include "data/console_keys.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleKeys, TranslatesKnownCodesAndPassesOthers) {
  EXPECT_EQ(ConvertConsoleToServiceMap(13), 10);
  EXPECT_EQ(ConvertConsoleToServiceMap(27), 80);
  EXPECT_EQ(ConvertConsoleToServiceMap(244), 108);
  EXPECT_EQ(ConvertConsoleToServiceMap(65), 65);
  EXPECT_EQ(ConvertConsoleToServiceMap(0x100 + 13), 0x100 + 13);  // no match on the low byte
}

}  // namespace
