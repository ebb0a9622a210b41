#include "app/supervisor.h"

#include "canopen/canopen.h"
#include "canopen/canopen_calls.h"
#include "canopen/canopen_mscan.h"
#include "canopen/network_a_dictionary.h"
#include "canopen/network_a_setup.h"
#include "canopen/network_bc_objects.h"
#include "canopen/network_bc_setup.h"
#include "canopen/network_block_words.h"
#include "canopen/znnode.h"
#include "data/iolock.h"
#include "drivers/enetipsblock.h"
#include "executive/appinit.h"
#include "executive/appmain.h"
#include "executive/layerhooks.h"
#include "executive/layertasks.h"
#include "executive/runwords.h"
#include "executive/startbindings.h"
#include "platform/qmosproc.h"

vx::TASK_ID __MASTER_CHASS_TARN_12550pid = 0;

namespace {

constexpr std::uint32_t kSettleSeconds = 3, kLoopMs = 5;
constexpr int kPassesPerSerialCheck = 80;

// What the supervision of one network reads and writes: the network block's words (found by name;
// private words where the application lacks the block) and the network's objects.
struct NetworkWords {
  std::int32_t* state;
  std::int32_t* nmtStatus;
  BoolWord* opened;
  BoolWord* resetLatch;
  std::int32_t* lastIrq;
  std::int32_t* lastBytes;
  std::int32_t* heartbeatTime;  // null: the network's producer heartbeat is off
  BoolWord* resetRequest;
};
struct Network {
  std::int32_t port;
  NetworkWords w;
  std::uint16_t* heartbeatObject;
  IdentityObject* identity;
  void (*setUp)();
};

// The private words stand until the start binds the application's: a start refused before the
// binding still runs the task and the stop, on these.
std::int32_t ownValues[3][8];
constexpr NetworkWords ownWordsOf(int n) {
  std::int32_t* v = ownValues[n];
  return {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], nullptr, &v[6]};
}
Network networks[3] = {
    {0, ownWordsOf(0), &ProducerHeartbeatTimeA, &IdentityA, CNFG_CAN1_DRVRS_NTW_2032_InitForCopenReset},
    {1, ownWordsOf(1), &ProducerHeartbeatTimeB, &IdentityB, CNFG_CAN2_CAN2_NTW1_2064_InitForCopenReset},
    {2, ownWordsOf(2), &ProducerHeartbeatTimeC, &IdentityC, CNFG_CAN3_NETWORK3_2144_InitForCopenReset},
};

// The remote I/O nodes' id tunables, in the order the stop sends them to pre-operational.
std::int32_t ownNodeIds[5];
std::int32_t* remoteNodeIds[5] = {&ownNodeIds[0], &ownNodeIds[1], &ownNodeIds[2], &ownNodeIds[3], &ownNodeIds[4]};

constexpr WordLookup kHidden = WordLookup::Hidden, kNamed = WordLookup::BlockField, kFull = WordLookup::FullName;
constexpr WordNeed kOptional = WordNeed::Optional;

#define NETWORK_WORDS(n, BLOCK, RESET, RESET_LOOKUP)                                                       \
  {BLOCK ".STATE", kTypeInt, kNamed, SlotOf(networks[n].w.state), kOptional},                              \
      {BLOCK ".NMT_STATUS", kTypeInt, kNamed, SlotOf(networks[n].w.nmtStatus), kOptional},                 \
      {BLOCK ".OPENED", kTypeBool, kHidden, SlotOf(networks[n].w.opened), kOptional},                      \
      {BLOCK ".RST_LATCH", kTypeBool, kHidden, SlotOf(networks[n].w.resetLatch), kOptional},               \
      {BLOCK ".LAST_IRQ", kTypeInt, kHidden, SlotOf(networks[n].w.lastIrq), kOptional},                    \
      {BLOCK ".LAST_BYTES", kTypeInt, kHidden, SlotOf(networks[n].w.lastBytes), kOptional},                \
      {RESET, kTypeBool, RESET_LOOKUP, SlotOf(networks[n].w.resetRequest), kOptional}

