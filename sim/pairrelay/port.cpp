#include "sim/pairrelay/port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/console.h"
#include "sim/pairrelay/wire.h"

namespace sim::pairrelay {
namespace {
constexpr int kSilentPolls = 600;  // 30 s of 50 ms polls
}

RelayPort::RelayPort(int relayPort, int unit) : unit_(unit) {
  sockaddr_in a;
  fd_ = pairSocket(a, relayPort);
  if (fd_ < 0) return;
  const Message hello{Kind::Hello, unit_, 0, 0, 0, 0};
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::send(fd_, &hello, sizeof hello, 0) < 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RelayPort::~RelayPort() {
  stop();
  if (fd_ < 0) return;
  const Message bye{Kind::Bye, unit_, 0, 0, 0, 0};
  static_cast<void>(::send(fd_, &bye, sizeof bye, 0));
  ::close(fd_);
}

void RelayPort::idle(std::int64_t nowNs, std::int64_t nextNs) {
  const Message m{Kind::Idle, unit_, 0, 0, nowNs, nextNs};
  static_cast<void>(::send(fd_, &m, sizeof m, 0));
}

bool RelayPort::send(int group, const std::uint8_t* frame, int length) {
  std::uint8_t out[kMaxDatagram];
  if (fd_ < 0 || length < 0 || length > kMaxDatagram - static_cast<int>(sizeof(Message))) return false;
  vx::Emulator* emu = vx::Emulator::instance();
  const Message m{Kind::Frame, unit_, group, 0, emu != nullptr ? emu->nowNs() : 0, 0};
  std::memcpy(out, &m, sizeof m);
  std::memcpy(out + sizeof m, frame, static_cast<std::size_t>(length));
  return ::send(fd_, out, sizeof m + static_cast<std::size_t>(length), 0) >= 0;
}

void RelayPort::start(vx::Emulator& emu, AtGrant atGrant) {
  atGrant_ = std::move(atGrant);
  thread_ = std::thread([this, &emu] { run(emu); });
}

void RelayPort::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void RelayPort::run(vx::Emulator& emu) {
  std::uint8_t buffer[kMaxDatagram];
  std::uint32_t frames = 0;
  int silent = 0;
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) {
      // The relay grants time many times a second; without it this controller can neither go on
      // nor stop, and would outlive the run that started it.
      if (++silent < kSilentPolls) continue;
      static_cast<void>(vx::consoleFlush(vx::kConsoleEndWaitMs));  // the lines up to here, then why it ends
      std::fprintf(stderr, "pair relay: nothing from the relay for %d s; unit %d ends\n", kSilentPolls / 20, unit_);
      std::_Exit(3);
    }
    silent = 0;
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < static_cast<ssize_t>(sizeof(Message))) continue;
    Message m;
    std::memcpy(&m, buffer, sizeof m);
    if (m.kind == Kind::Frame) {
      ++frames;
      auto frame = std::make_shared<std::vector<std::uint8_t>>(buffer + sizeof m, buffer + n);
      emu.raiseAt(m.timeNs, "pair link", [frame] { vx::pair::deliver(frame->data(), static_cast<int>(frame->size())); });
    } else if (m.kind == Kind::Grant) {
      // Loopback keeps the order of datagrams; a frame missing here was lost for lack of room,
      // and the pair's clocks would no longer tell the truth.
      if (m.count != frames) {
        static_cast<void>(vx::consoleFlush(vx::kConsoleEndWaitMs));
        std::fprintf(stderr, "pair relay: %u of %u frames to unit %d were lost\n", m.count - frames, m.count, unit_);
        std::abort();
      }
      if (atGrant_) atGrant_(buffer + sizeof m, static_cast<int>(n - static_cast<ssize_t>(sizeof m)));
      emu.grantTime(m.timeNs);
    }
  }
}

}  // namespace sim::pairrelay
