// The application generated from app/: its tables hold together.
#include <gtest/gtest.h>

#include <string>

#include "data/vartables.h"
#include "tests/support/harness.h"

namespace {

TEST(Application, TablesCloseAndTheStoreStarts) {
  EXPECT_EQ(_dbug_var[0].type, 0);
  EXPECT_EQ(_dbug_var[numDbugVar - 1].type, 0);
  EXPECT_STREQ(_dbug_hdr[numDbugHdr - 2].name, "_APP_VARS");
  AppHarness app;
  for (int g = 0; g < kRateGroups; ++g) app.runPass(g);
}

}  // namespace