// Optional: a configuration without a network's sheet leaves that network on private words.
// The reset requests of networks A and C come from the 80 ms group, held for the group of the network's block.
const WordBinding kSupervisorBindings[] = {
    NETWORK_WORDS(0, "DRVRS_NTW", "CNFG_CAN1.CAN_RST_OS.ONE_SHOT", WordLookup::HeldFor10ms),
    {"DRVRS_NTW.HB_PDCR_RT", kTypeInt, kNamed, SlotOf(networks[0].w.heartbeatTime), kOptional},
    NETWORK_WORDS(1, "CAN2_NTW1", "CNFG_CAN2.CAN2_RST_OS.ONE_SHOT", kFull),
    NETWORK_WORDS(2, "NETWORK3", "CNFG_CAN3.CAN3_RST_OS.ONE_SHOT", WordLookup::HeldFor20ms),
    {"NETWORK3.HB_PDCR_RT", kTypeInt, kNamed, SlotOf(networks[2].w.heartbeatTime), kOptional},
    {"CNFG_CAN2.ZN_NODE1_AIO.NODE_ID", kTypeInt, kFull, SlotOf(remoteNodeIds[0]), kOptional},
    {"CNFG_CAN2.ZN_NODE2_AIO.NODE_ID", kTypeInt, kFull, SlotOf(remoteNodeIds[1]), kOptional},
    {"CNFG_CAN2.ZN_NODE3_RTD_8C.NODE_ID", kTypeInt, kFull, SlotOf(remoteNodeIds[2]), kOptional},
    {"CNFG_CAN2.ZN_NODE4_BI.NODE_ID", kTypeInt, kFull, SlotOf(remoteNodeIds[3]), kOptional},
    {"CNFG_CAN2.ZN_NODE5_BO.NODE_ID", kTypeInt, kFull, SlotOf(remoteNodeIds[4]), kOptional},
};
#undef NETWORK_WORDS

}  // namespace

const WordTable kSupervisorWords = {"supervisor", kSupervisorBindings};

namespace {

std::int32_t bindWords() {
  for (int n = 0; n < 3; ++n) {
    for (std::int32_t& v : ownValues[n]) v = 0;
    networks[n].w = ownWordsOf(n);
  }
  for (int k = 0; k < 5; ++k) {
    ownNodeIds[k] = 0;
    remoteNodeIds[k] = &ownNodeIds[k];
  }
  return BindWordsForStart(kSupervisorWords);
}

// Closes the network, writes its heartbeat time and identity, sets it up and opens it again:
// true when it opened.
bool reopen(Network& n) {
  // A network without a record refuses the close; it is set up all the same.
  static_cast<void>(CanOpenClose(n.port));
  *n.heartbeatObject = static_cast<std::uint16_t>(n.w.heartbeatTime ? *n.w.heartbeatTime : 0);
  n.identity->value[0] = kMakerVendorId;
  n.setUp();
  if (CanOpenImage* r = GetCanOpenImage(n.port)) {
    r->Errors = 0;
    r->BusOff = 0;
  }
  n.identity->value[1] = QMGetCanOpenPartNumber();
  n.identity->value[3] = QMGetCanOpenSerialNumber();
  n.identity->value[2] = QMGetCanOpenRevision();
  const std::int32_t opened = CanOpenOpen(n.port);
  *n.w.nmtStatus = opened;
  return opened == 0;
}

// One supervision step: the first open once every rate group has run twice, then one close, set-up
// and reopen for each reset request. An open is not retried until the next request; the network
// shows as open (STATE 2) only when it opened.
void check(Network& n) {
  const std::int32_t* inUse = CanNetworkBlock.inUse[n.port];
  if (inUse == nullptr || *inUse != 1) return;
  NetworkWords& w = n.w;
  if (*w.opened == 0 && AllRgExecutedwMMM == 1) {
    *w.state = 1;
    const bool open = reopen(n);
    *w.opened = 1;
    if (open) *w.state = 2;
    return;
  }
  if (*w.resetRequest == 1 && AllRgExecutedwMMM == 1) {
    if (*w.resetLatch == 1) return;
    *w.opened = 0;
    *w.state = 1;
    *w.lastIrq = 0;
    *w.lastBytes = 0;
    const bool open = reopen(n);
    *w.resetLatch = 1;
    *w.opened = 1;
    if (open) *w.state = 2;
    return;
  }
  *w.resetLatch = 0;
}

}  // namespace

void COpenNtwCheckCNFG_CAN1_DRVRS_NTW_2032() { check(networks[0]); }
void COpenNtwCheckCNFG_CAN2_CAN2_NTW1_2064() { check(networks[1]); }
void COpenNtwCheckCNFG_CAN3_NETWORK3_2144() { check(networks[2]); }

