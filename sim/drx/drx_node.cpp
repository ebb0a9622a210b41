/*
 * Steps a modelled actuator toward its last demand and reports the result on the CAN bus. Two
 * self-renewing emulator timers drive it: the fast one moves the position and then sends messages
 * 1 and 2, the slow one sends 3 to 7. onFrame stores the demand and command byte that later ticks
 * read, answers identity uploads itself and passes the rest, demand frames included, to
 * CanOpenNode.
 */
#include "sim/drx/drx_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canopen/canbytes.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "sim/canopen/intlock.h"

namespace sim {

namespace {

// Indexed by message number, so slot 0 is a filler: message 3 of node 5 goes out as 0x380 + 5 =
// 0x385.
constexpr std::uint16_t kMessageBase[8] = {0, 0x180, 0x280, 0x380, 0x480, 0x1E0, 0x2E0, 0x3E0};
constexpr std::uint16_t kDemandBase = 0x200, kSdoRequestBase = 0x600;
constexpr std::uint16_t kIdentityIndex = 0x1018;
constexpr std::uint16_t kGainsBase = 0x300, kFixed1Base = 0x400, kFixed2Base = 0x500, kFixed3Base = 0x260;
constexpr double kFeedbackVolts = 5.0;
constexpr std::uint16_t kActuatorOhms = 40;
constexpr std::uint16_t kCalibrated = 5, kRunMode = 2;

using Lock = IntLock;

// Saturates before the cast, since converting a double outside the 16-bit range is undefined.
// Position 50 with offset 10 gives 60 * 546.125 = 32767.5, rounded to 32768; 110 gives 65535.
std::uint16_t code(double value, double offset, double perUnit) {
  const double c = std::round((value + offset) * perUnit);
  return static_cast<std::uint16_t>(std::clamp(c, 0.0, 65535.0));
}

void putFloat(std::uint8_t* p, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  canbytes::putU32(p, bits);
}

}  // namespace

DrxNode::DrxNode(int bus, std::uint8_t nodeId)
    : CanOpenNode(bus, nodeId), bus_(bus), token_(std::make_shared<Token>(Token{this})) {
  for (std::uint16_t base : {kGainsBase, kFixed1Base, kFixed2Base, kFixed3Base})
    addReceivePdo(static_cast<std::uint16_t>(base + nodeId));
}

DrxNode::~DrxNode() {
  Lock lock;
  // Callbacks still queued in the emulator hold only a weak reference to the token; they give up
  // when it is gone or its node is null.
  token_->node = nullptr;
}

// Call once: each call adds a pair of timers, and a second fast one would double the actuator's
// speed.
void DrxNode::start() {
  powerOn();
  Lock lock;
  arm(kFastPeriodNs, true);
  arm(kSlowPeriodNs, false);
}

void DrxNode::setIdentity(std::uint32_t vendor, std::uint32_t product, std::uint32_t revision, std::uint32_t serial) {
  Lock lock;
  identity_[0] = vendor;
  identity_[1] = product;
  identity_[2] = revision;
  identity_[3] = serial;
}

void DrxNode::setShortIdentityReply(bool shortReply) { shortReply_ = shortReply; }

// An expedited upload reply of the value's four bytes, its low byte alone (0x4F), or an abort.
void DrxNode::answerIdentity(std::uint8_t sub) {
  vx::can::Frame f;
  f.cobId = static_cast<std::uint16_t>(0x580 + nodeId());
  f.length = 8;
  canbytes::putU16(&f.data[1], kIdentityIndex);
  f.data[3] = sub;
  // onFrame lets only sub 1 .. 4 through; 0 would index before the array.
  const std::uint32_t value = identity_[sub - 1];
  if (abortCode_ != 0) {
    f.data[0] = 0x80;
    canbytes::putU32(&f.data[4], abortCode_);
  } else if (shortReply_) {
    f.data[0] = 0x4F;
    f.data[4] = static_cast<std::uint8_t>(value);
  } else {
    f.data[0] = 0x43;
    canbytes::putU32(&f.data[4], value);
  }
  vx::can::send(bus_, this, f);
}

void DrxNode::stopMessage(int message, bool stopped) {
  if (message >= 1 && message <= 7) stopped_[message] = stopped;
}

void DrxNode::setSilent(bool silent) {
  // Covers the timed messages and the identity replies made here; the base class has its own flag
  // for SDO answers.
  silent_ = silent;
  setSdoSilent(silent);
}

void DrxNode::arm(std::int64_t periodNs, bool fast) {
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr) return;
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + periodNs, fast ? "DRX fast messages" : "DRX slow messages", [token, periodNs, fast] {
    auto t = token.lock();
    if (!t || !t->node) return;
    t->node->tick(fast);
    // Renewed even when the tick sent nothing, so a silenced node resumes by itself.
    t->node->arm(periodNs, fast);
  });
}

