// Bringing the variables, the Ethernet peers, the serial port and the local I/O to their start
// state before block start-up, and re-applying changed serial settings while the application runs.
#pragma once
#include <cstdint>

#include "data/vartables.h"
#include "data/wordbindings.h"

// The COMM1 serial settings in the order of their device control codes, and the copies last
// applied: word 0 the flush request, words 1..10 the settings.
inline constexpr int kComm1Settings = 10;
extern const std::int32_t kComm1ControlCodes[kComm1Settings];  // 0..8, then 14
extern std::uint32_t CNFG_SIO_COMM1_PORT_3590Temps[kComm1Settings + 1];

// Where the COMM1 tunables live: bound by name at every start; a name the application lacks is
// bound to a private word that stays 0.
struct Comm1Words {
  std::int32_t* setting[kComm1Settings];  // BAUD, BITS, STOP, PARITY, MODE, FLOW, ECHO, ENDLINE, IGNCR, DRIVER
  BoolWord* flush;                        // P_FLUSH
};
extern Comm1Words comm1Words;
// The names comm1Words binds.
extern const WordTable kComm1Words;

extern std::uint32_t serv_ports_used[5];
extern std::uint32_t chassisNumber;
extern std::int16_t _FIRST_DBUG_HDR_INDEX;
extern std::int32_t num_ll_i, num_ll_b, num_ll_r, num_ll_t, num_ll_c;
extern BoolWord mw_b[1];
extern float mw_r[1];
extern std::int32_t mw_i[1];

void init_blk_ram();
void zero_mem(void* address, std::int32_t bytes);
void init_REAL_mem(float* address, std::int32_t count, float value);
void InitEthPorts();
std::int32_t sio_control(std::int32_t apply);
void CheckTTYControlPrams();
[[nodiscard]] std::int32_t init_io();
[[nodiscard]] std::int32_t init_local();
[[nodiscard]] std::int32_t putModInitedStatus(std::int32_t chassis);
void set_service_pwds();
void init_first_dbug_service();

// Entry points kept for configurations this application does not use.
[[nodiscard]] std::int32_t resync_rmts();
void ft_rmt_run();
void init_ll_ram();
void reinit_rtc();
void reset_sio4c();
[[nodiscard]] std::int32_t StartActCorrectionBlock();
void ActCorrReloadResync();
void Coder_New_App_ee_init();
void reset_io_modules();
void KillEthernetStatusMonitorProcess();
void CheckSIOControlPrams();
