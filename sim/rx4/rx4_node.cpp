/*
 * Simulates an RX-4 unit on the CAN bus: it sends four messages periodically and answers
 * dictionary requests, with faulty answers on demand for testing the controller. values_ is the
 * state behind both; set(), downloads and the demand message write it, while sendPdos() and
 * answer() read it. Requests are handled here instead of in CanOpenNode so that the form of each
 * answer can be chosen per object. Answers and periodic messages are emulator events that hold a
 * weak token and do nothing once the node is gone.
 */
#include "sim/rx4/rx4_node.h"

#include <bit>

#include "canopen/canbytes.h"
#include "image/emulator.h"
#include "sim/canopen/intlock.h"

namespace sim {

namespace {

using Lock = IntLock;
using Width = Rx4Node::Width;

constexpr std::uint16_t kPdoBase[4] = {0x180, 0x280, 0x380, 0x480};
constexpr std::uint16_t kDemandBase = 0x200, kSdoRequestBase = 0x600, kSdoAnswerBase = 0x580;
constexpr std::uint32_t kAbortRange = 0x06090030, kAbortNoObject = 0x06020000;

// Both ends are included; an index between two ranges does not exist on the unit.
struct Range {
  std::uint16_t first, last;
  Width width;
};
// The unit's dictionary as far as the controller uses it; everything else in 0x2400 .. 0x2523 is
// absent and answered with an abort.
constexpr Range kDictionary[] = {
    {0x2400, 0x2400, Width::U16}, {0x2414, 0x2415, Width::U16}, {0x2416, 0x2417, Width::U8},
    {0x2418, 0x241C, Width::U16}, {0x241D, 0x2421, Width::U8},  {0x2422, 0x2423, Width::U16},
    {0x2431, 0x2432, Width::U16}, {0x2437, 0x2438, Width::U16}, {0x2443, 0x2444, Width::U32},
    {0x2446, 0x244F, Width::U16}, {0x2454, 0x2454, Width::U8},  {0x245A, 0x245A, Width::U32},
    {0x245B, 0x245B, Width::U16}, {0x245C, 0x245C, Width::Real}, {0x245D, 0x245D, Width::U16},
    {0x2462, 0x2463, Width::U32}, {0x2464, 0x2464, Width::U8},  {0x2465, 0x2466, Width::U32},
    {0x2467, 0x2467, Width::U8},  {0x2468, 0x2468, Width::U32}, {0x2469, 0x246B, Width::U8},
    {0x2472, 0x2472, Width::U32}, {0x2473, 0x2473, Width::U16}, {0x2474, 0x2474, Width::Real},
    {0x2475, 0x2476, Width::U16}, {0x247A, 0x247A, Width::Real}, {0x2482, 0x2482, Width::Real},
    {0x248A, 0x248A, Width::Real}, {0x2494, 0x2494, Width::U32}, {0x2495, 0x2495, Width::U16},
    {0x2496, 0x2497, Width::U32}, {0x2498, 0x2498, Width::U16}, {0x2499, 0x2499, Width::U32},
    {0x249A, 0x249A, Width::U8},  {0x249D, 0x24A0, Width::U8},  {0x24A5, 0x24A5, Width::U8},
    {0x24A7, 0x24A9, Width::U8},  {0x24AE, 0x24AE, Width::U16}, {0x24AF, 0x24AF, Width::U32},
    {0x24B0, 0x24B0, Width::U16}, {0x24B1, 0x24B1, Width::U32}, {0x24D1, 0x24D2, Width::Real},
    {0x24D3, 0x24D5, Width::U16}, {0x24D6, 0x24D6, Width::Real}, {0x24D7, 0x24D9, Width::U16},
    {0x24DA, 0x24DA, Width::Real}, {0x24DB, 0x24DB, Width::U16}, {0x24DC, 0x24DD, Width::U32},
    {0x24E0, 0x24E1, Width::U16}, {0x2505, 0x2505, Width::U16}, {0x250B, 0x250C, Width::U8},
    {0x2513, 0x2514, Width::U32}, {0x2523, 0x2523, Width::U8},
};

// Cuts a value to the object's width: 0x1234 becomes 0x34 for U8. U32, Real and None keep all 32
// bits.
std::uint32_t masked(Width w, std::uint32_t raw) {
  switch (w) {
    case Width::U8: return raw & 0xFFu;
    case Width::U16: return raw & 0xFFFFu;
    default: return raw;
  }
}

// The upload answer's command when the unit gives the object's own size.
std::uint8_t sizedCommand(Width w) {
  switch (w) {
    case Width::U8: return 0x4F;
    case Width::U16: return 0x4B;
    // Real is sent as its four raw bytes, so it shares the four-byte command with U32.
    default: return 0x43;
  }
}

}  // namespace

Rx4Node::Rx4Node(int bus, std::uint8_t nodeId)
    : CanOpenNode(bus, nodeId), bus_(bus), token_(std::make_shared<Token>(Token{this})) {
  addReceivePdo(static_cast<std::uint16_t>(kDemandBase + nodeId));
  addReceivePdo(static_cast<std::uint16_t>(0x300 + nodeId));
}

Rx4Node::~Rx4Node() {
  Lock lock;
  token_->node = nullptr;
}

// Call it once: arm() does not cancel an earlier chain, so a second call would add a second set of
// periodic messages.
void Rx4Node::start() {
  powerOn();
  Lock lock;
  arm();
}

Width Rx4Node::widthOf(std::uint16_t index) {
  for (const Range& r : kDictionary)
    if (index >= r.first && index <= r.last) return r.width;
  return Width::None;
}

// An index outside the dictionary is stored as well, but requests for it are still aborted.
void Rx4Node::set(std::uint16_t index, std::uint32_t raw) {
  Lock lock;
  values_[index] = masked(widthOf(index), raw);
}

void Rx4Node::setReal(std::uint16_t index, float value) { set(index, std::bit_cast<std::uint32_t>(value)); }

std::uint32_t Rx4Node::get(std::uint16_t index) const {
  Lock lock;
  const auto it = values_.find(index);
  return it == values_.end() ? 0u : it->second;
}

float Rx4Node::real(std::uint16_t index) const { return std::bit_cast<float>(get(index)); }

void Rx4Node::setReply(std::uint16_t index, Reply reply) {
  Lock lock;
  replies_[index] = reply;
}

// Drops the choices made for single objects, so call setReply after this, not before.
void Rx4Node::setAllReplies(Reply reply) {
  Lock lock;
  replies_.clear();
  allReplies_ = reply;
}

// Stops the periodic messages and the answers given here, and tells the base class to stop its own
// SDO answers too.
void Rx4Node::setSilent(bool silent) {
  silent_ = silent;
  setSdoSilent(silent);
}

// Requests met with Reply::Silent are counted; those that arrive while setSilent is in force are
// not.
std::uint32_t Rx4Node::requests(std::uint16_t index) const {
  Lock lock;
  const auto it = requests_.find(index);
  return it == requests_.end() ? 0u : it->second;
}

// The event rearms itself even when sendPdos() sends nothing, so the messages resume by themselves
// once the node is operational and no longer silenced.
void Rx4Node::arm() {
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr) return;
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + kPdoPeriodNs, "RX-4 messages", [token] {
    auto t = token.lock();
    if (!t || !t->node) return;
    t->node->sendPdos();
    t->node->arm();
  });
}

