#include "canopen/canopen_networks.h"

#include <utility>

#include "blocks/portstatus.h"
#include "canopen/network_a_dictionary.h"
#include "canopen/network_bc_objects.h"
#include "canopen/network_block_words.h"
#include "image/canboard.h"

CanOpenImage COImagesApp[kNetworks];
std::uint32_t COisused[3] = {};
MscanParameterBlock CANControllerMemory[4];
CanOpenFrame NmtCanMessageBufferA, NmtCanMessageBufferB, NmtCanMessageBufferC;

RxPdoBufferEntry RxPdoBufferA[52] = {};
RxPdoBufferEntry RxPdoBufferB[kRxPdoBufferBSlots] = {};
RxPdoBufferEntry RxPdoBufferC[4] = {};
std::uint8_t COAFifoTx[52 * kTxPdoSlotBytes] = {}, COBFifoTx[11 * kTxPdoSlotBytes] = {},
             COCFifoTx[4 * kTxPdoSlotBytes] = {};
TxPdoTimer TxPdoTimerA[52], TxPdoTimerB[11], TxPdoTimerC[4];
CanOpenTimersStruct TimersStructA, TimersStructB, TimersStructC;
OdEntry CANOpenACommProfileArea[134] = {}, CANOpenBCommProfileArea[40] = {}, CANOpenCCommProfileArea[19] = {};
NmtErrCntrlStatus NmtErrCntrlStA[19], NmtErrCntrlStB[5];
NmtErrProfileEntry CANOpenANmtErrProfileArea[20] = {}, CANOpenBNmtErrProfileArea[6] = {},
                   CANOpenCNmtErrProfileArea[1] = {};
PdoIdTableEntry IdTableA[130] = {}, IdTableB[37] = {}, IdTableC[11] = {};
std::uint32_t SyncCobIdA = 0, SyncCobIdB = 0, SyncCobIdC = 0;

