// One CANopen network on controller 1 (bus 1) at 250 kbit/s with a small test dictionary, node id
// 5, opened on the running emulator: shared by the tests and the fuzz target of the receive path.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "canopen/canopen.h"
#include "canopen/canopen_mscan.h"
#include "canopen/canopen_networks.h"
#include "canopen/canopen_sdo.h"
#include "executive/runwords.h"
#include "image/canbus.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "image/mscan.h"

// Builds a whole CANopen node in memory and brings it up on the emulated bus. TestNetwork holds
// the objects, dictionary, queues and tables and ties them by address into a single CanOpenImage
// record; OpenNetwork resets the bus, hands that record to the stack, opens it and clears the
// start-up traffic from the log. Because of those addresses a TestNetwork must stay where it was
// built, and it must outlive the stack's use of it, which close() ends.
inline constexpr int kPort = 1;
inline constexpr std::uint8_t kOwnNode = 5;

// Dictionary positions of the test network.
enum : std::uint16_t {
  // Values are indices into od. Positions 1 and 2 have no name: the constructor fills them by
  // number, so the named entries go on at 3.
  kPosPdoStruct = 0,
  kPosDeviceType = 3,
  kPosErrorRegister,
  kPosSyncCobId,
  kPosTimeCobId,
  kPosHeartbeat,
  kPosIdentity,
  kPosServer,
  kPosClient1,
  kPosClient2,
  kPosRpdo1,
  kPosRpdo2,
  kPosRpdo3,
  kPosTpdo1,
  kPosTpdo2,
  kPosTpdo3,
  kPosU8,
  kPosU16,
  kPosWriteOnly,
  kPosEnd,
  // Counts the closing entry too: kPosEnd is 21, so the dictionary has 22 entries.
  kOdEntries
};

struct TestNetwork {
  std::uint8_t pdoStruct[4] = {2, 0x07, 0x05, 0x20};
  std::uint8_t sdoStruct[3] = {1, 0x07, 0x22};
  std::uint8_t idStruct[3] = {1, 0x07, 0x23};
  std::uint32_t deviceType = 0x00020191;
  std::uint8_t errorRegister = 0;
  std::uint32_t syncCobId = 0x80;
  std::uint32_t timeCobId = 0x100;  // neither producer (bit 30) nor consumer (bit 31)
  std::uint16_t heartbeatMs = 0;
  IdentityObject identity;
  SdoParameter server, client1, client2;
  SdoResponseData response1{}, response2{};
  PdoCommParameter rpdo1, rpdo2, rpdo3, tpdo1, tpdo2, tpdo3;
  std::uint8_t u8 = 0;
  std::uint16_t u16 = 0;
  std::uint32_t writeOnly = 0;
  OdEntry od[kOdEntries];

  RxPdoBufferEntry rxBuffers[5] = {};
  RxPdoBufferHeader rxHeader{5, rxBuffers};
  // One slot for each transmit PDO: PDO n takes its data from offset (n - 1) * kTxPdoSlotBytes.
  std::uint8_t txData[3 * kTxPdoSlotBytes] = {};
  TxPdoTimer txTimers[3];
  PdoTimerArray txArray{3, txTimers};
  CanOpenTimersStruct timers;
  // A queue holds one record fewer than it has slots: 24 frames here and 7 in the transmit queue.
  std::uint8_t rxStorage[25 * kRxFifoSlotBytes] = {};
  std::uint8_t* rxSlots[25] = {};
  std::uint8_t txStorage[8 * kTxFifoSlotBytes] = {};
  std::uint8_t* txSlots[8] = {};
  NmtErrCntrlStatus consumers[3];
  NmtErrProfileEntry heartbeatList[4];
  PdoIdTableEntry ids[8];
  MscanParameterBlock block;
  CanTimeOfDay timeOfDay;
  CanOpenImage image[1];
  // Static because the receive callback captures nothing and so cannot reach an instance. The
  // events outlive a TestNetwork, which is why the constructor clears them.
  static inline std::vector<RxPdoEvent> events;

