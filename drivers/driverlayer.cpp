#include "drivers/driverlayer.h"

#include "blocks/deviceblocks.h"
#include "data/varlookup.h"
#include "drivers/discreteinblock.h"
#include "drivers/driverlink.h"
#include "drivers/iogather.h"
#include "executive/appreports.h"
#include "executive/iohooks.h"
#include "executive/layerhooks.h"
#include "image/board.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

vx::TASK_ID _VORNTARN_IO_TSS_01_5732pidOpenWireTest = 0, _VORNTARN_IO_TSS_02_5733pidOpenWireTest = 0;

namespace {

struct HardwareBlock {
  const char* type;
  DeviceBlockCode code;
};
const HardwareBlock kHardwareBlocks[] = {
    {"BI_VORN", {discreteinblock::step, discreteinblock::start, nullptr}},
};

void flagCalibrationFault() {
  char type = 'B';
  void* address = nullptr;
  if (get_dbug_address("VORNTARN_IO.CHASS_STATUS.CAL_FLT", &type, 0, &address, nullptr) == kLookupFound)
    *static_cast<BoolWord*>(address) = 1;
}

// The controller's own I/O to its start state, with the calibration from the flash (or the
// defaults, reported, when it is missing or spoilt).
std::int32_t startIo() {
  VornTimeStampEn = 1;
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

// The records of the speed inputs and current outputs that the drivers read from the first frame.
void presetDriverRecords() {
  for (int ch = 0; ch < kVornActChannels; ++ch) {
    stVornActData[ch].Rategroup = 10;
    if (ch <= 5) {
      stVornActData[ch].Command = 0;
      stVornActData[ch].Shutdown = 0;
    }
  }
  for (int ch = 0; ch <= 1; ++ch) {
    stVornTssData[ch].Tau1Ms = 10;
    stVornTssData[ch].Tau2Ms = 10;
  }
}

bool startTask(QMOS_TaskEntry entry, const char* name, vx::TASK_ID& id) {
  id = QMOS_CreateProcess(entry, 8192, 40, name, 0);
  if (id == 0) return false;
  QMOS_ResumeProcess(id);
  return true;
}

std::int32_t startSpeedInputs() {
  presetDriverRecords();
  InitVornTss(0);
  bool started =
      startTask(VORNTARN_IO_TSS_01_5732OpenWireTest, "VORNTARN_IO_TSS_01_5732", _VORNTARN_IO_TSS_01_5732pidOpenWireTest);
  InitVornTss(1);
  started &=
      startTask(VORNTARN_IO_TSS_02_5733OpenWireTest, "VORNTARN_IO_TSS_02_5733", _VORNTARN_IO_TSS_02_5733pidOpenWireTest);
  return started ? 0 : -1;
}

void killTask(vx::TASK_ID& id) {
  if (id != 0) QMOS_KillProcess(id);
  id = 0;
}

std::int32_t stopSpeedInputs() {
  killTask(_VORNTARN_IO_TSS_01_5732pidOpenWireTest);
  killTask(_VORNTARN_IO_TSS_02_5733pidOpenWireTest);
  return 0;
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

std::int32_t gather10() { return _R10_iogather(); }
std::int32_t gather20() { return _R20_iogather(); }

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
  bool all = InstallLayerHook(LayerStage::BindWords, BindIoGatherWords) &&
             InstallLayerHook(LayerStage::StartIo, startIo) && InstallLayerHook(LayerStage::StartTasks, startSpeedInputs) &&
             InstallLayerHook(LayerStage::Gather10, gather10) && InstallLayerHook(LayerStage::Gather20, gather20) &&
             InstallLayerHook(LayerStage::StopTasks, stopSpeedInputs);
  for (const HardwareBlock& b : kHardwareBlocks) all &= RegisterDeviceBlock(b.type, b.code) == DeviceRegistration::Done;
  return all;
}
