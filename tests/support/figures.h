// A figure of the whole application against the one the application is known by: checked as
// "ours minus the known figure equals the difference that still stands", with the reason beside
// every difference that is not 0. A change that closes a difference, or opens a new one, fails
// until its row says so.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace figures {

struct Figure {
  const char* what;
  long have;
  long whole;     // the figure of the whole application
  long standing;  // have - whole, as far as it is understood
  const char* why;
};

inline void expectFigures(const std::vector<Figure>& list) {
  for (const Figure& f : list) {
    std::printf("%-40s %9ld of %9ld (%+ld)\n", f.what, f.have, f.whole, f.have - f.whole);
    EXPECT_EQ(f.have - f.whole, f.standing) << f.what << ": " << f.why;
  }
}

}  // namespace figures
