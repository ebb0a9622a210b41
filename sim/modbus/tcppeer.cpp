#include "sim/modbus/tcppeer.h"

#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "image/kernel.h"
#include "image/sockets.h"

namespace {

constexpr int kPollMs = 20;
constexpr int kMbap = 7;  // header and unit id as libmodbus counts them

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

// Waits in kernel time until the descriptor is readable or the peer is stopped; false as well when
// the wait fails, so that a broken descriptor cannot keep the task from giving the CPU up.
bool readable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(fd, &set);
    timeval slice{0, kPollMs * 1000};
    const int n = vx::select(fd + 1, &set, nullptr, nullptr, &slice);
    if (n != 0) return n > 0;
  }
  return false;
}

}  // namespace

ModbusTcpPeer::ModbusTcpPeer(int firstAddress, int count) : first_(firstAddress) {
  ctx_ = modbus_new_tcp("127.0.0.1", 0);
  map_ = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0, static_cast<unsigned>(firstAddress),
                                          static_cast<unsigned>(count));
  listener_ = modbus_tcp_listen(ctx_, 1);
  sockaddr_in a{};
  socklen_t length = sizeof a;
  if (listener_ >= 0 && ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port_ = ntohs(a.sin_port);
}

ModbusTcpPeer::~ModbusTcpPeer() {
  if (listener_ >= 0) ::close(listener_);
  modbus_mapping_free(map_);
  modbus_free(ctx_);
}

void ModbusTcpPeer::setRegister(int address, std::uint16_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  map_->tab_input_registers[address - first_] = value;
}

void ModbusTcpPeer::setMode(Mode mode, int exception) {
  exception_ = exception;
  mode_ = mode;
}

std::vector<ModbusTcpPeer::Request> ModbusTcpPeer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void ModbusTcpPeer::run() {
  while (readable(listener_, stopping_)) {
    int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    ++connections_;
    serve(client);
    ::close(client);
  }
}

void ModbusTcpPeer::serve(int client) {
  modbus_set_socket(ctx_, client);
  std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  // A request held back in late mode: its reply goes out when the next request arrives.
  std::uint8_t held[MODBUS_TCP_MAX_ADU_LENGTH];
  int heldLength = 0;
  while (readable(client, stopping_)) {
    int n = modbus_receive(ctx_, query);
    if (n < 0) return;  // the master closed the connection
    if (n == 0) continue;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({query[kMbap], be16(query + kMbap + 1), be16(query + kMbap + 3)});
      if (heldLength > 0) modbus_reply(ctx_, held, heldLength, map_);
      heldLength = 0;
    }
    switch (mode_.load()) {
      case Mode::Silent:
        break;
      case Mode::Late:
        std::copy(query, query + n, held);
        heldLength = n;
        break;
      case Mode::Exception:
        modbus_reply_exception(ctx_, query, static_cast<unsigned>(exception_.load()));
        break;
      case Mode::WrongUnit:
        query[kMbap - 1] = static_cast<std::uint8_t>(query[kMbap - 1] + 1);
        [[fallthrough]];
      case Mode::Answer: {
        if (const int ms = replyDelayMs_.load(); ms > 0) vx::taskDelay((ms * vx::sysClkRateGet() + 999) / 1000);
        std::lock_guard<std::mutex> lock(mutex_);
        modbus_reply(ctx_, query, n, map_);
        break;
      }
      case Mode::ShortReply: {
        // Unit id, function and a byte count of 240 - and not one register behind it.
        const std::uint8_t reply[] = {query[0], query[1], 0, 0, 0, 3, query[kMbap - 1], query[kMbap], 240};
        ::send(client, reply, sizeof reply, MSG_NOSIGNAL);
        break;
      }
      case Mode::Twice: {
        // Both copies in one send, so that the second is there before the master can ask again.
        const int start = be16(query + kMbap + 1), count = be16(query + kMbap + 3);
        if (start < first_ || start - first_ + count > map_->nb_input_registers || count > 125) break;
        std::vector<std::uint8_t> reply{query[0], query[1], 0, 0, 0, static_cast<std::uint8_t>(3 + 2 * count),
                                        query[kMbap - 1], query[kMbap], static_cast<std::uint8_t>(2 * count)};
        {
          std::lock_guard<std::mutex> lock(mutex_);
          for (int i = 0; i < count; ++i) {
            const std::uint16_t value = map_->tab_input_registers[start - first_ + i];
            reply.push_back(static_cast<std::uint8_t>(value >> 8));
            reply.push_back(static_cast<std::uint8_t>(value & 0xFF));
          }
        }
        std::vector<std::uint8_t> twice(reply);
        twice.insert(twice.end(), reply.begin(), reply.end());
        ::send(client, twice.data(), twice.size(), MSG_NOSIGNAL);
        break;
      }
    }
  }
}
