// The application's three CANopen networks (A port 0, B port 1, C port 2): their records, storage
// and start-up, the receive-PDO callbacks, and the identifier-table helpers.
#pragma once
#include <cstdint>

#include "canopen/canopen.h"
#include "canopen/canopen_sdo.h"
#include "image/mscan.h"

// Every per-network array below is indexed 0 for A, 1 for B and 2 for C.
inline constexpr int kNetworks = 3;

// Per network: receive-PDO buffers, transmit-PDO slots and timers, FIFOs, dictionary, consumers,
// identifier table.
inline constexpr int kRxPdoCount[kNetworks] = {52, 13, 4};
inline constexpr int kTxPdoSlots[kNetworks] = {52, 11, 4};
// Only this many leading transmit PDOs are visited on SYNC. On network A these are PDOs 1 to 30;
// PDOs 31 to 52 have a slot too but need a send on demand, as by CanOpenSendPdoNow.
inline constexpr int kTxPdoSynced[kNetworks] = {30, 8, 4};
inline constexpr int kRxFifoSlots[kNetworks] = {100, 25, 253};
inline constexpr int kTxFifoSlots[kNetworks] = {52, 11, 4};
inline constexpr int kOdCount[kNetworks] = {134, 40, 19};
// Each count includes the terminator entry, so network A has 19 consumers and network C has none.
inline constexpr int kHeartbeatCount[kNetworks] = {20, 6, 1};
inline constexpr int kIdTableRoom[kNetworks] = {130, 37, 11};

extern CanOpenImage COImagesApp[kNetworks];
extern MscanParameterBlock CANControllerMemory[4];
extern RxPdoBufferEntry RxPdoBufferA[52];
extern RxPdoBufferEntry RxPdoBufferC[4];
extern std::uint8_t COAFifoTx[52 * kTxPdoSlotBytes], COBFifoTx[11 * kTxPdoSlotBytes], COCFifoTx[4 * kTxPdoSlotBytes];
extern TxPdoTimer TxPdoTimerA[52], TxPdoTimerB[11], TxPdoTimerC[4];
extern CanOpenTimersStruct TimersStructA, TimersStructB, TimersStructC;
extern OdEntry CANOpenACommProfileArea[134], CANOpenBCommProfileArea[40], CANOpenCCommProfileArea[19];
extern NmtErrCntrlStatus NmtErrCntrlStA[19], NmtErrCntrlStB[5];
extern NmtErrProfileEntry CANOpenANmtErrProfileArea[20], CANOpenBNmtErrProfileArea[6], CANOpenCNmtErrProfileArea[1];
extern PdoIdTableEntry IdTableA[130], IdTableB[37], IdTableC[11];
extern std::uint32_t SyncCobIdA, SyncCobIdB, SyncCobIdC;

// Each callback sets newData on the entry of the reported PDO, counted from 1. ProcessReceivedPdo
// copies the data bytes before it calls back, so a set flag stands for bytes already in place.
void CallBackAHandler(RxPdoEvent* event);
void CallBackBHandler(RxPdoEvent* event);
void CallBackCHandler(RxPdoEvent* event);
[[nodiscard]] std::int32_t CallbackAltHandlerRxA();
[[nodiscard]] std::int32_t CallbackAltHandlerRxB();
[[nodiscard]] std::int32_t CallbackAltHandlerRxC();

void can_sort(std::int32_t count, PdoIdTableEntry* table);
// Compares neighbours only, so the table must first go through can_sort: 0x181, 0x201, 0x181
// unsorted gives 0, sorted it gives 1.
[[nodiscard]] std::uint32_t can_duplicates(std::int32_t count, const PdoIdTableEntry* table);
