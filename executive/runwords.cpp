/*
 * Holds the storage for two run-state words, both initially zero.
 */
#include "executive/runwords.h"

std::uint32_t VmeMasterController = 0;
std::uint32_t AllRgExecutedwMMM = 0;