namespace {

RxPdoBufferHeader RxPdoBufferArray[kNetworks];
TxPdoTimer RxPdoTimer[kNetworks][52], ConsumerHeartbeatTimer[kNetworks][52];
PdoTimerArray RxPdoTimerArray[kNetworks], TxPdoTimerArray[kNetworks], ConsumerHeartbeatTimerArray[kNetworks];
std::uint8_t AFifoRx[100 * kRxFifoSlotBytes], BFifoRx[25 * kRxFifoSlotBytes], CFifoRx[253 * kRxFifoSlotBytes];
std::uint8_t* pAFifoRx[100];
std::uint8_t* pBFifoRx[25];
std::uint8_t* pCFifoRx[253];
std::uint8_t AFifoTx[52 * kTxFifoSlotBytes], BFifoTx[11 * kTxFifoSlotBytes], CFifoTx[4 * kTxFifoSlotBytes];
std::uint8_t* pAFifoTx[52];
std::uint8_t* pBFifoTx[11];
std::uint8_t* pCFifoTx[4];

// The data bytes of each receive PDO that its reader decodes, by network: a frame with fewer is
// not taken. 0 where nothing reads the PDO.
// Network A: the seven messages of each servo controller (of the last only its fault word), then
// the four PDOs of each actuator unit as the units map their objects; PDOs 49 to 52 are not used.
constexpr std::uint8_t kMappedA[52] = {8, 8, 8, 8, 8, 8, 2, 8, 8, 8, 8, 8, 8, 2, 8, 8, 8, 8,
                                       8, 8, 2, 8, 8, 8, 8, 8, 8, 2, 8, 6, 7, 4, 8, 6, 7, 4,
                                       8, 6, 7, 4, 8, 6, 7, 4, 8, 6, 7, 4, 0, 0, 0, 0};
// Network B: per analog node its channel words 1-4 and 5-8 and its two output readbacks, the RTD
// node's channel words, the discrete-input node's 16-bit input word, the relay node's readback
// word; the first receive PDO of the analog and RTD nodes is not read.
constexpr std::uint8_t kMappedB[kRxPdoBufferBSlots] = {0, 8, 8, 4, 0, 8, 8, 4, 0, 8, 8, 2, 2};
// Network C: the KB-7 message's three fields.
constexpr std::uint8_t kMappedC[4] = {7, 0, 0, 0};

struct NetworkStorage {
  std::uint32_t* syncCobId;
  RxPdoBufferEntry* rxBuffers;
  const std::uint8_t* rxMapped;
  TxPdoTimer* txTimers;
  CanOpenTimersStruct* timers;
  std::uint8_t* txPdoData;
  std::uint8_t* rxFifo;
  std::uint8_t** rxSlots;
  std::uint8_t* txFifo;
  std::uint8_t** txSlots;
  OdEntry* od;
  NmtErrProfileEntry* heartbeats;
  PdoIdTableEntry* idTable;
  RxPdoCallbackFn callback;
  AltRxCallbackFn altCallback;
};

const NetworkStorage kStorage[kNetworks] = {
    {&SyncCobIdA, RxPdoBufferA, kMappedA, TxPdoTimerA, &TimersStructA, COAFifoTx, AFifoRx, pAFifoRx, AFifoTx,
     pAFifoTx, CANOpenACommProfileArea, CANOpenANmtErrProfileArea, IdTableA, CallBackAHandler, CallbackAltHandlerRxA},
    {&SyncCobIdB, RxPdoBufferB, kMappedB, TxPdoTimerB, &TimersStructB, COBFifoTx, BFifoRx, pBFifoRx, BFifoTx,
     pBFifoTx, CANOpenBCommProfileArea, CANOpenBNmtErrProfileArea, IdTableB, CallBackBHandler, CallbackAltHandlerRxB},
    {&SyncCobIdC, RxPdoBufferC, kMappedC, TxPdoTimerC, &TimersStructC, COCFifoTx, CFifoRx, pCFifoRx, CFifoTx,
     pCFifoTx, CANOpenCCommProfileArea, CANOpenCNmtErrProfileArea, IdTableC, CallBackCHandler, CallbackAltHandlerRxC},
};

// The heartbeat-consumer lists: the consumers, then the terminator.
void buildConsumerLists() {
  auto* const terminator = reinterpret_cast<NmtErrCntrlStatus*>(~std::uintptr_t{0});
  for (int k = 0; k < 19; ++k) CANOpenANmtErrProfileArea[k] = {static_cast<std::uint16_t>(k), 0, &NmtErrCntrlStA[k]};
  CANOpenANmtErrProfileArea[19] = {0xFFFF, 0, terminator};
  for (int k = 0; k < 5; ++k) CANOpenBNmtErrProfileArea[k] = {static_cast<std::uint16_t>(k), 0, &NmtErrCntrlStB[k]};
  CANOpenBNmtErrProfileArea[5] = {0xFFFF, 0, terminator};
  CANOpenCNmtErrProfileArea[0] = {0xFFFF, 0, terminator};
}

void prepareArrays(int n) {
  const NetworkStorage& s = kStorage[n];
  COisused[n] = 0;
  *s.syncCobId = 0x80;
  RxPdoBufferArray[n] = {static_cast<std::uint16_t>(kRxPdoCount[n]), s.rxBuffers, s.rxMapped};
  RxPdoTimerArray[n] = {static_cast<std::uint8_t>(kRxPdoCount[n]), RxPdoTimer[n]};
  TxPdoTimerArray[n] = {static_cast<std::uint8_t>(kTxPdoSynced[n]), s.txTimers};
  ConsumerHeartbeatTimerArray[n] = {static_cast<std::uint8_t>(kRxPdoCount[n]), ConsumerHeartbeatTimer[n]};
  // A restart in the same process begins the node's heartbeat period at its boot-up, as power-up does.
  *s.timers = CanOpenTimersStruct{};
  s.timers->consumerHeartbeat = &ConsumerHeartbeatTimerArray[n];
  s.timers->txPdo = &TxPdoTimerArray[n];
  s.timers->rxPdo = &RxPdoTimerArray[n];
}

void wireRecord(int n) {
  const NetworkStorage& s = kStorage[n];
  CanOpenImage& r = COImagesApp[n];
  COisused[n] = 1;
  *CanNetworkBlock.inUse[n] = 1;
  r.ControllerMemory = &CANControllerMemory[n];
  r.Timers = s.timers;
  r.RxPdoBuffers = &RxPdoBufferArray[n];
  r.TxPdoData = s.txPdoData;
  r.OdTable = s.od;
  r.OdCount = static_cast<std::uint16_t>(kOdCount[n]);
  r.HeartbeatList = s.heartbeats;
  r.HeartbeatCount = static_cast<std::uint16_t>(kHeartbeatCount[n]);
  r.PdoIdTable = s.idTable;
  r.RxPdoCallback = s.callback;
  r.RemotePort = 0;
  r.FifoParamsRx = {s.rxFifo, s.rxSlots, static_cast<std::uint16_t>(kRxFifoSlots[n]), kRxFifoSlotBytes, 0, 0, 0, nullptr};
  r.FifoParamsTx = {s.txFifo, s.txSlots, static_cast<std::uint16_t>(kTxFifoSlots[n]), kTxFifoSlotBytes, 0, 0, 0, nullptr};
  r.AltRxCallback = s.altCallback;
}

void markNewData(RxPdoEvent* event, RxPdoBufferEntry* buffers, std::uint32_t count) {
  if (!event || event->kind != kRxPdoReceived) return;
  // The stack raises the event only for its own receive PDOs, but an out-of-range number would
  // mark memory past the buffers.
  if (event->rpdo < 1 || event->rpdo > count) return;
  buffers[event->rpdo - 1].newData = 1;
}

}  // namespace

