#include "image/pairlink.h"

#include <cstring>

#include "image/board.h"
#include "image/boardsim.h"
#include "image/boardsim_state.h"
#include "image/emulator.h"
#include "image/fpga.h"
#include "image/kernel.h"

namespace vx::pair {
namespace {

constexpr std::uint32_t kControl = 0x8080F046u;
constexpr std::uint32_t kStatus = 0x8080F074u;
constexpr std::uint32_t kReason = 0x8080F076u;
constexpr std::uint32_t kService = 0x8080F070u;
// Counter 1 (counter 2 sits at 0x8080F062..66 and has no user in a pair).
constexpr std::uint32_t kCounter1Reload = 0x8080F054u;
constexpr std::uint32_t kCounter1Control = 0x8080F056u;
constexpr std::uint16_t kRelease = 0x0001;
constexpr std::uint16_t kSysconBits = 0x000C;
constexpr std::uint16_t kFailoverSource = 0x0080;
constexpr std::uint16_t kCounter1Source = 0x0100;
constexpr std::uint16_t kEtherType = 0x88B5;  // local experimental
constexpr std::uint32_t kFrameTimer = 0x8080F028u;
constexpr std::uint32_t kBias = 0x8080F020u;
constexpr std::uint32_t kBiasLoad = 0x8080F022u;
constexpr std::int64_t kFrameNs = 5'000'000;

struct Attached {
  LinkTransport* link = nullptr;
  PairHardware* hardware = nullptr;
  int unit = 0;
  bool heldRole = false;
  std::uint32_t counterArm = 0;  // a disarm or a new arming outdates the pending expiry
  // The FPGA's 5 ms frames run from this phase of the emulator's time (0: with its clock
  // interrupt). A loaded bias moves them, and stays withdrawable until the frame it moved ends.
  std::int64_t framePhaseNs = 0;
  std::int64_t loadedBiasNs = 0;
  std::int64_t loadedUntilNs = 0;
  std::mutex queueLock;
  std::deque<std::vector<std::uint8_t>> received;
  SEM_ID arrived = 0;
};
Attached* live = nullptr;

bool isPrimary(const PairHardware& hw, int unit) { return (hw.latchedDip(unit) & 7u) == 1u; }

// The registers as this unit's FPGA shows the pair; the role change interrupts the CPU.
void refresh() {
  if (live == nullptr) return;
  const PairHardware& hw = *live->hardware;
  std::uint16_t status = fpga::peek(kStatus) & static_cast<std::uint16_t>(~0x0003u);
  for (int unit = 0; unit < 2; ++unit)
    if (hw.healthy(unit)) status |= isPrimary(hw, unit) ? 0x0002 : 0x0001;
  fpga::poke(kStatus, status);
  fpga::poke(kReason, hw.failoverReason());
  const bool holds = hw.roleOwner() == live->unit;
  std::uint16_t control = fpga::peek(kControl) & static_cast<std::uint16_t>(~kSysconBits);
  // A release that a store takes later than the write is taken when the role leaves. A refusal
  // set while the partner held the role ends as the role arrives: the controller then hands it
  // back by setting the request again, and a register written back as it was read (the failover
  // test's pulse) must not pass on a role that has just come.
  if (live->heldRole != holds) control &= static_cast<std::uint16_t>(~kRelease);
  fpga::poke(kControl, holds ? static_cast<std::uint16_t>(control | kSysconBits) : control);
  if (holds != live->heldRole) {
    live->heldRole = holds;
    board::raiseSources(kFailoverSource);
  }
}

std::int64_t emulatorNs() {
  Emulator* emu = Emulator::instance();
  return emu != nullptr ? emu->nowNs() : 0;
}

std::int64_t intoFrame(std::int64_t now) {
  const std::int64_t into = (now - live->framePhaseNs) % kFrameNs;
  return into < 0 ? into + kFrameNs : into;
}

// Elapsed time of the current frame in 0.5 us units.
std::uint16_t frameTimer() { return live != nullptr ? static_cast<std::uint16_t>(intoFrame(emulatorNs()) / 500) : 0; }

// A positive bias (microseconds) holds the frame timer back: this unit's frames begin that much
// later. A load of 0 withdraws what the running frame was given.
void loadBias(std::uint16_t load) {
  const std::int64_t now = emulatorNs();
  if (now >= live->loadedUntilNs) live->loadedBiasNs = 0;
  if (load == 1) {
    const std::int64_t bias = static_cast<std::int16_t>(fpga::peek(kBias)) * 1000LL;
    live->framePhaseNs += bias;
    live->loadedBiasNs += bias;
    live->loadedUntilNs = now - intoFrame(now) + kFrameNs;
  } else if (load == 0) {
    live->framePhaseNs -= live->loadedBiasNs;
    live->loadedBiasNs = 0;
  }
}

void counterExpired(std::uint32_t arm) {
  if (live != nullptr && arm == live->counterArm) board::raiseSources(kCounter1Source);
}

}  // namespace

namespace detail_pair {
void onWrite(std::uint32_t address, std::uint16_t value) {
  if (live == nullptr) return;
  if (address == kControl && (value & kRelease)) {
    const bool holds = live->hardware->roleOwner() == live->unit;
    live->hardware->requestRelease(live->unit);
    // The hardware takes a release that moved the role; a refusal stays set.
    if (holds && live->hardware->roleOwner() != live->unit)
      fpga::poke(kControl, static_cast<std::uint16_t>(fpga::peek(kControl) & ~kRelease));
    refresh();
  } else if (address == kService) {
    live->hardware->setInService(live->unit, value == 0);
  } else if (address == kBiasLoad) {
    loadBias(value);
  } else if (address == kCounter1Control) {
    const std::uint32_t arm = ++live->counterArm;
    if (value == 3) {
      Emulator* emu = Emulator::instance();
      const std::int64_t ns = static_cast<std::int64_t>(fpga::peek(kCounter1Reload)) * 500;
      if (emu != nullptr) emu->raiseAt(emu->nowNs() + ns, "counter 1", [arm] { counterExpired(arm); });
    }
  }
}
}  // namespace detail_pair

InProcessPairHardware::InProcessPairHardware(std::uint32_t latched0, std::uint32_t latched1)
    : dip_{latched0, latched1}, latched_{latched0, latched1} {}

bool InProcessPairHardware::healthy(int unit) const {
  std::lock_guard g(lock_);
  return healthy_[unit & 1];
}
void InProcessPairHardware::setHealthy(int unit, bool healthy) {
  {
    std::lock_guard g(lock_);
    healthy_[unit & 1] = healthy;
    // A unit that loses its health loses the role to a healthy partner in service.
    if (!healthy && owner_ == (unit & 1) && mayTakeRole((unit & 1) ^ 1)) {
      owner_ = (unit & 1) ^ 1;
      reason_ = 0x0002;
    }
  }
  notify();
}
int InProcessPairHardware::roleOwner() const {
  std::lock_guard g(lock_);
  return owner_;
}
void InProcessPairHardware::setRoleOwner(int unit) {
  {
    std::lock_guard g(lock_);
    owner_ = unit;
  }
  notify();
}
void InProcessPairHardware::requestRelease(int unit) {
  {
    std::lock_guard g(lock_);
    if (owner_ != unit || !mayTakeRole(unit ^ 1)) return;
    owner_ = unit ^ 1;
    reason_ = 0x0001;
  }
  notify();
}
void InProcessPairHardware::setInService(int unit, bool inService) {
  {
    std::lock_guard g(lock_);
    inService_[unit & 1] = inService;
  }
  notify();
}
std::uint16_t InProcessPairHardware::failoverReason() const {
  std::lock_guard g(lock_);
  return reason_;
}
std::uint32_t InProcessPairHardware::dip(int unit) const {
  std::lock_guard g(lock_);
  return dip_[unit & 1];
}
void InProcessPairHardware::setDip(int unit, std::uint32_t present) {
  {
    std::lock_guard g(lock_);
    dip_[unit & 1] = present;
  }
  notify();
}
std::uint32_t InProcessPairHardware::latchedDip(int unit) const {
  std::lock_guard g(lock_);
  return latched_[unit & 1];
}
void InProcessPairHardware::addListener(std::function<void()> changed) {
  std::lock_guard g(lock_);
  listeners_.push_back(std::move(changed));
}
void InProcessPairHardware::notify() {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard g(lock_);
    listeners = listeners_;
  }
  for (auto& l : listeners) l();
}

