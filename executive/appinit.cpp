#include "executive/appinit.h"

#include <cstdio>

#include "data/appcode.h"
#include "data/namedwords.h"
#include "executive/appreports.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"
#include "executive/redundancylink.h"
#include "executive/startbindings.h"
#include "executive/ttytask.h"
#include "image/board.h"
#include "image/kernel.h"
#include "image/mscan.h"
#include "platform/devprintf.h"
#include "platform/qmiodev.h"
#include "platform/qmosproc.h"
#include "platform/sockdevice.h"

const std::int32_t kComm1ControlCodes[kComm1Settings] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 14};
std::uint32_t CNFG_SIO_COMM1_PORT_3590Temps[kComm1Settings + 1] = {};
Comm1Words comm1Words = {};

std::uint32_t serv_ports_used[5] = {};
std::uint32_t chassisNumber = 0;
std::int16_t _FIRST_DBUG_HDR_INDEX = 0;
std::int32_t num_ll_i = 0, num_ll_b = 0, num_ll_r = 0, num_ll_t = 0, num_ll_c = 0;
BoolWord mw_b[1] = {};
float mw_r[1] = {};
std::int32_t mw_i[1] = {};

namespace {

constexpr int kSerialDevice = 1;
constexpr std::int32_t kCodeLineMode = 15;
constexpr std::int32_t kCodeFlush = 16;

// Stand for the settings an application does not have; never written.
std::int32_t absentSetting[kComm1Settings];
BoolWord absentFlush;

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kRequired = WordNeed::Required;

const WordBinding kComm1Bindings[] = {
    {"CNFG_SIO.COMM1_PORT.BAUD", kTypeInt, kFull, SlotOf(comm1Words.setting[0]), kRequired},
    {"CNFG_SIO.COMM1_PORT.BITS", kTypeInt, kFull, SlotOf(comm1Words.setting[1]), kRequired},
    {"CNFG_SIO.COMM1_PORT.STOP", kTypeInt, kFull, SlotOf(comm1Words.setting[2]), kRequired},
    {"CNFG_SIO.COMM1_PORT.PARITY", kTypeInt, kFull, SlotOf(comm1Words.setting[3]), kRequired},
    {"CNFG_SIO.COMM1_PORT.MODE", kTypeInt, kFull, SlotOf(comm1Words.setting[4]), kRequired},
    {"CNFG_SIO.COMM1_PORT.FLOW", kTypeInt, kFull, SlotOf(comm1Words.setting[5]), kRequired},
    {"CNFG_SIO.COMM1_PORT.ECHO", kTypeInt, kFull, SlotOf(comm1Words.setting[6]), kRequired},
    {"CNFG_SIO.COMM1_PORT.ENDLINE", kTypeInt, kFull, SlotOf(comm1Words.setting[7]), kRequired},
    {"CNFG_SIO.COMM1_PORT.IGNCR", kTypeInt, kFull, SlotOf(comm1Words.setting[8]), kRequired},
    {"CNFG_SIO.COMM1_PORT.DRIVER", kTypeInt, kFull, SlotOf(comm1Words.setting[9]), kRequired},
    {"CNFG_SIO.COMM1_PORT.P_FLUSH", kTypeBool, kFull, SlotOf(comm1Words.flush), kRequired},
};

void bindComm1Words() {
  for (int i = 0; i < kComm1Settings; ++i) comm1Words.setting[i] = &absentSetting[i];
  comm1Words.flush = &absentFlush;
  // A missing required word is counted and refuses the start when the names are bound.
  static_cast<void>(BindWordsForStart(kComm1Words));
}

// The peer address of a UDP device from the four address octets of its port block, stored
// constants that the EE file has just loaded; 0 when the application lacks the block.
std::uint32_t peerAddress(const char* portBlock) {
  std::uint32_t address = 0;
  for (int k = 1; k <= 4; ++k) {
    char name[64];
    std::snprintf(name, sizeof name, "%s.IP_%d", portBlock, k);
    const auto* octet = static_cast<const std::int32_t*>(HiddenWordOf(name, kTypeInt));
    if (octet == nullptr) return 0;
    address = (address << 8) | (static_cast<std::uint32_t>(*octet) & 0xFFu);
  }
  return address;
}

}  // namespace

