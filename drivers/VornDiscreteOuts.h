// Relay outputs 1..8 (n 0..7); their contact readbacks are inputs 24..31 of ReadBooleanInput.
#pragma once
#include "drivers/driverlink.h"
