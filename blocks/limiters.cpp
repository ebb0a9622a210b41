// Limiters of reals. None has an at-limit flag, and none tests for finiteness: a not-a-number
// goes through wherever the comparisons let it.
#include "blocks/families.h"
#include "blocks/fielddefs.h"

namespace {

using namespace fields;

// Both limits are tested against the input itself, the high one last, so with crossed limits
// (LO_LIM above HI_LIM) an input above HI_LIM gives HI_LIM and any other input LO_LIM.
void limiterStep(const BlockFrame& f) {
  const float x = f.at<float>(1);
  const float lo = f.at<float>(2);
  const float hi = f.at<float>(3);
  float out = x < lo ? lo : x;
  if (x > hi) out = hi;
  f.at<float>(0) = out;
}

// Ties and not-a-numbers give IN_2.
void minStep(const BlockFrame& f) {
  const float a = f.at<float>(1);
  const float b = f.at<float>(2);
  f.at<float>(0) = a < b ? a : b;
}

void maxStep(const BlockFrame& f) {
  const float a = f.at<float>(1);
  const float b = f.at<float>(2);
  f.at<float>(0) = a > b ? a : b;
}

// The reference clamped into [IN - HALF_DB, IN + HALF_DB], the upper bound applied first. With
// the reference at 0 this is a dead zone about 0; with a set point, the set point while the
// process value is within HALF_DB of it. Unwired, the reference is the block's own last output,
// so the output follows the input with a play of HALF_DB either way.
enum : int { kOut, kIn, kHalfWidth, kRef };

void deadbandStep(const BlockFrame& f) {
  const float x = f.at<float>(kIn);
  const float h = f.at<float>(kHalfWidth);
  const float ref = f.wired(kRef) ? f.at<float>(kRef) : f.at<float>(kOut);
  float top = x + h;
  if (top > ref) top = ref;
  const float bottom = x - h;
  f.at<float>(kOut) = top < bottom ? bottom : top;
}

constexpr FieldDef kLimiter[] = {out("A_LIMITER", Real), in("IN", Real), in("LO_LIM", Real), in("HI_LIM", Real)};
constexpr FieldDef kMin[] = {out("A_MIN", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kMax[] = {out("A_MAX", Real), in("IN_1", Real), in("IN_2", Real)};
constexpr FieldDef kDeadband[] = {
    out("A_DEADBAND", Real), in("IN", Real), in("HALF_DB", Real), optionalIn("REF", Real),
};

constexpr BlockTypeDef kTypes[] = {
    {.name = "A_LIMITER", .fields = kLimiter, .step = limiterStep},
    {.name = "A_MIN", .fields = kMin, .step = minStep},
    {.name = "A_MAX", .fields = kMax, .step = maxStep},
    {.name = "A_DEADBAND", .fields = kDeadband, .step = deadbandStep},
};

}  // namespace

std::span<const BlockTypeDef> limiterTypes() { return kTypes; }
