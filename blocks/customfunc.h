// Custom function blocks: a few user blocks hold one hand-written body (their `_C_FUNC` block)
// that is called rather than expanded inline. Each instance has a wrapper that keeps its input
// values and output addresses in arrays and calls the body once per pass of its rate group.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

// A body: the instance name, the instance's repeat count, the pin arrays (analog, integer and
// boolean inputs; analog, integer and boolean outputs) and the period in seconds. io[0] is the
// block's error word; every body sets *bo[0] to 1 at the end of every call. No body uses the
// period or sets its result.
using CFuncBody = double (*)(const char* name, std::int32_t* rpt, const double* ai, const std::int32_t* ii,
                             const std::int32_t* bi, float* const* ao, std::int32_t* const* io,
                             std::int32_t* const* bo, double period);

// The per-frame companion of a body, called by the 160 ms group with one block's outputs of the
// sheet `_GENERIC`: it does nothing, so those outputs keep their start values.
using CFuncCompanion = void (*)(float* a, std::int32_t* i, std::int32_t* b);

// Member `index` (1-based) of a repeated pin group of `count` members: its 0-based offset. An
// index outside the group sets a bit of the error word (1: at or below 0, 2: above the count)
// that nothing clears, and gives the nearest member.
std::int32_t _rpt_(std::int32_t index, std::int32_t count, std::int32_t* errorWord, const char* name,
                   const char* group);
// The guard's message routine: a guard error shows only in the error word.
void _sendRptErrorMsg_(const char* name, const char* group, std::int32_t index, std::int32_t count);

double opti_ratio(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*, float* const*,
                  std::int32_t* const*, std::int32_t* const*, double);
double ratio_lim_fdbk(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*,
                      float* const*, std::int32_t* const*, std::int32_t* const*, double);
double rev_map(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*, float* const*,
               std::int32_t* const*, std::int32_t* const*, double);
double kb7_demux(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*, float* const*,
                 std::int32_t* const*, std::int32_t* const*, double);
double c_ub1(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*, float* const*,
             std::int32_t* const*, std::int32_t* const*, double);
double vlv_cnfg_check(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*,
                      float* const*, std::int32_t* const*, std::int32_t* const*, double);
double k_calc(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*, float* const*,
              std::int32_t* const*, std::int32_t* const*, double);
double map_check(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*, float* const*,
                 std::int32_t* const*, std::int32_t* const*, double);
double duplicate_chk(const char*, std::int32_t*, const double*, const std::int32_t*, const std::int32_t*,
                     float* const*, std::int32_t* const*, std::int32_t* const*, double);

// A body's real result as its float32 output holds it; beyond the float range, an infinity.
inline float cFuncReal(double x) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (x > kMax) return std::numeric_limits<float>::infinity();
  if (x < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(x);
}

// `opti_ratio` keeps its sequence in static state, set at power-up and put back there by the start
// of its block at every start of the application; a host that calls the body without a start (a
// test) puts it back itself.
void optiRatioPowerUp();

void cFuncCompanion(float* a, std::int32_t* i, std::int32_t* b);

// The entry symbols the generated wrappers and the 160 ms piece call.
inline constexpr CFuncBody _efeb5802_cc79_4b84_99ca_4df50a574719_ = opti_ratio;
inline constexpr CFuncBody _aec54277_79d1_4460_be61_783db42fe06f_ = ratio_lim_fdbk;
inline constexpr CFuncBody _72ac0537_5f96_4261_bb2f_91862562b5c8_ = rev_map;
inline constexpr CFuncBody _de80066e_8112_403d_bded_57a9de2fb56e_ = kb7_demux;
inline constexpr CFuncBody _e6fbb037_6856_4c45_83fc_48a887b4446d_ = c_ub1;
inline constexpr CFuncBody _4c297dc1_d177_49d4_b11b_7b2f78fa36d2_ = vlv_cnfg_check;
inline constexpr CFuncBody _77ba5a57_cdff_4729_9be8_44ba30a91762_ = k_calc;
inline constexpr CFuncBody _62671fd3_7811_4649_bc9b_0a8b71f51ec8_ = map_check;
inline constexpr CFuncBody _b8c65009_bc49_4c0c_b73a_cdadaa18ea92_ = duplicate_chk;
inline constexpr CFuncCompanion _efeb5802cc794b8499ca4df50a574719 = cFuncCompanion;
inline constexpr CFuncCompanion _aec5427779d14460be61783db42fe06f = cFuncCompanion;
inline constexpr CFuncCompanion _72ac05375f964261bb2f91862562b5c8 = cFuncCompanion;
inline constexpr CFuncCompanion _de80066e8112403dbded57a9de2fb56e = cFuncCompanion;
inline constexpr CFuncCompanion _e6fbb03768564c4583fc48a887b4446d = cFuncCompanion;
inline constexpr CFuncCompanion _4c297dc1d17749d4b11b7b2f78fa36d2 = cFuncCompanion;
inline constexpr CFuncCompanion _77ba5a57cdff47299be844ba30a91762 = cFuncCompanion;
inline constexpr CFuncCompanion _62671fd378114649bc9b0a8b71f51ec8 = cFuncCompanion;
inline constexpr CFuncCompanion _b8c65009bc494c0cb73acdadaa18ea92 = cFuncCompanion;

