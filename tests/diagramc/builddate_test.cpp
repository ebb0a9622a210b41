// The application's build time as the runtime carries it: one time, two texts, and the identifier
// that the service tool compares with its definition.
#include <gtest/gtest.h>

#include "tools/diagramc/builddate.h"
#include "tools/diagramc/emit_sid.h"

namespace {

using namespace diagramc;

constexpr std::time_t kBuilt = 1711639154;  // 2024-03-28 15:19:14 UTC

TEST(BuildDate, BothTextsNameTheSameTime) {
  EXPECT_EQ(buildDateText(kBuilt), "Thu Mar 28 15:19:14 2024");
  EXPECT_EQ(coderDateText(kBuilt), "2024-03-28 15.19.14");
  // Early in a month the weekday form pads the day, and keeps its length.
  EXPECT_EQ(buildDateText(kBuilt - 20 * 86400), "Fri Mar  8 15:19:14 2024");
  EXPECT_EQ(coderDateText(kBuilt - 20 * 86400), "2024-03-08 15.19.14");

  EmitOptions o;
  o.appName = "6402-1183_a";
  o.buildTime = kBuilt;
  EXPECT_EQ(applicationIdentifier(o), "6402-1183_a 2024-03-28 15.19.14");
}

TEST(BuildDate, TheGeneratorTakesOnlyRealCoderDates) {
  std::time_t at = 0;
  ASSERT_TRUE(parseCoderDate("2024-03-28 15.19.14", &at));
  EXPECT_EQ(at, kBuilt);
  ASSERT_TRUE(parseCoderDate("2024-02-29 00.00.00", &at));
  EXPECT_EQ(coderDateText(at), "2024-02-29 00.00.00");
  for (const char* bad : {"", "Thu Mar 28 15:19:14 2024", "2024-03-28 15:19:14", "2024-03-28 15.19.14 ",
                          "2024-03-28", "2023-02-29 00.00.00", "2024-13-01 00.00.00", "2024-03-28 24.00.00",
                          "2024-3-28 15.19.14"}) {
    at = 7;
    EXPECT_FALSE(parseCoderDate(bad, &at)) << bad;
    EXPECT_EQ(at, 7) << bad;
  }
}

}  // namespace