const WordTable kComm1Words = {"executive", kComm1Bindings};

void zero_mem(void* address, std::int32_t bytes) {
  auto* p = static_cast<unsigned char*>(address);
  for (std::int32_t i = 0; i < bytes; ++i) p[i] = 0;
}

void init_REAL_mem(float* address, std::int32_t count, float value) {
  for (std::int32_t i = 0; i < count; ++i) address[i] = value;
}

void init_blk_ram() {
  sched_move_R10_R20 = 0;
  sched_move_R10_R40 = 0;
  sched_move_R10_R80 = 0;
  sched_move_R10_R160 = 0;
  sched_move_R20_R40 = 0;
  sched_move_R20_R80 = 0;
  sched_move_R20_R160 = 0;
  sched_move_R40_R80 = 0;
  sched_move_R40_R160 = 0;
  sched_move_R80_R160 = 0;

  _SYS_INFO_S_PWD = 0;
  _SYS_INFO_C_PWD = 0;
  _SYS_INFO_FAULT = 0;
  _SYS_INFO_ALM_RST = 0;
  _SYS_INFO_STOP_PER = 1;
  _SYS_INFO_LOCK_PER = 1;
  _SYS_INFO_A_FAULT = 0;
  _SYS_INFO_B_FAULT = 0;
  _SYS_INFO_C_FAULT = 0;
  _SYS_INFO_TS_CLOCK = {};
  _SYS_INFO_ALARM = 0;
  _SYS_INFO_UPDATE_EE = 0;
  _SYS_INFO_TS_CLOCK_7 = {};
  _SYS_INFO_TS_CLOCK_6 = {};
  _SYS_INFO_TS_CLOCK_5 = {};
  _SYS_INFO_TS_CLOCK_4 = {};
  _SYS_INFO_TS_CLOCK_3 = {};
  // A restart in the same process must not inherit the I/O lock that ended the run before: a
  // request left set would lock the new run's outputs again at the housekeeping task's first pass,
  // and a lock once asserted would keep the failover and the redundancy checks idle for good.
  IoLockRequested = 0;
  IoLockRequestedReset = 0;
  IoLockAsserted = 0;
  // Nor the pairing's checks and counts of the run before.
  RedundancyRunStart();

  // Exchange sizes come in the order b, r, i, t, c.
  zero_mem(mr_b, NUM_mr_b * 4);
  init_REAL_mem(mr_r, NUM_mr_r, 0.0f);
  zero_mem(mr_i, NUM_mr_i * 4);
  zero_mem(mr_t, NUM_mr_t * 8);
  zero_mem(mr_c, NUM_mr_c * 40);
  init_REAL_mem(up_r, _num_up[1], 0.0f);
  zero_mem(up_i, _num_up[2] * 4);
  zero_mem(up_b, _num_up[0] * 4);
  zero_mem(up_t, _num_up[3] * 8);
  zero_mem(up_c, _num_up[4] * 40);
  init_REAL_mem(dn_r, _num_dn[1], 0.0f);
  zero_mem(dn_i, _num_dn[2] * 4);
  zero_mem(dn_b, _num_dn[0] * 4);
  zero_mem(dn_t, _num_dn[3] * 8);
  zero_mem(dn_c, _num_dn[4] * 40);
  // The staging and pending arrays and the blocks' own tables too: nothing of a previous run
  // survives.
  _app_clear_staging();

  num_ll_i = 1;
  num_ll_b = 1;
  num_ll_r = 1;
  num_ll_t = 1;
  num_ll_c = 1;
  mw_b[0] = 0;
  mw_r[0] = 0.0f;
  mw_i[0] = 0;
  bindComm1Words();
}

