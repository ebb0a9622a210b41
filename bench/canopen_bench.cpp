// CANopen stack figures: one receive pass over a full receive FIFO, and one SYNC cycle that sends
// every synchronous transmit PDO of a network the size of network A.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "canopen/canopen.h"
#include "canopen/canopen_mscan.h"
#include "canopen/canopen_networks.h"
#include "executive/runwords.h"
#include "image/kernel.h"
#include "image/mscan.h"

namespace {

constexpr int kPort = 0;
constexpr int kPdos = 30;         // synchronous transmit PDOs visited on SYNC
constexpr int kRxPdos = 52;
constexpr int kRxSlots = 100;      // network A's receive FIFO
constexpr int kTxSlots = 128;      // room for every frame of one cycle

// A network the size of network A: 52 event receive PDOs, 30 synchronous transmit PDOs.
struct BenchNetwork {
  PdoCommParameter rx[kRxPdos], tx[kPdos];
  OdEntry od[kRxPdos + kPdos + 2];
  PdoIdTableEntry ids[kRxPdos + 1];
  RxPdoBufferEntry buffers[kRxPdos] = {};
  RxPdoBufferHeader header{kRxPdos, buffers};
  std::uint8_t txData[kPdos * kTxPdoSlotBytes] = {};
  TxPdoTimer timers[kPdos];
  PdoTimerArray timerArray{kPdos, timers};
  CanOpenTimersStruct timerHeader;
  std::uint8_t rxStorage[kRxSlots * kRxFifoSlotBytes] = {};
  std::uint8_t* rxSlots[kRxSlots] = {};
  std::uint8_t txStorage[kTxSlots * kTxFifoSlotBytes] = {};
  std::uint8_t* txSlots[kTxSlots] = {};
  MscanParameterBlock block;
  CanOpenImage image[1];

  BenchNetwork() {
    int p = 0;
    od[p++] = {0x0020, 6, 0, 2, nullptr};
    for (int k = 0; k < kRxPdos; ++k) {
      rx[k].cobId = 0x200u + static_cast<std::uint32_t>(k);
      rx[k].configured = 1;
      ids[k] = {rx[k].cobId, static_cast<std::uint16_t>(p), kPdoIdKindRxPdo};
      od[p++] = {static_cast<std::uint16_t>(0x1400 + k), 9, kOdTypePdoComm, 0, &rx[k]};
    }
    for (int k = 0; k < kPdos; ++k) {
      tx[k].cobId = 0x180u + static_cast<std::uint32_t>(k);
      tx[k].configured = 1;
      tx[k].transmissionType = 1;
      timers[k].dataLength = 8;
      od[p++] = {static_cast<std::uint16_t>(0x1800 + k), 9, kOdTypePdoComm, 0, &tx[k]};
    }
    od[p++] = {0xFFFF, 255, 255, 255, kOdAbsentObject};
    ids[kRxPdos] = {0xFFFFFFFF, 0xFF, 0xFF};
    timerHeader.txPdo = &timerArray;
    CanOpenImage& r = image[0];
    r.ControllerId = kPort;
    r.NodeId = 1;
    r.BaudRate = 1000;
    r.ControllerMemory = &block;
    r.Timers = &timerHeader;
    r.RxPdoBuffers = &header;
    r.TxPdoData = txData;
    r.OdTable = od;
    r.OdCount = static_cast<std::uint16_t>(p);
    r.PdoIdTable = ids;
    r.PdoIdCount = kRxPdos + 1;
    r.RxPdoCallback = CallBackAHandler;
    r.FifoParamsRx = {rxStorage, rxSlots, kRxSlots, kRxFifoSlotBytes, 0, 0, 0, nullptr};
    r.FifoParamsTx = {txStorage, txSlots, kTxSlots, kTxFifoSlotBytes, 0, 0, 0, nullptr};
  }

  // Opened and operational; no emulator runs, so nothing leaves the transmit queue by itself.
  void open() {
    VmeMasterController = 1;
    MSCANShutdown();
    CanOpenInit(image, 1);
    static_cast<void>(CanOpenOpen(kPort));
    static_cast<void>(CanOpenGoOperational(kPort));
    image[0].RxMsgCount = kRxSlots;
    static_cast<void>(CanOpen(kPort, 10));
    emptyTransmitQueue();
  }
  void emptyTransmitQueue() { FifoOpen(&image[0].FifoParamsTx); }
  // The receive FIFO filled with event receive PDOs, as the interrupt would.
  void fillReceiveFifo() {
    std::uint8_t b[kMscanBufferBytes] = {};
    for (int k = 0; k < kRxSlots - 1; ++k) {
      const std::uint16_t cob = static_cast<std::uint16_t>(0x200 + k % kRxPdos);
      b[0] = static_cast<std::uint8_t>(cob >> 3);
      b[1] = static_cast<std::uint8_t>((cob & 7) << 5);
      b[8] = static_cast<std::uint8_t>(k);
      b[24] = 8;
      CanOpenHandlerRx(kPort, b);
    }
  }
};

void BM_ReceivePassFullFifo(benchmark::State& state) {
  BenchNetwork net;
  net.open();
  for (auto _ : state) {
    state.PauseTiming();
    net.fillReceiveFifo();
    net.image[0].RxMsgCount = kRxSlots;
    state.ResumeTiming();
    static_cast<void>(CanOpen(kPort, 10));
  }
  if (RxPdoBufferA[0].newData != 1 || net.buffers[0].data[0] != 52) state.SkipWithError("the PDOs were not delivered");
  state.counters["frames"] = kRxSlots - 1;
  static_cast<void>(CanOpenClose(kPort));
}
BENCHMARK(BM_ReceivePassFullFifo);

void BM_SyncCycleAllPdos(benchmark::State& state) {
  BenchNetwork net;
  net.open();
  for (auto _ : state) {
    state.PauseTiming();
    net.emptyTransmitQueue();
    MsgOnDeck[kPort] = 0;
    state.ResumeTiming();
    // The gather's SYNC, then the pass that acts on its looped-back copy.
    static_cast<void>(CanOpenSendNmtNow(kPort, 0x80, &NmtCanMessageBufferA, 0));
    net.image[0].RxMsgCount = kRxSlots;
    static_cast<void>(CanOpen(kPort, 10));
  }
  // Every PDO of the last cycle waits behind its SYNC in the transmit queue.
  if (FifoGetCount(&net.image[0].FifoParamsTx) < kPdos) state.SkipWithError("the PDOs were not all sent");
  state.counters["pdos"] = kPdos;
  static_cast<void>(CanOpenClose(kPort));
}
BENCHMARK(BM_SyncCycleAllPdos);

}  // namespace

BENCHMARK_MAIN();