void Rx4Node::sendPdos() {
  if (silent_ || pdosStopped_ || state() != 5) return;
  // The four messages, each object at its place (the controller's decode of them).
  const struct {
    // For example, {0x2419, 1, 0} puts object 0x2419 in bytes 0 and 1 of the message on 0x280 +
    // id.
    std::uint16_t index;
    int pdo, byte;
  } layout[] = {
      {0x2414, 0, 0}, {0x2415, 0, 2}, {0x2416, 0, 4}, {0x2417, 0, 5}, {0x2418, 0, 6}, {0x2419, 1, 0},
      {0x241A, 1, 2}, {0x241B, 1, 4}, {0x241C, 2, 0}, {0x241D, 2, 2}, {0x241E, 2, 3}, {0x241F, 2, 4},
      {0x2420, 2, 5}, {0x2421, 2, 6}, {0x2422, 3, 0}, {0x2423, 3, 2},
  };
  vx::can::Frame frames[4];
  for (int p = 0; p < 4; ++p) {
    frames[p].cobId = static_cast<std::uint16_t>(kPdoBase[p] + nodeId());
    frames[p].length = 8;
  }
  for (const auto& o : layout) {
    const std::uint32_t v = get(o.index);
    std::uint8_t* d = frames[o.pdo].data + o.byte;
    d[0] = static_cast<std::uint8_t>(v);
    // Each object in the layout is U8 or U16, so two bytes are enough, low byte first.
    if (widthOf(o.index) == Width::U16) d[1] = static_cast<std::uint8_t>(v >> 8);
  }
  for (const vx::can::Frame& f : frames) vx::can::send(bus_, this, f);
}