void DrxNode::tick(bool fast) {
  if (fast) {
    // A shut-down DRX drives its actuator closed.
    const double target = (command_ & 0x01) != 0 ? 0.0 : demand_;
    // 200 percent/s * 0.02 s = 4 percent a tick: 0 to 100 takes 25 ticks, and min/max keep the
    // last step from overshooting.
    const double step = kStrokePerSecond * static_cast<double>(kFastPeriodNs) * 1e-9;
    position_ = target > position_ ? std::min(target, position_ + step) : std::max(target, position_ - step);
  }
  // Tested after the move, so the actuator keeps travelling while the node is silent or not
  // operational.
  if (silent_ || state() != 5) return;
  if (fast) {
    sendMessage(1);
    sendMessage(2);
    return;
  }
  for (int m = 3; m <= 7; ++m) sendMessage(m);
}

void DrxNode::sendMessage(int m) {
  if (stopped_[m]) return;
  vx::can::Frame f;
  f.cobId = static_cast<std::uint16_t>(kMessageBase[m] + nodeId());
  f.length = 8;
  const double target = (command_ & 0x01) != 0 ? 0.0 : demand_;
  const double currentMa = std::clamp(10.0 * (target - position_), -250.0, 250.0);
  std::uint8_t* d = f.data;
  switch (m) {
    case 1:
      canbytes::putU16(d, code(std::clamp(position_, -10.0, 110.0), 10.0, 546.125));
      canbytes::putU16(d + 2, code(currentMa, 250.0, 1.0 / 0.00762951));
      canbytes::putU16(d + 4, status_);
      canbytes::putU16(d + 6, sensors_);
      break;
    case 2:
      for (int k = 0; k < 4; ++k) canbytes::putU16(d + 2 * k, code(kFeedbackVolts, 0.0, 2048.0));
      break;
    case 3:
      putFloat(d, 0.0);
      putFloat(d + 4, demand_);
      break;
    case 4:
      // Message 3 carries the demand as received, this one the target in force; they can differ
      // while command bit 0 is set.
      putFloat(d, target);
      putFloat(d + 4, currentMa);
      break;
    case 5:
      putFloat(d, position_);
      putFloat(d + 4, position_);
      break;
    case 6:
      canbytes::putU16(d, kActuatorOhms);
      canbytes::putU16(d + 2, kCalibrated);
      canbytes::putU16(d + 4, kRunMode);
      canbytes::putU16(d + 6, activeDemand_);
      break;
    default:
      canbytes::putU16(d, faults_);
      break;
  }
  vx::can::send(bus_, this, f);
}

void DrxNode::onFrame(int bus, const vx::can::Frame& f) {
  if (state() == 5 && f.cobId == kDemandBase + nodeId() && f.length >= 3) {
    // Inverse of the position scaling in message 1: word 0 is -10 percent, 65535 is 110.
    demand_ = canbytes::getU16(f.data) / 546.125 - 10.0;
    command_ = f.data[2];
    ++demandFrames_;
  }
  if (state() != 0 && state() != 4 && f.cobId == kSdoRequestBase + nodeId() && f.length >= 4 && f.data[0] == 0x40 &&
      canbytes::getU16(&f.data[1]) == kIdentityIndex && f.data[3] >= 1 && f.data[3] <= 4) {
    if (!silent_) answerIdentity(f.data[3]);
    return;
  }
  CanOpenNode::onFrame(bus, f);
}

}  // namespace sim