LoggedFrame describeFrame(const std::uint8_t* wire, int wireLength, int fromUnit, int group, std::int64_t atNs) {
  auto u32 = [wire](int at) {
    return static_cast<std::uint32_t>(wire[at]) << 24 | static_cast<std::uint32_t>(wire[at + 1]) << 16 |
           static_cast<std::uint32_t>(wire[at + 2]) << 8 | wire[at + 3];
  };
  const bool header = wireLength >= kEthernetHeader + 12;
  LoggedFrame f{atNs, fromUnit, group, wireLength - kEthernetHeader + kReservedBytes, header ? u32(kEthernetHeader + 8) : 0u,
                header ? static_cast<std::uint16_t>(wire[kEthernetHeader + 2] << 8 | wire[kEthernetHeader + 3])
                       : std::uint16_t{0},
                {}};
  constexpr int kPayload = kEthernetHeader + 32;  // the producer header on the wire, reserved bytes not sent
  for (int w = 0; w < 16 && kPayload + 4 * w + 4 <= wireLength; ++w) f.words[w] = u32(kPayload + 4 * w);
  return f;
}

namespace {
std::int64_t now() {
  Emulator* emu = Emulator::instance();
  return emu ? emu->nowNs() : 0;
}
}  // namespace

bool InProcessPairLink::send(int group, const std::uint8_t* frame, int length) {
  log.push_back(describeFrame(frame, length, 0, group, now()));
  if (connected) toPartner.emplace_back(frame, frame + length);
  return true;
}

