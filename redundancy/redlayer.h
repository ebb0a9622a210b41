// Redundancy's part in the executive's start, clock and stop (executive/redundancylink.h).
#pragma once

// Installs redundancy's calls into the executive: the master clock's tick start, the stop's
// clock set-off and teardown, the network-task time-out, the messages to the partner, and the
// entry points that a redundant platform drives.
void InstallRedundancyLayer();
