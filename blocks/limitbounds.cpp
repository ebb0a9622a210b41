// Every limit of the steam map is linear in the controlled pair (u, v). For each limit the mode's
// table says which input gives way: the first input u is bounded with the second held at v′,
// then the second input v is bounded with the final u. The steps run in a fixed order and a later
// step wins: upper bounds, then lower bounds, then the corner bounds where two limits meet, which
// no demand may pass.
//
// A bound that is not in force is simply left out: its placeholder (−0.1 below, 100.1 above)
// could neither bind nor flag, since u and v always end inside 0 ... 100. Every minimum and
// maximum is taken in the form that passes over a bound that is not a number, so a coefficient
// or limit that makes a divisor zero cannot carry a not-a-number into the valve demands.
#include "blocks/limitbounds.h"

namespace {

struct Bound {
  float value;
  std::uint8_t flags;
  // The bare HP maximum of modes 1, 2 and 5 flags against the final value of its input, not
  // against the value right after its own step.
  bool flagsOnFinal;
};

// No step of any mode has more than four bounds in force at once.
struct BoundList {
  static constexpr int kCapacity = 6;
  Bound item[kCapacity];
  int count = 0;
  void add(float value, std::uint8_t flags, bool flagsOnFinal = false) {
    if (count < kCapacity) item[count++] = Bound{value, flags, flagsOnFinal};
  }
};

struct UBounds {
  BoundList start;        // U2 (mode 3)
  BoundList upper;        // U3
  BoundList lower;        // U4
  BoundList cornerLower;  // U5
  BoundList cornerUpper;  // U5
};

struct VBounds {
  BoundList start;   // V1 (mode 3)
  BoundList upper;   // V2
  BoundList lower;   // V3
  BoundList corner;  // V4, upper
};

float lowest(float x, const BoundList& l) {
  for (int i = 0; i < l.count; ++i)
    if (l.item[i].value < x) x = l.item[i].value;
  return x;
}

float highest(float x, const BoundList& l) {
  for (int i = 0; i < l.count; ++i)
    if (l.item[i].value > x) x = l.item[i].value;
  return x;
}

// Into 0 ... 100; a value that is not a number counts as 0.
float clamp100(float x) { return x > 100.0f ? 100.0f : (x >= 0.0f ? x : 0.0f); }

// The bound is reached when `reached(bound)` holds.
template <typename Reached>
std::uint8_t flagsOf(const BoundList& l, Reached reached) {
  std::uint8_t f = 0;
  for (int i = 0; i < l.count; ++i)
    if (reached(l.item[i])) f |= l.item[i].flags;
  return f;
}

// The shorthand of the mode tables.
struct Terms {
  float k1, k2, k3, k4, k5, k6, f, m, b;
  float a1, a2, a3, a4, a5, a6;
  float hpMax, hpMin, lpMax, lpMin;
  bool minFlow;
  RatioPriorities p;
};

Terms termsOf(const RatioMap& map, const RatioLimits& lim, const RatioPriorities& prio) {
  return Terms{map.k[0], map.k[1], map.k[2], map.k[3], map.k[4], map.k[5], map.f, map.m, map.b,
               map.a[0], map.a[1], map.a[2], map.a[3], map.a[4], map.a[5],
               lim.hpMax, lim.hpMin, lim.lpMax, lim.lpMin, lim.minFlow, prio};
}

// The P at which HP = HPmin and LP = LPmax meet, and the P at which HP = HPmax and LP = LPmin
// meet: outside these no S keeps both valves within their limits.
float pLow(const Terms& t) {
  return (t.k3 + (t.k1 / t.k4) * (t.lpMax - t.k6) - t.hpMin) / (t.k1 * t.k5 / t.k4 - t.k2);
}
float pHigh(const Terms& t) {
  return (t.k3 + (t.k1 / t.k4) * (t.lpMin - t.k6) - t.hpMax) / (t.k1 * t.k5 / t.k4 - t.k2);
}
float hpCorner1(const Terms& t) {
  return (t.k3 + (t.k1 / t.a4) * (t.lpMax - t.a6) + 100.0f * t.k2) / (t.k1 * t.a5 / t.a4 + 1.0f);
}
float hpCorner2(const Terms& t) { return t.k3 + 100.0f * t.k1 + 100.0f * t.k2; }
float pLow2(const Terms& t) { return (t.lpMax - t.a4 * t.hpMin - t.a6) / t.a5; }
float pHigh2(const Terms& t) { return (t.lpMin - t.a4 * t.hpMax - t.a6) / t.a5; }

float between(float x, float lo, float hi) {
  if (lo > x) x = lo;
  if (hi < x) x = hi;
  return x;
}

// v′, the second input held while the bounds of the first are computed.
//
// Mode 4 controls LP and P, and its tables bound LP at the held P but give P no corner bound of
// its own. We hold P inside the same corners as mode 0 (HP = HPmin with LP = LPmax, HP = HPmax
// with LP = LPmin; these points do not depend on the mode): there the HP limits, seen as bounds
// on LP, always leave room inside LPmin ... LPmax, so the lower bounds that win cannot push LP
// past its maximum, and at a mode change from 0 the first input is bounded at the very P the
// running point was bounded at.
float heldSecond(int mode, float vDem, const Terms& t) {
  switch (mode) {
    case 0:
    case 4:
      return between(vDem, pLow(t), pHigh(t));
    case 1: {
      float x = vDem;
      if (x > t.hpMax) x = t.hpMax;
      if (vDem < t.hpMin) x = t.hpMin;
      if (hpCorner1(t) < x) x = hpCorner1(t);
      if (hpCorner2(t) < x) x = hpCorner2(t);
      return x;
    }
    case 2:
      return between(vDem, pLow2(t), pHigh2(t));
    case 3:
    case 5: {
      float x = vDem;
      if (x > t.lpMax) x = t.lpMax;
      if (vDem < t.lpMin) x = t.lpMin;
      return x;
    }
    default:
      return vDem;
  }
}

void boundsOfFirst(int mode, const Terms& t, float vh, UBounds& u) {
  const RatioPriorities& p = t.p;
  const bool flowBelow = !p.lpMin && t.minFlow;  // the minimum-flow line bounds u
  const bool flowAtP0 = p.lpMin && t.minFlow;    // ... bounds v, and u keeps above its P = 0 point
  switch (mode) {
    case 0:
      if (!p.lpMax) u.upper.add((t.lpMax - t.a5 * vh - t.a6) / t.a4, kMaxLp);
      if (!p.hpMax) u.upper.add((t.hpMax - t.a2 * vh - t.a3) / t.a1, kMaxHp);
      if (!p.lpMin) u.lower.add((t.lpMin - t.a5 * vh - t.a6) / t.a4, kMinLp);
      if (!p.hpMin) u.lower.add((t.hpMin - t.a2 * vh - t.a3) / t.a1, kMinHp);
      if (flowBelow) u.lower.add((t.b - t.a2 * vh - t.a3) / (t.a1 - t.m), kMinFlw);
      if (flowAtP0) u.lower.add((t.k3 - t.b) / (t.m - t.k1), kMinP | kMinFlw);
      u.cornerUpper.add((t.lpMax - 100.0f * t.k5 - t.k6) / t.k4, kMaxP | kMaxLp);
      u.cornerUpper.add((t.k6 + (t.k5 / t.k2) * (t.hpMax - t.k3) - t.lpMax) / (t.k1 * t.k5 / t.k2 - t.k4),
                        kMaxLp | kMaxHp);
      break;
    case 1:
      if (!p.lpMax) u.upper.add((t.lpMax - t.a5 * vh - t.a6) / t.a4, kMaxLp);
      if (!p.pMin) u.upper.add((vh - t.k3) / t.k1, kMinP);
      if (!p.lpMin) u.lower.add((t.lpMin - t.a5 * vh - t.a6) / t.a4, kMinLp);
      if (flowBelow) u.lower.add((vh - t.b) / t.m, kMinFlw);
      if (!p.pMax) u.lower.add((vh - t.k3 - 100.0f * t.k2) / t.k1, kMaxP);
      if (flowAtP0) u.lower.add((t.k3 - t.b) / (t.m - t.k1), kMinP | kMinFlw);
      u.cornerUpper.add((t.lpMax - t.a5 * t.hpMax - t.a6) / t.a4, kMaxLp | kMaxHp);
      u.cornerUpper.add(((t.lpMax - t.a6) / t.a5 - 100.0f * t.k2 - t.k3) / (t.k1 + t.a4 / t.a5), kMaxP | kMaxLp);
      break;
    case 2:
      if (!p.lpMax) u.upper.add((t.lpMax - t.a5 * vh - t.a6) / t.a4, kMaxLp);
      u.upper.add(t.hpMax, kMaxHp, true);
      if (!p.sMax) u.upper.add(t.k3 + t.k2 * vh + 100.0f * t.k1, kMaxS);
      if (!p.lpMin) u.lower.add((t.lpMin - t.a5 * vh - t.a6) / t.a4, kMinLp);
      u.lower.add(t.hpMin, kMinHp);
      if (flowBelow) u.lower.add((t.m * t.k2 * vh + t.m * t.k3 - t.k1 * t.b) / (t.m - t.k1), kMinFlw);
      if (flowAtP0) u.lower.add((t.m * t.k3 - t.k1 * t.b) / (t.m - t.k1), kMinP | kMinFlw);
      u.cornerUpper.add((t.lpMax - 100.0f * t.a5 - t.a6) / t.a4, kMaxP | kMaxLp);
      u.cornerUpper.add(t.k3 + 100.0f * t.k2 + 100.0f * t.k1, kMaxP | kMaxS);
      break;
    case 3:
      if (flowBelow)
        u.start.add((t.k5 * t.b - t.k2 * vh + t.k2 * t.k6 - t.k3 * t.k5) / (t.f - t.k5 * t.m), kMinFlw);
      if (!p.hpMax) u.upper.add((t.hpMax - t.a2 * vh - t.a3) / t.a1, kMaxHp);
      if (!p.pMax) u.upper.add((vh - 100.0f * t.k5 - t.k6) / t.k4, kMaxP);
      if (!p.hpMin) u.lower.add((t.hpMin - t.a2 * vh - t.a3) / t.a1, kMinHp);
      if (!p.pMin) u.lower.add((vh - t.k6) / t.k4, kMinP);
      u.cornerUpper.add((t.lpMax - 100.0f * t.k5 - t.k6) / t.k4, kMaxP | kMaxLp);
      u.cornerUpper.add((t.hpMax - t.a2 * t.lpMax - t.a3) / t.a1, kMaxLp | kMaxHp);
      break;
    case 4:
      u.upper.add(t.lpMax, kMaxLp);
      if (!p.hpMax) u.upper.add((t.hpMax - t.a2 * vh - t.a3) / t.a1, kMaxHp);
      if (!p.sMax) u.upper.add(100.0f * t.k4 + t.k5 * vh + t.k6, kMaxS);
      u.lower.add(t.lpMin, kMinLp);
      if (!p.hpMin) u.lower.add((t.hpMin - t.a2 * vh - t.a3) / t.a1, kMinHp);
      if (flowBelow)
        u.lower.add((vh * (t.k5 * t.m / t.k4 + t.a2) + t.a3 + t.k6 * t.m / t.k4 - t.b) / (t.m / t.k4 - t.a1),
                    kMinFlw);
      break;
    case 5:
      u.upper.add(t.hpMax, kMaxHp, true);
      if (!p.pMax) u.upper.add((t.k1 * vh + t.k3 * t.k4 - t.k1 * t.k6 - 100.0f * t.f) / t.k4, kMaxP);
      if (!p.sMax) u.upper.add((100.0f * t.f + t.k2 * vh + t.k3 * t.k5 - t.k2 * t.k6) / t.k5, kMaxS);
      u.lower.add(t.hpMin, kMinHp);
      if (flowBelow)
        u.lower.add((t.b * t.f + t.m * t.k2 * t.k6 - t.m * t.k3 * t.k5 - t.m * t.k2 * vh) / (t.f - t.k5 * t.m),
                    kMinFlw);
      if (!p.pMin) u.lower.add((t.k1 * vh + t.k3 * t.k4 - t.k1 * t.k6) / t.k4, kMinP);
      u.cornerLower.add(t.k3 + (t.k1 / t.k4) * (t.lpMin - t.k6), kMinP | kMinLp);
      if (flowAtP0) u.cornerLower.add((t.m * t.k3 - t.k1 * t.b) / (t.m - t.k1), kMinP | kMinFlw);
      u.cornerUpper.add(t.k3 + 100.0f * (t.k2 - t.k1 * t.k5 / t.k4) + (t.k1 / t.k4) * (t.lpMax - t.k6),
                        kMaxP | kMaxLp);
      u.cornerUpper.add(t.k3 + 100.0f * t.k1 + 100.0f * t.k2, kMaxP | kMaxS);
      break;
    default:
      break;
  }
}

void boundsOfSecond(int mode, const Terms& t, float u, VBounds& v) {
  const RatioPriorities& p = t.p;
  const bool flowAbove = p.lpMin && t.minFlow;  // the minimum-flow line bounds v
  switch (mode) {
    case 0:
      if (p.lpMin) v.upper.add((t.lpMin - t.a4 * u - t.a6) / t.a5, kMinLp);
      if (p.hpMax) v.upper.add((t.hpMax - t.a1 * u - t.a3) / t.a2, kMaxHp);
      if (flowAbove) v.upper.add((t.m * u + t.b - t.k1 * u - t.k3) / t.k2, kMinFlw);
      if (p.lpMax) v.lower.add((t.lpMax - t.a4 * u - t.a6) / t.a5, kMaxLp);
      if (p.hpMin) v.lower.add((t.hpMin - t.a1 * u - t.a3) / t.a2, kMinHp);
      v.lower.add(pLow(t), kMaxLp | kMinHp);
      v.corner.add(pHigh(t), kMinLp | kMaxHp);
      break;
    case 1:
      if (p.lpMin) v.upper.add((t.lpMin - t.a4 * u - t.a6) / t.a5, kMinLp);
      v.upper.add(t.hpMax, kMaxHp, true);
      if (flowAbove) v.upper.add(t.m * u + t.b, kMinFlw);
      if (p.pMax) v.upper.add(t.k3 + t.k1 * u + 100.0f * t.k2, kMaxP);
      if (p.lpMax) v.lower.add((t.lpMax - t.a4 * u - t.a6) / t.a5, kMaxLp);
      v.lower.add(t.hpMin, kMinHp);
      v.lower.add(p.pMin ? t.k1 * u + t.k3 : t.k3, kMinP);
      v.corner.add(hpCorner1(t), kMaxP | kMaxLp);
      v.corner.add(hpCorner2(t), kMaxP | kMaxS);
      break;
    case 2:
      if (p.lpMin) v.upper.add((t.lpMin - t.a4 * u - t.a6) / t.a5, kMinLp);
      if (flowAbove) v.upper.add((u - t.k1 * u / t.m + t.k1 * t.b / t.m - t.k3) / t.k2, kMinFlw);
      if (p.lpMax) v.lower.add((t.lpMax - t.a4 * u - t.a6) / t.a5, kMaxLp);
      if (p.sMax) v.lower.add((u - 100.0f * t.k1 - t.k3) / t.k2, kMaxS);
      v.lower.add(pLow2(t), kMaxLp | kMinHp);
      v.corner.add(pHigh2(t), kMinLp | kMaxHp);
      break;
    case 3:
      // The minimum-flow line solved for LP at the final S: HP = A1·S + A2·LP + A3 stays at or
      // below m·S + b while LP is at or above (m·S + b − A1·S − A3) / A2, A2 = K2 / K5 being
      // negative. It starts the bounds of v, so the LP limits still win over it.
      if (flowAbove) v.start.add((t.m * u + t.b - t.a1 * u - t.a3) / t.a2, kMinFlw);
      v.upper.add(t.lpMax, kMaxLp);
      if (p.hpMin) v.upper.add((t.hpMin - t.a1 * u - t.a3) / t.a2, kMinHp);
      if (p.pMin) v.upper.add(t.k4 * u + t.k6, kMinP);
      v.lower.add(t.lpMin, kMinLp);
      if (p.hpMax) v.lower.add((t.hpMax - t.a1 * u - t.a3) / t.a2, kMaxHp);
      if (p.pMax) v.lower.add(t.k4 * u + 100.0f * t.k5 + t.k6, kMaxP);
      break;
    case 4:
      if (p.hpMax) v.upper.add((t.hpMax - t.a1 * u - t.a3) / t.a2, kMaxHp);
      if (p.sMax) v.upper.add((u - 100.0f * t.k4 - t.k6) / t.k5, kMaxS);
      if (p.hpMin) v.lower.add((t.hpMin - t.a1 * u - t.a3) / t.a2, kMinHp);
      if (flowAbove)
        v.lower.add((u - t.k6 + (t.k4 * t.b - t.k3 * t.k4) / (t.m - t.k1)) / (t.k5 + t.k2 * t.k4 / (t.m - t.k1)),
                    kMinFlw);
      break;
    case 5:
      v.upper.add(t.lpMax, kMaxLp);
      if (p.pMin) v.upper.add((t.k4 * u + t.k1 * t.k6 - t.k3 * t.k4) / t.k1, kMinP);
      if (p.sMax) v.upper.add((t.k5 * u - t.k3 * t.k5 + t.k2 * t.k6 - 100.0f * t.f) / t.k2, kMaxS);
      v.lower.add(t.lpMin, kMinLp);
      if (flowAbove)
        v.lower.add((t.b * t.f + u * (t.k5 * t.m - t.f) + t.m * t.k2 * t.k6 - t.m * t.k3 * t.k5) / (t.m * t.k2),
                    kMinFlw);
      if (p.pMax) v.lower.add((t.k4 * u + t.k1 * t.k6 - t.k3 * t.k4 + 100.0f * t.f) / t.k1, kMaxP);
      break;
    default:
      break;
  }
}

}  // namespace

