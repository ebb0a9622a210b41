// The step of a custom function block (`_C_FUNC`): its frame holds the body's pins in the order
// of its arrays (analog, integer, boolean inputs; analog, integer, boolean outputs), then one
// hidden text word, the instance's name, which the generator sets at load as the sheets name the
// user-block instance.
//
// Each pass the step hands the body the inputs' present values and the outputs' own variables,
// which are the same addresses every pass, as a wrapper that binds them at its first call would.
// The body learns its group's period and the fixed size of its repeated pin group.
#pragma once
#include <cstdint>

#include "blocks/blockframe.h"
#include "blocks/customfunc.h"
#include "data/vartables.h"

namespace cfuncstep {

constexpr int pinCount(const CFuncPins& p) { return p[0] + p[1] + p[2] + p[3] + p[4] + p[5]; }
constexpr int atLeastOne(int n) { return n > 0 ? n : 1; }

}  // namespace cfuncstep

template <CFuncBody kBody, const CFuncPins& kPins, std::int32_t kRepeat>
void cFuncStep(const BlockFrame& f) {
  using cfuncstep::atLeastOne;
  double ai[atLeastOne(kPins[0])] = {};
  std::int32_t ii[atLeastOne(kPins[1])] = {};
  std::int32_t bi[atLeastOne(kPins[2])] = {};
  float* ao[atLeastOne(kPins[3])] = {};
  std::int32_t* io[atLeastOne(kPins[4])] = {};
  std::int32_t* bo[atLeastOne(kPins[5])] = {};
  int at = 0;
  for (int k = 0; k < kPins[0]; ++k) ai[k] = f.at<float>(at++);
  for (int k = 0; k < kPins[1]; ++k) ii[k] = f.at<std::int32_t>(at++);
  for (int k = 0; k < kPins[2]; ++k) bi[k] = f.at<std::int32_t>(at++);
  for (int k = 0; k < kPins[3]; ++k) ao[k] = &f.at<float>(at++);
  for (int k = 0; k < kPins[4]; ++k) io[k] = &f.at<std::int32_t>(at++);
  for (int k = 0; k < kPins[5]; ++k) bo[k] = &f.at<std::int32_t>(at++);
  std::int32_t repeat = kRepeat;
  kBody(f.at<StoreString>(at), &repeat, ai, ii, bi, ao, io, bo, f.dt);
}