void InProcessPairLink::sendAsPartner(int group, const std::uint8_t* frame, int length) {
  std::vector<std::uint8_t> wire(kEthernetHeader, 0);
  wire[5] = static_cast<std::uint8_t>(group);
  wire[12] = kEtherType >> 8;
  wire[13] = kEtherType & 0xFF;
  wire.insert(wire.end(), frame + kReservedBytes, frame + length);
  log.push_back(describeFrame(wire.data(), static_cast<int>(wire.size()), 1, group, now()));
  if (connected) deliver(wire.data(), static_cast<int>(wire.size()));
}

void attach(LinkTransport* link, PairHardware* hardware, int unit) {
  detach();
  live = new Attached;
  live->link = link;
  live->hardware = hardware;
  live->unit = unit;
  live->arrived = semCCreate(SEM_Q_FIFO, 0);
  hardware->addListener([] { refresh(); });
  live->heldRole = hardware->roleOwner() == unit;
  refresh();
  fpga::setCountedRegister(kFrameTimer, [] { return frameTimer(); });
  if (Emulator* emu = Emulator::instance()) {
    emu->addSymbol("QMResolveRawMulticastNetworkAddress", reinterpret_cast<void*>(&QMResolveRawMulticastNetworkAddress));
    // The operating system's network task, whose priority the redundancy raises and restores.
    if (taskNameToId("tNet0") == ERROR) emu->spawn("tNet0", 20, [] { taskSuspend(0); });
  }
}

// The receive semaphore is left to the emulator: a receiver waiting on it waits on, as on a link
// that has gone quiet, instead of spinning on a refused wait.
void detach() {
  if (live == nullptr) return;
  fpga::setCountedRegister(kFrameTimer, nullptr);
  delete live;
  live = nullptr;
}

void deliver(const std::uint8_t* frame, int length) {
  if (live == nullptr || length < 0 || length > kMaxReceive) return;
  {
    std::lock_guard g(live->queueLock);
    live->received.emplace_back(frame, frame + length);
    // A full ring gives up its oldest frame for the newest, and the count of frames waiting stays.
    if (live->received.size() > kReceiveRing) {
      live->received.pop_front();
      return;
    }
  }
  semGive(live->arrived);
}

// The DIP switches of this unit, when a pair is attached.
bool dipSwitches(bool latched, std::uint32_t* value) {
  if (live == nullptr) return false;
  *value = latched ? live->hardware->latchedDip(live->unit) : live->hardware->dip(live->unit);
  return true;
}

}  // namespace vx::pair

std::int32_t QMSendRawBuff(std::int32_t interface, std::uint8_t* frame, std::int32_t length, std::int32_t,
                           std::int32_t, std::uint8_t* address) {
  using namespace vx::pair;
  if (interface != 3 || live == nullptr || frame == nullptr || address == nullptr || length < kReservedBytes ||
      length - kReservedBytes + kEthernetHeader > kMaxReceive)
    return -1;
  std::vector<std::uint8_t> wire(address, address + 6);
  wire.resize(kEthernetHeader, 0);
  wire[11] = static_cast<std::uint8_t>(live->unit + 1);
  wire[12] = 0x88;
  wire[13] = 0xB5;
  wire.insert(wire.end(), frame + kReservedBytes, frame + length);
  return live->link->send(address[5], wire.data(), static_cast<int>(wire.size())) ? 0 : -1;
}

std::int32_t QMRecvRawBuff(std::int32_t interface, std::int32_t timeout, std::uint8_t* buffer) {
  using namespace vx::pair;
  constexpr std::int32_t kNothing = static_cast<std::int32_t>(0x8000000Fu);
  if (interface != 3 || buffer == nullptr) return kNothing;
  // No link: nothing ever arrives, and a receiver without a time limit waits for good.
  if (live == nullptr) {
    if (timeout < 0) static_cast<void>(vx::taskSuspend(0));
    return kNothing;
  }
  Attached* at = live;
  if (vx::semTake(at->arrived, timeout < 0 ? vx::WAIT_FOREVER : timeout) != vx::OK || live != at) return kNothing;
  std::lock_guard g(at->queueLock);
  if (at->received.empty()) return kNothing;
  std::vector<std::uint8_t> frame = std::move(at->received.front());
  at->received.pop_front();
  std::memcpy(buffer, frame.data(), frame.size());
  return static_cast<std::int32_t>(frame.size());
}

std::int32_t QMResolveRawMulticastNetworkAddress(std::int32_t group, std::uint8_t* address, std::int32_t) {
  if ((group != 1 && group != 2) || address == nullptr) return -1;
  const std::uint8_t mac[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, static_cast<std::uint8_t>(group)};
  std::memcpy(address, mac, sizeof mac);
  return 0;
}