namespace {

// The received-frame count of the first network on `port`; 0 when none is.
std::uint16_t portFrameCount(std::int32_t port) {
  for (const CanOpenImage& r : COImagesApp)
    if (r.ControllerId == port) return r.RxFrameCount;
  return 0;
}

}  // namespace

void init_can_protocols() {
  setPortFrameCountSource(portFrameCount);
  BindCanNetworkBlockWords();
  buildConsumerLists();
  BuildNetworkADictionary();
  BuildNetworkBCDictionaries();
  for (int n = 0; n < kNetworks; ++n) prepareArrays(n);
  QMCan4Enable();
  MSCANShutdown();
  MSCANInit(3, CANControllerMemory);
  QMCanLed1Off();
  QMCanLed2Off();
  for (CanOpenImage& r : COImagesApp) {
    r.ControllerId = 0xFF;
    r.NodeId = 0xFF;
  }
  if (*CanNetworkBlock.networkAEnable == 1) wireRecord(0);
  wireRecord(1);
  wireRecord(2);
  CanOpenInit(COImagesApp, kNetworks);
}

void CallBackAHandler(RxPdoEvent* event) { markNewData(event, RxPdoBufferA, 52); }
void CallBackBHandler(RxPdoEvent* event) { markNewData(event, RxPdoBufferB, kRxPdoBufferBSlots); }
void CallBackCHandler(RxPdoEvent* event) { markNewData(event, RxPdoBufferC, 4); }
std::int32_t CallbackAltHandlerRxA() { return 0; }
std::int32_t CallbackAltHandlerRxB() { return 0; }
std::int32_t CallbackAltHandlerRxC() { return 0; }

void can_sort(std::int32_t count, PdoIdTableEntry* table) {
  if (!table) return;
  for (std::int32_t m = count - 1; m > 0; --m) {
    bool swapped = false;
    for (std::int32_t k = 0; k < m; ++k) {
      if (table[k].cobId > table[k + 1].cobId) {
        std::swap(table[k], table[k + 1]);
        swapped = true;
      }
    }
    if (!swapped) return;
  }
}

std::uint32_t can_duplicates(std::int32_t count, const PdoIdTableEntry* table) {
  if (!table || count - 1 <= 0) return 0;
  for (std::int32_t k = 0; k + 1 < count; ++k)
    if (table[k].cobId == table[k + 1].cobId) return 1;
  return 0;
}
