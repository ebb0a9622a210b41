// Mutated requests and TCP byte streams: every reply stays within its buffer, every session keeps
// working, nothing crashes (run under the sanitizers in the debug build).
#include "data/byteorder.h"
#include "tests/service/fuzz.h"
#include "tests/service/rig.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using rig::Controller;

// Valid requests of every code, the seeds of the mutations.
std::vector<Bytes> seeds() {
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
  b = {0x53};
  svc::putString(b, "id");
  out.push_back(b);
  b = {0x61};
  svc::putString(b, "user");
  svc::putString(b, "pass");
  out.push_back(b);
  return out;
}

TEST(Fuzz, MutatedRequestsAreAnsweredWithinTheReplyBuffer) {
  Controller c;
  const std::vector<Bytes> valid = seeds();
  ZqTcpPort slot{};
  slot.session = {1, 15, kChangeAllowed};
  slot.socket = -1;
  slot.connected = 1;
  tcpInstallPortInterface();
  rig::Mutator m(0x5EED1234);
  for (int i = 0; i < 4000; ++i) {
    Bytes request = m.mutate(valid[m.below(static_cast<std::uint32_t>(valid.size()))]);
    if (request.empty() || request.size() > kZqTcpInput) continue;
    std::copy(request.begin(), request.end(), TheTcpBuffers.input);
    pCurZQTcpPort = &slot;
    tcpServeInput(static_cast<std::uint16_t>(request.size()));
    pCurZQTcpPort = nullptr;
    ASSERT_GE(TheTcpBuffers.outputLength, kZqTcpHeader + 1);
    ASSERT_LE(TheTcpBuffers.outputLength, kZqTcpOutputUsed);
    ASSERT_EQ(be::get16(&TheTcpBuffers.output[1]), TheTcpBuffers.outputLength - kZqTcpHeader);
    ASSERT_LE(TheTcpBuffers.readPosition, request.size());
    // Whatever was written, every string of the store still ends within its 40 bytes.
    ASSERT_EQ(static_cast<const char*>(HmiDataVals[handleIndex(Controller::handle("SVC.LABEL.IN"))].value)[39], '\0');
    c.app.setReal("SVC.GAIN.IN", 100.0f);
  }
}

TEST(Fuzz, MutatedByteStreamsLeaveTheTransportServing) {
  Controller c;
  const std::vector<Bytes> valid = seeds();
  rig::Mutator m(0xC0FFEE);
  for (int round = 0; round < 6; ++round) {
    for (int k = 0; k < kZqTcpSlots - 1; ++k) {
      rig::VxLink link(c.port());
      ASSERT_TRUE(link.ok());
      // A connect and a few requests, framed, then the whole stream mutated.
      Bytes stream{0x00, 0x00, 0x01, 0x00};
      for (int r = 0; r < 3; ++r) {
        const Bytes& request = valid[m.below(static_cast<std::uint32_t>(valid.size()))];
        stream.push_back(0x01);
        svc::put16(stream, static_cast<std::uint16_t>(request.size()));
        stream.insert(stream.end(), request.begin(), request.end());
      }
      link.sendBytes(m.mutate(stream));
      QMOS_SleepMillisec(30);
    }
    // The connections left behind expire; the next round finds free slots again.
    QMOS_SleepMillisec(23'000);
    auto t = c.tool();
    EXPECT_EQ(t->client.ping(), 0) << "round " << round;
  }
}

}  // namespace
