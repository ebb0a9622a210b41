// Stand-ins for the redundancy's two interrupt-level handlers that the CPU interrupt dispatch
// calls, until the redundancy subsystem exists. A simplex controller has no partner to fail over
// to; the counter-1 source paces the network task.
#include "drivers/VornIntrHandler.h"
#include "executive/appmain.h"
#include "platform/qmosproc.h"

void HandleFailover() {}

// A process still busy with its previous pass is not suspended: the resume does nothing.
void HandleTimer1Function() {
  if (Manage_tNet0Priority != 0) static_cast<void>(QMOS_ResumeProcess(Manage_tNet0Priority));
}
