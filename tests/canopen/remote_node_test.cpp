// The remote-node SDO client configuring simulated nodes step by step in virtual time: the
// supervisor's 5 ms steps, the 20 ms receive pass and SDO timer, and the holding steps moved on
// as the node supervision does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "canopen/ZN_Plus_CanSupport.h"
#include "data/vartables.h"
#include "sim/canopen/sim_node.h"
#include "tests/canopen/test_network.h"
#include "tests/support/partner_in_service.h"

namespace {

constexpr std::uint8_t kRemote = 3;

struct NodeWords {
  std::int32_t scan[3] = {100, 200, 1500};
  std::int32_t* scanPointers[3] = {&scan[0], &scan[1], &scan[2]};
  std::int32_t txScan = 50;
  std::int32_t timer = 0;
  std::uint32_t state = 0;
  std::int32_t vendor = 0, part = 0, revision = 0, serial = 0, serialTmp = 0, func = 0;
  std::uint32_t comm = 0, ident = 0, msg = 0, nodeId = kRemote;
  std::int32_t config[16 * 2] = {};
  std::int32_t* configPointers[16 * 2] = {};
  std::int32_t values[16] = {};
  std::uint32_t status[16] = {};
  std::int32_t flags[16] = {};
  ZnChannelVars chans[16] = {};
  std::int32_t syncRate = 160000;
  char swVer[40] = "old";
  char deviceName[40] = "old";
  std::int32_t cfgFault = 0, idFault = 0;
  std::uint8_t chanCount = 1, chanObject = 0, port = 0, diag = 0, current = 0, temp = 0;
  CoZNPlusNode record{};

