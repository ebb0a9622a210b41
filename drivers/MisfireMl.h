// The misfire model: a fixed-point per-tooth part (interrupt level) that sums the filtered tooth
// periods of each bucket, and a floating-point per-bucket part (task) that turns buckets into
// speeds, band-pass filters them and keeps the peak of each engine cycle.
#pragma once
#include <cstdint>

inline constexpr int kMisfireBuckets = 20;
inline constexpr int kMisfireFifo = 4;

// Configuration, set by MisfireInit.
extern std::uint8_t nCyl;
extern float OneDivnCyl, nCylDiv60Div2, SixtyDivnTeeth, MpuClkPeriod;
extern std::uint32_t nCylDivnCam;
extern float n0Divd0, n2Divd0, d1Divd0, d2Divd0;
extern float SpeedFilterCoefs[kMisfireBuckets];
extern std::uint16_t BucketSizeArray[kMisfireBuckets];
extern std::uint8_t Ml_CalculateMisfire;
extern const double TanTbl[10];

// Exchange between the two parts.
extern std::uint32_t BucketTmrFIFOStore[kMisfireFifo], BucketTmrFIFORead[kMisfireFifo];
extern std::uint8_t BucketNumFIFOStore[kMisfireFifo], BucketNumFIFORead[kMisfireFifo];
extern std::uint8_t CapCntStore, CapCntRead;
extern std::uint8_t DataNewOut;

struct MisfireMlInputs {
  std::uint8_t trigger[2];  // 0: per-bucket part, 1: per-tooth part
};
extern MisfireMlInputs MisfireMl_U;
struct MisfireMlOutputs {
  float bucketSpeed, meanSpeed, speedChange, misfire;
};
extern MisfireMlOutputs MisfireMl_B;
extern float SpeedOut, SpdDeltaOut, MisfireOut;

void MisfireMl_initialize();
void MisfireMl_step();
void MisfireMlISR_Init();
void MisfireMlRG();
void MisfireMlRG_Start();
// Every state of the model back to its load value (a new run of the board).
void MisfireMl_reset();
// Delay line of the per-tooth part (sums of the last four buckets), set empty by MisfireInit.
void MisfireMlClearDelayLine();

void mul_wide_su32(std::int32_t a, std::uint32_t b, std::uint32_t* high, std::uint32_t* low);
[[nodiscard]] std::int32_t mul_s32_s32_u32_sr32_zero(std::int32_t a, std::uint32_t b);
