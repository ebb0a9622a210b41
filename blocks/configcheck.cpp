// The custom function blocks that check configuration data: valve functions of the actuator and
// driver channels, channel selections used twice, the vibration-channel enables, and the sorting
// of the KB-7 unit's messages into outputs.
#include "blocks/customfunc.h"

namespace {

// Valve-function codes: 1 is "not used"; 2 ... 6 the HP functions, 7 ... 11 the same LP ones,
// 12 HP2, 13 LP2, 14 the trip-and-throttle (isolation) valve.
constexpr int kHpFirst = 2;
constexpr int kLpOffset = 5;  // an LP function's code is its HP counterpart's plus 5
constexpr int kHp2 = 12, kLp2 = 13, kIso = 14;

// What a channel group needs for its actuator type: at most `limit` channels of the other
// functions of the group, and at least one of each required function. Codes are the HP ones.
struct TypeRule {
  int type;
  int others[5];
  int otherCount;
  int limit;
  int required[2];
  int requiredCount;
};

constexpr TypeRule kTypeRules[] = {
    {2, {3, 4, 5, 6}, 4, 4, {2}, 1},     // single coil
    {3, {2, 5, 6}, 3, 3, {3, 4}, 2},     // dual coil
    {4, {2, 3, 4}, 3, 3, {5, 6}, 2},     // redundant actuator
    {8, {2, 3, 4, 5, 6}, 5, 5, {2}, 1},  // DRX with CAN
};

// True when the type has a rule and the counts break it. `offset` 0 for HP, kLpOffset for LP.
bool breaksTypeRule(int type, const int n[], int offset) {
  for (const TypeRule& r : kTypeRules) {
    if (r.type != type) continue;
    int others = 0;
    for (int k = 0; k < r.otherCount; ++k) others += n[r.others[k] + offset];
    bool missing = false;
    for (int k = 0; k < r.requiredCount; ++k) missing = missing || n[r.required[k] + offset] == 0;
    return others > r.limit || missing;
  }
  return false;
}

enum VlvOut : int {
  kHpCnfgd = 1, kLpCnfgd, kHp2Cnfgd, kLp2Cnfgd, kHpDup, kHp2Dup, kLpDup, kLp2Dup,
  kHpErr, kLpErr, kLp2Err, kIsoErr, kIsoCnfgd, kIsoDup,
};

constexpr int kVlvFirstMember = 3;  // ii[3] is member 1 of the group "RPT"

}  // namespace

double vlv_cnfg_check(const char* name, std::int32_t* rpt, const double*, const std::int32_t* ii,
                      const std::int32_t* bi, float* const*, std::int32_t* const* io, std::int32_t* const* bo,
                      double) {
  if (bi[0] != 0) {
    const int hpType = ii[0], lpType = ii[1], isoType = ii[2];
    const bool mapUsed = bi[1] != 0;
    auto member = [&](int k) { return ii[kVlvFirstMember + _rpt_(k, *rpt, io[0], name, "RPT")]; };

    // The DRX and RX-4 channels (members 11 to 18) may each carry a function that another
    // channel carries too.
    int allowance[kIso + 1] = {};
    for (int k = 11; k <= 18; ++k) {
      const int c = member(k);
      if (c >= kHpFirst && c <= kLp2) allowance[c] = 1;
    }
    int n[kIso + 1] = {};
    for (int k = 1; k <= *rpt; ++k) {
      const int c = member(k);
      if (c >= kHpFirst && c <= kIso) ++n[c];
    }

    bool hpCnfgd = false, lpCnfgd = false, hpDup = false, lpDup = false;
    for (int c = kHpFirst; c < kHpFirst + kLpOffset; ++c) {
      hpCnfgd = hpCnfgd || n[c] > 0;
      lpCnfgd = lpCnfgd || n[c + kLpOffset] > 0;
      hpDup = hpDup || n[c] > 1 + allowance[c];
      lpDup = lpDup || n[c + kLpOffset] > 1 + allowance[c + kLpOffset];
    }
    // Without the steam map no LP valve may be configured at all (which also covers the LP
    // types that have a rule of their own).
    const bool lpErr = breaksTypeRule(lpType, n, kLpOffset) || (mapUsed && !lpCnfgd) || (!mapUsed && lpCnfgd) ||
                       (!mapUsed && lpType > 1);

    *bo[kHpCnfgd] = hpCnfgd;
    *bo[kLpCnfgd] = lpCnfgd;
    *bo[kHp2Cnfgd] = n[kHp2] > 0;
    *bo[kLp2Cnfgd] = n[kLp2] > 0;
    *bo[kIsoCnfgd] = n[kIso] > 0;
    *bo[kHpDup] = hpDup;
    *bo[kLpDup] = lpDup;
    *bo[kHp2Dup] = n[kHp2] > 1 + allowance[kHp2];
    *bo[kLp2Dup] = n[kLp2] > 1 + allowance[kLp2];
    *bo[kIsoDup] = n[kIso] > 1;
    *bo[kHpErr] = breaksTypeRule(hpType, n, 0);
    *bo[kLpErr] = lpErr;
    *bo[kLp2Err] = n[kLp2] == 1 && !lpCnfgd;
    *bo[kIsoErr] = isoType > 1 && n[kIso] == 0;
  }
  *bo[0] = 1;
  return 0.0;
}

