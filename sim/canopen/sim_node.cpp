/*
 * Simulates a CANopen node whose behaviour hangs on its NMT state: 0 is off, 127 pre-operational,
 * 5 operational and 4 stopped. Bus frames enter through onFrame, which sorts them by state and
 * COB-ID into NMT commands, SDO requests, SYNC and receive PDOs. SDO answers and SYNC-driven PDOs
 * leave through reply after the latency, whereas boot-up, heartbeat and event PDOs go straight to
 * send. Methods called from outside the bus take the interrupt lock before touching the
 * dictionary, PDO tables or state, which timer events and the bus also use.
 */
#include "sim/canopen/sim_node.h"

#include <algorithm>

#include "canopen/canbytes.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "sim/canopen/intlock.h"

namespace sim {

// Timer events hold this weakly instead of a bare node pointer, so one that fires after the node
// is gone finds either no object or a null node and does nothing.
struct CanOpenNode::Alive {
  CanOpenNode* node;
};

namespace {

using Lock = IntLock;

vx::can::Frame frameOf(std::uint16_t cob, std::initializer_list<std::uint8_t> bytes) {
  vx::can::Frame f;
  f.cobId = cob;
  for (std::uint8_t b : bytes) f.data[f.length++] = b;
  return f;
}

}  // namespace

CanOpenNode::CanOpenNode(int bus, std::uint8_t nodeId)
    : bus_(bus), nodeId_(nodeId), alive_(std::make_shared<Alive>(Alive{this})) {
  // Attached but still in state 0, the node ignores frames until powerOn.
  vx::can::attach(bus_, this);
}

CanOpenNode::~CanOpenNode() {
  Lock lock;
  // Cleared under the lock, so no pending event can reach the node while it is being taken apart.
  alive_->node = nullptr;
  vx::can::detach(bus_, this);
}

void CanOpenNode::powerOn() {
  Lock lock;
  bootUp();
}

void CanOpenNode::powerOff() {
  Lock lock;
  state_ = 0;
  segmenting_ = downloading_ = false;
  // The pending heartbeat event carries the old generation and will drop itself.
  ++heartbeatGeneration_;
}

void CanOpenNode::bootUp() {
  state_ = 127;
  segmenting_ = false;
  // The SYNC count starts afresh, so a PDO with a period of 3 goes out on the third SYNC counted
  // after boot-up.
  for (auto& [cob, t] : tpdos_) t.countdown = t.syncEvery;
  send(frameOf(static_cast<std::uint16_t>(0x700 + nodeId_), {0x00}));
  armHeartbeat();
}

void CanOpenNode::setHeartbeatMs(std::uint16_t ms) {
  Lock lock;
  heartbeatMs_ = ms;
  // setObject takes the interrupt lock again inside this one, so the locks have to nest.
  setU16(0x1017, 0, ms);
  armHeartbeat();
}

void CanOpenNode::armHeartbeat() {
  // Raised before the early return, so that a period of 0 also cancels the heartbeat already
  // scheduled. After a change from 1000 to 200 ms the older event sees a different generation and
  // ends, leaving a single chain.
  const std::uint32_t generation = ++heartbeatGeneration_;
  vx::Emulator* emu = vx::Emulator::instance();
  if (heartbeatMs_ == 0 || state_ == 0 || emu == nullptr) return;
  std::weak_ptr<Alive> alive = alive_;
  emu->raiseAt(emu->nowNs() + heartbeatMs_ * 1'000'000LL, "node heartbeat", [alive, generation] {
    auto a = alive.lock();
    if (!a || !a->node || a->node->heartbeatGeneration_ != generation) return;
    CanOpenNode* n = a->node;
    // Reads the state when the event fires, not when it was armed; each event then schedules its
    // successor.
    n->send(frameOf(static_cast<std::uint16_t>(0x700 + n->nodeId_), {n->state_}));
    n->armHeartbeat();
  });
}

void CanOpenNode::send(const vx::can::Frame& f) {
  if (!muted_) vx::can::send(bus_, this, f);
}

void CanOpenNode::reply(const vx::can::Frame& answer) {
  vx::can::Frame f = answer;
  // Only SDO answers are shifted, PDOs keep their COB-ID. Node 5 with offset 2 answers on 0x587
  // instead of 0x585; the mask keeps the identifier within 11 bits.
  if (f.cobId == 0x580 + nodeId_) f.cobId = static_cast<std::uint16_t>((f.cobId + nodeOffset_) & 0x7FF);
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr || latencyNs_ <= 0) return send(f);
  std::weak_ptr<Alive> alive = alive_;
  // The frame is captured by value, since the caller's is gone by then. Muting is checked in send,
  // so it also stops answers that are already waiting.
  emu->raiseAt(emu->nowNs() + latencyNs_, "node reply", [alive, f] {
    auto a = alive.lock();
    if (a && a->node) a->node->send(f);
  });
}

