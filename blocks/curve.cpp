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

// The outputs and the remembered segment, the input, then per point its abscissa and ordinate
// inputs, the abscissa in use and the slope of the segment that starts at the point.
constexpr FieldDef kFields[] = {
    out("CURVES_2", Real), out("LIMIT_ALM", Bool), out("FIRST_X_A", Int), hidden("segment", Int),
    out("REV_OUT", String), in("IN", Real),
    inEach("X", Real),     inEach("Y", Real),      hiddenEach("x_used", Real), hiddenEach("slope", Real),
};
constexpr Field<Real> kOut = fieldOf(kFields, "CURVES_2");
constexpr Field<Bool> kAlarm = fieldOf(kFields, "LIMIT_ALM");
constexpr Field<Int> kFirstMoved = fieldOf(kFields, "FIRST_X_A");
constexpr Field<Int> kSegment = fieldOf(kFields, "segment");
constexpr Field<String> kRevOut = fieldOf(kFields, "REV_OUT");
constexpr Field<Real> kIn = fieldOf(kFields, "IN");
constexpr EachField<Real> kX = fieldOf(kFields, "X");
constexpr EachField<Real> kY = fieldOf(kFields, "Y");
constexpr EachField<Real> kXUsed = fieldOf(kFields, "x_used");
constexpr EachField<Real> kSlope = fieldOf(kFields, "slope");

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
  auto x = [&](int k) { return f.at(kXUsed, k); };

  f.at(kXUsed, n - 1) = f.at(kX, n - 1);
  std::int32_t moved = 0;
  for (int k = n - 2; k >= 0; --k) {
    if (f.at(kXUsed, k + 1) <= f.at(kX, k)) {
      f.at(kXUsed, k) = f.at(kXUsed, k + 1) - 0.001f;
      moved = k + 1;
    } else {
      f.at(kXUsed, k) = f.at(kX, k);
    }
  }
  f[kAlarm] = moved != 0 ? 1 : 0;
  f[kFirstMoved] = moved;

  for (int k = 0; k < n - 1; ++k)
    f.at(kSlope, k) = (f.at(kY, k + 1) - f.at(kY, k)) / (f.at(kXUsed, k + 1) - f.at(kXUsed, k));
  f.at(kSlope, n - 1) = 0.0f;

  // No search ends on the last point, so the remembered segment is kept to 0 .. n-2: a stray word
  // can then neither start a search past the table nor pin the curve flat above its last point.
  const float u = f[kIn];
  std::int32_t& segment = f[kSegment];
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
  f[kOut] = std::fmaf(u - x(s.lo), f.at(kSlope, s.lo), f.at(kY, s.lo));
}

// REV_OUT is a text the curve offers but never writes.
void curveStart(const BlockFrame& f) {
  f[kRevOut][0] = '\0';
  f[kSegment] = 0;
}

}  // namespace

BlockTypeDef curveType() {
  return {.name = "CURVES_2", .fields = kFields, .minRepeat = 2, .maxRepeat = kMaxPoints, .step = curveStep,
          .start = curveStart};
}
