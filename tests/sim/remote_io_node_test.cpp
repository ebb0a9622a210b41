// The simulated remote I/O nodes of network B as a master on the bus sees them: the boot-up after a
// reset, the dictionary of each kind, PDOs at the event timers in operational only, the outputs
// echoed and dropped by the watchdog, and the knobs the controller's tests lean on.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/canbus.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "sim/remoteio/remote_io_node.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::RemoteIoKind;
using sim::RemoteIoNode;

constexpr int kBus = 1;
constexpr std::int64_t kMs = 1'000'000;

// The controller's side of the bus: sends frames and reads what came back in the log.
struct Master : vx::can::Node {
  void onFrame(int, const vx::can::Frame&) override {}
};

class RemoteIo : public ::testing::Test {
 protected:
  void SetUp() override {
    vx::can::resetAll();
    vx::can::attach(kBus, &master_);
  }
  void TearDown() override { vx::can::resetAll(); }

  static void ms(int n) { vx::taskDelay(n); }
  static std::int64_t now() { return vx::Emulator::instance()->nowNs(); }

  void send(std::uint16_t cob, const Bytes& data) {
    vx::can::Frame f;
    f.cobId = cob;
    f.length = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), f.data);
    vx::can::send(kBus, &master_, f);
    ms(1);
  }
  void nmt(std::uint8_t command, std::uint8_t node) { send(0, {command, node}); }

  // Frames on this COB-ID from the nodes since `sinceNs`.
  static std::vector<vx::can::LoggedFrame> frames(std::uint16_t cob, std::int64_t sinceNs = 0) {
    std::vector<vx::can::LoggedFrame> out;
    for (const vx::can::LoggedFrame& f : vx::can::frameLog(kBus))
      if (f.from != nullptr && f.frame.cobId == cob && f.atNs >= sinceNs) out.push_back(f);
    return out;
  }
  static Bytes bytes(const vx::can::LoggedFrame& f) { return {f.frame.data, f.frame.data + f.frame.length}; }

  // One SDO request and the answers it drew (none, one, or one per node of that id).
  std::vector<Bytes> sdo(std::uint8_t node, const Bytes& request) {
    const std::int64_t since = now();
    Bytes r = request;
    r.resize(8, 0);
    send(static_cast<std::uint16_t>(0x600 + node), r);
    ms(2);
    std::vector<Bytes> out;
    for (const auto& f : frames(static_cast<std::uint16_t>(0x580 + node), since)) out.push_back(bytes(f));
    return out;
  }
  Bytes upload(std::uint8_t node, std::uint16_t index, std::uint8_t sub) {
    const auto a = sdo(node, {0x40, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), sub});
    return a.size() == 1 ? a[0] : Bytes{};
  }
  std::uint32_t uploadU32(std::uint8_t node, std::uint16_t index, std::uint8_t sub) {
    const Bytes a = upload(node, index, sub);
    if (a.size() != 8 || (a[0] & 0xE3) != 0x43) return 0xDEADBEEF;
    return static_cast<std::uint32_t>(a[4] | a[5] << 8 | a[6] << 16 | a[7] << 24);
  }
  // A segmented upload of a text: initiation, then segments with the toggle until the last.
  std::string uploadText(std::uint8_t node, std::uint16_t index) {
    const Bytes initiation = upload(node, index, 0);
    if (initiation.empty() || initiation[0] != 0x41) return "?";
    std::string text;
    for (std::uint8_t toggle = 0;; toggle ^= 0x10) {
      const auto a = sdo(node, {static_cast<std::uint8_t>(0x60 | toggle)});
      if (a.size() != 1 || (a[0][0] & 0x10) != toggle) return text + "?";
      const int n = 7 - ((a[0][0] >> 1) & 7);
      text.append(a[0].begin() + 1, a[0].begin() + 1 + n);
      if (a[0][0] & 1) return text;
    }
  }
  bool download(std::uint8_t node, std::uint16_t index, std::uint8_t sub, std::uint32_t value, int size) {
    const auto command = static_cast<std::uint8_t>(0x23 | ((4 - size) << 2));
    const auto a = sdo(node, {command, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), sub,
                              static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                              static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
    return a.size() == 1 && a[0][0] == 0x60;
  }

  vx::Emulator emu_;
  Master master_;
};

