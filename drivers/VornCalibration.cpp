/*
 * Keeps the calibration block in RAM, copies it whole to and from flash, and applies a pair to a
 * raw value. The checksum makes all 89 words add up to 0 modulo 2^32. put_cal_mb and
 * SetSpdCalDefaults restore that sum and set WriteFlash, but the flash changes only through
 * WriteCalValues.
 */
#include "drivers/VornCalibration.h"

#include <cstring>

#include "image/board.h"
#include "image/chips.h"

VornCalBlock VornCalData = {};
std::uint32_t WriteFlash = 0;

namespace {

constexpr int kWords = 89;

// Adds the bit patterns of the floats, not their values; memcpy gives that view without breaking
// aliasing rules.
std::uint32_t sumOfWords(int count) {
  std::uint32_t words[kWords];
  std::memcpy(words, &VornCalData, sizeof words);
  std::uint32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += words[i];
  return sum;
}

// Sums the 88 words before the checksum and stores the negative: a sum of 5 stores 0xFFFFFFFB.
void recomputeChecksum() { VornCalData.checksum = 0u - sumOfWords(kWords - 1); }

}  // namespace

std::int32_t ReadCalValues() {
  std::int32_t status = vx::QMReadCalibrationData(&VornCalData, sizeof VornCalData);
  if (status != 0) vx::printf("Reading calibration values from Flash to RAM has failed!\n");
  return status;
}

std::int32_t WriteCalValues() {
  if (vx::QMWriteCalibrationData(&VornCalData, sizeof VornCalData) == 0) return 0;
  vx::printf("Writing calibration values from RAM to Flash has failed!\n");
  return -1;
}

// Returns 0 for a good block. A zero checksum is refused first, because an all-zero block would
// also sum to 0.
std::int32_t ValidateCalChecksum() {
  if (VornCalData.checksum == 0) {
    vx::printf("\nCAL Values are all zeros.\n");
    return -1;
  }
  return static_cast<std::int32_t>(sumOfWords(kWords));
}

void SetCalDefaults() {
  for (VornCalPair& p : VornCalData.pair) p = {1.0f, 0.0f};
}

void SetSpdCalDefaults() {
  for (int k = 38; k <= 43; ++k) VornCalData.pair[k] = {1.0f, 0.0f};
  recomputeChecksum();
  WriteFlash = 1;
}

std::int32_t put_cal_mb(std::int32_t, std::int32_t pair, double slope, double intercept) {
  if (pair < 0 || pair >= kVornCalPairs) return -1;
  VornCalData.pair[pair] = {static_cast<float>(slope), static_cast<float>(intercept)};
  recomputeChecksum();
  WriteFlash = 1;
  return 0;
}

std::int32_t get_cal_mb(std::int32_t, std::int32_t pair, float* slope, float* intercept) {
  if (pair < 0 || pair >= kVornCalPairs) return -1;
  if (slope) *slope = VornCalData.pair[pair].slope;
  if (intercept) *intercept = VornCalData.pair[pair].intercept;
  return 0;
}

float VornCalApply(int pair, float raw) {
  const VornCalPair& p = VornCalData.pair[pair];
  return raw * p.slope + p.intercept;
}
