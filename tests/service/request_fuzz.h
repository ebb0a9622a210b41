// Requests and TCP byte streams into the service engine, shared by the seeded mutation tests and the
// libFuzzer target: each served as the slave pass serves it, with what its replies must keep to.
#pragma once
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "data/byteorder.h"
#include "tests/service/rig.h"

namespace request_fuzz {

using Bytes = std::vector<std::uint8_t>;
using rig::Controller;

// Valid requests of every code, the seeds of the mutations.
inline std::vector<Bytes> seeds() {
  const std::uint32_t gain = Controller::handle("SVC.GAIN.IN"), label = Controller::handle("SVC.LABEL.IN");
  std::vector<Bytes> out = {{0x00}, {0x01}, {0x10}, {0x11}, {0x12}, {0x21}, {0x22, 0, 0, 0, 4}, {0x26}, {0x45},
                            {0x50}, {0x51}, {0x52}, {0x54}, {0x55}, {0x57}, {0x60, 0, 0, 0, 0, 0}, {0x62}};
  Bytes b{0x20};
  svc::putString(b, "__SID");
  out.push_back(b);
  b = {0x23};
  svc::put32(b, gain);
  out.push_back(b);
  b = {0x24};
  svc::put32(b, 0xC0C08002u);
  svc::put16(b, 0);
  svc::put16(b, 0);
  out.push_back(b);
  b = {0x25};
  svc::put32(b, gain);
  b.push_back(32);
  svc::put32(b, 0x42C80000u);
  out.push_back(b);
  b = {0x25};
  svc::put32(b, label);
  b.push_back(80);
  svc::putString(b, "text");
  out.push_back(b);
  b = {0x27};
  svc::put32(b, gain);
  svc::put16(b, 1);
  svc::put32(b, 0);
  out.push_back(b);
  b = {0x28};
  svc::put32(b, gain);
  svc::put32(b, label);
  out.push_back(b);
  b = {0x29};
  svc::put32(b, gain);
  b.push_back(32);
  svc::put32(b, 0x42C80000u);
  out.push_back(b);
  b = {0x2B};
  svc::put32(b, kSidHandle);
  svc::put32(b, 10);
  svc::put32(b, 100);
  out.push_back(b);
  // Writes of the other value types: a flag, an integer and a time (seconds and microseconds).
  const std::pair<const char*, Bytes> typed[] = {{"SVC.FLAG.IN", {1, 1}},
                                                 {"SVC.COUNT.IN", {4, 0, 0, 0, 7}},
                                                 {"SVC.HOURS.A_TO_T", {64, 0, 0, 0x0E, 0x10, 0, 3, 0xD0, 0x90}}};
  for (const auto& [name, value] : typed) {
    b = {0x25};
    svc::put32(b, Controller::handle(name));
    b.insert(b.end(), value.begin(), value.end());
    out.push_back(b);
  }
  b = {0x53};
  svc::putString(b, "id");
  out.push_back(b);
  b = {0x61};
  svc::putString(b, "user");
  svc::putString(b, "pass");
  out.push_back(b);
  return out;
}

// A connect and three requests picked from the seeds, framed as a tool frames them.
template <class Pick>
Bytes framedStream(Pick& m, const std::vector<Bytes>& seeds) {
  Bytes stream{0x00, 0x00, 0x01, 0x00};
  for (int r = 0; r < 3; ++r) {
    const Bytes& request = seeds[m.below(static_cast<std::uint32_t>(seeds.size()))];
    stream.push_back(0x01);
    svc::put16(stream, static_cast<std::uint16_t>(request.size()));
    stream.insert(stream.end(), request.begin(), request.end());
  }
  return stream;
}

// One request (at most kZqTcpInput bytes) on a connected slot of full security, served from the input
// buffer; what the reply or the store broke, or empty.
inline std::string serveRequest(const Bytes& request) {
  static const std::uint32_t label = Controller::handle("SVC.LABEL.IN");
  ZqTcpPort slot{};
  slot.session = {1, 15, kChangeAllowed};
  slot.socket = -1;
  slot.connected = 1;
  tcpInstallPortInterface();
  std::copy(request.begin(), request.end(), TheTcpBuffers.input);
  pCurZQTcpPort = &slot;
  tcpServeInput(static_cast<std::uint16_t>(request.size()));
  pCurZQTcpPort = nullptr;
  if (TheTcpBuffers.outputLength < kZqTcpHeader + 1) return "reply without a status";
  if (TheTcpBuffers.outputLength > kZqTcpOutputUsed) return "reply past the output";
  if (be::get16(&TheTcpBuffers.output[1]) != TheTcpBuffers.outputLength - kZqTcpHeader) return "header length";
  if (TheTcpBuffers.readPosition > request.size()) return "read past the request";
  // Whatever was written, every string of the store still ends within its 40 bytes.
  if (static_cast<const char*>(HmiDataVals[handleIndex(label)].value)[39] != '\0') return "string unterminated";
  return {};
}

// A byte stream from a tool, as it stands on the connection of slot 0 (a local socket pair), served
// by slave passes until nothing complete is left, and the slot then expired. The service task must
// not run meanwhile (the passes are the caller's). What the replies broke, or empty.
inline std::string serveStream(const Bytes& stream) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return "no socket pair";
  ZqTcpPort& slot = ZQTcpPorts[0];
  slot = {};
  slot.session = {1, 0, kChangeAllowed};
  slot.socket = ends[0];
  slot.lastActivity = sysclock_ticks * 5u;
  std::string fault;
  if (::write(ends[1], stream.data(), stream.size()) != static_cast<ssize_t>(stream.size()))
    fault = "stream not written";
  Bytes replies;
  auto drain = [&] {
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = ::recv(ends[1], chunk, sizeof chunk, MSG_DONTWAIT)) > 0;)
      replies.insert(replies.end(), chunk, chunk + n);
  };
  // Passes until one takes nothing more: what is left is an incomplete message.
  auto waiting = [&] {
    int n = 0;
    return ::ioctl(ends[0], FIONREAD, &n) == 0 ? n : 0;
  };
  for (int before = -1; slot.session.inUse != 0 && waiting() != before;) {
    before = waiting();
    TcpZqSlave();
    drain();
  }
  if (slot.session.inUse != 0) {
    slot.lastActivity = sysclock_ticks * 5u - kZqTcpIdleMs - 5;
    TcpZqSlave();
    drain();
    if (slot.session.inUse != 0) fault = "slot not expired";
  }
  ::close(ends[1]);
  if (pCurZQTcpPort != nullptr) fault = "current slot left behind";
  // The replies: whole messages behind headers whose lengths fit the output.
  for (std::size_t at = 0; at < replies.size() && fault.empty();) {
    if (replies.size() - at < kZqTcpHeader) fault = "reply header cut";
    else {
      const std::size_t length = be::get16(&replies[at + 1]);
      if (length > kZqTcpOutputUsed - kZqTcpHeader) fault = "reply past the output";
      else if (replies.size() - at - kZqTcpHeader < length) fault = "reply cut";
      at += kZqTcpHeader + length;
    }
  }
  return fault;
}

}  // namespace request_fuzz