// Reset node or reset communication, to the node or to all: silent for the boot delay, then one
// boot-up message; the outputs are off after it.
TEST_F(RemoteIo, ABootUpMessageFollowsEachResetAfterTheBootDelay) {
  RemoteIoNode node(kBus, 7, RemoteIoKind::AnalogIo);
  node.start();
  ms(1);
  ASSERT_EQ(frames(0x707).size(), 1u);
  EXPECT_EQ(bytes(frames(0x707)[0]), Bytes{0x00});
  const struct {
    std::uint8_t command, address;
  } resets[] = {{0x81, 7}, {0x81, 0}, {0x82, 7}};
  for (const auto& r : resets) {
    nmt(0x01, 7);
    download(7, 0x1403, 5, 0, 2);
    send(0x507, {0x00, 0x30, 0x00, 0x10, 0x37});
    EXPECT_EQ(node.outputWord(1), 0x3000);
    const std::int64_t at = now();
    nmt(r.command, r.address);
    EXPECT_EQ(node.outputWord(1), 0) << "outputs off at the reset";
    EXPECT_TRUE(sdo(7, {0x40, 0x00, 0x20, 0}).empty()) << "no answer while it boots";
    ms(static_cast<int>(RemoteIoNode::kDefaultBootDelayNs / kMs) - 10);
    EXPECT_TRUE(frames(0x707, at).empty());
    ms(20);
    const auto boot = frames(0x707, at);
    ASSERT_EQ(boot.size(), 1u) << int{r.command};
    EXPECT_NEAR(static_cast<double>(boot[0].atNs - at), static_cast<double>(RemoteIoNode::kDefaultBootDelayNs), 2e6);
    EXPECT_EQ(node.state(), 127);
  }
  node.setBootDelayNs(2500 * kMs);
  const std::int64_t at = now();
  nmt(0x81, 7);
  ms(2400);
  EXPECT_TRUE(frames(0x707, at).empty()) << "a node that boots too late for the controller";
}

// Each kind answers what the controller's client reads and takes what it writes; the texts come
// in segments; objects a kind has not got are refused.
TEST_F(RemoteIo, EachKindHasTheDictionaryTheClientUses) {
  const struct {
    RemoteIoKind kind;
    std::uint32_t module;
    std::string name;
    std::uint16_t watchdog;  // 0: none
  } kinds[] = {
      {RemoteIoKind::AnalogIo, 0x6001, "ZN-AIO-10C", 0x1403},
      {RemoteIoKind::Rtd, 0x1001, "ZN-RTD-8C", 0},
      {RemoteIoKind::DiscreteInputs, 0x5001, "ZN-BI-16C", 0},
      {RemoteIoKind::RelayOutputs, 0x4001, "ZN-BO-16C", 0x1400},
  };
  std::uint8_t id = 20;
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    RemoteIoNode node(kBus, ++id, k.kind);
    node.start();
    EXPECT_EQ(RemoteIoNode::moduleCode(k.kind), k.module);
    EXPECT_EQ(uploadU32(id, 0x2000, 0), k.module);
    EXPECT_EQ(uploadU32(id, 0x1018, 4), 1000u + id);
    for (std::uint8_t sub = 1; sub <= 3; ++sub) EXPECT_NE(uploadU32(id, 0x1018, sub), 0xDEADBEEF);
    EXPECT_EQ(uploadU32(id, 0x2264, 2), 1u) << "port B";
    EXPECT_EQ(uploadU32(id, 0x1001, 0), 0u);
    EXPECT_EQ(uploadU32(id, 0x2212, 0), 65u);
    EXPECT_EQ(uploadText(id, 0x1008), k.name);
    EXPECT_EQ(uploadText(id, 0x100A), "V2.07");
    EXPECT_TRUE(download(id, 0x2264, 1, 1, 1));
    EXPECT_FALSE(download(id, 0x2000, 0, 0x6001, 4)) << "read-only";
    EXPECT_TRUE(download(id, 0x1017, 0, 0, 2));
    EXPECT_TRUE(download(id, 0x1010, 1, 0x65766173, 4)) << "save";
    for (std::uint16_t t = 0x1800; t <= 0x1803; ++t) EXPECT_TRUE(download(id, t, 5, 100, 2));
    EXPECT_EQ(node.eventTimerMs(4), 100);
    EXPECT_EQ(download(id, 0x1403, 5, 200, 2), k.watchdog == 0x1403);
    EXPECT_EQ(download(id, 0x1400, 5, 200, 2), k.watchdog == 0x1400);
    EXPECT_EQ(node.watchdogMs(), k.watchdog != 0 ? 200 : 0);
    const bool rtd = k.kind == RemoteIoKind::Rtd;
    EXPECT_EQ(download(id, 0x2269, 3, 0x01, 1), rtd);
    EXPECT_EQ(download(id, 0x6430, 3, 0x2D0000, 4), rtd);
    if (rtd) {
      EXPECT_EQ(node.sensorType(3), 0x01);
      EXPECT_EQ(node.sensorUnits(3), 0x2D0000u);
    }
  }
}

