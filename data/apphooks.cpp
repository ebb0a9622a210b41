/*
 * Gives the runtime's hooks bodies that do nothing or return a constant, and turns the three
 * display calls into one device control request each, whose result goes back to the caller.
 */
#include "data/apphooks.h"

#include "platform/qmiodev.h"

std::int32_t tunable_print = 0;

void _load_conf_values() {}
void init_service() {}
// Whatever value tunable_print was given, it is 0 again after this call.
void _check_service_print() { tunable_print = 0; }

void UnpackRG5Data(void*, std::int32_t) {}
void UnpackRG10Data(void*, std::int32_t) {}
void UnpackRG20Data(void*, std::int32_t) {}
void UnpackRG40Data(void*, std::int32_t) {}
void UnpackRG80Data(void*, std::int32_t) {}
void UnpackRG160Data(void*, std::int32_t) {}

std::int32_t GenRedundantCRC(std::int32_t) { return 0; }
void get_real_time1() {}
void resync_ftios() {}
void resync_control() {}

std::int32_t clear_line(std::int32_t device, std::int32_t line) { return QMIO_devControl(device, 13, line, 0); }
std::int32_t clear_screen(std::int32_t device) { return QMIO_devControl(device, 12, 0, 0); }
std::int32_t gotoxy(std::int32_t device, std::int32_t column, std::int32_t row) {
  return QMIO_devControl(device, 11, column, row);
}
