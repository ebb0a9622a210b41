/*
 * Starts the word at 0, released, and returns it unchanged.
 */
#include "data/iolock.h"

std::int32_t _SYS_INFO_C_PWD = 0;

std::int32_t Query_IOLOCK() { return _SYS_INFO_C_PWD; }