void CanOpenNode::setObject(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t> bytes, bool writable) {
  Lock lock;
  od_[{index, sub}] = {std::move(bytes), writable};
}

void CanOpenNode::setU8(std::uint16_t index, std::uint8_t sub, std::uint8_t v, bool writable) {
  setObject(index, sub, {v}, writable);
}

void CanOpenNode::setU16(std::uint16_t index, std::uint8_t sub, std::uint16_t v, bool writable) {
  std::vector<std::uint8_t> b(2);
  canbytes::putU16(b.data(), v);
  setObject(index, sub, b, writable);
}

void CanOpenNode::setU32(std::uint16_t index, std::uint8_t sub, std::uint32_t v, bool writable) {
  std::vector<std::uint8_t> b(4);
  canbytes::putU32(b.data(), v);
  setObject(index, sub, b, writable);
}

void CanOpenNode::setText(std::uint16_t index, std::uint8_t sub, const std::string& text) {
  setObject(index, sub, std::vector<std::uint8_t>(text.begin(), text.end()), false);
}

bool CanOpenNode::has(std::uint16_t index, std::uint8_t sub) const {
  Lock lock;
  return od_.count({index, sub}) != 0;
}

std::vector<std::uint8_t> CanOpenNode::object(std::uint16_t index, std::uint8_t sub) const {
  Lock lock;
  auto it = od_.find({index, sub});
  // A missing entry and an empty one look alike here; has() tells them apart.
  return it == od_.end() ? std::vector<std::uint8_t>{} : it->second.first;
}

std::uint32_t CanOpenNode::u32(std::uint16_t index, std::uint8_t sub) const {
  std::vector<std::uint8_t> b = object(index, sub);
  // Pads short values with zeros and cuts longer ones to their first four bytes; a missing object
  // reads as 0.
  b.resize(4, 0);
  return canbytes::getU32(b.data());
}

void CanOpenNode::addReceivePdo(std::uint16_t cobId) {
  Lock lock;
  // Adding a COB-ID again clears its data and count.
  rpdos_[cobId] = {{}, 0};
}

std::vector<std::uint8_t> CanOpenNode::lastReceived(std::uint16_t cobId) const {
  Lock lock;
  auto it = rpdos_.find(cobId);
  return it == rpdos_.end() ? std::vector<std::uint8_t>{} : it->second.first;
}

std::uint32_t CanOpenNode::receivedCount(std::uint16_t cobId) const {
  Lock lock;
  auto it = rpdos_.find(cobId);
  return it == rpdos_.end() ? 0 : it->second.second;
}

void CanOpenNode::addTransmitPdo(std::uint16_t cobId, std::vector<std::uint8_t> data, int syncEvery) {
  Lock lock;
  tpdos_[cobId] = {std::move(data), syncEvery, syncEvery};
}

void CanOpenNode::setTransmitData(std::uint16_t cobId, std::vector<std::uint8_t> data) {
  Lock lock;
  // An unknown COB-ID gets a new entry with period 0, which is sent on the event only.
  tpdos_[cobId].data = std::move(data);
}