// Pin counts, in the order analog, integer, boolean inputs, then analog, integer, boolean outputs.
using CFuncPins = std::array<int, 6>;

// The pins of each body, and the size of its repeated pin group where it has one.
namespace cfuncpins {
inline constexpr CFuncPins kOptiRatio = {16, 6, 3, 9, 4, 3};
inline constexpr CFuncPins kRatioLimFdbk = {10, 1, 0, 2, 1, 1};
inline constexpr CFuncPins kRevMap = {8, 1, 0, 4, 1, 1};
inline constexpr CFuncPins kKb7Demux = {0, 3, 1, 1, 16, 1};
inline constexpr CFuncPins kCUb1 = {1, 1, 2, 1, 2, 9};
inline constexpr CFuncPins kVlvCnfgCheck = {0, 21, 2, 1, 1, 15};
inline constexpr CFuncPins kKCalc = {7, 1, 0, 6, 1, 1};
inline constexpr CFuncPins kMapCheck = {6, 0, 0, 30, 1, 1};
inline constexpr CFuncPins kDuplicateChk = {0, 16, 0, 1, 16, 16};
inline constexpr std::int32_t kVlvCnfgCheckRepeat = 18;
inline constexpr std::int32_t kDuplicateChkRepeat = 15;
}  // namespace cfuncpins

// What the generator needs to know of a body: its names, and the pins it reads and writes. A
// body indexes its arrays at fixed places, so an instance with fewer pins than these (or with a
// repeated group of another size than `repeat`) must be refused.
struct CFuncBodyDef {
  const char* name;   // as "opti_ratio"
  const char* entry;  // its entry symbol, the GUID with underscores
  CFuncBody body;
  CFuncPins pins;
  std::int32_t repeat;  // the size of its repeated pin group; 0 for none
};

std::span<const CFuncBodyDef> cFuncBodies();
// By name or by entry symbol; nullptr when there is none.
const CFuncBodyDef* findCFuncBody(std::string_view nameOrEntry);

// The state of one instance's wrapper: the instance name, its repeat count, the input values of
// the current call and the output addresses bound at the first call. A kind without pins still
// has an array of one element, so the body always receives six arrays.
template <int NA, int NI, int NB, int NAO, int NIO, int NBO>
class CFuncWrapper {
 public:
  CFuncWrapper(const char* name, std::int32_t repeat, CFuncBody body, double period)
      : szBlockName_(name), rpt_(repeat), body_(body), period_(period) {}

  // One call: the inputs are copied; the output addresses are taken at the first call only (the
  // generated caller always passes the same ones).
  double call(const std::array<double, NA>& ai, const std::array<std::int32_t, NI>& ii,
              const std::array<std::int32_t, NB>& bi, const std::array<float*, NAO>& ao,
              const std::array<std::int32_t*, NIO>& io, const std::array<std::int32_t*, NBO>& bo) {
    for (int k = 0; k < NA; ++k) ai_[k] = ai[k];
    for (int k = 0; k < NI; ++k) ii_[k] = ii[k];
    for (int k = 0; k < NB; ++k) bi_[k] = bi[k];
    if (init_ == 0) {
      for (int k = 0; k < NAO; ++k) ao_[k] = ao[k];
      for (int k = 0; k < NIO; ++k) io_[k] = io[k];
      for (int k = 0; k < NBO; ++k) bo_[k] = bo[k];
      init_ = 1;
    }
    return body_(szBlockName_, &rpt_, ai_, ii_, bi_, ao_, io_, bo_, period_);
  }

 private:
  static constexpr std::size_t pins(int n) { return n > 0 ? static_cast<std::size_t>(n) : 1; }

  const char* const szBlockName_;
  std::int32_t rpt_;
  CFuncBody body_;
  double period_;
  double ai_[pins(NA)] = {};
  std::int32_t ii_[pins(NI)] = {};
  std::int32_t bi_[pins(NB)] = {};
  std::int32_t init_ = 0;
  float* ao_[pins(NAO)] = {};
  std::int32_t* io_[pins(NIO)] = {};
  std::int32_t* bo_[pins(NBO)] = {};
};