  NodeWords(TestNetwork& net, std::uint32_t moduleCode, std::uint8_t channels, std::uint32_t objects) {
    for (int k = 0; k < 32; ++k) {
      config[k] = 0x100 + k;
      configPointers[k] = &config[k];
    }
    for (int c = 0; c < channels; ++c) chans[c] = {&values[c], &status[c], &flags[c]};
    state = (1u << kZnPortShift) | (objects << kZnObjectsShift);
    record = CoZNPlusNode{&net.client1, &net.consumers[0], scanPointers, &txScan, &timer, &state, &vendor, &part,
                          &revision, &serial, &serialTmp, &func, &comm, &ident, &msg, &nodeId, configPointers, chans,
                          &syncRate, swVer, deviceName, &cfgFault, &idFault, moduleCode, channels, &chanCount,
                          &chanObject, &port, &diag, &current, &temp};
  }
};

struct RemoteNode : NetworkTest {
  // 5 ms supervisor steps; every fourth the 20 ms work: receive pass, SDO timer, holding steps.
  int ticks = 0;
  bool moveHolds = true;
  void run(NodeWords& w, int fiveMsSteps) {
    for (int i = 0; i < fiveMsSteps; ++i) {
      CoZNPlusNode copy = w.record;
      static_cast<void>(Process_CO_ZN_PLUS_Sdo(&copy, nullptr));
      vx::taskDelay(5);
      if (++ticks % 4 != 0) continue;
      pass();
      w.timer += 20;
      if (!moveHolds) continue;
      switch (w.current) {
        case 15: w.current = 12; break;
        case 13: w.current = 16; break;
        case 17: w.current = 9; break;
        case 10: w.current = 18; break;
        default: break;
      }
    }
  }
  static void fillAnalogNode(sim::CanOpenNode& node) {
    for (std::uint8_t s = 1; s <= 4; ++s) node.setU32(0x1018, s, 0x1000u * s + 7, false);
    node.setText(0x1008, 0, "ZN-AIO-10C-X");
    node.setText(0x100A, 0, "SW 1.02.03");
    node.setU32(0x2000, 0, 0x6001, false);
    node.setU8(0x2264, 2, 1, false);
    node.setU8(0x1001, 0, 0x10, false);
    node.setU8(0x2212, 0, 41, false);
    node.setU16(0x2268, 2, 0x1234, false);
  }
  // A node booted before the start is requested; the supervision clears the boot-up count first.
  void powerOnAndRequestStart(sim::CanOpenNode& node, NodeWords& w) {
    node.powerOn();
    settle();
    pass();
    net.consumers[0].bootUps = 0;
    w.state |= kZnStartRequest;
  }
  int requestsTo(std::uint16_t cob) {
    int n = 0;
    for (const auto& f : sent()) n += f.frame.cobId == cob ? 1 : 0;
    return n;
  }
};

TEST_F(RemoteNode, ConfiguresAnAnalogNodeFromResetToTheFinalCheck) {
  sim::CanOpenNode node(kPort, kRemote);
  fillAnalogNode(node);
  NodeWords w(net, 0x6001, 10, 0);
  powerOnAndRequestStart(node, w);
  run(w, 4 * 200);  // 4 s
  ASSERT_EQ(w.current, 38) << "stuck at step " << int(w.current);
  EXPECT_EQ(w.cfgFault, 0);
  EXPECT_EQ(w.comm, 0x88880088u);
  EXPECT_EQ(w.ident, 0x88888888u);
  EXPECT_EQ(w.msg, 0x88888888u);
  EXPECT_EQ(w.idFault, 0);
  EXPECT_EQ(w.func, 0x6001);
  EXPECT_EQ(w.vendor, 0x1007);
  EXPECT_EQ(w.serial, 0x4007);
  EXPECT_EQ(w.serialTmp, 0x4007);
  EXPECT_EQ(w.port, 1);
  EXPECT_STREQ(w.deviceName, "ZN-AIO-10C-X");
  EXPECT_STREQ(w.swVer, "SW 1.02.03");
  EXPECT_EQ(node.u32(0x2264, 1), 1u);     // not in retry mode
  EXPECT_EQ(node.u32(0x1403, 5), 150u);   // output watchdog: scan rate + 100 ms
  EXPECT_EQ(node.u32(0x1017, 0), 0u);     // the node's own heartbeat off
  EXPECT_EQ(node.u32(0x1803, 5), 100u);   // event timers of PDOs 4, 2 and 3
  EXPECT_EQ(node.u32(0x1801, 5), 200u);
  EXPECT_EQ(node.u32(0x1802, 5), 1000u);  // at most 1000 ms
  EXPECT_FALSE(node.has(0x1006, 0));      // no cycle period for this module word
  EXPECT_EQ(w.state & (kZnStepFailed | kZnOutstanding | kZnSegmenting), 0u);

  // The polls: error register, a channel value and the temperature.
  w.current = 1;
  run(w, 8);
  EXPECT_EQ(w.current, 2);
  EXPECT_EQ(w.diag, 0x10);
  w.current = 3;
  w.chanCount = 2;
  run(w, 8);
  EXPECT_EQ(w.current, 4);
  EXPECT_EQ(w.values[1], 0x1234);
  w.current = 5;
  run(w, 8);
  EXPECT_EQ(w.current, 6);
  EXPECT_EQ(w.temp, 41);
  EXPECT_EQ(w.comm >> 8 & 0xF, 8u);
}

// A text of up to four characters comes whole in the answer to the request, with no segments;
// the node still comes through to the final check, and a longer text still comes in segments.
TEST_F(RemoteNode, ShortIdentityTextsComeWholeAndTheNodeStillPassesTheFinalCheck) {
  struct Case {
    std::string deviceName, softwareVersion;
  };
  for (const Case& c : {Case{"ZNIO", "1.02"}, Case{"ZN-AIO7", "V2"}}) {
    SCOPED_TRACE(c.deviceName + " / " + c.softwareVersion);
    vx::can::clearLog(kPort);
    sim::CanOpenNode node(kPort, kRemote);
    fillAnalogNode(node);
    node.setText(0x1008, 0, c.deviceName);
    node.setText(0x100A, 0, c.softwareVersion);
    NodeWords w(net, 0x6001, 10, 0);
    powerOnAndRequestStart(node, w);
    run(w, 4 * 200);
    ASSERT_EQ(w.current, 38) << "stuck at step " << int(w.current);
    EXPECT_EQ(w.ident, 0x88888888u);
    EXPECT_EQ(w.cfgFault, 0);
    EXPECT_STREQ(w.deviceName, c.deviceName.c_str());
    EXPECT_STREQ(w.swVer, c.softwareVersion.c_str());
    for (const auto& f : sent()) EXPECT_FALSE(f.frame.cobId == 0x603 && f.frame.data[0] == 0x80) << "abort sent";
  }
}

// The forms of a whole answer: the size bits tell how many of bytes 4..7 are text; without them
// the text ends at its first zero byte or fills all four.
TEST_F(RemoteNode, AWholeTextAnswerTakesTheBytesItsSizeBitsGive) {
  moveHolds = false;
  struct Case {
    std::vector<std::uint8_t> answer;
    const char* text;
  };
  for (const Case& c : {Case{{0x4F, 0x08, 0x10, 0, '7', 'x', 'x', 'x'}, "7"},
                        Case{{0x47, 0x08, 0x10, 0, 'A', 'B', 'C', 'x'}, "ABC"},
                        Case{{0x42, 0x08, 0x10, 0, 'A', 'B', 0, 0}, "AB"},
                        Case{{0x42, 0x08, 0x10, 0, 'W', 'X', 'Y', 'Z'}, "WXYZ"}}) {
    SCOPED_TRACE(c.text);
    NodeWords w(net, 0x6001, 10, 0);
    w.current = 25;
    static_cast<void>(Process_CO_ZN_PLUS_Sdo(&w.record, nullptr));
    settle();
    net.response1.count = 1;
    std::copy(c.answer.begin(), c.answer.end(), net.response1.data);
    static_cast<void>(Process_CO_ZN_PLUS_Sdo(&w.record, nullptr));
    EXPECT_EQ(w.current, 26);
    EXPECT_EQ(w.ident >> 16 & 0xF, 8u);
    EXPECT_STREQ(w.deviceName, c.text);
    EXPECT_EQ(w.state & (kZnStepFailed | kZnOutstanding | kZnSegmenting), 0u);
  }
}

// A node whose device name never ends: every segment it sends says more follow.
struct EndlessTextNode : sim::CanOpenNode {
  EndlessTextNode() : CanOpenNode(kPort, kRemote) {}
  void onFrame(int bus, const vx::can::Frame& f) override {
    const std::uint8_t command = f.data[0];
    if (f.cobId != 0x600 + kRemote || (command != 0x40 && (command & 0xEF) != 0x60))
      return CanOpenNode::onFrame(bus, f);
    vx::can::Frame a;
    a.cobId = 0x580 + kRemote;
    a.length = 8;
    const std::uint8_t initiation[8] = {0x41, f.data[1], f.data[2], f.data[3], 0xFF, 0xFF, 0, 0};
    const std::uint8_t segment[8] = {static_cast<std::uint8_t>(command & 0x10), 'n', 'n', 'n', 'n', 'n', 'n', 'n'};
    std::copy_n(command == 0x40 ? initiation : segment, 8, a.data);
    reply(a);
  }
};

TEST_F(RemoteNode, ASegmentedTextThatNeverEndsIsAbortedAndTheStepMovesOn) {
  moveHolds = false;
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry);
    vx::can::clearLog(kPort);
    EndlessTextNode node;
    node.powerOn();
    NodeWords w(net, 0x6001, 10, 0);
    if (retry) w.state |= kZnRetryMode;
    w.current = 25;
    int steps = 0;
    while (w.current == 25 && steps++ < 4 * 800) run(w, 1);
    ASSERT_EQ(w.current, 26);
    EXPECT_EQ(w.ident >> 16 & 0xF, 2u);
    EXPECT_NE(w.state & kZnStepFailed, 0u);
    EXPECT_EQ(w.state & (kZnOutstanding | kZnSegmenting | kZnToggle | 0xFFu), 0u);
    int initiations = 0, segmentRequests = 0, aborts = 0;
    for (const auto& f : sent()) {
      if (f.frame.cobId != 0x603) continue;
      initiations += f.frame.data[0] == 0x40 ? 1 : 0;
      segmentRequests += (f.frame.data[0] & 0xEF) == 0x60 ? 1 : 0;
      if (f.frame.data[0] != 0x80) continue;
      ++aborts;
      EXPECT_EQ(bytesOf(f.frame), (std::vector<std::uint8_t>{0x80, 0x08, 0x10, 0, 0x00, 0x00, 0x04, 0x05}));
    }
    const int attempts = retry ? 2 : 1;  // repeated once in retry mode
    EXPECT_EQ(initiations, attempts);
    EXPECT_EQ(aborts, attempts);
    EXPECT_EQ(segmentRequests, attempts * 256);  // no more than the segment count holds
    EXPECT_EQ(std::string(w.deviceName), std::string(kPairedTextChars, 'n'));
  }
}

