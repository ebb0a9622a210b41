// The svc tool against a fake controller on loopback that answers a request as the test says and
// serves a definition far smaller than the controller's.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "data/byteorder.h"
#include "tests/support/command.h"
#include "tests/support/loopback.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes gzipped(const std::string& text) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, text.size()) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

// One connection served on a thread: the connect request and the definition's requests as the
// controller answers them, every other request with `answer`, or by closing the connection when it
// is empty.
class FakeController {
 public:
  explicit FakeController(Bytes answer) : answer_(std::move(answer)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 1) != 0) {
      ADD_FAILURE() << "no listening socket";
      return;
    }
    port_ = boundPort(listener_);
    thread_ = std::thread([this] { serve(); });
  }
  ~FakeController() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  // A limit for a tool that never comes or never ends, so that a failing test cannot hang.
  static bool ready(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 30'000) == 1;
  }
  static bool take(int fd, std::uint8_t* to, std::size_t n) {
    while (n > 0) {
      if (!ready(fd)) return false;
      const ssize_t got = ::recv(fd, to, n, 0);
      if (got <= 0) return false;
      to += got;
      n -= static_cast<std::size_t>(got);
    }
    return true;
  }
  static void reply(int fd, std::uint8_t channel, const Bytes& payload) {
    Bytes m{channel, 0, 0};
    be::put16(&m[1], static_cast<std::uint16_t>(payload.size()));
    m.insert(m.end(), payload.begin(), payload.end());
    (void)!::send(fd, m.data(), m.size(), MSG_NOSIGNAL);
  }

  void serve() {
    if (!ready(listener_)) return;
    const int fd = ::accept(listener_, nullptr, nullptr);
    const Bytes definition = gzipped(
        "<ServiceInterfaceDefinition Identifier=\"fake\"><Namespace Name=\"A\"><DataItem Name=\"B\" "
        "Access=\"ReadWrite\"><Integer/><Quenport Handle=\"67108865\"/></DataItem></Namespace>"
        "</ServiceInterfaceDefinition>");
    std::uint8_t header[3];
    while (take(fd, header, 3)) {
      Bytes request(be::get16(&header[1]));
      if (!take(fd, request.data(), request.size())) break;
      if (header[0] == 0) {
        reply(fd, 0, {0x04, 0x00, 0x10, 0x00});
      } else if (request.size() == 13 && request[0] == 0x2B) {
        // The definition: its size for a length of 0, else the bytes asked for.
        const std::uint32_t offset = be::get32(&request[5]), length = be::get32(&request[9]);
        Bytes data{0x00, 0, 0, 0, 0, 0, 0, 0, 0};
        if (length == 0) {
          be::put32(&data[1], static_cast<std::uint32_t>(definition.size()));
        } else {
          data.resize(1);
          data.insert(data.end(), definition.begin() + offset, definition.begin() + offset + length);
        }
        reply(fd, 1, data);
      } else if (answer_.empty()) {
        break;
      } else {
        (void)!::send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      }
    }
    ::close(fd);
  }

  Bytes answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The lines of ids when every identifier is answered alike.
std::string everyIdentifier(const std::string& answer) {
  std::string out;
  for (const char* name : {"protocol", "application", "control", "product", "system", "configuration"})
    out += std::string(name) + ": (" + answer + ")\n";
  return out;
}

// A reply that is none (a channel error, a header without a status, another channel) or that lacks
// the data of its request fails the command with its reason, never reads as accepted or as the end
// of the connection.
TEST(SvcToolReplies, AReplyThatIsNoneFailsTheCommandWithItsReason) {
  const std::string refused = "refused by the controller with a channel error (-4)";
  const std::string noStatus = "a reply without a status, or on another channel (-5)";
  const std::string noDataText = "a reply without the data its request asks for";
  const std::string noData = noDataText + " (-6)";
  const Bytes statusZeroAlone{0x01, 0x00, 0x01, 0x00};
  const struct {
    const char* command;
    Bytes answer;
    int status;
    std::string out;
  } cases[] = {
      {"save", {0xE1, 0x00, 0x00}, 1, "svc: save: " + refused + "\n"},
      {"save", {0x01, 0x00, 0x00}, 1, "svc: save: " + noStatus + "\n"},
      {"write A.B 5", {0xC1, 0x00, 0x00}, 1, "svc: A.B: " + refused + "\n"},
      {"write A.B 5", {0x01, 0x00, 0x00}, 1, "svc: A.B: " + noStatus + "\n"},
      {"ping", {0x00, 0x00, 0x01, 0x00}, 1, "svc: ping: " + noStatus + "\n"},  // on the connect channel
      {"read A.B", statusZeroAlone, 1, "svc: A.B: " + noData + "\n"},
      {"read _CONTROL_TIME", statusZeroAlone, 1, "svc: _CONTROL_TIME: " + noData + "\n"},  // no handle
      // ids shows the controller's refusals and goes on, but fails on one of its own.
      {"ids", {0x01, 0x00, 0x01, 0xFF}, 0, everyIdentifier("not supported")},
      {"ids", statusZeroAlone, 1, everyIdentifier(noDataText) + "svc: protocol identifier: " + noData + "\n"},
      {"ids", {}, 1, everyIdentifier("connection failed") + "svc: protocol identifier: connection failed (-1)\n"},
      {"ping ';' ids", statusZeroAlone, 1,
       "ok\n" + everyIdentifier(noDataText) + "svc: command 2: protocol identifier: " + noData + "\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.command);
    FakeController fake(k.answer);
    const support::CommandRun r = support::runCommand("'" SVC_TOOL "' --port " + std::to_string(fake.port()) + " " +
                                                      k.command + " </dev/null 2>&1");
    EXPECT_EQ(r.status, k.status);
    EXPECT_EQ(r.out, k.out);
  }
}

// A small definition stays in the file's buffer until the close: a failure there fails sid too.
TEST(SvcToolReplies, ADefinitionThatCannotBeWrittenAtTheCloseFailsSid) {
  FakeController fake({});
  const support::CommandRun r =
      support::runCommand("'" SVC_TOOL "' --port " + std::to_string(fake.port()) + " sid /dev/full </dev/null 2>&1");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "svc: cannot write /dev/full\n");
}

}  // namespace