namespace {

// The order the task serves the remote I/O nodes in: the RTD node first (indices of nodes 1 .. 5).
constexpr int kNodeOrder[kZnNodes] = {2, 0, 1, 3, 4};
constexpr std::int16_t kSlipPerFailure = 32;
constexpr std::int16_t kSlipLimit = 128;

// One node's SDO client step, its SDO slip count and its NMT start or stop.
void nodeStep(int k) {
  ZnNodeShared& n = ZnNode(k);
  CoZNPlusNode& record = *n.record;
  std::uint32_t& state = *record.SdoState;
  if (*networks[1].w.opened == 1) {
    CoZNPlusNode copy = record;
    static_cast<void>(Process_CO_ZN_PLUS_Sdo(&copy, nullptr));
    if ((state & kZnInService) == 0 && (state & kZnStepFailed) != 0) *n.commLost = 1;
  }
  std::int16_t& slip = *n.sdoSlip;
  const std::uint8_t step = *record.Current_SDO;
  if (step == 2 || step == 6) {
    if ((state & kZnStepFailed) != 0) {
      state &= ~kZnStepFailed;
      slip = static_cast<std::int16_t>(slip + kSlipPerFailure);
    } else if (slip > 0) {
      --slip;
    }
    if (slip > kSlipLimit) *n.commLost = 1;
  }
  if (*networks[1].w.nmtStatus != kNmtOperational) return;
  const std::int32_t node = static_cast<std::int32_t>(*n.nodeId & 0xFFu);
  // A refused command shows in the node's own state; the NMT calls' results are not used.
  const auto stop = [&] {
    static_cast<void>(CanOpenNodeGoPreOperational(1, node));
    *n.startSent = 0;
    *n.nodeRun = 0;
  };
  if (*n.enable == 1 && *n.startLatch == 0 && (state & kZnInService) != 0) {
    if (*record.CFG_FAULT == 0 && *record.ID_FAULT == 0 && *n.commFlt1 == 0) {
      static_cast<void>(CanOpenNodeGoOperational(1, node));
      *n.startSent = 1;
      *n.nodeRun = 1;
    }
    *n.startLatch = 1;
  } else {
    if (*n.enable == 0) *n.startLatch = 0;
    if (*n.enable == 0 || *n.commFlt1 == 1) {
      if (*n.startSent == 1) stop();
    }
  }
  if (*n.nodeRun == 1 && Query_IOLOCK() != 0) stop();
}

}  // namespace

std::int32_t AllRtCanNtwGoPreOperational() {
  // A node the closed network cannot reach is sent nothing; the stop goes on.
  for (const std::int32_t* node : remoteNodeIds) static_cast<void>(CanOpenNodeGoPreOperational(1, *node & 0xFF));
  QMOS_SleepMillisec(100);
  return 0;
}

namespace {

// The chassis supervisor: once the application has started and settled, it opens the CAN networks
// in use, reads the network settings back, and then, every loop, serves the settings requests of
// the 80 ms group and the networks' reset requests.
// The start releases every waiter at once and takes nothing back: the task goes on however the
// wait ends.
void _MASTER_CHASS_TARN_12550(std::intptr_t) {
  if (app_inited != 0) static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  QMOS_SleepSeconds(kSettleSeconds);
  for (Network& n : networks) *n.w.opened = 0;
  CNFG_ENET1_ENET_IPS_3217_FreeRunTaskInit();
  QMOS_SleepMillisec(kLoopMs);
  int pass = 1;
  for (;;) {
    CNFG_ENET1_ENET_IPS_3217_FreeRunTask();
    COpenNtwCheckCNFG_CAN1_DRVRS_NTW_2032();
    COpenNtwCheckCNFG_CAN2_CAN2_NTW1_2064();
    COpenNtwCheckCNFG_CAN3_NETWORK3_2144();
    for (int k : kNodeOrder) nodeStep(k);
    QMOS_SleepMillisec(kLoopMs);
    if (pass > kPassesPerSerialCheck) {
      CheckSIOControlPrams();
      pass = 0;
    } else {
      ++pass;
    }
  }
}

const LayerTask kFreeRunTasks[] = {
    {_MASTER_CHASS_TARN_12550, 8192, 39, "__MASTER_CHASS_TARN_12550", &__MASTER_CHASS_TARN_12550pid}};

std::int32_t startFreeRun() { return StartLayerTasks(kFreeRunTasks); }
std::int32_t stopFreeRun() { return StopLayerTasks(kFreeRunTasks); }

const LayerHookEntry kHooks[] = {{LayerStage::BindWords, bindWords},
                                 {LayerStage::FreeRun, startFreeRun},
                                 {LayerStage::LeaveOperational, AllRtCanNtwGoPreOperational},
                                 {LayerStage::StopFreeRun, stopFreeRun}};

}  // namespace

bool InstallSupervisorTasks() { return InstallLayerHooks(kHooks); }