// A node initialised while one of its texts is coming in segments: the new sequence resets the
// node, so no transfer from before it goes on; the texts are asked for from their start again and
// the node comes through configured.
TEST_F(RemoteNode, ANodeInitialisedDuringASegmentedTextIsConfiguredAfresh) {
  for (const std::uint8_t textStep : {25, 26}) {  // device name, software version
    SCOPED_TRACE(int(textStep));
    vx::can::clearLog(kPort);
    sim::CanOpenNode node(kPort, kRemote);
    fillAnalogNode(node);
    NodeWords w(net, 0x6001, 10, 0);
    powerOnAndRequestStart(node, w);
    for (int i = 0; i < 4 * 200 && !(w.current == textStep && (w.state & kZnSegmenting) != 0); ++i) run(w, 1);
    ASSERT_EQ(w.current, textStep);
    ASSERT_NE(w.state & kZnSegmenting, 0u);

    // What the node's initialisation does to its sequence words.
    vx::can::clearLog(kPort);
    w.state &= ~(kZnStepFailed | kZnOutstanding | kZnCounted | kZnInService);
    w.current = 0;
    w.state |= kZnStartRequest;
    net.consumers[0].bootUps = 0;
    run(w, 4 * 200);

    ASSERT_EQ(w.current, 38) << "stuck at step " << int(w.current);
    EXPECT_EQ(w.cfgFault, 0);
    EXPECT_EQ(w.ident, 0x88888888u);
    EXPECT_STREQ(w.deviceName, "ZN-AIO-10C-X");
    EXPECT_STREQ(w.swVer, "SW 1.02.03");
    EXPECT_EQ(w.state & (kZnSegmenting | kZnToggle | 0xFFu), 0u);
    // The first segment request after the restart follows the device name's initiation.
    std::vector<std::uint8_t> before;
    for (const auto& f : sent()) {
      if (f.frame.cobId != 0x603) continue;
      if ((f.frame.data[0] & 0xEF) == 0x60) break;
      before = bytesOf(f.frame);
    }
    EXPECT_EQ(before, (std::vector<std::uint8_t>{0x40, 0x08, 0x10, 0, 0, 0, 0, 0}));
  }
}

