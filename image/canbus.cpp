// The simulated CAN buses and the controllers' side of them.
#include "image/canbus.h"

#include <algorithm>
#include <deque>
#include <utility>

#include "image/canbus_core.h"
#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"

namespace vx::can {
namespace {

struct Waiting {
  Node* from;
  Frame frame;
};

// The frame on the wire: who sent it, the controller buffer it left (-1: a node's), and the
// resets of the buses before it started.
struct OnWire {
  Frame frame;
  Node* from = nullptr;
  int hw = -1;
  std::uint64_t resets = 0;
};

struct Bus {
  std::vector<Node*> nodes;
  std::deque<Waiting> queued;  // nodes' frames in send order
  bool busy = false;
  std::vector<LoggedFrame> log;
};

constexpr std::size_t kLogLimit = 1u << 16;  // keeps long runs bounded; tests clear it

Bus buses[kBuses];
// Kept beside the buses rather than in the end-of-frame interrupt's handler, which then holds only
// the bus number and so allocates nothing for a frame. A reset of the buses leaves it to that
// interrupt; a frame started while an earlier one's end is still pending (after such a reset) is
// held by its own handler.
OnWire onWire[kBuses];
bool wirePending[kBuses] = {};
std::uint64_t resets = 0;
core::Controller controllers[kMscanControllers];
std::uint64_t owner = 0;  // serial of the emulator the buses belong to
FrameWatch watch = nullptr;

class Lock {
 public:
  Lock() : key_(intLock()) {}
  ~Lock() { intUnlock(key_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int key_;
};

bool validBus(int bus) { return bus >= 0 && bus < kBuses; }

// The serial of the live emulator, 0 when there is none.
std::uint64_t liveSerial() {
  const Emulator* emu = Emulator::instance();
  return emu ? emu->serial() : 0;
}

Frame frameOfBuffer(const std::uint8_t* b) {
  Frame f;
  f.cobId = static_cast<std::uint16_t>((b[0] << 3) | (b[1] >> 5));
  f.length = static_cast<std::uint8_t>(std::min(b[24] & 0x0F, 8));
  static constexpr int kData[8] = {8, 9, 12, 13, 16, 17, 20, 21};
  for (int i = 0; i < 8; ++i) f.data[i] = b[kData[i]];
  return f;
}

void bufferOfFrame(const Frame& f, std::uint8_t* b) {
  std::fill(b, b + kMscanBufferBytes, 0);
  b[0] = static_cast<std::uint8_t>(f.cobId >> 3);
  b[1] = static_cast<std::uint8_t>((f.cobId & 7u) << 5);
  static constexpr int kData[8] = {8, 9, 12, 13, 16, 17, 20, 21};
  for (int i = 0; i < 8; ++i) b[kData[i]] = f.data[i];
  b[24] = f.length;
  std::uint32_t stamp = QMGetTimer();
  b[28] = static_cast<std::uint8_t>(stamp >> 8);
  b[29] = static_cast<std::uint8_t>(stamp);
}

// The controller's two 32-bit acceptance filters over the identifier registers of a standard
// data frame (remote-request and extended bits 0).
bool accepts(const MscanParameterBlock& p, const Frame& f) {
  const std::uint8_t idr[4] = {static_cast<std::uint8_t>(f.cobId >> 3),
                               static_cast<std::uint8_t>((f.cobId & 7u) << 5), 0, 0};
  for (int filter = 0; filter < 2; ++filter) {
    bool match = true;
    for (int j = 0; j < 4; ++j) {
      int r = filter * 4 + j;
      if (((idr[j] ^ p.acceptanceCode[r]) & ~p.acceptanceMask[r] & 0xFF) != 0) match = false;
    }
    if (match) return true;
  }
  return false;
}

std::int64_t bitNs(int bus) {
  const core::Controller& c = controllers[bus];
  int prescaler = c.block ? (c.block->busTiming0 & 0x3F) + 1 : 6;
  return static_cast<std::int64_t>(prescaler) * 1000 / 3;  // 22 quanta of a 66 MHz clock
}

bool busOff(const core::Controller& c) {
  return (c.receiverFlags & 0x30) == 0x30 || (c.receiverFlags & 0x0C) == 0x0C;
}

// The controller's best buffer: the lowest priority byte, the lower buffer on a tie.
int controllerCandidate(int bus) {
  core::Controller& c = controllers[bus];
  if (!c.open || busOff(c)) return -1;
  int best = -1;
  for (int i = 0; i < 3; ++i)
    if (c.hwFull[i] && (best < 0 || c.hw[i][25] < c.hw[best][25])) best = i;
  return best;
}

void deliver(int bus, const Frame& f, const Node* from) {
  for (Node* n : std::vector<Node*>(buses[bus].nodes))
    if (n != from) n->onFrame(bus, f);
  if (from == nullptr) return;
  core::Controller& c = controllers[bus];
  if (!c.open || !c.block || !accepts(*c.block, f)) return;
  if (!c.interruptEnabled || !c.block->onReceive) {
    ++c.missed;
    return;
  }
  std::uint8_t b[kMscanBufferBytes];
  bufferOfFrame(f, b);
  c.block->onReceive(bus, b);
}

void finish(int bus, const OnWire* held) {
  Lock lock;
  Bus& b = buses[bus];
  const OnWire w = held != nullptr ? *held : onWire[bus];
  if (held == nullptr) wirePending[bus] = false;
  // A frame that a reset found on the wire is still heard, but the bus and the controller's
  // buffers are no longer the ones it left: they belong to what was sent since, and its end frees
  // neither.
  const bool current = w.resets == resets;
  const Frame f = w.frame;
  Node* const from = w.from;
  const int hwIndex = current ? w.hw : -1;
  if (current) b.busy = false;
  if (hwIndex >= 0) {
    core::Controller& c = controllers[bus];
    c.hwFull[hwIndex] = false;
    c.onBus = -1;
  }
  const LoggedFrame logged{Emulator::instance()->nowNs(), from, f};
  if (b.log.size() < kLogLimit) b.log.push_back(logged);
  if (watch) watch(bus, logged);
  deliver(bus, f, from);
  if (hwIndex >= 0) core::loadFreeBuffers(bus);
  if (current) core::kick(bus);
}

}  // namespace

namespace core {

Controller& controller(int id) { return controllers[id]; }

void syncWithEmulator() {
  const std::uint64_t now = liveSerial();
  if (now == owner) return;
  owner = now;
  for (Bus& b : buses) b = Bus{};
  std::fill(std::begin(wirePending), std::end(wirePending), false);  // the last emulator's interrupts died with it
  for (Controller& c : controllers) {
    MscanParameterBlock* keep = c.block;
    c = Controller{};
    c.block = keep;
    if (keep) keep->state = 0;
  }
}

std::uint8_t transmitterFlags(int id) {
  const Controller& c = controllers[id];
  std::uint8_t flags = 0;
  for (int i = 0; i < 3; ++i)
    if (!c.hwFull[i]) flags = static_cast<std::uint8_t>(flags | (1u << i));
  return flags;
}

void loadFreeBuffers(int id) {
  Controller& c = controllers[id];
  // Off the bus the transmitter raises no buffer-empty interrupt: the stack's frames wait.
  if (!c.open || busOff(c) || !c.block || !c.block->onTxPop) return;
  for (;;) {
    int free = -1;
    for (int i = 0; i < 3 && free < 0; ++i)
      if (!c.hwFull[i]) free = i;
    if (free < 0) return;
    std::uint8_t out[kMscanBufferBytes] = {};
    if (c.block->onTxPop(id, out) != 1) return;
    std::copy(out, out + kMscanBufferBytes, c.hw[free]);
    c.hwFull[free] = true;
  }
}

void kick(int bus) {
  Bus& b = buses[bus];
  Emulator* emu = Emulator::instance();
  if (b.busy || emu == nullptr) return;
  int hw = controllerCandidate(bus);
  auto node = b.queued.begin();
  for (auto it = b.queued.begin(); it != b.queued.end(); ++it)
    if (it->frame.cobId < node->frame.cobId) node = it;
  Frame f;
  Node* from = nullptr;
  if (hw >= 0 && (node == b.queued.end() || frameOfBuffer(controllers[bus].hw[hw]).cobId <= node->frame.cobId)) {
    f = frameOfBuffer(controllers[bus].hw[hw]);
    controllers[bus].onBus = hw;
  } else if (node != b.queued.end()) {
    f = node->frame;
    from = node->from;
    b.queued.erase(node);
    hw = -1;
  } else {
    return;
  }
  b.busy = true;
  std::int64_t end = emu->nowNs() + (47 + 8 * f.length) * bitNs(bus);
  const OnWire w{f, from, hw, resets};
  if (wirePending[bus]) {
    emu->raiseAt(end, "can", [bus, w] { finish(bus, &w); });
    return;
  }
  onWire[bus] = w;
  // A stopping emulator takes no interrupt, so nothing would end this frame.
  wirePending[bus] = emu->raiseAt(end, "can", [bus] { finish(bus, nullptr); });
}

}  // namespace core

void attach(int bus, Node* node) {
  if (!validBus(bus) || node == nullptr) return;
  Lock lock;
  core::syncWithEmulator();
  auto& nodes = buses[bus].nodes;
  if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
}

void detach(int bus, Node* node) {
  if (!validBus(bus)) return;
  Lock lock;
  auto& nodes = buses[bus].nodes;
  nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
  auto& q = buses[bus].queued;
  q.erase(std::remove_if(q.begin(), q.end(), [node](const Waiting& w) { return w.from == node; }), q.end());
}

void send(int bus, Node* from, const Frame& frame) {
  if (!validBus(bus)) return;
  Lock lock;
  core::syncWithEmulator();
  Frame f = frame;
  f.cobId &= 0x7FF;
  f.length = std::min<std::uint8_t>(f.length, 8);
  buses[bus].queued.push_back({from, f});
  core::kick(bus);
}

std::vector<LoggedFrame> frameLog(int bus) {
  if (!validBus(bus)) return {};
  Lock lock;
  core::syncWithEmulator();
  return buses[bus].log;
}

void clearLog(int bus) {
  if (!validBus(bus)) return;
  Lock lock;
  buses[bus].log.clear();
}

void watchFrames(FrameWatch w) {
  Lock lock;
  watch = w;
}

void setErrorStatus(int controller, int receiverStatus, int transmitterStatus) {
  if (!validBus(controller)) return;
  Lock lock;
  core::syncWithEmulator();
  core::Controller& c = controllers[controller];
  c.receiverFlags = static_cast<std::uint8_t>(((receiverStatus & 3) << 4) | ((transmitterStatus & 3) << 2));
  if (c.open && c.interruptEnabled && c.block && c.block->onError) c.block->onError(controller, c.receiverFlags);
  core::loadFreeBuffers(controller);
  core::kick(controller);
}

std::uint32_t framesMissed(int controller) {
  if (!validBus(controller)) return 0;
  Lock lock;
  return controllers[controller].missed;
}

bool interruptConnected(int controller) {
  if (!validBus(controller)) return false;
  Lock lock;
  return controllers[controller].connected;
}

void resetAll() {
  Lock lock;
  const std::uint64_t now = liveSerial();
  if (now != owner) std::fill(std::begin(wirePending), std::end(wirePending), false);
  owner = now;
  ++resets;
  for (Bus& b : buses) b = Bus{};
  for (core::Controller& c : controllers) {
    if (c.block) c.block->state = 0;
    c = core::Controller{};
  }
}

}  // namespace vx::can
