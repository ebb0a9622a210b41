/*
 * Sends one stored code per timer period, in ascending order and then round again. The timer
 * callback runs tick(), which picks the code and hands it to sendCode(), then arms the next
 * period. The code table is shared with the setters, which change it under the interrupt lock.
 */
#include "sim/kb7/kb7_node.h"

#include "canopen/canbytes.h"
#include "image/emulator.h"
#include "sim/canopen/intlock.h"

namespace sim {

namespace {
constexpr std::uint16_t kPdoBase = 0x180;
constexpr std::uint8_t kOperational = 5;
}  // namespace

Kb7Node::Kb7Node(int bus, std::uint8_t nodeId) : CanOpenNode(bus, nodeId), token_(std::make_shared<Token>(Token{this})) {
  addTransmitPdo(static_cast<std::uint16_t>(kPdoBase + nodeId), std::vector<std::uint8_t>(8, 0), 0);
}

Kb7Node::~Kb7Node() {
  IntLock lock;
  // A callback still queued finds the token gone or this null, and neither sends nor re-arms.
  token_->node = nullptr;
}

void Kb7Node::start() {
  powerOn();
  IntLock lock;
  arm();
}

void Kb7Node::setCode(std::uint8_t code, std::uint16_t value1, std::int32_t value2) {
  IntLock lock;
  codes_[code] = {value1, value2};
}

void Kb7Node::clearCodes() {
  IntLock lock;
  codes_.clear();
}

void Kb7Node::sendCode(std::uint8_t code) {
  if (state() != kOperational) return;
  std::vector<std::uint8_t> data(8, 0);
  data[0] = code;
  const auto it = codes_.find(code);
  // A code without stored values still goes out, with zeros for both.
  if (it != codes_.end()) {
    canbytes::putU16(&data[1], it->second.first);
    canbytes::putU32(&data[3], static_cast<std::uint32_t>(it->second.second));
  }
  const auto cob = static_cast<std::uint16_t>(kPdoBase + nodeId());
  setTransmitData(cob, data);
  sendPdo(cob);
  ++sent_;
}

void Kb7Node::arm() {
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr) return;
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + kPeriodNs, "KB-7 message", [token] {
    auto t = token.lock();
    if (!t || !t->node) return;
    t->node->tick();
    t->node->arm();
  });
}

// The next code after the last one sent, round the codes it has.
void Kb7Node::tick() {
  if (silent_ || codes_.empty()) return;
  // Keeping a number rather than an iterator lets codes come and go between ticks. With codes 3, 7
  // and 20, next_ runs 0, 4, 8, 21; nothing is at or above 21, so 3 follows. After code 255 it
  // wraps to 0.
  auto it = codes_.lower_bound(next_);
  if (it == codes_.end()) it = codes_.begin();
  const std::uint8_t code = it->first;
  next_ = static_cast<std::uint8_t>(code + 1);
  sendCode(code);
}

}  // namespace sim