RatioBounded boundRatioInputs(int mode, float uDem, float vDem, const RatioMap& map,
                              const RatioLimits& lim, const RatioPriorities& prio) {
  const Terms t = termsOf(map, lim, prio);

  UBounds ub;
  boundsOfFirst(mode, t, heldSecond(mode, vDem, t), ub);
  const float uUp = clamp100(lowest(highest(uDem, ub.start), ub.upper));
  float u = highest(uUp, ub.lower);
  u = clamp100(lowest(highest(u, ub.cornerLower), ub.cornerUpper));

  VBounds vb;
  boundsOfSecond(mode, t, u, vb);
  const float vUp = clamp100(lowest(highest(vDem, vb.start), vb.upper));
  const float v = clamp100(lowest(highest(vUp, vb.lower), vb.corner));

  std::uint8_t flags = 0;
  flags |= flagsOf(ub.start, [&](const Bound& b) { return uDem <= b.value; });
  flags |= flagsOf(ub.upper, [&](const Bound& b) { return b.value <= (b.flagsOnFinal ? u : uUp); });
  flags |= flagsOf(ub.lower, [&](const Bound& b) { return u <= b.value; });
  flags |= flagsOf(ub.cornerLower, [&](const Bound& b) { return u <= b.value; });
  flags |= flagsOf(ub.cornerUpper, [&](const Bound& b) { return b.value <= u; });
  flags |= flagsOf(vb.start, [&](const Bound& b) { return vDem <= b.value; });
  flags |= flagsOf(vb.upper, [&](const Bound& b) { return b.value <= (b.flagsOnFinal ? v : vUp); });
  flags |= flagsOf(vb.lower, [&](const Bound& b) { return v <= b.value; });
  flags |= flagsOf(vb.corner, [&](const Bound& b) { return b.value <= v; });

  const bool uIsS = mode == 0 || mode == 1 || mode == 3;
  const bool vIsP = mode == 0 || mode == 2 || mode == 4;
  if (uIsS && static_cast<double>(u) > 99.9) flags |= kMaxS;
  if (vIsP && static_cast<double>(v) > 99.9) flags |= kMaxP;
  if (vIsP && static_cast<double>(v) < 0.1) flags |= kMinP;
  return RatioBounded{u, v, flags};
}
