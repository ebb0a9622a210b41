#include "drivers/driverlayer.h"

#include "blocks/deviceblocks.h"
#include "drivers/actuatorblock.h"
#include "drivers/analoginblock.h"
#include "drivers/analogoutblock.h"
#include "drivers/chassisstatusblock.h"
#include "drivers/clockblock.h"
#include "drivers/discreteinblock.h"
#include "drivers/enetipsblock.h"
#include "drivers/driverlink.h"
#include "drivers/iogather.h"
#include "drivers/keypadblock.h"
#include "drivers/OpenWireTest.h"
#include "drivers/relayblock.h"
#include "drivers/speedsensorblock.h"
#include "executive/appreports.h"
#include "executive/iohooks.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "executive/startbindings.h"
#include "image/board.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

vx::TASK_ID _VORNTARN_IO_TSS_01_5732pidOpenWireTest = 0, _VORNTARN_IO_TSS_02_5733pidOpenWireTest = 0,
            _VORNTARN_IO_CHASS_STATUS_5695pidTemp = 0;

namespace {

struct HardwareBlock {
  DeviceType type;
  DeviceBlockCode code;
};
const HardwareBlock kHardwareBlocks[] = {
    {DeviceType::BI_VORN, {discreteinblock::step, discreteinblock::start, nullptr}},
    {DeviceType::TSS_VORN, {speedsensorblock::step, speedsensorblock::start, nullptr}},
    {DeviceType::ACT_VORN, {actuatorblock::step, nullptr, nullptr}},
    {DeviceType::AO_VORN, {analogoutblock::step, nullptr, nullptr}},
    {DeviceType::AI_VORN, {analoginblock::step, nullptr, nullptr}},
    {DeviceType::BO_VORN, {relayblock::step, nullptr, nullptr}},
    {DeviceType::RTC, {clockblock::step, clockblock::start, nullptr}},
    {DeviceType::KEYPAD_TARN, {keypadblock::step, keypadblock::start, nullptr}},
    {DeviceType::CHASS_STATUS, {chassisstatusblock::step, chassisstatusblock::start, chassisstatusblock::stop}},
    {DeviceType::ENET_IPS, {enetipsblock::step, enetipsblock::start, enetipsblock::stop}},
};

BoolWord* calibrationFault = nullptr;

const WordBinding kDriverLayerBindings[] = {
    {"VORNTARN_IO.CHASS_STATUS.CAL_FLT", kTypeBool, WordLookup::FullName, SlotOf(calibrationFault), WordNeed::Required},
};

// Bound at every start, not only when the calibration is faulty, so that a controller's
// application without the flag is refused whatever its calibration.
void bindCalibrationFault() {
  calibrationFault = nullptr;
  // A missing flag is counted and refuses the start when the names are bound.
  static_cast<void>(BindWordsForStart(kDriverLayerWords));
}

void flagCalibrationFault() {
  if (calibrationFault != nullptr) *calibrationFault = 1;
}

// The controller's own I/O to its start state, with the calibration from the flash (or the
// defaults, reported, when it is missing or spoilt).
}  // namespace

const WordTable kDriverLayerWords = {"drivers", kDriverLayerBindings};

namespace {

std::int32_t startIo() {
  VornTimeStampEn = 1;
  bindCalibrationFault();
  bool faulty = ReadCalValues() != 0;
  if (!faulty) faulty = ValidateCalChecksum() != 0;
  if (faulty) {
    SetCalDefaults();
    flagCalibrationFault();
    vx::printf("Vorn Calibration Fault - Applying default calibration values.\n");
    SendAppEvent(3, "Vorn Calibration Fault - Applying default calibration values.");
  }
  InitVornAnalogInsFpga(0);
  InitVornReadbacksFpga();
  InitVornBackLight();
  InitVornActOut(6);
  InitVornActOut(7);
  InitVornProxVThresh(0);
  InitVornProxVThresh(1);
  for (int n = 0; n <= 7; ++n) InitBooleanOutput(n);
  for (int n = 1; n <= 6; ++n) InitAnalogOut(n);
  return 0;
}

// The records of the current outputs that the drivers read from the first frame.
void presetDriverRecords() {
  for (int ch = 0; ch < kVornActChannels; ++ch) {
    stVornActData[ch].Rategroup = 10;
    if (ch <= 5) {
      stVornActData[ch].Command = 0;
      stVornActData[ch].Shutdown = 0;
    }
  }
}

const LayerTask kChassisTask[] = {
    {VORNTARN_IO_CHASS_STATUS_5695Temp, 8192, 40, "VORNTARN_IO_CHASS_STATUS_5695", &_VORNTARN_IO_CHASS_STATUS_5695pidTemp},
};

// Runs after the 10 ms group's block start: a speed input whose block did not start it (an
// application without the block) is started here.
std::int32_t startTasks() {
  presetDriverRecords();
  for (int ch = 0; ch <= 1; ++ch)
    if (!speedsensorblock::SpeedChannelStarted(ch)) speedsensorblock::StartSpeedChannel(ch);
  const bool speedTasks = speedsensorblock::SpeedChannelStarted(0) && speedsensorblock::SpeedChannelStarted(1);
  return StartLayerTasks(kChassisTask) == 0 && speedTasks ? 0 : -1;
}

// The speed inputs' supervision tasks are the speed-sensor blocks'; the stop ends them there.
std::int32_t stopTasks() {
  speedsensorblock::StopSpeedChannels();
  return StopLayerTasks(kChassisTask);
}

void filterSpeedInputs() {
  for (int ch = 0; ch < kVornTssChannels; ++ch)
    if (VornTssUsed[ch] != 0) FilterVornTss(ch);
}

// The discrete inputs' time stamps count from the calendar clock of each 160 ms release.
void setTimeBase(const TimeValue& tod) {
  int key = vx::intLock();
  TimeStampClockVorn = tod;
  TimeStampMsCntrVorn = 0;
  vx::intUnlock(key);
}

void watchdog(bool enabled) {
  if (enabled)
    WatchdogEnable();
  else
    WatchdogDisable();
}

}  // namespace

bool InstallDriverLayer() {
  IoHooks io;
  io.lockOutputs = io_lock;
  io.assertIoLock = Assert_IOLOCK;
  io.watchdog = watchdog;
  io.cpuRequest = CpuIntrHandler;
  io.disableInterrupts = DisableInterrupts;
  io.stopOutputs = Vorn_application_stop_tasks;
  io.tick = UpdateVornDITimeStamp;
  io.pass = filterSpeedInputs;
  io.timeBase = setTimeBase;
  InstallIoHooks(io);
  const LayerHookEntry hooks[] = {
      {LayerStage::BindWords, BindIoGatherWords}, {LayerStage::BindWords, BindOpenWireTestWords},
      {LayerStage::StartIo, startIo},
      {LayerStage::StartTasks, startTasks},       {LayerStage::Gather10, _R10_iogather},
      {LayerStage::Gather20, _R20_iogather},      {LayerStage::StopTasks, stopTasks},
  };
  bool all = InstallLayerHooks(hooks);
  for (const HardwareBlock& b : kHardwareBlocks) all &= RegisterDeviceBlock(b.type, b.code) == DeviceRegistration::Done;
  return all;
}