  TestNetwork() {
    auto entry = [](std::uint16_t index, std::uint8_t code, std::uint8_t type, std::uint8_t access, void* object) {
      return OdEntry{index, code, type, access, object};
    };
    od[kPosPdoStruct] = entry(0x0020, 6, 0, 2, pdoStruct);
    od[1] = entry(0x0022, 6, 0, 2, sdoStruct);
    od[2] = entry(0x0023, 6, 0, 2, idStruct);
    od[kPosDeviceType] = entry(0x1000, 7, kOdTypeUnsigned32, 2, &deviceType);
    od[kPosErrorRegister] = entry(0x1001, 7, kOdTypeUnsigned8, 2, &errorRegister);
    od[kPosSyncCobId] = entry(0x1005, 7, kOdTypeUnsigned32, 2, &syncCobId);
    od[kPosTimeCobId] = entry(0x1012, 7, kOdTypeUnsigned32, 2, &timeCobId);
    od[kPosHeartbeat] = entry(0x1017, 7, kOdTypeUnsigned16, 2, &heartbeatMs);
    od[kPosIdentity] = entry(0x1018, 9, kOdTypeIdentity, 2, &identity);
    od[kPosServer] = entry(0x1200, 9, kOdTypeSdoParameter, 0, &server);
    od[kPosClient1] = entry(0x1280, 9, kOdTypeSdoParameter, 0, &client1);
    od[kPosClient2] = entry(0x1281, 9, kOdTypeSdoParameter, 0, &client2);
    od[kPosRpdo1] = entry(0x1400, 9, kOdTypePdoComm, 0, &rpdo1);
    od[kPosRpdo2] = entry(0x1401, 9, kOdTypePdoComm, 0, &rpdo2);
    od[kPosRpdo3] = entry(0x1402, 9, kOdTypePdoComm, 0, &rpdo3);
    od[kPosTpdo1] = entry(0x1800, 9, kOdTypePdoComm, 0, &tpdo1);
    od[kPosTpdo2] = entry(0x1801, 9, kOdTypePdoComm, 0, &tpdo2);
    od[kPosTpdo3] = entry(0x1802, 9, kOdTypePdoComm, 0, &tpdo3);
    od[kPosU8] = entry(0x2000, 7, kOdTypeUnsigned8, 0, &u8);
    od[kPosU16] = entry(0x2001, 7, kOdTypeUnsigned16, 0, &u16);
    od[kPosWriteOnly] = entry(0x2002, 7, kOdTypeUnsigned32, 1, &writeOnly);
    // Index 0xFFFF keeps the dictionary in ascending order up to its last entry.
    od[kPosEnd] = entry(0xFFFF, 255, 255, 255, kOdAbsentObject);
    identity.value[0] = 0x11223344;
    identity.value[3] = 0xA1B2C3D4;
    server.cobIdClientToServer = 0x605;
    server.cobIdServerToClient = 0x585;
    // Both clients talk to node 3 over the same pair of identifiers, so a response on 0x583
    // matches two rows of the identifier table.
    for (SdoParameter* c : {&client1, &client2}) {
      c->highestSubIndex = 3;
      c->cobIdClientToServer = 0x603;
      c->cobIdServerToClient = 0x583;
      c->nodeId = 3;
    }
    client1.response = &response1;
    client2.response = &response2;
    rpdo2.transmissionType = 1;
    // Must equal the 0x7E4 row of the identifier table below. The other PDO rows there use the
    // predefined identifiers of node 5, such as 0x200 + 5 = 0x205.
    rpdo3.cobId = 0x7E4;
    rpdo3.configured = 1;
    // In CANopen numbering type 1 means every SYNC and type 3 every third one.
    tpdo1.transmissionType = 1;
    tpdo2.transmissionType = 3;
    for (TxPdoTimer& t : txTimers) t.dataLength = 2;
    timers.txPdo = &txArray;
    // Two consumers watch node 3 (0x700 + 3), so one heartbeat has to count in both; the third is
    // moved to node 4 below.
    for (int k = 0; k < 3; ++k) consumers[k].cobId = 0x703;
    consumers[2].cobId = 0x704;
    for (std::uint16_t k = 0; k < 3; ++k) heartbeatList[k] = {k, 0, &consumers[k]};
    // Consumer 0xFFFF ends the list and is included in HeartbeatCount.
    heartbeatList[3] = {0xFFFF, 0, nullptr};
    // The last column is 1 for receive PDOs, 2 for transmit PDOs and 0 for the rest. The rows are
    // not in identifier order.
    const PdoIdTableEntry table[] = {{0x583, kPosClient1, 0}, {0x205, kPosRpdo1, 1},      {0x583, kPosClient2, 0},
                                     {0x305, kPosRpdo2, 1},   {0x7E4, kPosRpdo3, 1},      {0x185, kPosTpdo1, 2},
                                     {0x80, kPosSyncCobId, 0}, {0xFFFFFFFF, 0xFF, 0xFF}};
    std::copy(std::begin(table), std::end(table), ids);
    // Sorting makes the two 0x583 rows neighbours, client 1 before client 2, and leaves 0xFFFFFFFF
    // last.
    can_sort(8, ids);
    CanOpenImage& r = image[0];
    r.ControllerId = kPort;
    r.NodeId = kOwnNode;
    r.BaudRate = 250;
    // In microseconds: each timer call stands for 20 ms.
    r.TimerTick = 20000;
    r.ControllerMemory = &block;
    r.Timers = &timers;
    r.RxPdoBuffers = &rxHeader;
    r.TxPdoData = txData;
    r.OdTable = od;
    r.OdCount = kOdEntries;
    r.TimeOfDay = &timeOfDay;
    r.PdoIdTable = ids;
    r.PdoIdCount = 8;
    r.RxPdoCallback = [](RxPdoEvent* e) { events.push_back(*e); };
    r.FifoParamsRx = {rxStorage, rxSlots, 25, kRxFifoSlotBytes, 0, 0, 0, nullptr};
    r.FifoParamsTx = {txStorage, txSlots, 8, kTxFifoSlotBytes, 0, 0, 0, nullptr};
    r.HeartbeatList = heartbeatList;
    r.HeartbeatCount = 4;
    events.clear();
  }
};

