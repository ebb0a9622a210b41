/*
 * Rewrites the communication objects of networks B and C from node ids and bit rate codes read
 * through word pointers, then rebuilds each identifier table from the objects.
 * BindNetworkBCSetupWords must run first, since the pointers are null until then and the set-ups
 * do not test them. Network B works through its nodes with a table of PDO numbers and COB-ID
 * bases; network C configures a single receive PDO. In both, the receive mask word is 0 during the
 * work and -1 once the table is closed.
 */
#include "canopen/network_bc_setup.h"

#include <iterator>

#include "canopen/canopen_networks.h"
#include "canopen/network_bc_objects.h"
#include "canopen/network_setup_parts.h"
#include "canopen/rxcpdo.h"
#include "canopen/znnode.h"
#include "executive/startbindings.h"

namespace {

struct SetupWords {
  std::int32_t* ownNodeB;
  std::int32_t* rcvMaskB;
  std::int32_t* baudCodeB;
  std::int32_t* nodeId[kZnNodes];
  std::int32_t* ownNodeC;
  std::int32_t* rcvMaskC;
  std::int32_t* baudCodeC;
  std::int32_t* kb7Node;
};
SetupWords words;
// Lists every pointer of SetupWords, 3 + 5 + 3 + 1 = 12; one left out would stay null if its word
// is not found.
std::int32_t** const kSlots[] = {&words.ownNodeB,  &words.rcvMaskB,  &words.baudCodeB, &words.nodeId[0],
                                 &words.nodeId[1], &words.nodeId[2], &words.nodeId[3], &words.nodeId[4],
                                 &words.ownNodeC,  &words.rcvMaskC,  &words.baudCodeC, &words.kb7Node};
std::int32_t ownWords[std::size(kSlots)];

constexpr WordLookup kFull = WordLookup::FullName;
constexpr WordNeed kOptional = WordNeed::Optional;

const WordBinding kBindings[] = {
    {"CNFG_CAN2.CAN2_NTW1.NODE_ID", kTypeInt, kFull, SlotOf(words.ownNodeB), kOptional},
    {"CNFG_CAN2.CAN2_NTW1.RCV_MASK", kTypeInt, kFull, SlotOf(words.rcvMaskB), kOptional},
    {"CNFG_CAN2.BAUD_SEL.I_NAME", kTypeInt, kFull, SlotOf(words.baudCodeB), kOptional},
    {"CNFG_CAN2.ZN_NODE1_AIO.NODE_ID", kTypeInt, kFull, SlotOf(words.nodeId[0]), kOptional},
    {"CNFG_CAN2.ZN_NODE2_AIO.NODE_ID", kTypeInt, kFull, SlotOf(words.nodeId[1]), kOptional},
    {"CNFG_CAN2.ZN_NODE3_RTD_8C.NODE_ID", kTypeInt, kFull, SlotOf(words.nodeId[2]), kOptional},
    {"CNFG_CAN2.ZN_NODE4_BI.NODE_ID", kTypeInt, kFull, SlotOf(words.nodeId[3]), kOptional},
    {"CNFG_CAN2.ZN_NODE5_BO.NODE_ID", kTypeInt, kFull, SlotOf(words.nodeId[4]), kOptional},
    {"CNFG_CAN3.NETWORK3.NODE_ID", kTypeInt, kFull, SlotOf(words.ownNodeC), kOptional},
    {"CNFG_CAN3.NETWORK3.RCV_MASK", kTypeInt, kFull, SlotOf(words.rcvMaskC), kOptional},
    // Network C's bit rate as the 160 ms configuration keeps it for the next reset, held for the
    // 20 ms group that network C's block runs in.
    {"CNFG_CAN3.PWR_MGMT_BAUD.SAMP_ITUNE", kTypeInt, WordLookup::HeldFor20ms, SlotOf(words.baudCodeC), kOptional},
    {"CNFG_CAN3.KB7_NOD_ID.I_NAME", kTypeInt, kFull, SlotOf(words.kb7Node), kOptional},
};

// The receive PDOs (from 0) and transmit PDOs of each node, with their COB-ID bases; the first
// receive PDO of the analog and RTD nodes is only given its transmission type.
struct NodePdos {
  int rx[3];
  std::uint32_t rxBase[3];
  // Places from rxCount on are fillers: their 0 does not mean PDO 0.
  int rxCount;
  int unconfiguredRx;  // -1: none
  int tx;              // -1: none
  std::uint32_t txBase;
};
constexpr NodePdos kNodePdos[kZnNodes] = {
    {{1, 2, 3}, {0x280, 0x380, 0x480}, 3, 0, 0, 0x500},
    {{5, 6, 7}, {0x280, 0x380, 0x480}, 3, 4, 1, 0x500},
    {{9, 10, 0}, {0x280, 0x380, 0}, 2, 8, -1, 0},
    {{11, 0, 0}, {0x180, 0, 0}, 1, -1, -1, 0},
    {{12, 0, 0}, {0x180, 0, 0}, 1, -1, 2, 0x200},
};

// Example: node k = 1 with id 5 gets receive PDOs 5, 6 and 7 at 0x285, 0x385 and 0x485, transmit
// PDO 1 at 0x505, and 0x705 as the COB-ID of its error control.
void setUpNode(int k) {
  const std::int32_t n = *words.nodeId[k];
  *ZnNode(k).nodeId = static_cast<std::uint32_t>(n);
  setClientSdo(cSdoB[k], n);
  NmtErrCntrlStB[k].cobId = 0x700u + static_cast<std::uint32_t>(n);
  *ZnNode(k).record->SdoState |= kZnRestarted;
  const NodePdos& p = kNodePdos[k];
  const auto node = static_cast<std::uint32_t>(n);
  for (int j = 0; j < p.rxCount; ++j) setPdo(RxPdoCommunicationTableB[p.rx[j]], p.rxBase[j] + node, kNotSynced);
  // The COB-ID stays as it was, and the PDO is still entered in the identifier table with it.
  if (p.unconfiguredRx >= 0) RxPdoCommunicationTableB[p.unconfiguredRx].transmissionType = kNotSynced;
  if (p.tx >= 0) setPdo(TxPdoCommunicationTableB[p.tx], p.txBase + node, kNotSynced);
}

// Writes the table entries of the SYNC, the own server, the clients and the PDOs, sorts them with
// the terminator, and returns the count.
class IdTable {
 public:
  // The array must have room for the added entries plus the terminator, and it stays the caller's.
  explicit IdTable(PdoIdTableEntry* table) : table_(table) {}
  void add(std::uint32_t cobId, int position, std::uint16_t kind) {
    table_[at_++] = {cobId, static_cast<std::uint16_t>(position), kind};
  }
  void pdos(const PdoCommParameter* pdos, int count, int firstPosition, std::uint16_t kind) {
    for (int k = 0; k < count; ++k) add(pdos[k].cobId, firstPosition + k, kind);
  }
  // Call it once and last: an entry added later would stand unsorted behind the terminator. The
  // count includes the terminator.
  std::uint16_t close() {
    table_[at_++] = {0xFFFFFFFFu, 255, 255};
    can_sort(at_, table_);
    return static_cast<std::uint16_t>(at_);
  }