TEST_F(RemoteNode, AnRtdNodeGetsEveryConfiguredChannelAndARefusedValueKeepsTheFault) {
  sim::CanOpenNode node(kPort, kRemote);
  fillAnalogNode(node);
  node.setU32(0x2000, 0, 0x1001, false);
  node.setU32(0x6430, 3, 0, false);  // channel 3 refuses its second object
  node.powerOn();
  settle();
  pass();
  NodeWords w(net, 0x1001, 8, 2);
  w.chans[4] = {};  // channel 5 not configured
  w.current = 18;
  run(w, 4 * 80);
  ASSERT_EQ(w.current, 38);
  for (int c : {1, 2, 4, 6, 7, 8}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(node.u32(0x2269, static_cast<std::uint8_t>(c)), static_cast<std::uint32_t>(0x100 + (c - 1) * 2) & 0xFF);
    EXPECT_EQ(node.u32(0x6430, static_cast<std::uint8_t>(c)), static_cast<std::uint32_t>(0x100 + (c - 1) * 2 + 1));
    EXPECT_EQ(w.status[c - 1], 0x88u);
  }
  EXPECT_FALSE(node.has(0x2269, 5));
  EXPECT_EQ(w.status[2], 0x28u);
  EXPECT_EQ(w.comm >> 24 & 0xF, 2u);
  EXPECT_EQ(w.cfgFault, 1);
  EXPECT_EQ(node.u32(0x1801, 5), 200u);  // RTD: PDOs 2 and 3
  EXPECT_FALSE(node.has(0x1800, 5));
}

