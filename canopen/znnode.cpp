/*
 * Supervises the remote I/O nodes of network B. Each 20 ms pass of a node's block handles reset
 * and initialisation first, then ages the received messages, derives communication faults, sends
 * the node's outputs and moves its identification on. The current-step number in the node's record
 * is the meeting point with the SDO side: the code here asks by setting a step and reacts to the
 * numbers it finds. Records begin on private words, and a block's start repoints part of them to
 * the block, so binding, which wires everything back to private words, must come before the
 * starts.
 */
#include "canopen/znnode.h"

#include <cstring>
#include <initializer_list>

#include "blocks/deviceblocks.h"
#include "blocks/znnodefields.h"
#include "canopen/canopen.h"
#include "canopen/canopen_calls.h"
#include "canopen/canopen_networks.h"
#include "canopen/network_bc_objects.h"
#include "canopen/network_block_words.h"
#include "canopen/networkb.h"
#include "canopen/pdoreceipt.h"
#include "canopen/remoterelays.h"
#include "data/iolock.h"
#include "executive/masterclock.h"
#include "executive/startbindings.h"

std::uint32_t CNFG_CAN2_ZN_NODE1_AIO_2097_NODE_ID = 0, CNFG_CAN2_ZN_NODE2_AIO_2098_NODE_ID = 0,
              CNFG_CAN2_ZN_NODE3_RTD_8C_2099_NODE_ID = 0, CNFG_CAN2_ZN_NODE4_BI_2100_NODE_ID = 0,
              CNFG_CAN2_ZN_NODE5_BO_2101_NODE_ID = 0;
CoZNPlusNode CO_ZN_PLUS_CNFG_CAN2_ZN_NODE1_AIO_2097, CO_ZN_PLUS_CNFG_CAN2_ZN_NODE2_AIO_2098,
    CO_ZN_PLUS_CNFG_CAN2_ZN_NODE3_RTD_8C_2099, CO_ZN_PLUS_CNFG_CAN2_ZN_NODE4_BI_2100,
    CO_ZN_PLUS_CNFG_CAN2_ZN_NODE5_BO_2101;
std::int16_t CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE1_AIO_2097_1_1 = 0,
             CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE2_AIO_2098_1_1 = 0,
             CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE3_RTD_8C_2099_1_1 = 0,
             CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE4_BI_2100_1_1 = 0,
             CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE5_BO_2101_1_1 = 0;

