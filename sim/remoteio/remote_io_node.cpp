/*
 * Simulates a remote I/O module on top of CanOpenNode, which keeps the dictionary and the node
 * state. Frames enter through onFrame, which handles resets and refused objects itself, lets the
 * base class do the rest and then acts on what changed: new timer settings, a new state or new
 * outputs. Sending, booting and the output watchdog run as emulator events. A scheduled event is
 * not withdrawn; it carries the generation number it was scheduled under and does nothing once
 * that counter has moved on. Events reach the node through a weak token, so they may outlive it.
 */
#include "sim/remoteio/remote_io_node.h"

#include <algorithm>
#include <string>

#include "canopen/canbytes.h"
#include "image/emulator.h"
#include "sim/canopen/intlock.h"

namespace sim {

namespace {

constexpr std::uint8_t kOperational = 5;
constexpr std::uint16_t kIdentity = 0x1018, kDeviceName = 0x1008, kSoftwareVersion = 0x100A;
constexpr std::uint16_t kModuleCode = 0x2000, kErrorRegister = 0x1001, kTemperature = 0x2212;
constexpr std::uint16_t kPortMode = 0x2264, kHeartbeat = 0x1017, kStore = 0x1010, kChannelValue = 0x2268;
constexpr std::uint16_t kEventTimerBase = 0x1800, kSensorType = 0x2269, kSensorUnits = 0x6430;
// The same sub-index holds the event timer of a transmit PDO and the watchdog time of a receive
// PDO.
constexpr std::uint8_t kTimerSub = 5;
constexpr std::uint8_t kTemperatureByte = 65;  // 25 degC: the controller subtracts 40
constexpr std::uint8_t kPortB = 1;
constexpr std::uint32_t kNoSuchObject = 0x06020000;

struct KindInfo {
  std::uint32_t moduleCode;
  int channels;
  const char* deviceName;
};

KindInfo info(RemoteIoKind kind) {
  switch (kind) {
    case RemoteIoKind::AnalogIo: return {0x6001, 10, "ZN-AIO-10C"};
    case RemoteIoKind::Rtd: return {0x1001, 8, "ZN-RTD-8C"};
    case RemoteIoKind::DiscreteInputs: return {0x5001, 16, "ZN-BI-16C"};
    case RemoteIoKind::RelayOutputs: return {0x4001, 16, "ZN-BO-16C"};
  }
  return {0, 0, ""};
}

// Transmit PDO 1 gives 0x180 and PDO 4 gives 0x480; the callers add the node id.
std::uint16_t cobBase(int tpdo) { return static_cast<std::uint16_t>(0x80 + 0x100 * tpdo); }

}  // namespace

std::uint32_t RemoteIoNode::moduleCode(RemoteIoKind kind) { return info(kind).moduleCode; }
int RemoteIoNode::channelCount(RemoteIoKind kind) { return info(kind).channels; }

// Nodes 1 and 2, and any number outside 1 to 5, fall to the default and are analog.
RemoteIoKind RemoteIoNode::kindOfNode(int node) {
  switch (node) {
    case 3: return RemoteIoKind::Rtd;
    case 4: return RemoteIoKind::DiscreteInputs;
    case 5: return RemoteIoKind::RelayOutputs;
    default: return RemoteIoKind::AnalogIo;
  }
}

RemoteIoNode::RemoteIoNode(int bus, std::uint8_t nodeId, RemoteIoKind kind)
    : CanOpenNode(bus, nodeId), kind_(kind), token_(std::make_shared<Token>(Token{this})) {
  // Each entry is PDO number, readback or input, first word, word count. {3, false, 4, 4} sends
  // inputs_[4] to inputs_[7], which are channels 5 to 8, in PDO 3.
  switch (kind) {
    case RemoteIoKind::AnalogIo: tpdos_ = {{2, false, 0, 4}, {3, false, 4, 4}, {4, true, 0, 2}}; break;
    case RemoteIoKind::Rtd: tpdos_ = {{2, false, 0, 4}, {3, false, 4, 4}}; break;
    case RemoteIoKind::DiscreteInputs: tpdos_ = {{1, false, 0, 1}}; break;
    case RemoteIoKind::RelayOutputs: tpdos_ = {{1, true, 0, 1}}; break;
  }
  // armTpdo indexes this by slot, so it must be as long as tpdos_ before the first frame arrives.
  tpdoGeneration_.assign(tpdos_.size(), 0);
  for (const Tpdo& t : tpdos_)
    addTransmitPdo(static_cast<std::uint16_t>(cobBase(t.number) + nodeId), std::vector<std::uint8_t>(2 * t.words), 0);

  const KindInfo k = info(kind);
  setIdentity(0x0000ABCD, k.moduleCode, 0x00020007, 1000u + nodeId);
  setText(kDeviceName, 0, k.deviceName);
  setText(kSoftwareVersion, 0, "V2.07");
  setU32(kModuleCode, 0, k.moduleCode, false);
  setU8(kErrorRegister, 0, 0, false);
  setU8(kTemperature, 0, kTemperatureByte, false);
  setU8(kPortMode, 1, 1);
  setU8(kPortMode, 2, kPortB, false);
  setU16(kHeartbeat, 0, 0);
  setU32(kStore, 1, 0);
  // All four timers exist on every kind, even one with a single transmit PDO, because refused()
  // aborts a download to an object the dictionary lacks. A timer without a matching PDO is stored
  // and has no effect.
  for (int t = 1; t <= 4; ++t) setU16(static_cast<std::uint16_t>(kEventTimerBase + t - 1), kTimerSub, 0);
  if (watchdogIndex() != 0) setU16(watchdogIndex(), kTimerSub, 0);
  // The analog node counts 10 channels, but only its 8 inputs have a value object; the discrete
  // and relay nodes have none.
  const int valueChannels = kind == RemoteIoKind::AnalogIo ? 8 : kind == RemoteIoKind::Rtd ? 8 : 0;
  for (int c = 1; c <= valueChannels; ++c) setU16(kChannelValue, static_cast<std::uint8_t>(c), 0, false);
  if (kind == RemoteIoKind::Rtd) {
    for (int c = 1; c <= 8; ++c) {
      setU8(kSensorType, static_cast<std::uint8_t>(c), 0);
      setU32(kSensorUnits, static_cast<std::uint8_t>(c), 0);
    }
  }
}

RemoteIoNode::~RemoteIoNode() {
  // An event that has already locked the token still finds a null node here and returns.
  IntLock lock;
  token_->node = nullptr;
}

void RemoteIoNode::start() { powerOn(); }

void RemoteIoNode::setIdentity(std::uint32_t vendor, std::uint32_t product, std::uint32_t revision,
                               std::uint32_t serial) {
  const std::uint32_t values[4] = {vendor, product, revision, serial};
  for (std::uint8_t sub = 1; sub <= 4; ++sub) setU32(kIdentity, sub, values[sub - 1], false);
}

// Changes the stored word only; it goes out when the event timer of its PDO next fires. Channels
// outside 1 to 16 are ignored, and the dictionary copy is updated only on kinds that have the
// value object.
void RemoteIoNode::setInputWord(int channel, std::uint16_t raw) {
  if (channel < 1 || channel > 16) return;
  IntLock lock;
  inputs_[channel - 1] = raw;
  if (has(kChannelValue, static_cast<std::uint8_t>(channel)))
    setU16(kChannelValue, static_cast<std::uint8_t>(channel), raw, false);
}

std::uint16_t RemoteIoNode::inputWord(int channel) const {
  return channel >= 1 && channel <= 16 ? inputs_[channel - 1] : 0;
}

void RemoteIoNode::setDiscreteInputs(std::uint16_t bits) { setInputWord(1, bits); }

std::uint16_t RemoteIoNode::outputWord(int output) const {
  return output >= 1 && output <= 2 ? outputs_[output - 1] : 0;
}

std::uint16_t RemoteIoNode::eventTimerMs(int tpdo) const {
  return static_cast<std::uint16_t>(u32(static_cast<std::uint16_t>(kEventTimerBase + tpdo - 1), kTimerSub));
}

std::uint16_t RemoteIoNode::watchdogMs() const {
  return watchdogIndex() == 0 ? 0 : static_cast<std::uint16_t>(u32(watchdogIndex(), kTimerSub));
}

std::uint8_t RemoteIoNode::sensorType(int channel) const {
  return static_cast<std::uint8_t>(u32(kSensorType, static_cast<std::uint8_t>(channel)));
}

std::uint32_t RemoteIoNode::sensorUnits(int channel) const {
  return u32(kSensorUnits, static_cast<std::uint8_t>(channel));
}

void RemoteIoNode::setSilent(bool silent) {
  IntLock lock;
  silent_ = silent;
  setMuted(silent);
}

void RemoteIoNode::setModuleCode(std::uint32_t code) { setU32(kModuleCode, 0, code, false); }
void RemoteIoNode::setErrorRegister(std::uint8_t value) { setU8(kErrorRegister, 0, value, false); }

// A second call for the same object and sub-index replaces the first code.
void RemoteIoNode::abortObject(std::uint16_t index, int sub, std::uint32_t code) {
  IntLock lock;
  refusals_[{index, sub}] = code;
}

// Code 0 makes refused() swallow the request without sending an abort.
void RemoteIoNode::ignoreObject(std::uint16_t index, int sub) { abortObject(index, sub, 0); }

void RemoteIoNode::clearObjectFaults() {
  IntLock lock;
  refusals_.clear();
}

// Zero means that the kind has no watchdog; watchdogMs() then reports 0 and the constructor
// creates no object.
std::uint16_t RemoteIoNode::watchdogIndex() const {
  switch (kind_) {
    case RemoteIoKind::AnalogIo: return 0x1403;
    case RemoteIoKind::RelayOutputs: return 0x1400;
    default: return 0;
  }
}

std::uint16_t RemoteIoNode::rpdoCobId() const {
  switch (kind_) {
    case RemoteIoKind::AnalogIo: return static_cast<std::uint16_t>(0x500 + nodeId());
    case RemoteIoKind::RelayOutputs: return static_cast<std::uint16_t>(0x200 + nodeId());
    default: return 0;
  }
}

// The order matters: a reset ends the handling at once, a refused request must not reach the base
// class, which could answer it too, and the checks after the base call rely on the state and
// dictionary it has just updated.
void RemoteIoNode::onFrame(int bus, const vx::can::Frame& f) {
  if (silent_ || state() == 0) return;
  // A target of 0 in the second byte addresses every node on the bus.
  if (f.cobId == 0 && f.length >= 2 && (f.data[1] == 0 || f.data[1] == nodeId()) &&
      (f.data[0] == 0x81 || f.data[0] == 0x82))
    return reset();
  if (f.cobId == 0x600 + nodeId() && refused(f)) return;
  const std::uint8_t before = state();
  const std::size_t downloadsBefore = downloads().size();
  CanOpenNode::onFrame(bus, f);
  // The base class has stored these values by now, so applyDownload can read them back from the
  // dictionary. Comparing the list's length before and after picks out the downloads of this frame
  // alone.
  for (std::size_t k = downloadsBefore; k < downloads().size(); ++k) applyDownload(downloads()[k]);
  // Entering operational starts the event timers; leaving it cancels them, since armTpdo raises
  // the generation even when it schedules nothing.
  if (state() != before) armAllTpdos();
  if (state() == kOperational && f.cobId == rpdoCobId() && rpdoCobId() != 0) takeOutputs(f);
}

// An initiating request for a refused object: the abort, or nothing. A download of an object the
// node has not got is refused too.
bool RemoteIoNode::refused(const vx::can::Frame& f) {
  // The top three bits tell the request type: 0x2B >> 5 is 1, a download, and 0x40 >> 5 is 2, an
  // upload. Later segments of a running transfer have other values and pass through.
  const int command = f.data[0] >> 5;
  if (f.length < 4 || (command != 1 && command != 2)) return false;
  const std::uint16_t index = canbytes::getU16(&f.data[1]);
  const std::uint8_t sub = f.data[3];
  if (command == 1 && !has(index, sub)) {
    sdoAbort(index, sub, kNoSuchObject);
    return true;
  }
  auto it = refusals_.find({index, sub});
  // An entry for the exact sub-index wins over one for kAnySub.
  if (it == refusals_.end()) it = refusals_.find({index, kAnySub});
  if (it == refusals_.end()) return false;
  if (it->second != 0) sdoAbort(index, sub, it->second);
  return true;
}

// Takes the node down and schedules its boot. Outputs drop at once, and raising the watchdog
// generation keeps a pending expiry from being counted after the reset. With no emulator running,
// the node stays off.
void RemoteIoNode::reset() {
  powerOff();
  outputs_[0] = outputs_[1] = 0;
  ++watchdogGeneration_;
  armAllTpdos();
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr) return;
  // A second reset within the boot delay outdates the first boot event, so there is one boot,
  // timed from the latest reset.
  const std::uint32_t generation = ++bootGeneration_;
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + bootDelayNs_, "remote node boot", [token, generation] {
    auto t = token.lock();
    if (!t || !t->node || t->node->bootGeneration_ != generation) return;
    t->node->powerOn();
    t->node->armAllTpdos();
  });
}