TEST_F(RemoteNode, AModuleOfAnotherTypeGetsNoConfigurationAndKeepsTheFault) {
  sim::CanOpenNode node(kPort, kRemote);
  fillAnalogNode(node);
  node.setU32(0x2000, 0, 0x5001, false);
  node.powerOn();
  settle();
  pass();
  NodeWords w(net, 0x6001, 10, 0);
  w.current = 18;
  w.cfgFault = 1;
  run(w, 4 * 80);
  ASSERT_EQ(w.current, 38);
  EXPECT_EQ(w.cfgFault, 1);
  EXPECT_FALSE(node.has(0x1403, 5));
  EXPECT_FALSE(node.has(0x1803, 5));
  EXPECT_FALSE(node.has(0x1800, 5));
}

TEST_F(RemoteNode, ASilentNodeTimesOutAndInRetryModeIsAskedOnceMore) {
  moveHolds = false;
  sim::CanOpenNode node(kPort, kRemote);
  node.powerOn();
  node.setSdoSilent(true);
  for (bool retry : {false, true}) {
    SCOPED_TRACE(retry);
    vx::can::clearLog(kPort);
    NodeWords w(net, 0x6001, 10, 0);
    if (retry) w.state |= kZnRetryMode;
    w.current = 16;
    run(w, 4 * 100);  // 2 s: still waiting
    EXPECT_EQ(w.current, 16);
    EXPECT_EQ(w.comm >> 28, 1u);
    run(w, 8);
    EXPECT_EQ(requestsTo(0x603), retry ? 2 : 1);
    EXPECT_EQ(w.current, retry ? 16 : 17);
    EXPECT_EQ(w.comm >> 28, retry ? 5u : 4u);  // the repeat is outstanding again
    if (retry) {
      run(w, 4 * 110);
      EXPECT_EQ(requestsTo(0x603), 2);
      EXPECT_EQ(w.current, 17);
      EXPECT_EQ(w.comm >> 28, 4u);
    }
  }
}

TEST_F(RemoteNode, AnswersForAnotherObjectOrFromAnotherNodeAreIgnoredUntilTheTimeOut) {
  moveHolds = false;
  for (bool wrongNode : {false, true}) {
    SCOPED_TRACE(wrongNode);
    sim::CanOpenNode node(kPort, kRemote);
    fillAnalogNode(node);
    node.powerOn();
    if (wrongNode)
      node.setAnswerNodeOffset(1);  // answers on 0x584
    else
      node.setAnswerIndexOffset(1);  // answers for 0x2265
    vx::can::clearLog(kPort);
    net.response1.count = 0;
    NodeWords w(net, 0x6001, 10, 0);
    w.current = 16;
    run(w, 8);
    EXPECT_EQ(requestsTo(0x603), 1);
    EXPECT_EQ(net.response1.count, wrongNode ? 0 : 1);
    EXPECT_EQ(w.current, 16);
    run(w, 4 * 110);
    EXPECT_EQ(w.current, 17);
    EXPECT_EQ(w.comm >> 28, 4u);
    EXPECT_EQ(w.port, 0);
  }
}

TEST_F(RemoteNode, AnAbortAnswerEndsTheStepAtOnce) {
  sim::CanOpenNode node(kPort, kRemote);
  node.powerOn();
  node.setAbortEverything(0x06010002);
  NodeWords w(net, 0x6001, 10, 0);
  w.current = 27;
  int calls = 0;
  while (w.current == 27 && calls++ < 8) {
    static_cast<void>(Process_CO_ZN_PLUS_Sdo(&w.record, nullptr));
    settle();
    pass();
  }
  EXPECT_EQ(calls, 2);  // the request, then the abort captured by the pass between
  EXPECT_EQ(w.current, 28);
  EXPECT_EQ(w.comm >> 20 & 0xF, 2u);
  EXPECT_NE(w.state & kZnStepFailed, 0u);
}

TEST_F(RemoteNode, ANodeThatNeverBootsTimesOutTheReset) {
  moveHolds = false;
  NodeWords w(net, 0x6001, 10, 0);
  net.consumers[0].bootUps = 0;
  w.state |= kZnStartRequest;
  run(w, 4 * 110);
  EXPECT_EQ(w.current, 15);
  EXPECT_EQ(w.comm & 0xF, 4u);
  EXPECT_EQ(w.cfgFault, 1);
  auto frames = sent();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].frame.cobId, 0x000);
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x81, kRemote}));
}