 private:
  PdoIdTableEntry* table_;
  int at_ = 0;
};

}  // namespace

const WordTable kNetworkBCSetupWords = {"canopen", kBindings};

std::int32_t BindNetworkBCSetupWords() {
  // Each slot gets its private zero word before the binding, which then replaces the ones it
  // finds; the other order would undo the bindings.
  for (std::size_t i = 0; i < std::size(kSlots); ++i) {
    ownWords[i] = 0;
    *kSlots[i] = &ownWords[i];
  }
  static_cast<void>(BindWordsForStart(kNetworkBCSetupWords));  // optional words only
  return 0;
}

void CNFG_CAN2_CAN2_NTW1_2064_InitForCopenReset() {
  const std::int32_t ownNode = *words.ownNodeB;
  setSdoCobIds(Sdo1B, ownNode);
  *words.rcvMaskB = 0;
  setRecord(COImagesApp[1], 1, *words.baudCodeB, ownNode);
  for (int k = 0; k < kZnNodes; ++k) setUpNode(k);
  // Filled after the nodes are set up, because the entries copy the COB-IDs by value.
  IdTable t(IdTableB);
  t.add(SyncCobIdB, kOdPosSync, kPdoIdKindSdo);
  t.add(Sdo1B.cobIdClientToServer, kOdPosServer, kPdoIdKindSdo);
  for (int k = 0; k < kClientSdosB; ++k) t.add(cSdoB[k].cobIdServerToClient, kOdPosClientB + k, kPdoIdKindSdo);
  t.pdos(RxPdoCommunicationTableB, kRxPdosB, kOdPosRxPdoB, kPdoIdKindRxPdo);
  // Four of the eleven transmit PDOs are entered, which gives 1 + 1 + 5 + 13 + 4 + 1 = 25 entries,
  // the value of kIdTableEntriesB.
  t.pdos(TxPdoCommunicationTableB, 4, kOdPosTxPdoB, kPdoIdKindTxPdo);
  COImagesApp[1].PdoIdCount = t.close();
  *words.rcvMaskB = -1;
}

void CNFG_CAN3_NETWORK3_2144_InitForCopenReset() {
  const std::int32_t ownNode = *words.ownNodeC;
  setSdoCobIds(Sdo1C, ownNode);
  *words.rcvMaskC = 0;
  setRecord(COImagesApp[2], 2, *words.baudCodeC, ownNode);
  // Node 5 gives COB-ID 0x185.
  const std::int32_t cobId = *words.kb7Node + 0x180;
  RxcPdoSetUp(0, cobId);  // the KB-7 block's COB-ID shown, its time-out restarted
  setPdo(RxPdoCommunicationTableC[0], static_cast<std::uint32_t>(cobId), kNotSynced);
  IdTable t(IdTableC);
  t.add(SyncCobIdC, kOdPosSync, kPdoIdKindSdo);
  t.add(Sdo1C.cobIdClientToServer, kOdPosServer, kPdoIdKindSdo);
  // Both PDO lists go in whole, including the PDOs not configured above: 1 + 1 + 4 + 4 + 1 = 11
  // entries, the value of kIdTableEntriesC.
  t.pdos(RxPdoCommunicationTableC, kPdosC, kOdPosRxPdoC, kPdoIdKindRxPdo);
  t.pdos(TxPdoCommunicationTableC, kPdosC, kOdPosTxPdoC, kPdoIdKindTxPdo);
  COImagesApp[2].PdoIdCount = t.close();
  *words.rcvMaskC = -1;
}