// Acts on the settings that need a running timer changed: the heartbeat and the event timers.
// Other objects are just read when used; a new watchdog time, for instance, counts from the next
// receive PDO.
void RemoteIoNode::applyDownload(std::pair<std::uint16_t, std::uint8_t> object) {
  const auto [index, sub] = object;
  if (index == kHeartbeat && sub == 0) {
    setHeartbeatMs(static_cast<std::uint16_t>(u32(kHeartbeat, 0)));
    return;
  }
  if (sub != kTimerSub || index < kEventTimerBase || index > kEventTimerBase + 3) return;
  // Index 0x1802 stands for PDO 3; the slot is found by PDO number because the two differ: on the
  // analog node PDO 3 is slot 1.
  for (std::size_t s = 0; s < tpdos_.size(); ++s)
    if (tpdos_[s].number == index - kEventTimerBase + 1) armTpdo(static_cast<int>(s));
}

void RemoteIoNode::armAllTpdos() {
  for (std::size_t s = 0; s < tpdos_.size(); ++s) armTpdo(static_cast<int>(s));
}

// A new countdown of the PDO's event timer from now; any running one is dropped.
void RemoteIoNode::armTpdo(int slot) {
  // Raised before the checks below, so that a period of 0 or a state other than operational also
  // stops the running countdown.
  const std::uint32_t generation = ++tpdoGeneration_[static_cast<std::size_t>(slot)];
  const std::uint16_t periodMs = eventTimerMs(tpdos_[static_cast<std::size_t>(slot)].number);
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr || periodMs == 0 || state() != kOperational) return;
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + periodMs * 1'000'000LL, "remote node PDO", [token, slot, generation] {
    auto t = token.lock();
    if (!t || !t->node) return;
    RemoteIoNode* n = t->node;
    // A newer armTpdo call has replaced this countdown; going on would leave two timers running
    // for one PDO.
    if (n->tpdoGeneration_[static_cast<std::size_t>(slot)] != generation) return;
    IntLock lock;
    n->sendTpdo(slot);
    // Each firing schedules the next, reading the period afresh from the dictionary.
    n->armTpdo(slot);
  });
}

