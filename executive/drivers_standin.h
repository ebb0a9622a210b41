// Stand-ins for the controller I/O drivers that the executive calls, until the drivers exist.
// Each call does what the executive relies on through the FPGA register file (image/fpga.h) and
// nothing more; the register map below is this stand-in's own where the drivers' is not yet
// fixed. One place, easy to remove: the real drivers take these names over.
#pragma once
#include <cstdint>

#include "data/iolock_standin.h"
#include "platform/timevalue.h"

// Registers the executive and these stand-ins use.
inline constexpr std::uint32_t kFpgaWatchdog = 0x8080A000u;
inline constexpr std::uint32_t kFpgaMasterFrameTimerAdjust = 0x8080F020u;
inline constexpr std::uint32_t kFpgaFrameSync160 = 0x8080F024u;
inline constexpr std::uint32_t kFpgaIntMaster = 0x8080F030u;
inline constexpr std::uint32_t kFpgaIntPending = 0x8080F032u;
inline constexpr std::uint32_t kFpgaIntEnable = 0x8080F034u;
inline constexpr std::uint32_t kFpgaIntAck = 0x8080F036u;
inline constexpr std::uint32_t kFpgaControl = 0x8080F040u;  // bit 15: output enable
inline constexpr std::uint32_t kFpgaStatus = 0x8080F042u;   // bit 0 e-stop, bits 2 and 3 ADC faults
inline constexpr std::uint32_t kFpgaReadbackSetup = 0x8080F044u;
inline constexpr std::uint32_t kFpgaRedundancyControl = 0x8080F046u;
inline constexpr std::uint32_t kFpgaCpuDisable = 0x8080F070u;
inline constexpr std::uint32_t kFpgaAnalogOut1 = 0x8080F080u;   // output n at + 4 (n - 1), full scale + 2
inline constexpr std::uint32_t kFpgaActuatorOut1 = 0x8080F0A0u; // channel 6; channel 7 at + 4
inline constexpr std::uint32_t kFpgaReadbackAdc = 0x8080F0D0u;  // channel ch: source + 4 ch, return + 2
inline constexpr std::uint32_t kFpgaAnalogIn0 = 0x8080F100u;    // input ch at + 4 ch
inline constexpr std::uint32_t kFpgaRelayOut = 0x8080F150u;
inline constexpr std::uint32_t kFpgaInputsHigh = 0x8080F164u;   // inputs 16..31
inline constexpr std::uint32_t kFpgaInputsLow = 0x8080F166u;    // inputs 0..15
inline constexpr std::uint32_t kFpgaBacklight = 0x8080F1F0u;
inline constexpr std::uint32_t kFpgaProxThreshold02 = 0x8080F200u;
inline constexpr std::uint32_t kFpgaProxThreshold13 = 0x8080F210u;

// The four fixed words of one watchdog service (the board defines them).
inline constexpr std::uint16_t kWatchdogServiceSequence[4] = {0x5555, 0xAAAA, 0x3333, 0xCCCC};

// --- I/O lock, watchdog, interrupts -----------------------------------------------------------

extern std::uint32_t IoLock;  // 1 while the outputs are held at 0
inline constexpr std::uint32_t kIoLockRelease = 0x8000u;
inline constexpr std::uint32_t kIoLockAssert = 0x7FFFu;
void io_lock(std::uint32_t mode);
void WatchdogDisable();
void WatchdogEnable();
void Vorn_application_stop_tasks();
void DisableInterrupts();
// The FPGA's CPU-interrupt handler; nothing is dispatched by the stand-in.
void CpuIntrHandler(int arg);
// Holds the I/O lock when the platform's lock permissive (_SYS_INFO_LOCK_PER) is 1.
void Assert_IOLOCK();
std::int32_t VornRS485Enable(std::int32_t on);

// --- discrete inputs and their edge time stamps ---------------------------------------------------

extern std::uint32_t LoEventLatch;
extern std::uint32_t HiEventLatch;
extern std::uint32_t VornTimeStampEn;
extern TimeValue TimeStampClockVorn;
extern std::uint32_t TimeStampMsCntrVorn;
// Interrupt level, every 5 ms: latches the first new edge of each discrete input (while
// VornTimeStampEn is 1) and advances TimeStampMsCntrVorn by 5. The stand-in samples the inputs
// once per call, not five times.
void UpdateVornDITimeStamp();
std::int32_t ReadBooleanInput(std::int32_t n);
void WriteBooleanOutput(std::int32_t n, std::int32_t value);
void InitBooleanOutput(std::int32_t n);

// --- current outputs and analog inputs ------------------------------------------------------------

struct VornActData {
  std::uint16_t Rategroup;
  std::uint16_t Command;
  std::uint32_t Shutdown;
  float S_actout;  // DAC counts of the output
  std::uint16_t SourceReadback;
  std::uint16_t ReturnReadback;
};
inline constexpr int kVornActChannels = 8;  // 0..5 analog outputs 1..6, 6..7 actuators 1..2
extern VornActData stVornActData[kVornActChannels];

void GatherVornSrcRetReadback(std::int32_t ch);
void WriteVornActOut(std::int32_t ch, float counts);
void WriteAnalogOut(std::int32_t ch, float counts);
void InitVornActOut(std::int32_t ch);
void InitAnalogOut(std::int32_t ch);
void InitVornReadbacksFpga();
void InitVornAnalogInsFpga(std::int32_t rate);
float ReadVornAnalogIn(std::int32_t ch, std::int32_t* fault);
std::int32_t ReadVornEstop();
std::int32_t GetFpgaAdcFault();
void InitVornBackLight();

// --- speed inputs ---------------------------------------------------------------------------------

struct VornTssData {
  std::int32_t Tau1Ms;
  std::int32_t Tau2Ms;
  std::uint32_t Status;
  float Derivative;
  float Factor1;
  float Factor2;
  std::uint32_t FilterSteps;  // stand-in only: FilterVornTss calls on this input
};
inline constexpr int kVornTssChannels = 4;
extern VornTssData stVornTssData[kVornTssChannels];
extern std::uint32_t VornTssUsed[kVornTssChannels];
void FilterVornTss(std::int32_t ch);
void InitVornTss(std::int32_t ch);
void InitVornProxVThresh(std::int32_t ch);
void VORNTARN_IO_TSS_01_5732OpenWireTest(std::intptr_t arg);
void VORNTARN_IO_TSS_02_5733OpenWireTest(std::intptr_t arg);

// --- calibration ----------------------------------------------------------------------------------

struct VornCalPair {
  float slope;
  float intercept;
};
struct VornCalBlock {
  VornCalPair pair[44];
  std::uint32_t checksum;  // makes the 32-bit sum of all 89 words 0
};
static_assert(sizeof(VornCalBlock) == 356);
extern VornCalBlock VornCalData;
// The calibration block kept in the board's flash (valid at load), and the status of the
// platform's read that ReadCalValues reports (0 = read into VornCalData); tests may change both.
extern VornCalBlock VornCalFlash;
extern std::int32_t VornCalReadStatus;
std::int32_t ReadCalValues();
std::int32_t ValidateCalChecksum();
void SetCalDefaults();
