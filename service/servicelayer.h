// The service protocol's part in the executive's start and stop.
#pragma once

// Installs the protocol's hooks (executive/layerhooks.h); false when a stage is full.
bool InstallServiceLayer();