namespace {

using namespace znnode;

constexpr std::int32_t kNone = 0x7FFFFFFF;  // no message since the initialisation
// Shown as the message interval while communication is lost, so that it cannot pass for a short
// one.
constexpr float kNoInterval = 1e38f;
constexpr std::int32_t kPassMs = 20;
constexpr int kRtdChannels = 8;
constexpr std::uint32_t kCyclePeriodUs = 160000;

// What differs from node to node.
struct NodeKind {
  std::uint32_t moduleCode;
  std::uint8_t channels;
  int messages;       // supervised received messages
  int activeMessage;  // the message whose age makes the node active (from 0)
  // Milliseconds allowed on top of the scan rate before a message counts as overdue.
  std::int32_t overdueExtra;
  std::uint32_t objectsPerChannel;
  int txSlot;  // transmit PDO slot (from 0); -1: none
};
// Rows are in node order and the code relies on it: rows 0 and 1 are treated as the analog nodes,
// the last row as the relay node.
constexpr NodeKind kKinds[kZnNodes] = {
    {0x6001, 10, 3, 1, 0, 0, 0},  {0x6001, 10, 3, 1, 0, 0, 1},  {0x1001, 8, 2, 0, 100, 2, -1},
    {0x5001, 16, 1, 0, 0, 0, -1}, {0x4001, 16, 1, 0, 0, 0, 2},
};

// The words of a node record that are the record's own, and private stand-ins for the block's
// words until the block starts.
struct NodeStore {
  std::int32_t sdoTimer, vendor, part, revision, serial, serialTmp, nodeFunc, scanRate, syncRate;
  std::uint32_t sdoState, commStat, identStat, msgStat;
  std::int32_t* msgInfo[3];
  char swVer[kStoreStringBytes], deviceName[kStoreStringBytes];
  std::uint8_t chanCount, chanCfgCount, thisPort, nodeDiag, currentSdo, nodeTemp;
  BoolWord cfgFault, idFault, commLost, nodeRun, startLatch, startSent, commFlt1, enable;
  ZnChannelVars chanVars[16];
  std::uint32_t chanStatus[16];
};
// Scan rate, SDO state and current step stay here even after a block has started, because start
// repoints only part of the record.
NodeStore store[kZnNodes];

// This table and the two after it are indexed by node number less one, so their order must match
// the rows of kKinds.
CoZNPlusNode* const kRecords[kZnNodes] = {&CO_ZN_PLUS_CNFG_CAN2_ZN_NODE1_AIO_2097, &CO_ZN_PLUS_CNFG_CAN2_ZN_NODE2_AIO_2098,
                                          &CO_ZN_PLUS_CNFG_CAN2_ZN_NODE3_RTD_8C_2099,
                                          &CO_ZN_PLUS_CNFG_CAN2_ZN_NODE4_BI_2100, &CO_ZN_PLUS_CNFG_CAN2_ZN_NODE5_BO_2101};
std::uint32_t* const kNodeIds[kZnNodes] = {&CNFG_CAN2_ZN_NODE1_AIO_2097_NODE_ID, &CNFG_CAN2_ZN_NODE2_AIO_2098_NODE_ID,
                                           &CNFG_CAN2_ZN_NODE3_RTD_8C_2099_NODE_ID, &CNFG_CAN2_ZN_NODE4_BI_2100_NODE_ID,
                                           &CNFG_CAN2_ZN_NODE5_BO_2101_NODE_ID};
std::int16_t* const kSdoSlips[kZnNodes] = {
    &CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE1_AIO_2097_1_1, &CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE2_AIO_2098_1_1,
    &CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE3_RTD_8C_2099_1_1, &CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE4_BI_2100_1_1,
    &CoZNPlusSDOSlipCountCNFG_CAN2_ZN_NODE5_BO_2101_1_1};
ZnNodeShared shared[kZnNodes];

// The RTD node's configuration table, two words a channel (sensor type, units), and the channel
// texts its sensor type is built from.
std::int32_t ownConfig[2 * kRtdChannels];
// Null until BindZnNodeWords has run. rebuildSensorWords follows these and the text pointers
// without a check, so binding has to precede the first initialisation.
std::int32_t* sensorWord[kRtdChannels];
std::int32_t* unitsWord[kRtdChannels];
std::int32_t* rtdConfig[2 * kRtdChannels];
char ownText[2][kRtdChannels][kStoreStringBytes];
char* ohmText[kRtdChannels];
char* curveText[kRtdChannels];

// The analog nodes' output words (1/1024 mA), hidden words of their output blocks AO_1 and AO_2.
std::int32_t ownOutWord[2][2];
std::int32_t* outWord[2][2] = {{&ownOutWord[0][0], &ownOutWord[0][1]}, {&ownOutWord[1][0], &ownOutWord[1][1]}};

// Rebuilds the whole record, so pointers that a started block had put there go back to private
// words. The receive entries all point at the transmit scan rate, so the one write in initialise
// sets both.
void wireRecord(int k) {
  NodeStore& s = store[k];
  const NodeKind& kind = kKinds[k];
  for (std::int32_t*& info : s.msgInfo) info = &s.scanRate;
  s.syncRate = static_cast<std::int32_t>(kCyclePeriodUs);
  CoZNPlusNode& r = *kRecords[k];
  r = CoZNPlusNode{};
  r.sdo = &cSdoB[k];
  r.nmt = &NmtErrCntrlStB[k];
  r.Node_Msg_Info = s.msgInfo;
  r.Node_Tx_Msg_Info = &s.scanRate;
  r.SdoTimer = &s.sdoTimer;
  r.SdoState = &s.sdoState;
  r.VENDOR_ID = &s.vendor;
  r.PART_NUM = &s.part;
  r.REV_NUM = &s.revision;
  r.SERIAL_NUM = &s.serial;
  r.Serial_Num_Tmp = &s.serialTmp;
  r.NODE_FUNC = &s.nodeFunc;
  r.CommSdoStat = &s.commStat;
  r.IdentSdoStat = &s.identStat;
  r.Msg_Sdo_Stat = &s.msgStat;
  r.NODE_ID = kNodeIds[k];
  r.Chan_Vars = s.chanVars;
  r.Sync_Rate = &s.syncRate;
  r.SW_VER = s.swVer;
  r.DEVICE_NM = s.deviceName;
  r.CFG_FAULT = &s.cfgFault;
  r.ID_FAULT = &s.idFault;
  r.ModuleCode = kind.moduleCode;
  r.ModuleChanCount = kind.channels;
  r.Chan_Count = &s.chanCount;
  r.Chan_Cnfg_Sdo_Count = &s.chanCfgCount;
  r.This_Port = &s.thisPort;
  r.Node_Diag = &s.nodeDiag;
  r.Current_SDO = &s.currentSdo;
  r.Node_Temp = &s.nodeTemp;
  // Only the RTD node has channels to configure: each channel's raw word is its value.
  if (k == kRtdNode) {
    r.Chan_Config_Data = rtdConfig;
    // The channel pointer is copied at this moment; a channel repointed later is not followed
    // until the next wiring.
    for (int c = 0; c < kRtdChannels; ++c) s.chanVars[c] = {_netb_nodes[kRtdNode].channel[c], &s.chanStatus[c], nullptr};
  }
  ZnNodeShared& w = shared[k];
  w = {&r, kNodeIds[k], kSdoSlips[k], &s.commLost, &s.nodeRun, &s.startLatch, &s.startSent, &s.commFlt1, &s.enable};
}

// The record's start state: port 1, no retry mode, the RTD node's two objects per channel, in
// service; port answer, error register and duplicate-test serial cleared.
void startState(int k) {
  NodeStore& s = store[k];
  // Only the port, retry and objects fields are cleared for new values; the remaining bits of the
  // state word survive.
  constexpr std::uint32_t kKept = ~((0x7Fu << kZnPortShift) | kZnRetryMode | (7u << kZnObjectsShift));
  s.sdoState = (s.sdoState & kKept) | (1u << kZnPortShift) | (kKinds[k].objectsPerChannel << kZnObjectsShift) | kZnInService;
  s.thisPort = 0;
  s.nodeDiag = 0;
  s.serialTmp = 0;
  // Both texts are cleared through the record, so once start has repointed it, these are the
  // block's own texts.
  kRecords[k]->SW_VER[0] = 0;
  kRecords[k]->DEVICE_NM[0] = 0;
}

std::uint32_t& sdoState(int k) { return *kRecords[k]->SdoState; }
std::uint8_t& currentSdo(int k) { return *kRecords[k]->Current_SDO; }

// Numbers 1 to 5 become 0 to 4. For any other number the result is -1, and step and start then
// leave the block untouched.
int nodeOf(const BlockFrame& f) {
  const std::int32_t n = f[kNode];
  return n >= 1 && n <= kZnNodes ? n - 1 : -1;
}

// The sensor type of each RTD channel: 0x100, plus 2 unless the resistance text is exactly "100",
// plus 1 unless the curve text is "A" or "a".
void rebuildSensorWords() {
  for (int c = 0; c < kRtdChannels; ++c) {
    std::int32_t type = 0x100;
    // Texts "100" and "A" leave 0x100, "100" and "B" give 0x101, and "10" and "B" give 0x103.
    if (std::strcmp(ohmText[c], "100") != 0) type += 2;
    if (std::strcmp(curveText[c], "A") != 0 && std::strcmp(curveText[c], "a") != 0) type += 1;
    *sensorWord[c] = type;
  }
}

// Ages and received flags are left alone, so after a reset the supervision carries on from the
// last message seen.
void clearSupervision(const BlockFrame& f) {
  for (int m = 0; m < 3; ++m) {
    f[kRate[m]] = 0.0f;
    f[kOverdue[m]] = 0;
  }
  f[kCommLost] = 0;
  f[kCommFlt1] = 0;
  f[kCommFlt2] = 0;
}

void clearSlips(const BlockFrame& f, int k) {
  for (const auto& slip : kSlip) f[slip] = 0;
  *kSdoSlips[k] = 0;
}

// Acts once for each time the input goes to 1, as the latch holds until it leaves 1. A reset
// raised while the node is out of service is not latched, so it still takes effect on return to
// service if the input is held until then.
void nodeReset(const BlockFrame& f, int k) {
  if (f[kReset] != 1) {
    f[kResetLatch] = 0;
    return;
  }
  if (f[kResetLatch] != 0 || (sdoState(k) & kZnInService) == 0) return;
  f[kResetLatch] = 1;
  f[kStartLatch] = 0;
  f[kStartSent] = 0;
  clearSupervision(f);
  clearSlips(f, k);
  sdoState(k) &= ~kZnStepFailed;
  f[kDiagTimer] = 0;
  f[kTempTimer] = 0;
}

// Rounds down to whole hundreds and keeps the result within 100 to 1000: 250 gives 200, 1250 gives
// 1000, and 70 first becomes 0 and then 100.
std::int32_t scanRateOf(std::int32_t tunable) {
  const std::int32_t rate = tunable / 100 * 100;
  return rate >= 1000 ? 1000 : rate < 100 ? 100 : rate;
}

// Puts the node out of service and clears what was learned about it, then raises the start
// request. It runs on a new init pulse or when the restart flag is set, provided network B is in
// use and the permission is given.
void initialise(const BlockFrame& f, int k) {
  const std::int32_t* inUse = CanNetworkBlock.inUse[1];
  const bool pulse = f[kInit] == 1;
  const bool restart = (sdoState(k) & kZnRestarted) != 0;
  const bool wanted = (pulse && f[kInitLatch] == 0) || restart;
  // The latch follows the pulse even when the conditions below refuse it. A pulse that comes too
  // early is therefore spent, and the input must drop and rise again.
  if (pulse) f[kInitLatch] = 1;
  else f[kInitLatch] = 0;
  if (inUse == nullptr || *inUse != 1 || f[kInitPerm] != 1 || !wanted) return;
  CoZNPlusNode& r = *kRecords[k];
  *r.Node_Tx_Msg_Info = scanRateOf(f[kScanRateIn]);
  // Only a restart takes the node id from the block again; a plain init pulse keeps the copy as it
  // stands.
  if (restart) *r.NODE_ID = static_cast<std::uint32_t>(f[kNodeId]);
  sdoState(k) &= ~kZnRestarted;
  *r.This_Port = 0;
  *r.Node_Diag = 0;
  for (std::int32_t* word : {r.Serial_Num_Tmp, r.SERIAL_NUM, r.REV_NUM, r.PART_NUM, r.VENDOR_ID, r.NODE_FUNC}) *word = 0;
  r.DEVICE_NM[0] = 0;
  r.SW_VER[0] = 0;
  *r.Chan_Count = 1;
  *r.Chan_Cnfg_Sdo_Count = 0;
  // While this reads 1, supervise counts no overdue messages and transmit sends nothing, so a node
  // still being identified cannot be declared lost for its silence.
  f[kCfgFault] = 1;
  f[kIdFault] = 0;
  // Out of service is what lets identify work; it also holds back resets, path faults and the
  // periodic polls.
  sdoState(k) &= ~kZnInService;
  f[kNodeRun] = 0;
  f[kStartLatch] = 0;
  for (int m = 0; m < 3; ++m) {
    f[kReceived[m]] = 0;
    f[kAge[m]] = kNone;
    f[kRaw[m][0]] = f[kRaw[m][1]] = 0;
  }
  f[kIdRetry] = 0;
  f[kDiagTimer] = f[kTempTimer] = 0;
  f[kNodeTemp] = 0;
  clearSupervision(f);
  clearSlips(f, k);
  // identify judges the node by its number of boot-ups, so the count has to begin at 0 here.
  r.nmt->bootUps = 0;
  sdoState(k) &= ~(kZnStepFailed | kZnOutstanding | kZnCounted);
  currentSdo(k) = 0;
  // Raised after the step and its outcome flags are cleared, so that the request does not meet
  // leftovers of an earlier run.
  sdoState(k) |= kZnStartRequest;
  if (k == kRtdNode) rebuildSensorWords();
  if (k == kZnNodes - 1) f[kRaw[0][0]] = 0xFFFF;  // the relay readback reads all set until the node answers
}

bool noFault(const BlockFrame& f) { return f[kCfgFault] == 0 && f[kIdFault] == 0; }

// Asks in turn for the diagnosis (step 1, finished at 2) and the temperature (step 5, finished at
// 6). Both share the one step word, so neither is requested while the other is pending. A first
// communication fault stops both polls.
void diagnostics(const BlockFrame& f, int k) {
  if (f[kCommFlt1] != 0) return;
  CoZNPlusNode& r = *kRecords[k];
  std::uint8_t& step = currentSdo(k);
  if (step == 2) {
    f[kDiagTimer] = 0;
    step = 0;
  }
  const bool inService = (sdoState(k) & kZnInService) != 0;
  if (inService && step != 1 && step != 5 && noFault(f)) {
    f[kDiagTimer] += kPassMs;
    // The timer reaches 1000 on the 50th pass of 20 ms, so a request goes out about one second
    // after the last one finished.
    if (f[kDiagTimer] > 999) step = 1;
  }
  f[kNodeFlt] = (*r.Node_Diag & 0x01) != 0 ? 1 : 0;
  f[kNodeTAlm] = (*r.Node_Diag & 0x08) != 0 ? 1 : 0;
  if (step == 6) {
    f[kTempTimer] = 0;
    step = 0;
    // The raw byte carries an offset of 40: a raw 65 shows as 25, and a raw 0 as -40.
    f[kNodeTemp] = static_cast<std::int32_t>(*r.Node_Temp) - 40;
  }
  // step is a reference, so a diagnosis request made a few lines above is already seen here and
  // the temperature waits.
  if (f.wired(kTempEnable) && f[kTempEnable] == 1 && inService && step != 1 && step != 5 && noFault(f)) {
    f[kTempTimer] += kPassMs;
    if (f[kTempTimer] > 999) step = 5;
  }
}

// Ages count up to the cap and stay there: a node silent for weeks must not read a negative age.
std::int32_t older(std::int32_t age) { return age >= kNone - kPassMs ? kNone : age + kPassMs; }

// Takes each supervised message's received flag and keeps its age, its smoothed interval and a
// slip score. Missing messages raise the score quickly, while arriving ones lower it by one each.
void supervise(const BlockFrame& f, int k) {
  const NodeKind& kind = kKinds[k];
  const std::int32_t scan = *kRecords[k]->Node_Tx_Msg_Info;
  // The rate is limited again because the word is still 0 before the first initialisation. At a
  // rate of 100 the limit is 100 ms, or 200 for the RTD node with its extra 100.
  const std::int32_t limit = (scan > 1000 ? 1000 : scan < 100 ? 100 : scan) + kind.overdueExtra;
  for (int m = 0; m < kind.messages; ++m) {
    std::int32_t& age = f[kAge[m]];
    std::int32_t& overdue = f[kOverdue[m]];
    std::int32_t& slip = f[kSlip[m]];
    if (f[kReceived[m]] != 1) {
      if (age != kNone) age = older(age);
      if (f[kNodeRun] == 1 && f[kCommLost] == 0 && f[kCfgFault] == 0) {
        overdue += kPassMs;
        if (overdue > limit) {
          // With a limit of 100 the sixth silent pass (120 ms) adds 64. Starting from 0, the score
          // goes 64, 128, 192, and only the third step exceeds 128, so the node is lost after 360
          // ms of unbroken silence.
          slip = static_cast<std::int16_t>(slip + 64);
          overdue = 0;
        }
        if (slip > 128) f[kCommLost] = 1;
      } else {
        // A node that is not running, already lost or not configured collects no score, so it
        // begins afresh when supervision resumes.
        slip = 0;
        overdue = 0;
      }
      continue;
    }
    f[kReceived[m]] = 0;
    if (slip > 0) slip = slip - 1;
    // An age just short of the no-message mark, after some 25 days of silence, still takes its pass.
    if (age != kNone) f[kRate[m]] = (9.0f * f[kRate[m]] + static_cast<float>(std::int64_t{age} + kPassMs)) / 10.0f;
    age = 0;
    overdue = 0;
  }
}

// Turns a lost node into one of two faults, chosen by the port its record holds. Nothing is judged
// during steps 12 and 13 or out of service. The faults stay set until clearSupervision runs, from
// a reset or an initialisation.
void pathFaults(const BlockFrame& f, int k) {
  const std::uint8_t step = currentSdo(k);
  if ((sdoState(k) & kZnInService) == 0 || step == 12 || step == 13 || f[kCommLost] != 1) return;
  const std::uint8_t port = *kRecords[k]->This_Port;
  if (port == 0 || port == 0x10 || port == 0x11 || port == 0x22) f[kCommFlt1] = 1;
  else f[kCommFlt2] = 1;
}

// The analog node's outputs refresh every pass, sent or not: the output channels computed them
// earlier in the same frame. A PDO leaves at the scan rate while the node is started, configured,
// communicating and enabled. The relay node's PDO carries its relay word.
void transmit(const BlockFrame& f, int k) {
  const int slot = kKinds[k].txSlot;
  if (slot < 0) return;
  std::uint8_t* data = &COBFifoTx[slot * kTxPdoSlotBytes];
  const bool analog = k < 2;
  if (analog) {
    const std::uint32_t out1 = static_cast<std::uint32_t>(*outWord[k][0]) & 0xFFFFu;
    const std::uint32_t out2 = static_cast<std::uint32_t>(*outWord[k][1]) & 0xFFFFu;
    // Low byte first, output 1 before output 2: words 0x1234 and 0xABCD become the bytes 34 12 CD
    // AB.
    const std::uint32_t w = out2 << 16 | out1;
    for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(w >> (8 * i));
  }
  std::int32_t& timer = f[kTxTimer];
  // The timer is zeroed here and advanced at the end of the same pass, so a rate of 100 gives a
  // turn every fifth pass. The turn is used up even when the conditions below forbid sending.
  if (timer >= *kRecords[k]->Node_Tx_Msg_Info) {
    timer = 0;
    if (f[kCfgFault] == 0 && f[kCommLost] == 0 && f[kEnable] == 1 && f[kNodeRun] == 1) {
      // A refused send is not retried: the next scan period sends again.
      if (analog) {
        data[4] = zn_R20_watchdog;
        static_cast<void>(CanOpenSendPdoNow(1, slot + 1, 5));
      } else {
        // 254 is one of CANopen's event-driven types; it is written again before each send of the
        // relay word.
        TxPdoCommunicationTableB[2].transmissionType = 254;
        const std::uint16_t relays = RemoteRelayWord();
        data[0] = static_cast<std::uint8_t>(relays & 0xFFu);
        data[1] = static_cast<std::uint8_t>(relays >> 8);
        data[2] = zn_R20_watchdog;
        data[3] = 0;
        static_cast<void>(CanOpenSendPdoNow(1, 3, 3));
      }
    }
  }
  timer += kPassMs;
}

// Works only while the node is out of service and handles just the steps listed here; other step
// numbers pass through untouched. The checks run in sequence, so a step set by one can be taken up
// by a later one in the same pass.
void identify(const BlockFrame& f, int k) {
  if ((sdoState(k) & kZnInService) != 0) return;
  CoZNPlusNode& r = *kRecords[k];
  std::uint8_t& step = currentSdo(k);
  std::uint8_t& bootUps = r.nmt->bootUps;
  std::uint8_t& answers = r.sdo->response->count;
  // Ends the identification with an ID fault and returns the node to service, which also ends
  // identify's work until the next initialisation.
  const auto giveUp = [&](bool lost) {
    if (lost) f[kCommLost] = 1;
    step = 0;
    sdoState(k) |= kZnInService;
    f[kIdFault] = 1;
  };
  if (step == 15) {
    std::int32_t& retry = f[kIdRetry];
    if (retry == 0) {
      // On the first try a single boot-up leads on to step 12, none gives the node up as lost, and
      // several go to step 14 for one more try. On that second try several boot-ups give up too,
      // without marking the node lost.
      if (bootUps > 1) {
        step = 14;
        retry = 1;
      } else if (bootUps == 1) {
        // Retry 2 makes a later step 15 do nothing, so an accepted boot-up is not judged twice.
        retry = 2;
        answers = 0;
        step = 12;
      } else {
        giveUp(true);
      }
      bootUps = 0;
    } else if (retry == 1) {
      if (bootUps > 1) {
        giveUp(false);
      } else if (bootUps == 1) {
        answers = 0;
        step = 12;
      } else {
        giveUp(true);
      }
      bootUps = 0;
    }
  }
  if (step == 13) {
    // More than one answer ends in an ID fault. giveUp sets it before the test below, which keeps
    // the step at 0 instead of moving to 16.
    if (answers > 1) {
      giveUp(false);
      answers = 0;
    }
    if (f[kIdFault] == 0) step = 16;
  }
  if (step == 17) {
    if (f[kCommLost] == 0) {
      if (*r.This_Port == 1) {
        step = 10;
        *r.IdentSdoStat = (*r.IdentSdoStat & 0x0FFFFFFFu) | 0x80000000u;
        *r.This_Port = static_cast<std::uint8_t>((*r.This_Port & 0x0F) | 0x10);
      } else {
        giveUp(false);
      }
    } else {
      step = 18;
    }
  }
  if (step == 10) step = 18;
  // Step 38 is the regular end: the node returns to service with its ID fault unchanged.
  if (step == 38) {
    step = 0;
    sdoState(k) |= kZnInService;
  }
  if ((sdoState(k) & kZnStepFailed) != 0) f[kCommLost] = 1;
}

// In service no boot-up is expected, so one that is counted means the node restarted or was
// exchanged, and it is reported as an ID fault.
void bootUpCheck(const BlockFrame& f, int k) {
  if ((sdoState(k) & kZnInService) != 0 && kRecords[k]->nmt->bootUps != 0) f[kIdFault] = 1;
}

void step(const BlockFrame& f) {
  const int k = nodeOf(f);
  if (k < 0) return;
  const NodeKind& kind = kKinds[k];
  const bool relayNode = k == kZnNodes - 1;
  // Counts on while the node asks nothing (network B closed, the node out of service): a node left
  // so for weeks keeps its time-out rather than wrapping negative.
  pdoreceipt::silent(*kRecords[k]->SdoTimer, kPassMs);
  nodeReset(f, k);
  if (f[kInitPerm] == 0) sdoState(k) &= ~kZnRestarted;
  initialise(f, k);
  // Copied before supervise clears the flags; afterwards the block could no longer show which
  // messages arrived in this pass.
  for (int m = 0; m < 3; ++m) f[kNewMsg[m]] = f[kReceived[m]];
  diagnostics(f, k);
  supervise(f, k);
  pathFaults(f, k);
  for (int m = 0; m < 3; ++m) f[kSlipShown[m]] = static_cast<std::int16_t>(f[kSlip[m]]);
  transmit(f, k);
  // The relay node is checked before identify, so a return to service in this pass is judged from
  // the next one. For the other nodes the check comes after identify.
  if (relayNode) bootUpCheck(f, k);
  identify(f, k);
  for (int m = 0; m < 3; ++m) {
    if (f[kCommLost] == 1) f[kRate[m]] = kNoInterval;
    f[kMsgRate[m]] = f[kRate[m]];
    f[kLastMsg[m]] = f[kAge[m]];
  }
  const std::int32_t scan = *kRecords[k]->Node_Tx_Msg_Info;
  if (f[kCommLost] == 1 || f[kNodeRun] != 1) f[kActive] = 0;
  else f[kActive] = 3 * scan > f[kLastMsg[kind.activeMessage]] ? 1 : 0;
  if (relayNode) {
    // The count before this pass's increment: the first five passes are forgiven, as the other
    // remote channels forgive them.
    std::int32_t& passes = f[kPasses];
    if (f[kActive] == 0 && passes > 4) f[kRaw[0][0]] = 0xFFFF;
    if (passes < 1000) ++passes;
  } else {
    bootUpCheck(f, k);
  }
  // With the I/O lock set, a running node is sent to pre-operational. Clearing the run word keeps
  // the command from being repeated on each pass.
  if (f[kNodeRun] == 1 && Query_IOLOCK() != 0) {
    static_cast<void>(CanOpenNodeGoPreOperational(1, static_cast<std::int32_t>(*kRecords[k]->NODE_ID & 0xFFu)));
    f[kNodeRun] = 0;
    f[kStartSent] = 0;
  }
}

// Points the record, the supervisor's words and the unpacking at the block's words, and sets the
// start state.
void start(const BlockFrame& f) {
  const int k = nodeOf(f);
  if (k < 0) return;
  CoZNPlusNode& r = *kRecords[k];
  r.VENDOR_ID = &f[kVendorId];
  r.PART_NUM = &f[kPartNum];
  r.REV_NUM = &f[kRevNum];
  r.SERIAL_NUM = &f[kSerialNum];
  r.NODE_FUNC = &f[kNodeFunc];
  r.SW_VER = f[kSwVersion];
  r.DEVICE_NM = f[kDeviceName];
  r.CFG_FAULT = &f[kCfgFault];
  r.ID_FAULT = &f[kIdFault];
  ZnNodeShared& w = shared[k];
  w.commLost = &f[kCommLost];
  w.nodeRun = &f[kNodeRun];
  w.startLatch = &f[kStartLatch];
  w.startSent = &f[kStartSent];
  w.commFlt1 = &f[kCommFlt1];
  w.enable = &f[kEnable];
  // Received messages are unpacked straight into the block's words from here on, which is how
  // supervise sees the received flags.
  RemoteNodeWords& unpacked = _netb_nodes[k];
  for (int m = 0; m < 3; ++m) {
    unpacked.received[m] = &f[kReceived[m]];
    unpacked.raw[m][0] = &f[kRaw[m][0]];
    unpacked.raw[m][1] = &f[kRaw[m][1]];
  }
  unpacked.commLost = &f[kCommLost];

  f[kCfgFault] = 1;
  for (int m = 0; m < 3; ++m) {
    f[kAge[m]] = kNone;
    f[kRate[m]] = 0.0f;
  }
  f[kIdRetry] = 0;
  *r.NODE_ID = static_cast<std::uint32_t>(f[kNodeId]);
  // Starting at the full period makes the first pass a sending turn instead of waiting one scan
  // period.
  f[kTxTimer] = *r.Node_Tx_Msg_Info;
  // Has to follow the repointing above, since it clears the version and device name through the
  // record.
  startState(k);
}

}  // namespace

