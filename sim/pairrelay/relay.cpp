/*
 * Keeps two controllers' virtual clocks in step while carrying frames between them over UDP. Each
 * controller runs up to its granted time and reports Idle with its next event; once all joined
 * ones have reported, grantIfDone() lets them run on. The relay keeps its own time line, and each
 * unit's offsetNs converts to and from that unit's clock. The receiving thread and the public
 * calls share this state under m_.
 */
#include "sim/pairrelay/relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "sim/pairrelay/wire.h"

namespace sim::pairrelay {

PairRelay::PairRelay(int startWith, Snapshot betweenStretches)
    : startWith_(startWith), snapshot_(std::move(betweenStretches)) {
  sockaddr_in a;
  fd_ = pairSocket(a, 0);
  if (fd_ < 0) return;
  socklen_t len = sizeof a;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  port_ = ntohs(a.sin_port);
  // Started last, once the socket is bound and the port known; after a failure above no thread
  // runs.
  thread_ = std::thread([this] { run(); });
}

PairRelay::~PairRelay() {
  stop_ = true;
  // Joined before the close because the thread polls fd_; its 50 ms poll bounds the wait for a
  // message.
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
}

std::vector<vx::pair::LoggedFrame> PairRelay::log() const {
  std::lock_guard g(m_);
  return log_;
}

void PairRelay::cut(bool cut) {
  std::lock_guard g(m_);
  cut_ = cut;
}

void PairRelay::loseOnce(std::function<bool(const vx::pair::LoggedFrame&)> which) {
  std::lock_guard g(m_);
  lose_ = std::move(which);
}

void PairRelay::cutAt(std::function<bool(const vx::pair::LoggedFrame&)> which) {
  std::lock_guard g(m_);
  cutAt_ = std::move(which);
}

void PairRelay::drop(int unit) {
  std::lock_guard g(m_);
  units_[unit & 1].joined = false;
  // The other controller may have been waiting only for this one.
  grantIfDone();
}

bool PairRelay::joined(int unit) const {
  std::lock_guard g(m_);
  return units_[unit & 1].joined;
}

std::int64_t PairRelay::nowNs() const {
  std::lock_guard g(m_);
  return grantNs_;
}

void PairRelay::run() {
  std::uint8_t buffer[kMaxDatagram];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < static_cast<ssize_t>(sizeof(Message))) continue;
    std::lock_guard g(m_);
    take(buffer, static_cast<int>(n), ntohl(from.sin_addr.s_addr), ntohs(from.sin_port));
  }
}

void PairRelay::sendTo(Unit& u, const void* data, int length) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(u.address);
  to.sin_port = htons(static_cast<std::uint16_t>(u.port));
  static_cast<void>(::sendto(fd_, data, static_cast<std::size_t>(length), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
}

void PairRelay::take(const std::uint8_t* data, int length, std::uint32_t address, int port) {
  Message m;
  std::memcpy(&m, data, sizeof m);
  // The unit indexes units_ and, through ^ 1, its partner.
  if (m.unit < 0 || m.unit > 1) return;
  Unit& u = units_[m.unit];
  if (m.kind == Kind::Hello) {
    u = Unit{};
    u.joined = true;
    u.address = address;
    u.port = port;
    // A controller joining late starts its clock at 0 just past the current grant: with grantNs_
    // 5000 its offset is 5001, so its time 0 is 5001 here.
    u.offsetNs = started_ ? grantNs_ + 1 : 0;
    u.reported = true;  // standing at its boot until the first grant
    u.nextNs = u.offsetNs;
    started_ = started_ || units_[0].joined + units_[1].joined >= startWith_;
  } else if (!u.joined) {
    return;  // a controller dropped or not yet joined
  } else if (m.kind == Kind::Frame) {
    const std::uint8_t* frame = data + sizeof m;
    const int frameLength = length - static_cast<int>(sizeof m);
    const std::int64_t sent = m.timeNs + u.offsetNs;
    // Logged before any loss is decided, so the log also holds frames that were not delivered.
    log_.push_back(vx::pair::describeFrame(frame, frameLength, m.unit, m.group, sent));
    Unit& other = units_[m.unit ^ 1];
    // Decided before cut_ is tested, so the frame that triggers the cut is itself lost.
    if (cutAt_ && cutAt_(log_.back())) {
      cutAt_ = nullptr;
      cut_ = true;
    }
    if (cut_ || !other.joined) return;
    // Asked only about frames that would otherwise be delivered, so the single loss is not spent
    // on one already cut off.
    if (lose_ && lose_(log_.back())) {
      lose_ = nullptr;
      return;
    }
    std::uint8_t out[kMaxDatagram];
    Message forward = m;
    forward.timeNs = sent + kTransferNs - other.offsetNs;
    std::memcpy(out, &forward, sizeof forward);
    std::memcpy(out + sizeof forward, frame, static_cast<std::size_t>(frameLength));
    sendTo(other, out, length);
    // Counts only forwarded frames; the receiver compares it with its own count at each grant and
    // aborts on a difference.
    ++other.framesTo;
    // The receiver may have reported its next event before this frame reached it, so the arrival
    // is remembered here for the next grant.
    pendingNs_ = std::min(pendingNs_, sent + kTransferNs);
  } else if (m.kind == Kind::Idle) {
    u.reported = true;
    // INT64_MAX stands for no event and is kept as it is, since adding an offset would overflow.
    u.nextNs = m.nextNs == INT64_MAX ? INT64_MAX : m.nextNs + u.offsetNs;
  } else if (m.kind == Kind::Bye) {
    u.joined = false;
  }
  grantIfDone();
}

// Once every controller stands at the grant, the next stretch ends a transfer time after the
// earliest thing that can happen on either side.
void PairRelay::grantIfDone() {
  if (!started_) return;
  std::int64_t earliest = pendingNs_;
  bool any = false;
  for (const Unit& u : units_) {
    if (!u.joined) continue;
    if (!u.reported) return;
    any = true;
    earliest = std::min(earliest, u.nextNs);
  }
  if (!any || earliest == INT64_MAX) return;
  // A frame sent at the earliest event arrives one nanosecond after this grant, so none can land
  // in its receiver's past. With earliest 1000 and a transfer time of 100, the grant is 1099 and
  // the arrival 1100.
  grantNs_ = earliest + kTransferNs - 1;
  pendingNs_ = INT64_MAX;
  std::uint8_t out[kMaxDatagram];
  // Taken while every joined controller stands still, so both get the same state; whatever exceeds
  // a datagram is cut off.
  const std::vector<std::uint8_t> hardware = snapshot_ ? snapshot_() : std::vector<std::uint8_t>{};
  const std::size_t length = sizeof(Message) + std::min<std::size_t>(hardware.size(), kMaxDatagram - sizeof(Message));
  std::memcpy(out + sizeof(Message), hardware.data(), length - sizeof(Message));
  for (Unit& u : units_) {
    if (!u.joined) continue;
    u.reported = false;
    const Message grant{Kind::Grant, 0, 0, u.framesTo, grantNs_ - u.offsetNs, 0};
    std::memcpy(out, &grant, sizeof grant);
    sendTo(u, out, static_cast<int>(length));
  }
}

}  // namespace sim::pairrelay
