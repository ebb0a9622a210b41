// Received frames into the CANopen stack: each input opens the test network afresh on one
// emulator and is read as a series of steps, each either a controller buffer into the receive
// callback (with passes, NMT states, identifier changes and timers between) or an answer to a
// remote node's SDO client step. An input whose first byte is 7 modulo 8 goes instead, past that
// byte, to the blocks that decode the received PDOs and the remote nodes' words, and to the
// actuator units' SDO channels with the answers network A receives for them.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/catalogue.h"
#include "blocks/sdoreply.h"
#include "canopen/canopen_calls.h"
#include "canopen/canopen_networks.h"
#include "canopen/drxblock.h"
#include "canopen/network_a_dictionary.h"
#include "canopen/network_a_setup.h"
#include "canopen/network_block_words.h"
#include "canopen/networkb.h"
#include "canopen/remoteanalog.h"
#include "canopen/remoterelays.h"
#include "canopen/rx4pdo.h"
#include "canopen/rx4sdo.h"
#include "canopen/rxcpdo.h"
#include "canopen/znbin.h"
#include "canopen/znrtd.h"
#include "executive/masterclock.h"
#include "fuzz/fail.h"
#include "tests/blocks/frame_fields.h"
#include "tests/canopen/receive_fuzz.h"

namespace {

// Choices from the input; an exhausted input answers 0, which ends the series.
struct Input {
  FuzzedDataProvider data;
  std::uint32_t below(std::size_t n) {
    return data.ConsumeIntegralInRange<std::uint32_t>(0, static_cast<std::uint32_t>(n - 1));
  }
  std::uint32_t any() { return data.ConsumeIntegral<std::uint32_t>(); }
};

vx::Emulator* emulator = nullptr;

using fuzz::fail;

// --- The CAN nodes' field decoders -------------------------------------------------------------
// The blocks that read a received PDO's bytes, a remote node's channel words or a client SDO's
// answers, stepped on frames of their own: every setting any value its type can hold, also outside
// what the diagram gives (a diagram change or a block used elsewhere may give it): entries, byte
// positions, widths, channels and node numbers far outside their ranges; between passes any
// received frames of 0..8 bytes into the three networks' buffers and network B's unpacking, and
// answers to the client SDOs through network A's receive path.
namespace fields {

constexpr const char* kTypes[] = {"RX_PDO", "RX_PDO_OBJ", "TX_PDO",     "CAN_DRVR",   "RXC_PDO",    "RXC_PDO_OBJ",
                                  "ZN_AI",  "ZN_AO",      "ZN_RTD",     "ZN_BIN",     "BOUT",       "kb7_demux",
                                  "RX4_SDO", "SDO_IVALUE", "SDO_AVALUE"};
constexpr int kTypeCount = static_cast<int>(std::size(kTypes));
constexpr int kSdoChannel = 12;
static_assert(std::string_view(kTypes[kSdoChannel]) == "RX4_SDO");

// One field's word, wide enough for a text or a time. Outputs and state words start at 0 and only
// the block writes them.
union Slot {
  std::int32_t i;
  float r;
  StoreValue<ValueType::Time>::type t;
  StoreString s;
};

// A value of the full 32 bits, or one near the ends of the small ranges settings have, or an end
// of the type.
std::int32_t anyInt(Input& in) {
  switch (in.below(4)) {
    case 0: return static_cast<std::int32_t>(in.below(44)) - 2;
    case 1: {
      static constexpr std::int32_t kEdges[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX - 7, INT32_MAX - 1, INT32_MAX,
                                                255,       256,           0xFFFF,        0x10000,      -256};
      return kEdges[in.below(std::size(kEdges))];
    }
    default: return static_cast<std::int32_t>(in.any());
  }
}

float anyReal(Input& in) {
  switch (in.below(3)) {
    case 0: return static_cast<float>(static_cast<std::int32_t>(in.below(60)) - 10);
    case 1: {
      static constexpr float kEdges[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
                                         -std::numeric_limits<float>::max(),      std::numeric_limits<float>::denorm_min(),
                                         -0.0f};
      return kEdges[in.below(std::size(kEdges))];
    }
    default: return std::bit_cast<float>(in.any());
  }
}

struct Block {
  const BlockTypeDef* type = nullptr;
  int repeat = 0;
  std::vector<Slot> slots;
  std::vector<void*> field;
  std::vector<const FieldDef*> defs;  // by frame position

