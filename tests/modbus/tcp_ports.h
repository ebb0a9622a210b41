// The routing of the Modbus TCP server to two TCP slave ports that the test rigs, the benchmark
// and the stream fuzz target share: unit 3 on device 2 and unit 4 on device 5, their device and
// address variables in mr_i, where the server finds them; the start barrier the ports wait at,
// and the application running.
#pragma once
#include "executive/appmain.h"
#include "modbus/scan_tcp.h"
#include "platform/qmosproc.h"

inline void routeTcpSlavePorts() {
  app_inited = QMOS_CreateSemaphore("app_inited", 0, 0x7FFFFFFF);
  mr_i[0] = 2;  // the port of unit 3 on device 2
  mr_i[1] = 3;
  mr_i[2] = 5;  // the port of unit 4 on device 5
  mr_i[3] = 4;
  TCPMods[0] = {1, 0, 1};
  TCPMods[1] = {1, 2, 3};
  TCPMods[2] = {-1, -1, -1};
  ApplicationRunning = 1;
}