// The index is not checked: callers must pass 0 to 4.
ZnNodeShared& ZnNode(int k) { return shared[k]; }

// Calling this after a block has started cuts the record and the shared words off from that block
// until its start runs again.
void ResetZnNodes() {
  for (int k = 0; k < kZnNodes; ++k) {
    store[k] = NodeStore{};
    *kNodeIds[k] = 0;
    *kSdoSlips[k] = 0;
    wireRecord(k);
    startState(k);
  }
}

namespace {

constexpr WordLookup kHidden = WordLookup::Hidden, kFull = WordLookup::FullName;
constexpr WordNeed kOptional = WordNeed::Optional;

// Full names are used because each channel's two texts sit under a numbered instance, from 106 for
// channel 0 to 113 for channel 7.
#define RTD_TEXTS(n, ub)                                                                          \
  {"_ub" #ub ".OHM_VAL.S_MUX_N_1", kTypeString, kFull, SlotOf(ohmText[n]), kOptional},            \
      {"_ub" #ub ".CURVE_TYPE.S_MUX_N_1", kTypeString, kFull, SlotOf(curveText[n]), kOptional}
const WordBinding kBindings[] = {
    {"RTD_%d.DEV", kTypeInt, kHidden, SlotsOf(sensorWord), kOptional},
    {"RTD_%d.UNITS", kTypeInt, kHidden, SlotsOf(unitsWord), kOptional},
    RTD_TEXTS(0, 106), RTD_TEXTS(1, 107), RTD_TEXTS(2, 108), RTD_TEXTS(3, 109),
    RTD_TEXTS(4, 110), RTD_TEXTS(5, 111), RTD_TEXTS(6, 112), RTD_TEXTS(7, 113),
    {"ZN1_AIO.AO_%d.OUT_WORD", kTypeInt, kHidden, SlotsOf(outWord[0]), kOptional},
    {"ZN2_AIO.AO_%d.OUT_WORD", kTypeInt, kHidden, SlotsOf(outWord[1]), kOptional},
};
#undef RTD_TEXTS

}  // namespace

const WordTable kZnNodeWords = {"canopen", kBindings};

// Returns every pointer to cleared private words, binds the names that exist, and only then builds
// the records. The result is always 0, as no word is required.
std::int32_t BindZnNodeWords() {
  for (int c = 0; c < kRtdChannels; ++c) {
    ownConfig[2 * c] = ownConfig[2 * c + 1] = 0;
    sensorWord[c] = &ownConfig[2 * c];
    unitsWord[c] = &ownConfig[2 * c + 1];
    ownText[0][c][0] = ownText[1][c][0] = 0;
    ohmText[c] = ownText[0][c];
    curveText[c] = ownText[1][c];
  }
  for (int node = 0; node < 2; ++node)
    for (int out = 0; out < 2; ++out) {
      ownOutWord[node][out] = 0;
      outWord[node][out] = &ownOutWord[node][out];
    }
  static_cast<void>(BindWordsForStart(kZnNodeWords));  // optional words only
  for (int c = 0; c < kRtdChannels; ++c) {
    // Copied after binding, because a bound name has replaced the private pointer by then; copied
    // earlier, the table would still lead to the private words.
    rtdConfig[2 * c] = sensorWord[c];
    rtdConfig[2 * c + 1] = unitsWord[c];
  }
  ResetZnNodes();
  return 0;
}

// No stop code is given, so the wiring made by start remains until the next reset or start.
bool RegisterZnNodeBlock() {
  return RegisterDeviceBlock(DeviceType::ZN_NODE, DeviceBlockCode{.step = step, .start = start}) ==
         DeviceRegistration::Done;
}