void RemoteIoNode::sendTpdo(int slot) {
  const Tpdo& t = tpdos_[static_cast<std::size_t>(slot)];
  std::vector<std::uint8_t> data(2 * static_cast<std::size_t>(t.words));
  for (int w = 0; w < t.words; ++w) {
    // A broken readback reports 0 while the outputs themselves stay in force.
    std::uint16_t word = t.readback ? (readbackBroken_ ? 0 : outputs_[t.first + w]) : inputs_[t.first + w];
    canbytes::putU16(&data[2 * static_cast<std::size_t>(w)], word);
  }
  const auto cob = static_cast<std::uint16_t>(cobBase(t.number) + nodeId());
  // The data must be in place before sendPdo, which is given only the COB-ID.
  setTransmitData(cob, data);
  sendPdo(cob);
}

// The outputs of a receive PDO, in force until the next one or until the watchdog time runs out.
void RemoteIoNode::takeOutputs(const vx::can::Frame& f) {
  const int words = kind_ == RemoteIoKind::AnalogIo ? 2 : 1;
  // A short frame is ignored whole: it changes no output and does not refresh the watchdog.
  if (f.length < 2 * words) return;
  for (int w = 0; w < words; ++w) outputs_[w] = canbytes::getU16(&f.data[2 * w]);
  // The watchdog byte is optional: the analog node takes it from byte 4 of a frame of at least 5
  // bytes, and a shorter valid frame leaves the last one standing.
  if (f.length > 2 * words) watchdogByte_ = f.data[2 * words];
  ++outputFrames_;
  // Outdates the expiry scheduled by the previous frame, which is how a refresh holds the watchdog
  // off. With a limit of 0 none is scheduled and the outputs hold until the next frame or a reset.
  const std::uint32_t generation = ++watchdogGeneration_;
  const std::uint16_t limitMs = watchdogMs();
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr || limitMs == 0) return;
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + limitMs * 1'000'000LL, "remote node watchdog", [token, generation] {
    auto t = token.lock();
    if (!t || !t->node || t->node->watchdogGeneration_ != generation) return;
    IntLock lock;
    t->node->outputs_[0] = t->node->outputs_[1] = 0;
    ++t->node->expiries_;
  });
}

}  // namespace sim