  void lay(const BlockTypeDef* t, Input& in) {
    type = t;
    repeat = t->maxRepeat > t->minRepeat ? t->minRepeat + static_cast<int>(in.below(t->maxRepeat - t->minRepeat + 1))
                                         : t->minRepeat;
    defs = expandedFields(*t, repeat);
    const int n = frameSize(*t, repeat);
    if (static_cast<int>(defs.size()) != n) fail(std::string("the frame of ") + t->name + " is not laid out as its fields");
    slots.assign(static_cast<std::size_t>(n), Slot{});
    field.assign(static_cast<std::size_t>(n), nullptr);
    for (int k = 0; k < n; ++k) {
      if (defs[static_cast<std::size_t>(k)]->role == FieldRole::Input) set(k, in);
      // An optional input may stay unwired.
      field[static_cast<std::size_t>(k)] =
          defs[static_cast<std::size_t>(k)]->optional && in.below(4) == 0 ? nullptr : &slots[static_cast<std::size_t>(k)];
    }
  }

  void set(int k, Input& in) {
    Slot& s = slots[static_cast<std::size_t>(k)];
    s = Slot{};
    switch (defs[static_cast<std::size_t>(k)]->type) {
      case ValueType::Bool: s.i = static_cast<std::int32_t>(in.below(2)); break;
      case ValueType::Real: s.r = anyReal(in); break;
      case ValueType::Int:
      case ValueType::Unsigned: s.i = anyInt(in); break;
      case ValueType::String:
        for (std::size_t c = 0; c + 1 < sizeof s.s; ++c) s.s[c] = static_cast<char>(in.below(256));
        break;
      case ValueType::Time: break;
    }
  }

