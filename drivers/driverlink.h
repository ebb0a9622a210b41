// The records and calls the controller's I/O drivers share among themselves and with the channel
// blocks and the I/O gathers. The executive never includes this: it reaches the drivers only
// through the hooks they install (executive/iohooks.h, executive/layerhooks.h).
#pragma once
#include <cstdint>

#include "data/iolock.h"
#include "executive/boardregs.h"
#include "platform/timevalue.h"

// ---- I/O lock, watchdog, interrupts, stop hook -----------------------------------------------
extern std::uint8_t IoLock;  // 1 while the current outputs are held at 0
void io_lock(std::uint32_t mode);
void WatchdogDisable();
void WatchdogEnable();
void Vorn_application_stop_tasks();
void DisableInterrupts();
void CpuIntrHandler(int arg);
void Assert_IOLOCK();
[[nodiscard]] std::int32_t VornRS485Enable(std::int32_t on);

// ---- discrete inputs, relays -----------------------------------------------------------------
extern std::uint32_t LoEventLatch;
extern std::uint32_t HiEventLatch;
extern std::uint32_t VornTimeStampEn;
extern TimeValue TimeStampClockVorn;
extern std::uint32_t TimeStampMsCntrVorn;
void UpdateVornDITimeStamp();
[[nodiscard]] std::int32_t ReadBooleanInput(std::int32_t n);
void WriteBooleanOutput(std::int32_t n, std::int32_t value);
void InitBooleanOutput(std::int32_t n);

// ---- current outputs ---------------------------------------------------------------------------
// One current output, shared by the drivers and the channel pieces.
struct VornActData {
  std::uint16_t SourceReadback;  // raw 12-bit readbacks
  std::uint16_t ReturnReadback;
  float SourceRbMa;              // converted, mA, never negative
  float ReturnRbMa;
  float FiltSrcRbMa;             // median of the last three
  float FiltRtnRbMa;
  float MaDemand;
  float MaDemandCal;
  float SlopeMaBits;             // converter counts per mA
  float Dither;                  // mA
  float DitherCal;
  std::uint16_t Command;         // 1 = high current range
  std::uint16_t Rategroup;       // caller's period, ms
  float S_actout;                // actuator register counts
  float MaDemandwDither;         // current being driven, mA
  std::uint32_t Shutdown;
  std::uint32_t SourceRbErr;
  std::uint32_t SourceRbHiErr;
  std::uint32_t SourceRbLoErr;
  std::uint32_t ReturnRbErr;
  std::uint32_t ReturnRbHiErr;
  std::uint32_t ReturnRbLoErr;
};
inline constexpr int kVornActChannels = 8;  // 0..5 analog outputs 1..6, 6 and 7 actuators 1 and 2
extern VornActData stVornActData[kVornActChannels];
void GatherVornSrcRetReadback(std::int32_t n);
void WriteVornActOut(std::int32_t n, float counts);
void WriteAnalogOut(std::int32_t output, double counts);
void InitVornActOut(std::int32_t n);
void InitAnalogOut(std::int32_t output);
void InitVornReadbacksFpga();

// ---- analog inputs, status -------------------------------------------------------------------
void InitVornAnalogInsFpga(std::int32_t rate);
float ReadVornAnalogIn(std::uint32_t n, std::int32_t* fault);
[[nodiscard]] std::int32_t ReadVornEstop();
[[nodiscard]] std::int32_t GetFpgaAdcFault();
void InitVornBackLight();

// ---- speed inputs ------------------------------------------------------------------------------
// One turbine speed channel: configuration written by the speed-sensor block, results by the
// driver.
struct VornTssData {
  float Speed;             // Hz (tooth frequency)
  float Derivative;        // Hz/s
  float MaxSpeed;          // Hz, 5 .. 35000
  float SlewPpm;           // millionths of MaxSpeed per 0.1 ms sample
  std::uint32_t Status;    // 0x08 below minimum speed, 0x10 below absolute minimum
  std::int32_t TeethPerPeriod;
  std::int32_t Tau1Ms;
  std::int32_t Tau2Ms;
  std::uint32_t ProbeType;    // 1 magnetic pickup, 2 proximity probe
  std::uint32_t ProbeOption;
  std::uint32_t OpenWire;
  std::uint16_t ToothCount;
};
inline constexpr int kVornTssChannels = 4;
extern VornTssData stVornTssData[kVornTssChannels];
extern std::uint32_t VornTssUsed[kVornTssChannels];
void FilterVornTss(std::int32_t ch);
void InitVornTss(std::int32_t ch);
void InitVornProxVThresh(std::int32_t ch);
void VORNTARN_IO_TSS_01_5732OpenWireTest(std::intptr_t arg);
void VORNTARN_IO_TSS_02_5733OpenWireTest(std::intptr_t arg);

// ---- calibration -------------------------------------------------------------------------------
struct VornCalPair {
  float slope;
  float intercept;
};
// 89 words: 44 pairs and the checksum that makes the 32-bit sum of all words 0.
struct VornCalBlock {
  VornCalPair pair[44];
  std::uint32_t checksum;
};
static_assert(sizeof(VornCalBlock) == 356);
extern VornCalBlock VornCalData;
[[nodiscard]] std::int32_t ReadCalValues();
[[nodiscard]] std::int32_t ValidateCalChecksum();
void SetCalDefaults();
