// Piecewise-linear curve through n points (X_k, Y_k), evaluated at IN. The points are often
// variables tuned one at a time, so the curve is rebuilt every pass and made usable whatever
// order they stand in: from the last point down, an abscissa that is not below its upper
// neighbour is placed 0.001 below it (the last abscissa never moves). LIMIT_ALM reports that a
// point was moved, FIRST_X_A the number of the lowest one moved. Outside the points the curve
// goes on along its first or last segment.
//
// The segment search starts from the segment found in the previous pass, widens by doubling and
// then bisects, so a slowly moving input costs a comparison or two.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "blocks/dynamic.h"
#include "blocks/fielddefs.h"
#include "data/vartables.h"

namespace {

using namespace fields;

constexpr int kMaxPoints = 64;

// Frame: the outputs and the remembered segment, the input, then per point its abscissa and
// ordinate inputs, the abscissa in use and the slope of the segment that starts at the point.
enum : int { kOut, kAlarm, kFirstMoved, kSegment, kRevOut, kIn, kPoints };
enum : int { kX, kY, kXUsed, kSlope, kPointSize };

// Where the search for u starts: the segment of the previous pass, or of the abscissas either
// side of it when u has left it. Upward it probes 2, 4, 8 .. points beyond; downward likewise.
struct Search {
  int lo, hi;
};

template <typename X>
Search startSearch(const X& x, int n, int j, float u) {
  if (u > x(j)) {
    Search s{j, j + 1};
    if (x(s.hi) < u && s.hi < n - 1) {
      for (int step = 2;; step *= 2) {
        const int t = std::min(s.hi + step, n - 1);
        if (x(t) >= u || t >= n - 1) return {s.hi, t};
        s.hi = t;
      }
    }
    return s;
  }
  if (j == 0) return {0, 0};
  Search s{j - 1, j};
  if (x(s.lo) > u && s.lo > 0) {
    s.hi = s.lo;
    for (int step = 2;; step *= 2) {
      const int t = std::max(s.hi - step, 0);
      if (x(t) <= u || t <= 0) return {t, s.hi};
      s.hi = t;
    }
  }
  return s;
}

void curveStep(const BlockFrame& f) {
  const int n = f.repeat;
  if (n < 2) return;
  auto point = [&](int k, int member) -> float& { return f.at<float>(kPoints + k * kPointSize + member); };
  auto x = [&](int k) { return point(k, kXUsed); };

  point(n - 1, kXUsed) = point(n - 1, kX);
  std::int32_t moved = 0;
  for (int k = n - 2; k >= 0; --k) {
    if (point(k + 1, kXUsed) <= point(k, kX)) {
      point(k, kXUsed) = point(k + 1, kXUsed) - 0.001f;
      moved = k + 1;
    } else {
      point(k, kXUsed) = point(k, kX);
    }
  }
  f.at<BoolWord>(kAlarm) = moved != 0 ? 1 : 0;
  f.at<std::int32_t>(kFirstMoved) = moved;

  for (int k = 0; k < n - 1; ++k)
    point(k, kSlope) = (point(k + 1, kY) - point(k, kY)) / (point(k + 1, kXUsed) - point(k, kXUsed));
  point(n - 1, kSlope) = 0.0f;

  // No search ends on the last point, so the remembered segment is kept to 0 .. n-2: a stray word
  // can then neither start a search past the table nor pin the curve flat above its last point.
  const float u = f.at<float>(kIn);
  std::int32_t& segment = f.at<std::int32_t>(kSegment);
  const int j = std::clamp<std::int32_t>(segment, 0, n - 2);
  Search s = startSearch(x, n, j, u);
  while (s.hi - s.lo > 1) {
    const int mid = (s.lo + s.hi) / 2;
    if (u > x(mid))
      s.lo = mid;
    else
      s.hi = mid;
  }
  segment = s.lo;
  f.at<float>(kOut) = std::fmaf(u - x(s.lo), point(s.lo, kSlope), point(s.lo, kY));
}

// REV_OUT is a text the curve offers but never writes.
void curveStart(const BlockFrame& f) {
  f.at<StoreString>(kRevOut)[0] = '\0';
  f.at<std::int32_t>(kSegment) = 0;
}

constexpr FieldDef kFields[] = {
    out("CURVES_2", Real), out("LIMIT_ALM", Bool), out("FIRST_X_A", Int), hidden("segment", Int),
    out("REV_OUT", String), in("IN", Real),
    inEach("X", Real),     inEach("Y", Real),      hiddenEach("x_used", Real), hiddenEach("slope", Real),
};

}  // namespace

BlockTypeDef curveType() {
  return {.name = "CURVES_2", .fields = kFields, .minRepeat = 2, .maxRepeat = kMaxPoints, .step = curveStep,
          .start = curveStart};
}