// Heartbeats at the written producer time; 0 stops them.
TEST_F(RemoteIo, TheHeartbeatTimeWrittenRunsTheHeartbeat) {
  RemoteIoNode node(kBus, 9, RemoteIoKind::DiscreteInputs);
  node.start();
  ASSERT_TRUE(download(9, 0x1017, 0, 250, 2));
  std::int64_t at = now();
  ms(1000);
  const auto beats = frames(0x709, at);
  ASSERT_EQ(beats.size(), 4u);
  EXPECT_EQ(bytes(beats[0]), Bytes{0x7F});
  ASSERT_TRUE(download(9, 0x1017, 0, 0, 2));
  at = now();
  ms(1000);
  EXPECT_TRUE(frames(0x709, at).empty());
}

// Transmit PDOs leave at their event timers in operational only, each with its words; a new
// timer takes effect at once; stopped and pre-operational nodes send none.
TEST_F(RemoteIo, PdosLeaveAtTheEventTimerOnlyInOperational) {
  const struct {
    RemoteIoKind kind;
    std::uint16_t timer, cob;
    int channel;  // the word set; 0: the discrete input word
    Bytes data;
  } cases[] = {
      {RemoteIoKind::AnalogIo, 0x1801, 0x280, 1, {0x00, 0x90, 0, 0, 0, 0, 0, 0}},
      {RemoteIoKind::AnalogIo, 0x1802, 0x380, 8, {0, 0, 0, 0, 0, 0, 0x00, 0x90}},
      {RemoteIoKind::Rtd, 0x1801, 0x280, 2, {0, 0, 0x00, 0x90, 0, 0, 0, 0}},
      {RemoteIoKind::Rtd, 0x1802, 0x380, 5, {0x00, 0x90, 0, 0, 0, 0, 0, 0}},
      {RemoteIoKind::DiscreteInputs, 0x1800, 0x180, 0, {0x00, 0x90}},
  };
  std::uint8_t id = 40;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cob + ++id);
    RemoteIoNode node(kBus, id, c.kind);
    node.start();
    if (c.channel == 0) node.setDiscreteInputs(0x9000);
    else node.setInputWord(c.channel, 0x9000);
    const auto cob = static_cast<std::uint16_t>(c.cob + id);
    ASSERT_TRUE(download(id, c.timer, 5, 100, 2));
    std::int64_t at = now();
    ms(500);
    EXPECT_TRUE(frames(cob, at).empty()) << "pre-operational";

    nmt(0x01, id);
    at = now();
    ms(1005);
    auto sent = frames(cob, at);
    ASSERT_EQ(sent.size(), 10u);
    for (std::size_t k = 1; k < sent.size(); ++k) EXPECT_EQ(sent[k].atNs - sent[k - 1].atNs, 100 * kMs) << k;
    EXPECT_EQ(bytes(sent[0]), c.data);

    ASSERT_TRUE(download(id, c.timer, 5, 300, 2));
    at = now();
    ms(1000);
    EXPECT_EQ(frames(cob, at).size(), 3u) << "every 300 ms";

    nmt(0x80, id);
    at = now();
    ms(500);
    EXPECT_TRUE(frames(cob, at).empty()) << "back in pre-operational";
    nmt(0x01, id);
    nmt(0x02, id);
    at = now();
    ms(500);
    EXPECT_TRUE(frames(cob, at).empty()) << "stopped";
  }
}