// A member equal to the ignore value ("not used") is never a duplicate.
double duplicate_chk(const char* name, std::int32_t* rpt, const double*, const std::int32_t* ii, const std::int32_t*,
                     float* const*, std::int32_t* const* io, std::int32_t* const* bo, double) {
  const std::int32_t ignore = ii[0];
  auto at = [&](int k) { return 1 + _rpt_(k, *rpt, io[0], name, "RPT1"); };
  for (int i = 1; i <= *rpt; ++i) {
    const std::int32_t value = ii[at(i)];
    std::int32_t count = 1;
    if (value != ignore)
      for (int j = 1; j <= *rpt; ++j)
        if (j != i && ii[at(j)] == value) ++count;
    *io[at(i)] = count;
    *bo[at(i)] = count >= 2;
  }
  *bo[0] = 1;
  return 0.0;
}

// Channel 1 always follows the enable; channels 2 ... 8 follow it while configured, else take
// the second input.
double c_ub1(const char*, std::int32_t*, const double*, const std::int32_t* ii, const std::int32_t* bi, float* const*,
             std::int32_t* const*, std::int32_t* const* bo, double) {
  *bo[1] = bi[0];
  for (int k = 2; k <= 8; ++k) *bo[k] = ii[0] >= k ? bi[0] : bi[1];
  *bo[0] = 1;
  return 0.0;
}

namespace {

// Which outputs a message of each identifier fills: I_OUT_n of data bytes 1-2 and of data bytes
// 3-6 (0: none).
struct Kb7Route {
  std::int32_t id;
  int bytes12;
  int bytes3456;
};

constexpr Kb7Route kKb7Routes[] = {
    {0, 0, 2},   {1, 3, 5},   {2, 4, 6},   {3, 0, 7},    {4, 0, 8},   {8, 0, 9},
    {10, 0, 10}, {12, 0, 11}, {15, 0, 14}, {16, 12, 13}, {27, 15, 16},
};

}  // namespace

// Each output keeps the last value its message brought; a time-out of the link clears them all.
double kb7_demux(const char*, std::int32_t*, const double*, const std::int32_t* ii, const std::int32_t* bi,
                 float* const*, std::int32_t* const* io, std::int32_t* const* bo, double) {
  if (bi[0] != 0) {
    for (int n = 2; n <= 16; ++n) *io[n - 1] = 0;
  } else {
    for (const Kb7Route& r : kKb7Routes) {
      if (r.id != ii[0]) continue;
      if (r.bytes12) *io[r.bytes12 - 1] = ii[1];
      if (r.bytes3456) *io[r.bytes3456 - 1] = ii[2];
    }
  }
  *bo[0] = 1;
  return 0.0;
}