  // Every boolean the block writes is 0 or 1, as every one it reads was; the DRX's active-demand
  // word alone carries its message's 16 bits as they came. Its step leaves its inputs as they were
  // before it.
  void check(const std::vector<Slot>& before) const {
    const bool drx = std::string_view(type->name) == "CAN_DRVR";
    for (std::size_t k = 0; k < defs.size(); ++k) {
      if (defs[k]->type == ValueType::Bool && field[k] != nullptr && (slots[k].i & ~1) != 0 &&
          !(drx && std::string_view(defs[k]->name) == "ACTIVE_DMD"))
        fail(std::string(type->name) + "." + defs[k]->name + " holds " + std::to_string(slots[k].i));
      if (defs[k]->role == FieldRole::Input && std::memcmp(&slots[k], &before[k], sizeof(Slot)) != 0)
        fail(std::string(type->name) + " wrote its input " + defs[k]->name);
    }
  }
  const Slot& slotOf(const char* name) const { return slots[static_cast<std::size_t>(frameIndex(*type, name, repeat))]; }
  std::int32_t intOf(const char* name) const { return slotOf(name).i; }
};

// A received frame of 0..8 bytes into an entry of one network's buffer: the bytes past its length
// are what the controller's buffer held before.
void receive(Input& in) {
  static constexpr struct {
    RxPdoBufferEntry* entries;
    std::uint32_t count;
  } kBuffers[] = {{RxPdoBufferA, std::size(RxPdoBufferA)},
                  {RxPdoBufferB, std::size(RxPdoBufferB)},
                  {RxPdoBufferC, std::size(RxPdoBufferC)}};
  const auto& b = kBuffers[in.below(3)];
  RxPdoBufferEntry& e = b.entries[in.below(b.count)];
  const std::uint32_t length = in.below(9);
  for (std::uint32_t i = 0; i < length; ++i) e.data[i] = static_cast<std::uint8_t>(in.below(256));
  e.newData = 1;
}

// Network A as the controller sets it up (own node 101 at 250 kbit/s, the servo controllers on
// nodes 1 to 4, the actuator units on 20 to 24, each unit's three client SDOs answered on 0x580 +
// its node), opened afresh for each input.
void setUpNetworkAWords() {
  static constexpr struct {
    const char* name;
    std::int32_t value;
  } kWords[] = {{"CNFG_CAN1.DRVRS_NTW.NODE_ID", 101}, {"CNFG_CAN1.BAUD_SEL.I_NAME", 1},
                {"DRX11.CAN_DRVR.NODE_ID", 1},        {"DRX12.CAN_DRVR.NODE_ID", 2},
                {"DRX13.CAN_DRVR.NODE_ID", 3},        {"DRX14.CAN_DRVR.NODE_ID", 4},
                {"_ub164.RX4_NODE.I_NAME", 20},       {"_ub165.RX4_NODE.I_NAME", 21},
                {"_ub166.RX4_NODE.I_NAME", 22},       {"_ub167.RX4_NODE.I_NAME", 23},
                {"_ub168.RX4_NODE.I_NAME", 24}};
  if (BindNetworkASetupWords() != 0) fail("network A's set-up words are not bound");
  const WordTable table = NetworkASetupWords();
  for (const auto& w : kWords) {
    bool found = false;
    for (const WordBinding& b : table.words)
      if (std::string_view(b.name) == w.name) {
        **static_cast<std::int32_t**>(b.slot.pointers) = w.value;
        found = true;
      }
    if (!found) fail(std::string("network A's set-up reads no ") + w.name);
  }
}

void openNetworkA() {
  static const bool words = (setUpNetworkAWords(), true);
  static_cast<void>(words);
  vx::can::resetAll();
  VmeMasterController = 1;
  *CanNetworkBlock.networkAEnable = 1;  // the record is wired for an enabled network only
  init_can_protocols();
  CNFG_CAN1_DRVRS_NTW_2032_InitForCopenReset();
  if (CanOpenOpen(0) != 0) fail("network A does not open");
  COImagesApp[0].NmtState = kNmtOperational;
}

// Network A's receive pass over what its FIFO holds.
void passNetworkA() {
  COImagesApp[0].RxMsgCount = static_cast<std::uint16_t>(kRxFifoSlots[0]);
  if (CanOpen(0, 10) != 0) fail("a receive pass of network A failed");
}

// An answer on network A as the controller's buffer holds it, into the receive callback and taken
// by a receive pass: most often on a client SDO's answer identifier, of eight bytes and naming the
// channel's object, so that it reaches the channel. Only a client whose identifier it carries
// counts it, and only a frame of eight bytes while the network hears SDOs.
void answer(Input& in, const Block& channel) {
  static constexpr std::uint8_t kCommands[] = {0x43, 0x4F, 0x4B, 0x47, 0x42, 0x41, 0x40, 0x60, 0x80, 0x20};
  static constexpr std::uint8_t kStates[] = {kNmtOperational, kNmtPreOperational, kNmtStopped};
  static constexpr int kDataBytes[8] = {8, 9, 12, 13, 16, 17, 20, 21};
  const std::uint32_t cob =
      in.below(4) != 0 ? cSdoA[in.below(kClientSdosA)].cobIdServerToClient & 0x7FF : in.below(0x800);
  const std::uint32_t length = in.below(2) != 0 ? 8 : in.below(16);  // a code above 8 carries 8
  std::uint8_t data[8];
  for (std::uint8_t& d : data) d = static_cast<std::uint8_t>(in.below(256));
  if (in.below(2) != 0) data[0] = kCommands[in.below(std::size(kCommands))];
  if (in.below(2) != 0) {
    const std::int32_t index = channel.intOf("INDEX");
    data[1] = static_cast<std::uint8_t>(index & 0xFF);
    data[2] = static_cast<std::uint8_t>((index >> 8) & 0xFF);
    data[3] = 0;
  }
  std::uint8_t buffer[kMscanBufferBytes] = {};
  buffer[0] = static_cast<std::uint8_t>(cob >> 3);
  buffer[1] = static_cast<std::uint8_t>((cob & 7) << 5);
  for (int i = 0; i < 8; ++i) buffer[kDataBytes[i]] = data[i];
  buffer[24] = static_cast<std::uint8_t>(length);

  CanOpenImage& r = COImagesApp[0];
  if (in.below(8) == 0) r.NmtState = kStates[in.below(std::size(kStates))];
  passNetworkA();  // what the channels sent to the own node first
  const bool hears = r.NmtState == kNmtOperational || r.NmtState == kNmtPreOperational;
  std::uint8_t counted[kClientSdosA];
  for (int k = 0; k < kClientSdosA; ++k) counted[k] = ResponseDataSdoA[k].count;
  const int key = vx::intLock();
  CanOpenHandlerRx(0, buffer);
  vx::intUnlock(key);
  passNetworkA();
  for (int k = 0; k < kClientSdosA; ++k) {
    const SdoResponseData& got = ResponseDataSdoA[k];
    const bool own = hears && length >= 8 && cob == cSdoA[k].cobIdServerToClient;
    if (got.count != static_cast<std::uint8_t>(counted[k] + (own ? 1 : 0)))
      fail("client SDO " + std::to_string(k + 1) + (own ? " missed its answer" : " counted a frame not its answer"));
    if (own && std::memcmp(got.data, data, sizeof data) != 0)
      fail("client SDO " + std::to_string(k + 1) + " holds other bytes than its answer");
  }
}

// The SDO channel after its step: a status it knows, an answer judged only when it was the only one
// since the last pass, a request out while it waits, and its client's answers taken.
void checkChannel(const Block& b) {
  const std::int32_t status = b.intOf("STATUS"), count = b.intOf("COUNT"), channel = b.intOf("CHANNEL");
  if (status < 0 || status > 3) fail("RX4_SDO shows status " + std::to_string(status));
  if (count < 0 || count > 255) fail("RX4_SDO counted " + std::to_string(count) + " answers");
  if (b.intOf("NEW_MSG") == 1 && count != 1) fail("RX4_SDO judged one of " + std::to_string(count) + " answers");
  if (status == 1 && b.intOf("FLAG") != 1) fail("RX4_SDO waits with no request out");
  const bool running = *CanNetworkBlock.inUse[0] == 1 && *CanNetworkBlock.networkAEnable == 1;
  if (running && channel >= 1 && channel <= kClientSdosA && ResponseDataSdoA[channel - 1].count != 0)
    fail("RX4_SDO left its client's answers counted");
}

void run(const std::uint8_t* bytes, std::size_t size) {
  Input in{FuzzedDataProvider(bytes, size)};
  static const bool registered = RegisterRx4PdoBlocks() && RegisterRxcPdoBlocks() && RegisterDrxBlocks() &&
                                 RegisterRemoteAnalogBlocks() && RegisterRemoteRelayBlock() && RegisterZnRtdBlock() &&
                                 RegisterZnBinBlock() && RegisterRx4SdoBlock();
  if (!registered) fail("the node blocks' code is not registered");
  static const bool bound = (BindCanNetworkBlockWords(), true);  // as a start of the application
  static_cast<void>(bound);
  openNetworkA();
  sdoreply::clear();  // no answer of an earlier input waits for a value block
  for (std::int32_t* w : {CanNetworkBlock.networkAEnable, CanNetworkBlock.inUse[0], CanNetworkBlock.inUse[1],
                          CanNetworkBlock.inUse[2]})
    *w = in.below(4) == 0 ? anyInt(in) : 1;
  for (RemoteNodeWords& node : _netb_nodes) *node.commLost = static_cast<std::int32_t>(in.below(2));
  Block blocks[kTypeCount];
  for (int k = 0; k < kTypeCount; ++k) {
    const BlockTypeDef* t = findBlockType(kTypes[k]);
    if (t == nullptr) fail(std::string("no block type ") + kTypes[k]);
    blocks[k].lay(t, in);
    // The start state of the one type whose start keeps nothing of the frame; the others' starts
    // hand the frame to tasks and other code, which would outlive this input.
    if (std::string_view(t->name) == "ZN_AO") t->start(BlockFrame{blocks[k].field.data(), blocks[k].repeat, 0.02f});
  }
  while (in.data.remaining_bytes() > 0) {
    for (std::uint32_t n = in.below(4); n > 0; --n) receive(in);
    if (in.below(2) == 0) answer(in, blocks[kSdoChannel]);
    if (in.below(2) == 0) {
      _R20_frame_count = anyInt(in);
      _R40_frame_count = anyInt(in);
      _R80_frame_count = anyInt(in);
      UnpackNetworkB();
      for (std::int32_t* relay : _netb_nodes[4].channel)
        if ((*relay & ~1) != 0) fail("a relay readback is no boolean");
    }
    Block& b = blocks[in.below(kTypeCount)];
    if (in.below(4) == 0) {  // a setting or a state word changed
      const auto k = static_cast<int>(in.below(b.slots.size()));
      const FieldDef& d = *b.defs[static_cast<std::size_t>(k)];
      // The SDO channel's download identifier is the network set-up's, written from outside.
      if (d.role == FieldRole::Input || (&b == &blocks[kSdoChannel] && std::string_view(d.name) == "CAN_ID_OUT"))
        b.set(k, in);
    }
    const BlockFrame f{b.field.data(), b.repeat, in.below(2) == 0 ? 0.01f : 0.16f};
    if (b.type->step == nullptr) fail(std::string(b.type->name) + " has no step");
    const std::vector<Slot> before = b.slots;
    b.type->step(f);
    b.check(before);
    const std::string_view name = b.type->name;
    if (name == "RX_PDO_OBJ") {
      const std::int32_t out = b.intOf("IOUT");
      if (out < 0 || out > 0xFFFF) fail("RX_PDO_OBJ shows " + std::to_string(out) + ", no word of a frame");
    }
    if (name == "RX4_SDO") checkChannel(b);
    if (name == "SDO_AVALUE") {
      const float out = b.slotOf("AOUT").r;
      if (out != 0.0f && !std::isnormal(out)) fail("SDO_AVALUE shows " + std::to_string(out) + ", no stored value");
    }
  }
  static_cast<void>(CanOpenClose(0));
  // The frames on the wire end and the bus is emptied, so that nothing of the input outlives it.
  vx::taskDelay(1);
  vx::can::resetAll();
  for (int t = 0; t < kTxPdoSynced[0]; ++t)
    if (TxPdoTimerA[t].dataLength > 8) fail("a transmit PDO longer than a frame");
}

}  // namespace fields

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  emulator = new vx::Emulator();  // lives as long as the process; every input runs on it
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size > 0 && bytes[0] % 8 == 7) {
    fields::run(bytes + 1, size - 1);
    return 0;
  }
  Input in{FuzzedDataProvider(bytes, size)};
  OpenNetwork n;
  if (!n.open()) __builtin_trap();
  receive_fuzz::RemoteNode node;
  while (in.data.remaining_bytes() > 0) {
    if (in.below(4) == 0) {
      node.step(n.net, in);
      if (!node.textsEnd()) __builtin_trap();
    } else {
      if (!receive_fuzz::frameStep(n, in)) __builtin_trap();
      if (!receive_fuzz::fifosWithinBounds(n)) __builtin_trap();
    }
  }
  if (!receive_fuzz::eventsNamePdos()) __builtin_trap();
  n.close();
  return 0;
}
