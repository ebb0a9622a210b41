// The folders above the executive that every application of this controller runs with: linked
// into each application library, so whoever runs an application has them.
#include "app/supervisor.h"
#include "canopen/canlayer.h"
#include "data/appcode.h"
#include "drivers/driverlayer.h"
#include "logs/loglayer.h"
#include "modbus/modbuslayer.h"
#include "redundancy/redlayer.h"
#include "service/servicelayer.h"

void _app_install_layers() {
  InstallDriverLayer();
  InstallCanLayer();
  InstallModbusLayer();
  InstallServiceLayer();
  InstallLogLayer();
  InstallRedundancyLayer();
  InstallSupervisorTasks();
}