void InitEthPorts() {
  RodeEthPortIP[2] = 0;
  RodeEthPortIP[5] = 0;
  RodeEthPortIP[4] = peerAddress("CNFG_ETHER.PORT_5001");
  RodeEthPortNum[4] = 0;
  RodeEthPortIP[6] = peerAddress("CNFG_ETHER.PORT_5002");
  RodeEthPortNum[6] = 0;
  RodeEthPortIP[8] = 0;
  RodeEthPortIP[9] = 0;
  RodeEthPortIP[7] = peerAddress("SIM.PORT5005_TO_SIM");
  RodeEthPortNum[7] = 0;
}

// A setting the port refuses is not applied; the port goes on with the settings it took.
std::int32_t sio_control(std::int32_t apply) {
  QMOS_SleepMillisec(100);
  if (apply != 1) return 0;
  for (int i = 0; i < kComm1Settings; ++i)
    static_cast<void>(QMIO_devControl(kSerialDevice, kComm1ControlCodes[i], *comm1Words.setting[i], 0));
  static_cast<void>(QMIO_devControl(kSerialDevice, kCodeLineMode, 1, 0));
  return 0;
}

// A setting the port refuses is not applied; the port goes on with the settings it took.
void CheckTTYControlPrams() {
  if (comm1Words.flush == nullptr) return;  // before the first start
  auto flush = static_cast<std::uint32_t>(*comm1Words.flush);
  if (flush != CNFG_SIO_COMM1_PORT_3590Temps[0]) {
    if (flush == 1) static_cast<void>(QMIO_devControl(kSerialDevice, kCodeFlush, 0, 0));
    CNFG_SIO_COMM1_PORT_3590Temps[0] = flush;
    return;
  }
  for (int i = 0; i < kComm1Settings; ++i) {
    auto value = static_cast<std::uint32_t>(*comm1Words.setting[i]);
    if (value == CNFG_SIO_COMM1_PORT_3590Temps[i + 1]) continue;
    static_cast<void>(QMIO_devControl(kSerialDevice, kComm1ControlCodes[i], *comm1Words.setting[i], 0));
    CNFG_SIO_COMM1_PORT_3590Temps[i + 1] = value;
    return;
  }
}

// The display lines are for whoever watches the controller; the start goes on without them.
std::int32_t init_io() {
  static_cast<void>(QMIO_devPutc(0, 11));
  static_cast<void>(QMIO_devPuts(0, "Initializing IO Modules "));
  static_cast<void>(QMIO_devPutc(0, 12));
  return init_local();
}

std::int32_t init_local() {
  RunLayerHooks(LayerStage::StartIo);
  MSCANAConnect(&MSCANAInterrupt);
  MSCANBConnect(&MSCANBInterrupt);
  return MSCANCConnect(&MSCANCInterrupt);
}

std::int32_t putModInitedStatus(std::int32_t chassis) {
  if (static_cast<std::uint32_t>(chassis) != chassisNumber) {
    chassisNumber = static_cast<std::uint32_t>(chassis);
    char line[64];
    std::snprintf(line, sizeof line, "Initializing Chassis %d Modules...", chassis);
    SendAppEvent(3, line);
  }
  return QMIO_devPutc(0, '.');
}

void set_service_pwds() {
  for (std::uint32_t& word : serv_ports_used) word = 0;
}

void init_first_dbug_service() { _FIRST_DBUG_HDR_INDEX = 1; }

std::int32_t resync_rmts() { return 0; }
void ft_rmt_run() {}
void init_ll_ram() {}
void reinit_rtc() {}
void reset_sio4c() {}
std::int32_t StartActCorrectionBlock() { return -1; }
void ActCorrReloadResync() {}
void Coder_New_App_ee_init() {}
void reset_io_modules() {}
void KillEthernetStatusMonitorProcess() {}
void CheckSIOControlPrams() {}
