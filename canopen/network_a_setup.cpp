/*
 * Rewrites network A's communication objects from node ids, COB-IDs and a bit rate code read
 * through word pointers, then derives the sorted identifier table from them.
 * BindNetworkASetupWords must run first, because the set-up dereferences the pointers without
 * testing them and they are null until then. The servo controllers take the first client SDOs and
 * PDOs, the actuator units the ones after them. The COB-IDs used are written back to output words.
 */
#include "canopen/network_a_setup.h"

#include <string>
#include <vector>

#include "canopen/canopen_networks.h"
#include "canopen/drxblock.h"
#include "canopen/network_a_dictionary.h"
#include "canopen/network_setup_parts.h"
#include "executive/startbindings.h"

namespace {

constexpr int kDrx = 4, kUnits = 5, kDrxRx = 7, kDrxTx = 5, kUnitRx = 4, kUnitTx = 2, kUnitSdos = 3;

// The words of one servo controller's CAN_DRVR block.
struct DrxWords {
  std::int32_t* nodeId;
  std::int32_t* identity[5];      // RD_ID_STAT, VENDOR_ID, PRODUCT_ID, REV_NUM, SER_NUM
  std::int32_t* msgIdOut[kDrxRx + kDrxTx];
};
// The words of one actuator unit's block.
struct UnitWords {
  std::int32_t* rxId[kUnitRx];
  std::int32_t* txId[kUnitTx];
  std::int32_t* node;
  std::int32_t* rxIdOut[kUnitRx];
  std::int32_t* txIdOut[kUnitTx];
  BoolWord* msgTo[kUnitRx];
  std::int32_t* sdoIdOut[kUnitSdos];
};
struct SetupWords {
  std::int32_t* ownNodeId;
  std::int32_t* rcvMask;
  std::int32_t* baudCode;
  DrxWords drx[kDrx];
  UnitWords unit[kUnits];
};
SetupWords words;

const char* const kDrxSheets[kDrx] = {"DRX11", "DRX12", "DRX13", "DRX14"};
const char* const kUnitSheets[kUnits] = {"_ub164", "_ub165", "_ub166", "_ub167", "_ub168"};
const char* const kIdentityFields[5] = {"RD_ID_STAT", "VENDOR_ID", "PRODUCT_ID", "REV_NUM", "SER_NUM"};
const char* const kUnitSdoBlocks[kUnitSdos] = {"SDO_1TIME", "SDO_GRP1", "SDO_GRP2"};
// The client SDOs of the servo controllers come first, then three per unit.
constexpr int kFirstUnitSdo = kDrx;
// First receive and transmit PDO (from 0) of each unit.
constexpr int kUnitFirstRx[kUnits] = {28, 32, 36, 40, 44};
constexpr int kUnitFirstTx[kUnits] = {20, 22, 24, 26, 28};

// The names are built once; the table points into them for as long as the program runs.
std::vector<std::string>& names() {
  static std::vector<std::string> n;
  return n;
}
std::vector<WordBinding>& bindings() {
  static std::vector<WordBinding> b;
  return b;
}
// Each bound pointer, and the private word it points at when the application lacks the word.
std::vector<std::int32_t**>& slots() {
  static std::vector<std::int32_t**> s;
  return s;
}
std::vector<std::int32_t>& ownWords() {
  static std::vector<std::int32_t> w;
  return w;
}

// Keeps three lists parallel: entry i of names, bindings and slots belongs to the same word. The
// binding's name stays null here because a later push_back can move the strings.
void add(const std::string& name, char type, std::int32_t*& slot, WordLookup lookup = WordLookup::FullName) {
  names().push_back(name);
  bindings().push_back({nullptr, type, lookup, SlotOf(slot), WordNeed::Optional});
  slots().push_back(&slot);
}

void buildTable() {
  names().clear();
  bindings().clear();
  slots().clear();
  add("CNFG_CAN1.DRVRS_NTW.NODE_ID", kTypeInt, words.ownNodeId);
  add("CNFG_CAN1.DRVRS_NTW.RCV_MASK", kTypeInt, words.rcvMask);
  // Values of slower groups as held for the 10 ms group, which the network block runs in.
  add("CNFG_CAN1.BAUD_SEL.I_NAME", kTypeInt, words.baudCode, WordLookup::HeldFor10ms);
  for (int d = 0; d < kDrx; ++d) {
    const std::string block = std::string(kDrxSheets[d]) + ".CAN_DRVR.";
    DrxWords& w = words.drx[d];
    add(block + "NODE_ID", kTypeInt, w.nodeId);
    for (int k = 0; k < 5; ++k) add(block + kIdentityFields[k], kTypeInt, w.identity[k]);
    for (int m = 0; m < kDrxRx + kDrxTx; ++m) add(block + "MSG" + std::to_string(m + 1) + "IDOUT", kTypeInt, w.msgIdOut[m]);
  }
  for (int u = 0; u < kUnits; ++u) {
    const std::string sheet = std::string(kUnitSheets[u]) + ".";
    UnitWords& w = words.unit[u];
    for (int j = 0; j < kUnitRx; ++j) {
      const std::string pdo = "RXPDO" + std::to_string(j + 1);
      add(sheet + pdo + "_ID.I_ADD", kTypeInt, w.rxId[j]);
      add(sheet + pdo + ".CAN_ID_OUT", kTypeInt, w.rxIdOut[j]);
      add(sheet + pdo + ".MSG_TO", kTypeBool, w.msgTo[j]);
    }
    for (int j = 0; j < kUnitTx; ++j) {
      const std::string pdo = "TXPDO" + std::to_string(j + 1);
      add(sheet + pdo + "_ID.I_ADD", kTypeInt, w.txId[j]);
      add(sheet + pdo + ".CAN_ID_OUT", kTypeInt, w.txIdOut[j]);
    }
    add(sheet + "RX4_NODE.I_NAME", kTypeInt, w.node, WordLookup::HeldFor10ms);
    for (int j = 0; j < kUnitSdos; ++j) add(sheet + kUnitSdoBlocks[j] + ".CAN_ID_OUT", kTypeInt, w.sdoIdOut[j]);
  }
  // The list of names has stopped growing, so the c_str pointers stay valid until the next
  // rebuild.
  for (std::size_t i = 0; i < bindings().size(); ++i) bindings()[i].name = names()[i].c_str();
}

void useOwnWords() {
  // Sized in one step before the addresses are taken, since growing the vector afterwards could
  // leave the slots dangling.
  ownWords().assign(slots().size(), 0);
  for (std::size_t i = 0; i < slots().size(); ++i) *slots()[i] = &ownWords()[i];
}

constexpr std::uint8_t kEverySync = 1;
// COB-ID bases of a servo controller's seven received and five sent messages.
constexpr std::uint32_t kDrxRxBase[kDrxRx] = {0x180, 0x280, 0x380, 0x480, 0x1E0, 0x2E0, 0x3E0};
// An identifier is base plus node id. The closest bases, such as 0x1E0 received and 0x200 sent,
// are 0x20 apart, so controllers with different node ids less than 32 apart share no identifier.
constexpr std::uint32_t kDrxTxBase[kDrxTx] = {0x200, 0x300, 0x400, 0x500, 0x260};

// Example, counting from 0: controller 1 with node 5 gets client SDO 1, receive PDOs 7 to 13
// starting at COB-ID 0x185, and transmit PDOs 5 to 9 starting at 0x205.
void setUpDrx(int d) {
  DrxWords& w = words.drx[d];
  const std::int32_t node = *w.nodeId;
  setClientSdo(cSdoA[d], node);
  // The identity is read again once the network is open: the block's own request, served by the
  // controllers' identity task.
  DrxAskIdentity(d);
  for (std::int32_t* field : w.identity) *field = 0;
  for (int k = 0; k < kDrxRx; ++k) {
    const std::uint32_t cobId = kDrxRxBase[k] + static_cast<std::uint32_t>(node);
    setPdo(RxPdoCommunicationTableA[kDrxRx * d + k], cobId, kNotSynced);
    *w.msgIdOut[k] = static_cast<std::int32_t>(cobId);
  }
  for (int k = 0; k < kDrxTx; ++k) {
    const std::uint32_t cobId = kDrxTxBase[k] + static_cast<std::uint32_t>(node);
    setPdo(TxPdoCommunicationTableA[kDrxTx * d + k], cobId, kNotSynced);
    *w.msgIdOut[kDrxRx + k] = static_cast<std::int32_t>(cobId);
  }
}

// The COB-IDs come complete from the I_ADD words, with no base added. Unit 1 fills receive PDOs 32
// to 35 and transmit PDOs 22 and 23; the transmit ones are tied to SYNC, unlike those of the servo
// controllers.
void setUpUnitPdos(int u) {
  UnitWords& w = words.unit[u];
  for (int j = 0; j < kUnitRx; ++j) {
    const std::int32_t cobId = *w.rxId[j];
    setPdo(RxPdoCommunicationTableA[kUnitFirstRx[u] + j], static_cast<std::uint32_t>(cobId), kNotSynced);
    *w.rxIdOut[j] = cobId;
    *w.msgTo[j] = 0;
  }
  for (int j = 0; j < kUnitTx; ++j) {
    const std::int32_t cobId = *w.txId[j];
    setPdo(TxPdoCommunicationTableA[kUnitFirstTx[u] + j], static_cast<std::uint32_t>(cobId), kEverySync);
    *w.txIdOut[j] = cobId;
  }
}

// The three client SDOs of a unit address the same node. Unit 1 has 4 + 3 x 1 + j, so 7 to 9, and
// the last unit ends at 18, the last of the nineteen.
void setUpUnitSdos(int u) {
  UnitWords& w = words.unit[u];
  const std::int32_t node = *w.node;
  for (int j = 0; j < kUnitSdos; ++j) {
    *w.sdoIdOut[j] = 0x600 + node;
    setClientSdo(cSdoA[kFirstUnitSdo + kUnitSdos * u + j], node);
  }
}

void writeIdTable() {
  int at = 0;
  const auto entry = [&at](std::uint32_t cobId, int position, std::uint16_t kind) {
    IdTableA[at++] = {cobId, static_cast<std::uint16_t>(position), kind};
  };
  entry(SyncCobIdA, kOdPosSyncA, kPdoIdKindSdo);
  // An SDO entry carries the identifier that arrives here: requests for the own server, answers
  // for the clients.
  entry(Sdo1A.cobIdClientToServer, kOdPosServerA, kPdoIdKindSdo);
  for (int k = 0; k < kClientSdosA; ++k) entry(cSdoA[k].cobIdServerToClient, kOdPosClientA + k, kPdoIdKindSdo);
  for (int k = 0; k < kUnitFirstRx[kUnits - 1] + kUnitRx; ++k)
    entry(RxPdoCommunicationTableA[k].cobId, kOdPosRxPdoA + k, kPdoIdKindRxPdo);
  for (int k = 0; k < kTxPdoSynced[0]; ++k) entry(TxPdoCommunicationTableA[k].cobId, kOdPosTxPdoA + k, kPdoIdKindTxPdo);
  // The terminator is counted in PdoIdCount. SYNC, server, 19 clients, 44 + 4 = 48 receive PDOs
  // and the terminator make 70 entries, which leaves 30 of kIdTableEntriesA for transmit PDOs.
  IdTableA[at++] = {0xFFFFFFFFu, 255, 255};
  can_sort(at, IdTableA);
  COImagesApp[0].PdoIdCount = static_cast<std::uint16_t>(at);
}

}  // namespace

WordTable NetworkASetupWords() {
  buildTable();
  return {"canopen", bindings()};
}

std::int32_t BindNetworkASetupWords() {
  const WordTable table = NetworkASetupWords();
  // Has to stand between building and binding: earlier there are no slots to fill, later it would
  // undo the bindings.
  useOwnWords();
  static_cast<void>(BindWordsForStart(table));  // optional words only
  return 0;
}

void CNFG_CAN1_DRVRS_NTW_2032_InitForCopenReset() {
  // RCV_MASK holds 0 while the objects are rewritten and -1 once the table is complete.
  const std::int32_t ownNode = *words.ownNodeId;
  setSdoCobIds(Sdo1A, ownNode);
  *words.rcvMask = 0;
  setRecord(COImagesApp[0], 0, *words.baudCode, ownNode);
  for (int d = 0; d < kDrx; ++d) setUpDrx(d);
  for (int u = 0; u < kUnits; ++u) setUpUnitPdos(u);
  for (int u = 0; u < kUnits; ++u) setUpUnitSdos(u);
  // Runs after the set-ups because it copies the COB-IDs by value; one changed afterwards would
  // not reach the table.
  writeIdTable();
  *words.rcvMask = -1;
}