TEST_F(RemoteNode, TwoNodesWithOneIdSetTheIdFault) {
  moveHolds = false;
  sim::CanOpenNode a(kPort, kRemote), b(kPort, kRemote);
  for (sim::CanOpenNode* n : {&a, &b}) {
    fillAnalogNode(*n);
    n->powerOn();
  }
  NodeWords w(net, 0x6001, 10, 0);
  w.current = 12;
  run(w, 8);
  EXPECT_EQ(w.current, 13);
  EXPECT_EQ(w.idFault, 1);
}

// On a controller in step with its partner, a node's identity text read into the store goes to
// the partner as well, first character first, as the partner's receive takes it; a longer text is
// kept to the 38 characters the partner keeps.
TEST_F(RemoteNode, AnIdentityTextReadInStepReachesThePartnerAsRead) {
  struct Case {
    std::string sent, kept;
  };
  const std::string longName(45, 'n');
  for (const Case& c : {Case{"ZN-AIO-10C-X, rack 2 slot 7", "ZN-AIO-10C-X, rack 2 slot 7"},
                        Case{longName, longName.substr(0, 38)}}) {
    SCOPED_TRACE(c.sent);
    sim::CanOpenNode node(kPort, kRemote);
    node.setText(0x1008, 0, c.sent);
    node.powerOn();
    NodeWords w(net, 0x6001, 10, 0);
    w.record.DEVICE_NM = mr_c[1];
    std::memset(mr_c[1], 0, kStoreStringBytes);
    support::PartnerInService partner;
    CpuInSync = 1;
    w.current = 25;
    for (int i = 0; i < 4 * 10 && w.current == 25; ++i) run(w, 1);
    CpuInSync = 0;
    ASSERT_EQ(w.current, 26);
    EXPECT_EQ(std::string(mr_c[1]), c.kept);
    std::memset(mr_c[1], 'x', kStoreStringBytes);
    partner.deliver();
    EXPECT_EQ(std::string(mr_c[1]), c.kept);
  }
}

TEST_F(RemoteNode, AToggleErrorAbortsTheSegmentedUpload) {
  NodeWords w(net, 0x6001, 10, 0);
  w.state |= kZnSegmenting;  // past the initiation
  CanOpenFrame f;
  ASSERT_EQ(CO_ZN_PLUS_SegmentedUpload(&w.record, 0x08, 0x10, 0, &f), kZnBusy);
  settle();
  net.response1 = {1, {0x10, 'a', 'b', 'c', 'd', 'e', 'f', 'g'}};  // toggle 1 answers a request with 0
  EXPECT_EQ(CO_ZN_PLUS_SegmentedUpload(&w.record, 0x08, 0x10, 0, &f), kZnAborted);
  settle();
  auto frames = sent();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x60, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(frames[1].frame.cobId, 0x603);
  EXPECT_EQ(bytesOf(frames[1].frame), (std::vector<std::uint8_t>{0x80, 0x08, 0x10, 0, 0x00, 0x00, 0x04, 0x05}));
}

TEST_F(RemoteNode, TheNodeAlarmResetAndTheStoreCommand) {
  sim::CanOpenNode node(kPort, kRemote);
  node.powerOn();
  NodeWords w(net, 0x6001, 10, 0);
  w.current = 7;
  run(w, 1);
  EXPECT_EQ(w.current, 0);
  auto frames = sent();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(bytesOf(frames[0].frame), (std::vector<std::uint8_t>{0x83, kRemote}));
  w.current = 254;
  run(w, 8);
  EXPECT_EQ(w.current, 255);
  EXPECT_EQ(node.object(0x1010, 1), (std::vector<std::uint8_t>{'s', 'a', 'v', 'e'}));
}

TEST_F(RemoteNode, ThePendingCountFollowsTheOutstandingExchange) {
  sim::CanOpenNode node(kPort, kRemote);
  fillAnalogNode(node);
  node.powerOn();
  NodeWords w(net, 0x6001, 10, 0);
  w.current = 16;
  std::int32_t pending = 0;
  static_cast<void>(Process_CO_ZN_PLUS_Sdo(&w.record, &pending));
  static_cast<void>(Process_CO_ZN_PLUS_Sdo(&w.record, &pending));
  EXPECT_EQ(pending, 1);
  settle();
  pass();
  static_cast<void>(Process_CO_ZN_PLUS_Sdo(&w.record, &pending));
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(w.current, 17);
}

}  // namespace