void CanOpenNode::sendPdo(std::uint16_t cobId) {
  Lock lock;
  auto it = tpdos_.find(cobId);
  if (state_ != 5 || it == tpdos_.end()) return;
  vx::can::Frame f;
  f.cobId = cobId;
  f.length = static_cast<std::uint8_t>(std::min<std::size_t>(it->second.data.size(), 8));
  std::copy_n(it->second.data.begin(), f.length, f.data);
  send(f);
}

void CanOpenNode::sendFrame(std::uint16_t cobId, const std::vector<std::uint8_t>& bytes) {
  Lock lock;
  vx::can::Frame f;
  f.cobId = cobId;
  f.length = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size(), 8));
  std::copy_n(bytes.begin(), f.length, f.data);
  send(f);
}

// The order of the tests sets what each state accepts: a stopped node still hears NMT, a
// pre-operational one also SDO, and only an operational one SYNC and PDOs.
void CanOpenNode::onFrame(int, const vx::can::Frame& f) {
  if (state_ == 0) return;  // not powered
  if (f.cobId == 0) return handleNmt(f);
  if (state_ == 4) return;
  if (f.cobId == 0x600 + nodeId_) return handleSdo(f);
  if (state_ != 5) return;
  if (f.cobId == 0x80) {
    for (auto& [cob, t] : tpdos_) {
      // Event-only PDOs leave before the countdown is touched. With a period of 3 the count goes
      // 2, 1, 0 and the third SYNC sends.
      if (t.syncEvery <= 0 || --t.countdown > 0) continue;
      t.countdown = t.syncEvery;
      vx::can::Frame out;
      out.cobId = cob;
      out.length = static_cast<std::uint8_t>(std::min<std::size_t>(t.data.size(), 8));
      std::copy_n(t.data.begin(), out.length, out.data);
      reply(out);
    }
    return;
  }
  auto it = rpdos_.find(f.cobId);
  if (it != rpdos_.end()) {
    it->second.first.assign(f.data, f.data + f.length);
    ++it->second.second;
  }
}

void CanOpenNode::handleNmt(const vx::can::Frame& f) {
  // Node number 0 addresses all nodes.
  if (f.length < 2 || (f.data[1] != 0 && f.data[1] != nodeId_)) return;
  switch (f.data[0]) {
    case 0x01: state_ = 5; break;
    case 0x02: state_ = 4; break;
    case 0x80: state_ = 127; break;
    case 0x81:
    // Both resets only boot the node again; dictionary and PDO data stay as they are.
    case 0x82: bootUp(); break;
    default: break;
  }
}

void CanOpenNode::sdoAbort(std::uint16_t index, std::uint8_t sub, std::uint32_t code) {
  vx::can::Frame out = frameOf(static_cast<std::uint16_t>(0x580 + nodeId_), {0x80, 0, 0, sub, 0, 0, 0, 0});
  // Carries the index as given, without the offset that handleSdo adds to its normal answers.
  canbytes::putU16(&out.data[1], index);
  canbytes::putU32(&out.data[4], code);
  segmenting_ = false;
  reply(out);
}

