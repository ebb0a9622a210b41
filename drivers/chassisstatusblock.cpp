#include "drivers/chassisstatusblock.h"

#include <cstdio>

#include "blocks/panelfields.h"
#include "data/vartables.h"
#include "drivers/VornAnalogIns.h"
#include "drivers/VornGPIOExp.h"
#include "drivers/VornHwDepend.h"
#include "executive/appmain.h"
#include "image/chassiscalls.h"
#include "platform/numbertext.h"
#include "platform/qmosproc.h"

float VORNTARN_IO_CHASS_STATUS_5695TemperatureValue = 0.0f;

namespace chassisstatusblock {

namespace {

using namespace chassisfields;

constexpr std::int32_t kAlarmLedPort = 8, kTripLedPort = 9;
constexpr std::uint32_t kCycleMs = 250;

// The fields of the block the start last saw (the generated frames live as long as the program);
// null while the application has no such block.
void* const* blockFields = nullptr;

BlockFrame frame() { return BlockFrame{blockFields, 0}; }

void copyText(StoreString& target, const char* text) { std::snprintf(target, sizeof target, "%s", text); }

// Until the application changes an LED request from 0, the platform keeps the CPU LEDs.
void driveCpuLeds(const BlockFrame& f) {
  const BoolWord red = f[kRedLed], green = f[kGreenLed];
  BoolWord& redDriven = f[kRedDriven];
  BoolWord& greenDriven = f[kGreenDriven];
  if (red == redDriven && green == greenDriven) return;
  if (f[kTakenOver] == 0) {
    DriveVornRedLED(0);
    DriveVornGreenLED(0);
    f[kTakenOver] = 1;
  }
  if (red != redDriven) {
    DriveVornRedLED(red);
    redDriven = red;
  }
  if (green != greenDriven) {
    DriveVornGreenLED(green);
    greenDriven = green;
  }
}

void readIdentity(const BlockFrame& f) {
  char text[kChassisTextBytes];
  QMGetControlSN(text);
  f[kControlSn] = static_cast<std::int32_t>(vornStrtoI(text));
  f[kFootprintPn] = static_cast<std::int32_t>(QNVersionGetFootprintPN());
  copyText(f[kFootprintRev], QNVersionGetFootprintRevString());
  QMGetSerialNumber(text);
  f[kCpuSn] = static_cast<std::int32_t>(vornStrtoI(text));
  QMGetModel(f[kModel]);
  QMGetControlRev(f[kControlRev]);
  QMGetControlPN(text);
  f[kControlPn] = static_cast<std::int32_t>(vornStrtoI(text));
}

}  // namespace

void step(const BlockFrame& f) { f[kCelsius] = VORNTARN_IO_CHASS_STATUS_5695TemperatureValue; }

// A start is a fresh load: no reading yet until the task's first cycle.
void start(const BlockFrame& f) {
  blockFields = f.field;
  VORNTARN_IO_CHASS_STATUS_5695TemperatureValue = 0.0f;
}

void stop(const BlockFrame&) { blockFields = nullptr; }

void ChassisCycle() {
  float celsius = 0.0f;
  if (QMGetTemperature(&celsius) == 0) VORNTARN_IO_CHASS_STATUS_5695TemperatureValue = celsius;
  if (blockFields == nullptr) return;
  const BlockFrame f = frame();
  SetVornGPIOExpLeds(kAlarmLedPort, f[kAlarmLed]);
  SetVornGPIOExpLeds(kTripLedPort, f[kTripLed]);
  driveCpuLeds(f);
  for (int r = 0; r < kRails; ++r) {
    float volts = 0.0f;
    ReadVornPSMon(static_cast<std::uint32_t>(r), &volts);
    f[kRail[r]] = volts;
  }
  readIdentity(f);
}

}  // namespace chassisstatusblock

void VORNTARN_IO_CHASS_STATUS_5695Temp(std::intptr_t) {
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  if (app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepSeconds(1);
  while (ApplicationRunning == 1) {
    chassisstatusblock::ChassisCycle();
    QMOS_SleepMillisec(chassisstatusblock::kCycleMs);
  }
}
