// Small hooks that the runtime calls at fixed points of the application's life; none of them
// holds state or has work to do in this application.
#pragma once
#include <cstdint>

void _load_conf_values();
void init_service();
void _check_service_print();
extern std::int32_t tunable_print;

// Receive handlers of the redundancy link's rate-group consumers: nothing is unpacked.
void UnpackRG5Data(void* buffer, std::int32_t length);
void UnpackRG10Data(void* buffer, std::int32_t length);
void UnpackRG20Data(void* buffer, std::int32_t length);
void UnpackRG40Data(void* buffer, std::int32_t length);
void UnpackRG80Data(void* buffer, std::int32_t length);
void UnpackRG160Data(void* buffer, std::int32_t length);

[[nodiscard]] std::int32_t GenRedundantCRC(std::int32_t index);  // 0
void get_real_time1();
void resync_ftios();
void resync_control();

// Display control of a device of the device table.
[[nodiscard]] std::int32_t clear_line(std::int32_t device, std::int32_t line);
[[nodiscard]] std::int32_t clear_screen(std::int32_t device);
[[nodiscard]] std::int32_t gotoxy(std::int32_t device, std::int32_t column, std::int32_t row);
