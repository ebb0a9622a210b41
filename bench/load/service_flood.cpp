// service_flood: floods a controller's service port on this host with service-protocol frames from
// several TCP connections at once, for a bounded time, and stops by itself.
//
//   service_flood --port PORT [--seconds N] [--connections N] [--seed N] [--user NAME]
//
// Each connection opens with a connect and (with --user, password from SVC_PASSWORD) a login, then
// sends bursts of frames (flood_frames.h): mostly requests of every code, valid or with a few
// mutations in their payload behind a header that still frames them, so that they reach the request
// decoding; some lie in the header, some are connects again, some are random bytes. A burst goes out
// whole or in small pieces; the next one when a reply has come or after a short pause. A connection
// the controller closes is opened again. It connects to 127.0.0.1 only.
//
// Prints what it sent and what came back. Exit 0 when replies came back, 1 when none did (the run
// then loaded nothing and proves nothing), 2 on bad arguments.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/byteorder.h"
#include "bench/load/flood_frames.h"

namespace {

using flood::Bytes;
using Clock = std::chrono::steady_clock;

constexpr auto kReplyPause = std::chrono::milliseconds(50);
constexpr auto kRetryPause = std::chrono::milliseconds(50);
// A bound beside the deadline, should the clock misbehave.
constexpr std::uint64_t kMaxBurstsPerConnection = 5'000'000;

struct Totals {
  std::array<std::uint64_t, flood::kKinds> frames{};
  std::uint64_t bytesSent = 0, replies = 0, channelErrors = 0;
  std::array<std::uint64_t, 256> status{};  // of the replies on the service channel
  std::uint64_t connects = 0, closedByController = 0, connectFailures = 0;
};

struct Connection {
  int fd = -1;
  flood::Rng rng;
  Bytes out;               // what is still to be sent
  flood::Framing framing;  // the controller's reading of all that was sent
  std::size_t piece = 0;   // bytes a send; 0: all at once
  Bytes in;
  bool awaiting = false;
  Clock::time_point lastSend{}, retryAt{};
  std::uint64_t bursts = 0;
};

class Flood {
 public:
  Flood(int port, std::string user, std::string password)
      : port_(port), user_(std::move(user)), password_(std::move(password)) {}

