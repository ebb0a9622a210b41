// A ratio limiter instance over the test's own variables: its outputs, the record that points at
// them, and its inputs with the limits wide open and a map that is legal.
#pragma once
#include <cstdint>

#include "blocks/limitbounds.h"
#include "blocks/ratiolimit.h"

struct RatioLimInputs {
  std::int32_t modeSel = 0, xferReq = 0, inhXfer = 0, force0 = 0, minFlow = 0;
  std::int32_t lpMaxPrio = 0, lpMinPrio = 0, hpMaxPrio = 0;
  float k[6] = {0.8f, 0.3f, 5.0f, 0.9f, -0.6f, 10.0f};
  float s = 0, p = 0, inlet = 0, exh = 0;
  // The minimum-flow line HP = 2·S − 10.
  float sMax = 100.0f;
  float thresh = 15.0f;
  float hpMax = 100.0f, lpMax = 100.0f, hpMin = 0.0f, lpMin = 0.0f;
  float s0 = 5.0f, s100 = 55.0f;
  float hpFdbk = 0, lpFdbk = 0;
  std::int32_t hpMinPrio = 0, pMaxPrio = 0, pMinPrio = 0, sMaxPrio = 0;
};

struct RatioLimBlock {
  float hp = 0, lp = 0, sFdbk = 0, pFdbk = 0, rFdbk = 0, d[6] = {};
  std::int32_t mode = 0, alt = 0, xferInh = 0, limited = 0, illegal = 0;
  std::int32_t maxP = 0, minP = 0, maxS = 0, maxLp = 0, minLp = 0, maxHp = 0, minHp = 0, minFlw = 0;
  RatioLimParams rp{&hp,     &lp,    &sFdbk,    &pFdbk,   &rFdbk,   &d[0],  &d[1],  &d[2],
                    &d[3],   &d[4],  &d[5],     &mode,    &alt,     &xferInh, &limited, &illegal,
                    &maxP,   &minP,  &maxS,     &maxLp,   &minLp,   &maxHp, &minHp, &minFlw};

  RatioLimBlock() = default;
  RatioLimBlock(const RatioLimBlock&) = delete;  // the record points into this object

  // One pass as the owning piece runs it.
  void run(const RatioLimInputs& i) {
    ratiolim(i.modeSel, i.xferReq, i.inhXfer, i.force0, i.minFlow, i.lpMaxPrio, i.lpMinPrio, i.hpMaxPrio, i.k[0],
             i.k[1], i.k[2], i.k[3], i.k[4], i.k[5], i.s, i.p, i.inlet, i.exh, i.sMax, i.thresh, i.hpMax, i.lpMax,
             i.hpMin, i.lpMin, i.s0, i.s100, i.hpFdbk, i.lpFdbk, 100.0f, 100.0f, 100.0f, i.hpMinPrio, i.pMaxPrio,
             i.pMinPrio, i.sMaxPrio, &rp);
    ratiolimFinish(rp);
  }

  // The eight limit flags as the bits of limitbounds.h.
  unsigned flags() const {
    return (maxP ? kMaxP : 0u) | (minP ? kMinP : 0u) | (maxS ? kMaxS : 0u) | (maxLp ? kMaxLp : 0u) |
           (minLp ? kMinLp : 0u) | (maxHp ? kMaxHp : 0u) | (minHp ? kMinHp : 0u) | (minFlw ? kMinFlw : 0u);
  }
};