// The outputs of the receive PDO come back in the readback PDO; without a new one within the
// watchdog time they turn off; with no watchdog time they stay.
TEST_F(RemoteIo, OutputsAreEchoedAndTurnOffWhenTheWatchdogExpires) {
  const struct {
    RemoteIoKind kind;
    std::uint16_t rpdo, readback, timer, watchdog;
    Bytes command, echoed;
    std::uint8_t watchdogByte;
  } cases[] = {
      {RemoteIoKind::AnalogIo, 0x500, 0x480, 0x1803, 0x1403, {0x00, 0x30, 0x00, 0x10, 0x37}, {0x00, 0x30, 0x00, 0x10},
       0x37},
      {RemoteIoKind::RelayOutputs, 0x200, 0x180, 0x1800, 0x1400, {0x01, 0x81, 0x2A}, {0x01, 0x81}, 0x2A},
  };
  std::uint8_t id = 60;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rpdo + ++id);
    RemoteIoNode node(kBus, id, c.kind);
    node.start();
    const auto rpdo = static_cast<std::uint16_t>(c.rpdo + id), readback = static_cast<std::uint16_t>(c.readback + id);
    ASSERT_TRUE(download(id, c.timer, 5, 20, 2));
    ASSERT_TRUE(download(id, c.watchdog, 5, 200, 2));
    send(rpdo, c.command);
    EXPECT_EQ(node.outputFrames(), 0u) << "taken in operational only";
    nmt(0x01, id);
    send(rpdo, c.command);
    EXPECT_EQ(node.lastWatchdogByte(), c.watchdogByte);
    ms(50);
    EXPECT_EQ(bytes(frames(readback).back()), c.echoed);
    ms(140);
    EXPECT_EQ(bytes(frames(readback).back()), c.echoed) << "190 ms after the last";
    EXPECT_EQ(node.watchdogExpiries(), 0u);
    ms(40);
    EXPECT_EQ(node.watchdogExpiries(), 1u);
    EXPECT_EQ(node.outputWord(1), 0);
    EXPECT_EQ(bytes(frames(readback).back()), Bytes(c.echoed.size(), 0));

    send(rpdo, c.command);  // refreshed in time, it holds
    for (int k = 0; k < 5; ++k) {
      ms(150);
      send(rpdo, c.command);
    }
    EXPECT_EQ(node.watchdogExpiries(), 1u);
    node.setReadbackBroken(true);
    ms(25);
    EXPECT_EQ(bytes(frames(readback).back()), Bytes(c.echoed.size(), 0)) << "a broken readback";
    node.setReadbackBroken(false);
    ASSERT_TRUE(download(id, c.watchdog, 5, 0, 2));
    send(rpdo, c.command);
    ms(1000);
    EXPECT_EQ(bytes(frames(readback).back()), c.echoed) << "no watchdog time: outputs stay";
  }
}

// Silence, refused objects, a wrong module and a second node of the same id.
TEST_F(RemoteIo, KnobsForTheControllersFaultCases) {
  RemoteIoNode node(kBus, 3, RemoteIoKind::Rtd);
  node.start();
  node.abortObject(0x2269, RemoteIoNode::kAnySub, 0x06090030);
  EXPECT_EQ(sdo(3, {0x2F, 0x69, 0x22, 5, 1}), (std::vector<Bytes>{{0x80, 0x69, 0x22, 5, 0x30, 0x00, 0x09, 0x06}}));
  node.ignoreObject(0x1018, 4);
  EXPECT_TRUE(sdo(3, {0x40, 0x18, 0x10, 4}).empty());
  EXPECT_EQ(uploadU32(3, 0x1018, 3), 0x00020007u) << "other subs answer";
  node.clearObjectFaults();
  EXPECT_EQ(uploadU32(3, 0x1018, 4), 1003u);

  node.setModuleCode(0x6001);
  EXPECT_EQ(uploadU32(3, 0x2000, 0), 0x6001u);

  node.setSilent(true);
  std::int64_t at = now();
  nmt(0x81, 3);
  ms(1000);
  EXPECT_TRUE(sdo(3, {0x40, 0x00, 0x20, 0}).empty());
  EXPECT_TRUE(frames(0x703, at).empty());
  node.setSilent(false);

  RemoteIoNode twin(kBus, 3, RemoteIoKind::Rtd);
  twin.start();
  ms(1);
  at = now();
  nmt(0x81, 3);
  ms(500);
  EXPECT_EQ(frames(0x703, at).size(), 2u) << "two boot-ups";
  EXPECT_EQ(sdo(3, {0x40, 0x18, 0x10, 4}).size(), 2u) << "two answers";
}

}  // namespace
