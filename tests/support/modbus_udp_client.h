// A Modbus master over UDP for tests, as a plant simulator talks to the controller: RTU frames
// (address, PDU, check field) in datagrams, each request answered by one datagram. libmodbus has
// no UDP transport. Calls block on host sockets: run them off the CPU (vx::runOffCpu). A request
// waits for its reply however long the host takes: the slave answers every request these tests
// send but the spoilt ones, which expect no reply, and a reply that never comes ends at the test's
// own time limit rather than as a false failure on a slow host.
#pragma once
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "tests/support/loopback.h"

namespace modbus_udp {

inline std::uint16_t crc16(const std::uint8_t* bytes, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b) crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// What a request got: the reply's PDU (function code first), or an exception code, or nothing.
struct Reply {
  bool answered = false;
  int exception = 0;               // the exception code of an exception reply
  std::vector<std::uint8_t> data;  // the PDU after the function code (byte count included)
};

class Client {
 public:
  Client(int port, std::uint8_t address) : to_(loopback(port)), address_(address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in here = loopback(0);  // the host alone, like everything of a test
    ::bind(fd_, reinterpret_cast<sockaddr*>(&here), sizeof here);
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Function 4 or 2: registers or bits from `first`, the values one a word.
  std::vector<std::uint16_t> readRegisters(int first, int count, Reply* r = nullptr) {
    Reply reply = request({4, hi(first), lo(first), hi(count), lo(count)});
    std::vector<std::uint16_t> v;
    for (std::size_t i = 1; i + 1 < reply.data.size(); i += 2)
      v.push_back(static_cast<std::uint16_t>(reply.data[i] << 8 | reply.data[i + 1]));
    if (r != nullptr) *r = reply;
    return v;
  }
  std::vector<bool> readBits(int first, int count, Reply* r = nullptr) {
    Reply reply = request({2, hi(first), lo(first), hi(count), lo(count)});
    std::vector<bool> v;
    for (int k = 0; k < count && reply.data.size() > static_cast<std::size_t>(1 + k / 8); ++k)
      v.push_back(((reply.data[1 + k / 8] >> (k % 8)) & 1) != 0);
    if (r != nullptr) *r = reply;
    return v;
  }
  // Functions 6 and 5.
  Reply writeRegister(int at, std::uint16_t value) { return request({6, hi(at), lo(at), hi(value), lo(value)}); }
  Reply writeCoil(int at, bool on) { return request({5, hi(at), lo(at), on ? std::uint8_t{0xFF} : std::uint8_t{0}, 0}); }

  // A request whose check field is spoilt: the slave drops it unanswered.
  void sendCorrupt() {
    std::vector<std::uint8_t> f = frame({4, 0, 0, 0, 1});
    f.back() ^= 0xFF;
    ::sendto(fd_, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }

 private:
  static std::uint8_t hi(int v) { return static_cast<std::uint8_t>((v >> 8) & 0xFF); }
  static std::uint8_t lo(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

  std::vector<std::uint8_t> frame(const std::vector<std::uint8_t>& pdu) const {
    std::vector<std::uint8_t> f(pdu.size() + 1);
    f[0] = address_;
    for (std::size_t i = 0; i < pdu.size(); ++i) f[i + 1] = pdu[i];
    const std::uint16_t crc = crc16(f.data(), f.size());
    f.push_back(lo(crc));
    f.push_back(hi(crc));
    return f;
  }

  Reply request(const std::vector<std::uint8_t>& pdu) {
    const std::vector<std::uint8_t> f = frame(pdu);
    ::sendto(fd_, f.data(), f.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
    Reply r;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) <= 0) return r;
    std::uint8_t b[300];
    const ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n < 4 || crc16(b, static_cast<std::size_t>(n - 2)) != (b[n - 2] | b[n - 1] << 8) || b[0] != address_) return r;
    r.answered = true;
    if ((b[1] & 0x80) != 0) {
      r.exception = b[2];
      return r;
    }
    for (ssize_t i = 2; i < n - 2; ++i) r.data.push_back(b[i]);
    return r;
  }

  int fd_ = -1;
  sockaddr_in to_;
  std::uint8_t address_;
};

}  // namespace modbus_udp