  void run(std::vector<Connection>& conns, Clock::time_point deadline) {
    std::vector<pollfd> fds(conns.size());
    while (Clock::now() < deadline) {
      const auto now = Clock::now();
      for (std::size_t i = 0; i < conns.size(); ++i) {
        Connection& c = conns[i];
        if (c.fd < 0 && now >= c.retryAt) open(c);
        if (c.fd >= 0 && c.out.empty() && (!c.awaiting || now - c.lastSend >= kReplyPause) &&
            c.bursts < kMaxBurstsPerConnection)
          burst(c);
        fds[i] = {c.fd, static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)), 0};
      }
      ::poll(fds.data(), fds.size(), 1);
      for (std::size_t i = 0; i < conns.size(); ++i) {
        if (conns[i].fd < 0) continue;
        if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) receive(conns[i]);
        if (conns[i].fd >= 0 && (fds[i].revents & POLLOUT)) send(conns[i]);
      }
    }
    for (Connection& c : conns)
      if (c.fd >= 0) ::close(c.fd);
  }

  const Totals& totals() const { return t_; }

 private:
  void open(Connection& c) {
    c.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port_));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (c.fd < 0 || ::connect(c.fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ++t_.connectFailures;
      drop(c);
      return;
    }
    const int on = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
    ++t_.connects;
    c.in.clear();
    c.out.clear();
    c.framing = {};
    flood::appendConnect(c.out);
    if (!user_.empty()) flood::appendLogin(c.out, user_, password_);
    c.framing.feed(c.out, 0);
    c.piece = 0;
    start(c);
  }

  void drop(Connection& c) {
    if (c.fd >= 0) ::close(c.fd);
    c.fd = -1;
    c.awaiting = false;
    c.retryAt = Clock::now() + kRetryPause;
  }

  void burst(Connection& c) {
    ++c.bursts;
    flood::appendBurst(c.out, c.framing, c.rng, user_, password_, t_.frames);
    c.piece = c.rng.percent(25) ? 1 + c.rng.below(16) : 0;
    start(c);
  }

  void start(Connection& c) {
    c.awaiting = true;
    c.lastSend = Clock::now();
    send(c);
  }

  void send(Connection& c) {
    while (!c.out.empty()) {
      const std::size_t length = c.piece == 0 ? c.out.size() : std::min(c.piece, c.out.size());
      const ssize_t n = ::send(c.fd, c.out.data(), length, MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      if (n <= 0) {
        ++t_.closedByController;
        drop(c);
        return;
      }
      t_.bytesSent += static_cast<std::uint64_t>(n);
      c.out.erase(c.out.begin(), c.out.begin() + n);
      // In pieces: one piece a turn of the loop, so that they arrive apart.
      if (c.piece != 0) return;
    }
  }

  void receive(Connection& c) {
    std::uint8_t chunk[8192];
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {
      ++t_.closedByController;
      drop(c);
      return;
    }
    c.in.insert(c.in.end(), chunk, chunk + n);
    std::size_t at = 0;
    while (c.in.size() - at >= 3) {
      const std::size_t length = be::get16(&c.in[at + 1]);
      if (c.in.size() - at - 3 < length) break;
      ++t_.replies;
      c.awaiting = false;
      if (c.in[at] > flood::kServiceChannel)
        ++t_.channelErrors;
      else if (c.in[at] == flood::kServiceChannel && length > 0)
        ++t_.status[c.in[at + 3]];
      at += 3 + length;
    }
    c.in.erase(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(at));
  }

  int port_;
  std::string user_, password_;
  Totals t_;
};

void report(const Totals& t, int connections, int seconds, unsigned seed) {
  auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  std::printf("service_flood: %d connections for %d s, seed %u; frames:", connections, seconds, seed);
  for (int k = 0; k < flood::kKinds; ++k)
    std::printf(" %s %llu%s", flood::kKindName[k], n(t.frames[k]), k + 1 < flood::kKinds ? "," : "\n");
  std::printf("service_flood: %llu bytes sent; %llu replies, %llu of them channel errors; replies by status:",
              n(t.bytesSent), n(t.replies), n(t.channelErrors));
  for (int s = 0; s < 256; ++s)
    if (t.status[s] != 0) std::printf(" %d: %llu", s, n(t.status[s]));
  std::printf("\nservice_flood: %llu connections opened, %llu closed by the controller, %llu connects failed\n",
              n(t.connects), n(t.closedByController), n(t.connectFailures));
}

int usage() {
  std::fprintf(stderr, "usage: service_flood --port PORT [--seconds N] [--connections N] [--seed N] [--user NAME]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0, seconds = 20, connections = 6;
  unsigned seed = 1;
  std::string user;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--port")
      port = std::atoi(v);
    else if (a == "--seconds")
      seconds = std::atoi(v);
    else if (a == "--connections")
      connections = std::atoi(v);
    else if (a == "--seed")
      seed = static_cast<unsigned>(std::strtoul(v, nullptr, 0));
    else if (a == "--user")
      user = v;
    else
      return usage();
  }
  if (port < 1 || port > 65535 || seconds < 1 || seconds > 3600 || connections < 1 || connections > 64) return usage();
  const char* password = std::getenv("SVC_PASSWORD");

  std::vector<Connection> conns(static_cast<std::size_t>(connections));
  for (std::size_t i = 0; i < conns.size(); ++i) conns[i].rng.engine.seed(seed + static_cast<unsigned>(i));
  Flood flood(port, user, password != nullptr ? password : "");
  flood.run(conns, Clock::now() + std::chrono::seconds(seconds));
  report(flood.totals(), connections, seconds, seed);
  return flood.totals().replies > 0 ? 0 : 1;
}