// The test network opened on a fresh bus; a silent node listens on the bus.
struct OpenNetwork {
  struct Listener : vx::can::Node {
    void onFrame(int, const vx::can::Frame&) override {}
  };
  TestNetwork net;
  Listener listener;
  CanOpenImage& r = net.image[0];

  // False when the network does not open or its first pass fails.
  bool open() {
    vx::can::resetAll();
    // With 0 the driver neither sends nor loops back, so this has to be set before the first frame
    // is due.
    VmeMasterController = 1;
    MSCANInit(0, nullptr);
    CanOpenInit(net.image, 1);
    vx::can::attach(kPort, &listener);
    // CanOpen is refused on a network that is not open, so this call comes first.
    if (CanOpenOpen(kPort) != 0) return false;
    if (CanOpen(kPort, 20) != 0) return false;  // as the running system: every later pass takes what the FIFO holds
    // The boot-up must have left before the log is cleared, or it would show up among the frames
    // of a test.
    settle();
    vx::can::clearLog(kPort);
    return true;
  }
  void close() {
    static_cast<void>(CanOpenClose(kPort));
    // Takes the record away from the stack, since it is destroyed together with this object.
    CanOpenInit(nullptr, 0);
    vx::can::resetAll();
  }
  // Two ticks, 2 ms of virtual time, let waiting frames leave.
  static void settle() { vx::taskDelay(2); }
};