// Sends the frame after the answer latency, or at once when no emulator runs. The event keeps its
// own copy, so the caller's frame may go out of scope.
void Rx4Node::later(const vx::can::Frame& f) {
  vx::Emulator* emu = vx::Emulator::instance();
  if (emu == nullptr) return vx::can::send(bus_, this, f);
  std::weak_ptr<Token> token = token_;
  emu->raiseAt(emu->nowNs() + answerLatencyNs_, "RX-4 answer", [token, f] {
    auto t = token.lock();
    if (t && t->node) vx::can::send(t->node->bus_, t->node, f);
  });
}

// Builds a correct answer first and then bends it to the chosen form. The caller must pass a full
// 8-byte request, since bytes 4 to 7 are read without a length check.
void Rx4Node::answer(const vx::can::Frame& request) {
  const std::uint16_t index = canbytes::getU16(&request.data[1]);
  const std::uint8_t command = request.data[0];
  ++requests_[index];
  const auto it = replies_.find(index);
  const Reply form = it == replies_.end() ? allReplies_ : it->second;
  if (form == Reply::Silent) return;
  vx::can::Frame f;
  f.cobId = static_cast<std::uint16_t>(kSdoAnswerBase + nodeId());
  f.length = 8;
  // WrongIndex answers a request for 0x2414 as if it were for 0x2415; the value is still that of
  // the object asked for.
  canbytes::putU16(&f.data[1], form == Reply::WrongIndex ? static_cast<std::uint16_t>(index + 1) : index);
  f.data[3] = request.data[3];
  const Width width = widthOf(index);
  // The top three bits mark a download whatever its size bits: 0x2B & 0xE0 is 0x20.
  const bool download = (command & 0xE0) == 0x20;
  // Refuses forced aborts, absent objects, sub-indexes other than 0, and commands that are neither
  // a download nor the upload request 0x40. Nothing is stored in these cases.
  if (form == Reply::Abort || width == Width::None || request.data[3] != 0 || (!download && command != 0x40)) {
    f.data[0] = 0x80;
    canbytes::putU32(&f.data[4], width == Width::None ? kAbortNoObject : kAbortRange);
  } else if (download) {
    const std::uint32_t value = masked(width, canbytes::getU32(&request.data[4]));
    values_[index] = value;
    written_.emplace_back(index, value);
    f.data[0] = 0x60;
  } else {
    // Unless the form is Sized, the answer claims four bytes for every width; values are stored
    // masked, so the upper bytes of a narrow object are zero.
    f.data[0] = form == Reply::Sized ? sizedCommand(width) : 0x43;
    const auto v = values_.find(index);
    canbytes::putU32(&f.data[4], v == values_.end() ? 0u : v->second);
  }
  // These two forms change only the command byte, after the request has been carried out, so a
  // valid download still takes effect and is recorded in written_.
  if (form == Reply::Confirmed) f.data[0] = 0x60;
  if (form == Reply::Unknown) f.data[0] = 0xE0;
  later(f);
  if (form == Reply::Twice) later(f);
}

void Rx4Node::onFrame(int bus, const vx::can::Frame& f) {
  // A demand of 500 sets both objects to 500, and the next periodic message reports both. The
  // frame then goes on to the base class as well.
  if (state() == 5 && f.cobId == kDemandBase + nodeId() && f.length >= 2) {
    values_[0x2415] = canbytes::getU16(f.data);
    values_[0x2414] = canbytes::getU16(f.data);  // the unit stands on its demand
  }
  // Requests taken here never reach the base class, even when silent. In states 0 and 4, or with a
  // length other than 8, the frame is left to the base class.
  if (state() != 0 && state() != 4 && f.cobId == kSdoRequestBase + nodeId() && f.length == 8) {
    if (!silent_) answer(f);
    return;
  }
  CanOpenNode::onFrame(bus, f);
}

}  // namespace sim