void CanOpenNode::handleSdo(const vx::can::Frame& f) {
  if (sdoSilent_ || f.length < 8) return;
  const std::uint8_t command = f.data[0];
  const std::uint16_t index = canbytes::getU16(&f.data[1]);
  const std::uint8_t sub = f.data[3];
  vx::can::Frame out = frameOf(static_cast<std::uint16_t>(0x580 + nodeId_), {0, 0, 0, sub, 0, 0, 0, 0});
  canbytes::putU16(&out.data[1], static_cast<std::uint16_t>(index + indexOffset_));
  // The top three bits of the command byte select the kind of request.
  if ((command >> 5) == 4) {  // an abort from the client ends a transfer
    segmenting_ = downloading_ = false;
    return;
  }
  if ((command >> 5) == 3 && segmenting_) {  // upload segment request
    // The toggle bit must alternate from 0 with each segment, so a repeated or lost segment ends
    // the transfer with the toggle abort code.
    if (((command >> 4) & 1) != toggle_) return sdoAbort(segmentObject_.first, segmentObject_.second, 0x05040000);
    const std::size_t left = segment_.size() - segmentAt_;
    const std::size_t n = std::min<std::size_t>(left, 7);
    vx::can::Frame seg;
    seg.cobId = out.cobId;
    seg.length = 8;
    // Bits 1 to 3 count the unused bytes and bit 0 marks the last segment. A 10-byte value goes as
    // 0x00 with 7 bytes, then 0x19 with 3: toggle 1, 4 unused, last.
    seg.data[0] = static_cast<std::uint8_t>((toggle_ << 4) | ((7 - n) << 1) | (n == left ? 1 : 0));
    std::copy_n(segment_.begin() + static_cast<std::ptrdiff_t>(segmentAt_), n, &seg.data[1]);
    segmentAt_ += n;
    toggle_ ^= 1;
    if (n == left) segmenting_ = false;
    return reply(seg);
  }
  if ((command >> 5) == 0 && downloading_) {  // download segment
    const auto [object, objectSub] = segmentObject_;
    if (((command >> 4) & 1) != toggle_) {
      downloading_ = false;
      return sdoAbort(object, objectSub, 0x05040000);
    }
    // The same layout read back: command 0x19 leaves 4 bytes unused, so 3 are taken.
    const int n = 7 - ((command >> 1) & 7);
    segment_.insert(segment_.end(), &f.data[1], &f.data[1] + n);
    vx::can::Frame ack = frameOf(static_cast<std::uint16_t>(0x580 + nodeId_), {0, 0, 0, 0, 0, 0, 0, 0});
    ack.data[0] = static_cast<std::uint8_t>(0x20 | (toggle_ << 4));
    toggle_ ^= 1;
    if (command & 1) {
      downloading_ = false;
      // The dictionary changes only with the last segment; a transfer broken off earlier leaves
      // the old value.
      od_[segmentObject_] = {segment_, true};
      downloads_.push_back(segmentObject_);
    }
    return reply(ack);
  }
  // Reached by requests that open a transfer; segments of one in progress were handled above.
  if (abortAll_ != 0) return sdoAbort(index, sub, abortAll_);
  auto it = od_.find({index, sub});
  if ((command >> 5) == 2) {  // upload
    if (it == od_.end()) return sdoAbort(index, sub, 0x06020000);
    const std::vector<std::uint8_t>& v = it->second.first;
    if (v.size() <= 4) {
      // Expedited answer with the unused bytes in bits 2 and 3: a 2-byte value gives 0x4B.
      out.data[0] = static_cast<std::uint8_t>(0x43 | ((4 - v.size()) << 2));
      std::copy(v.begin(), v.end(), &out.data[4]);
    } else {
      out.data[0] = 0x41;
      canbytes::putU32(&out.data[4], static_cast<std::uint32_t>(v.size()));
      // Works on a copy, so a change to the object during the upload does not mix into the
      // segments.
      segment_ = v;
      segmentAt_ = 0;
      segmenting_ = true;
      toggle_ = 0;
      segmentObject_ = {index, sub};
    }
    return reply(out);
  }
  if ((command >> 5) == 1) {  // download
    // An object not in the dictionary is accepted and created by the download.
    if (it != od_.end() && !it->second.second) return sdoAbort(index, sub, 0x06010002);
    if ((command & 0x02) == 0) {  // segmented: the value follows in segments
      downloading_ = true;
      toggle_ = 0;
      segment_.clear();
      segmentObject_ = {index, sub};
      out.data[0] = 0x60;
      return reply(out);
    }
    // Without the size bit all four bytes count; command 0x2B marks 2 as unused and stores 2.
    const std::size_t n = (command & 0x01) ? 4 - ((command >> 2) & 3) : 4;
    od_[{index, sub}] = {std::vector<std::uint8_t>(&f.data[4], &f.data[4] + n), true};
    downloads_.push_back({index, sub});
    out.data[0] = 0x60;
    return reply(out);
  }
  sdoAbort(index, sub, 0x05040001);
}

}  // namespace sim
