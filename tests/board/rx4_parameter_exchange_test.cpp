// The parameter exchange of the CAN actuator units end to end: the whole controller on the
// emulated board, network A opened by the chassis supervisor, and simulated RX-4 units on bus 0
// (unit 1 at node 1, unit 3 at node 3, unit 4 at node 4). The units are taken in use as read-only
// units through the service protocol and powered once the network is open; values are read and
// written by full name through the protocol, frames taken from the bus's log.
#include <algorithm>
#include <iterator>
#include <limits>
#include <ostream>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "image/canbus.h"
#include "image/emulator.h"
#include "sim/rx4/rx4_node.h"
#include "tests/application/app_clock.h"
#include "tests/board/can_frames.h"
#include "tests/support/board_rig.h"

namespace {

using namespace board;
using Bytes = std::vector<std::uint8_t>;
using Objects = std::vector<std::uint16_t>;
using Reply = sim::Rx4Node::Reply;

constexpr std::int64_t kMs = 1'000'000;

const Objects kGroup0 = {0x2494, 0x2495, 0x2496, 0x2497, 0x2498, 0x2499, 0x24AF, 0x24B0, 0x24B1, 0x2513, 0x2514, 0x2454};
const Objects kGroup1Read = {
    0x2431, 0x2437, 0x2446, 0x2447, 0x2448, 0x2449, 0x244A, 0x244B, 0x244C, 0x244D, 0x244E, 0x244F, 0x245B, 0x245D,
    0x24D8, 0x24D9, 0x24DB, 0x24E0, 0x24E1, 0x2473, 0x2475, 0x24D3, 0x24D4, 0x24D5, 0x24AE, 0x2432, 0x2438, 0x24D7,
    0x2476, 0x245A, 0x2472, 0x24DC, 0x24DD, 0x2462, 0x2463, 0x2468, 0x2465, 0x2466, 0x2443, 0x2444, 0x2469, 0x246A,
    0x246B, 0x2464, 0x249A, 0x249D, 0x249E, 0x24A5, 0x24A7, 0x24A8, 0x24A9, 0x2467, 0x2400, 0x2505, 0x2523};
const Objects kGroup2Read = {0x245C, 0x24DA, 0x24D2, 0x2474, 0x247A, 0x2482, 0x248A, 0x24D1, 0x24D6};
const Objects kGroup1Write = {0x245B, 0x245D, 0x24D8, 0x24D9, 0x24DB, 0x24E0, 0x24E1, 0x2473, 0x2475,
                              0x24D3, 0x24D4, 0x24D5, 0x24AE, 0x24D7, 0x24DC, 0x24DD, 0x2462, 0x2463,
                              0x2465, 0x2466, 0x2469, 0x246A, 0x246B, 0x2467, 0x250B, 0x250C, 0x249A,
                              0x249D, 0x249E, 0x24A5, 0x24A7, 0x24A8, 0x24A9, 0x24A0, 0x249F};
const Objects kGroup2Write = {0x245C, 0x24DA, 0x24D2, 0x2474, 0x24D1, 0x24D6};

std::int64_t nowNs() { return vx::Emulator::instance()->nowNs(); }

Bytes bytesOf(const vx::can::Frame& f) { return {f.data, f.data + f.length}; }
std::uint16_t objectOf(const vx::can::LoggedFrame& f) {
  return static_cast<std::uint16_t>(f.frame.data[1] | f.frame.data[2] << 8);
}
Objects objectsOf(const std::vector<vx::can::LoggedFrame>& frames, std::size_t from, std::size_t count) {
  Objects out;
  for (std::size_t k = from; k < from + count && k < frames.size(); ++k) out.push_back(objectOf(frames[k]));
  return out;
}
// The gaps between neighbouring frames from..from+count-1, in whole ms (the log stamps each frame's
// end on the bus, which the traffic before it may delay by a fraction of a millisecond).
std::vector<std::int64_t> gapsMs(const std::vector<vx::can::LoggedFrame>& frames, std::size_t from, std::size_t count) {
  std::vector<std::int64_t> out;
  for (std::size_t k = from + 1; k < from + count && k < frames.size(); ++k)
    out.push_back((frames[k].atNs - frames[k - 1].atNs + kMs / 2) / kMs);
  return out;
}
// The requests taken run by run: each object with how many times in a row it was asked for.
std::vector<std::pair<std::uint16_t, int>> runsOf(const std::vector<vx::can::LoggedFrame>& frames) {
  std::vector<std::pair<std::uint16_t, int>> out;
  for (const vx::can::LoggedFrame& f : frames) {
    if (out.empty() || out.back().first != objectOf(f)) out.emplace_back(objectOf(f), 0);
    ++out.back().second;
  }
  return out;
}
// Each of those gaps is `ms`, to within the millisecond by which a frame's end may move behind the
// traffic on the bus before it.
void expectGaps(const std::vector<vx::can::LoggedFrame>& frames, std::size_t from, std::size_t count, std::int64_t ms) {
  const std::vector<std::int64_t> gaps = gapsMs(frames, from, count);
  EXPECT_EQ(gaps.size(), count - 1);
  for (std::size_t k = 0; k < gaps.size(); ++k) EXPECT_NEAR(gaps[k], ms, 1) << "after frame " << from + k;
}

class Rx4Exchange : public ::testing::Test {
 protected:
  void SetUp() override {
    for (sim::Rx4Node* u : {&unit1, &unit3, &unit4}) u->set(0x245B, 8);  // the demand over CAN
    rig.write("CNFG_RX4.ENA_RX4_CAN.IN", true);
    for (const char* n : {"CNFG_RX4.NODE_RO.IN_1", "CNFG_RX4.NODE_RO.IN_3", "CNFG_RX4.NODE_RO.IN_4"}) rig.write(n, true);
    ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.getInt("CNFG_CAN1.DRVRS_NTW.STATE") == 2; }), 0);
    rig.passes10(100);
  }
  // Powers the units; the pass in which unit 1's messages are first seen healthy.
  std::int64_t powerUnits() {
    vx::can::clearLog(0);
    for (sim::Rx4Node* u : {&unit1, &unit3, &unit4}) u->start();
    EXPECT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.getBool("_ub164.CANPDO_OKAY.NOT"); }), 0);
    return nowNs();
  }
  // Passes until unit 1 has asked for `count` objects, at most `limit`.
  std::vector<vx::can::LoggedFrame> requestsOfUnit1(std::size_t count, int limit = 2000) {
    EXPECT_GE(rig.passesUntil(kR10, limit, [&] { return sentByController(0x601).size() >= count; }), 0);
    return sentByController(0x601);
  }

  BoardRig rig{withNetworks()};
  sim::Rx4Node unit1{0, 1};
  sim::Rx4Node unit3{0, 3};
  sim::Rx4Node unit4{0, 4};
};

// 0.1 s after the unit's messages are healthy, group 0's twelve objects one every 140 ms; then
// group 1's 55 one every 40 ms and group 2's nine reals one every 40 ms; then groups 1 and 2 in turn.
TEST_F(Rx4Exchange, TheWalkOfTheThreeGroups) {
  const std::int64_t healthy = powerUnits();
  const auto r = requestsOfUnit1(12 + 55 + 9 + 55 + 9 + 1);
  ASSERT_GE(r.size(), 141u);
  EXPECT_EQ(bytesOf(r[0].frame), (Bytes{0x40, 0x94, 0x24, 0x00, 0x00, 0x00, 0x00, 0x00}));
  const std::int64_t firstMs = (r[0].atNs - healthy) / kMs;
  // The 40 ms supervision's verdict reaches the 10 ms walk at its next frame boundary.
  EXPECT_GE(firstMs, 100);
  EXPECT_LE(firstMs, 150);
  for (const auto& f : r) EXPECT_EQ(f.frame.data[0], 0x40) << "uploads only";

  EXPECT_EQ(objectsOf(r, 0, 12), kGroup0);
  expectGaps(r, 0, 12, 140);
  EXPECT_EQ(objectsOf(r, 12, 55), kGroup1Read);
  expectGaps(r, 12, 55, 40);
  EXPECT_EQ(objectsOf(r, 67, 9), kGroup2Read);
  expectGaps(r, 67, 9, 40);
  EXPECT_EQ((r[12].atNs - r[0].atNs) / kMs, 12 * 140 + 20) << "1.68 s of group 0, then the hand-over";
  EXPECT_GE((r[76].atNs - r[67].atNs) / kMs, 360) << "group 2 takes its 360 ms before group 1 asks again";
  EXPECT_EQ(objectsOf(r, 76, 55), kGroup1Read);
  EXPECT_EQ(objectsOf(r, 131, 9), kGroup2Read);
  EXPECT_EQ(objectOf(r[140]), 0x2431);
  EXPECT_FALSE(rig.svcFlag("RX4_DATA.UNIT1.GRP1_SDOFLT.B_ALARM"));
  EXPECT_FALSE(rig.svcFlag("RX4_DATA.UNIT1.GRP2_SDOFLT.B_ALARM"));
}

// What the units report arrives converted: 0x24DB's 409 counts as 2.4963398 %, 0x2498's revision 28
// as "AA", 0x244B's bit 4 as the first shutdown and internal fault "EEPROM_WRITE_ERR".
TEST_F(Rx4Exchange, TheUnitsValuesArriveConverted) {
  unit3.set(0x24DB, 409);
  unit3.set(0x2498, 28);
  unit3.set(0x244B, 0x0010);
  powerUnits();
  ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return sentByController(0x603).size() >= 12 + 55; }), 0);
  rig.passes(kR160, 4);
  EXPECT_EQ(rig.svcReal("RX4_DATA.UNIT3.ID24DB_CALC.A_OUT_1"), 2.4963398f);
  EXPECT_EQ(rig.read("RX4_DATA.UNIT3.ACTU_REV.I_TO_STR").text, "AA");
  EXPECT_EQ(rig.read("RX4_DATA.UNIT3.FIRST_SD.I_TO_STR").text, "EEPROM_WRITE_ERR");
  EXPECT_EQ(rig.read("RX4_DATA.UNIT3.INTRNFLT.I_TO_STR").text, "EEPROM_WRITE_ERR");
}

// A unit that stops answering group 1's first object: the request goes out every 20 ms; 4 s on the
// first object make the stuck flag, which is alarmed in the 26th 80 ms pass, and the walk starts
// over with group 0.
TEST_F(Rx4Exchange, ASilentUnitIsAlarmedAndItsWalkStartsOver) {
  powerUnits();
  // Past the first group 1, so that the list stands on its first object only from the next turn.
  requestsOfUnit1(12 + 55 + 1);
  unit1.setReply(0x2431, Reply::Silent);
  vx::can::clearLog(0);
  // Counted from the first 80 ms pass whose fault condition holds the stuck flag.
  ASSERT_GE(rig.passesUntil(kR80, 200, [&] { return rig.getBool("_ub164.GRP1FLT.OR"); }), 0);
  ASSERT_TRUE(rig.getBool("_ub164.GRP1_DELY.DELAY"));
  const int passes = rig.passesUntil(kR80, 100, [&] { return rig.getBool("_ub164.GRP1_SDOFLT.B_ALARM"); });
  EXPECT_EQ(passes + 1, 26);
  EXPECT_TRUE(rig.svcFlag("RX4_DATA.UNIT1.GRP1_SDOFLT.B_ALARM"));
  const auto r = sentByController(0x601);
  std::vector<std::int64_t> gaps;
  std::size_t first = r.size();
  for (std::size_t k = 0; k < r.size(); ++k) {
    if (objectOf(r[k]) != 0x2431) continue;
    if (first == r.size()) first = k;
    if (k > first && objectOf(r[k - 1]) == 0x2431) gaps.push_back((r[k].atNs - r[k - 1].atNs + kMs / 2) / kMs);
  }
  ASSERT_GT(gaps.size(), 100u);
  EXPECT_TRUE(std::all_of(gaps.begin(), gaps.end(), [](std::int64_t g) { return g == 20; }));
  // The restart: the requests of group 1's first object end, group 0 starts from its first object.
  vx::can::clearLog(0);
  rig.passes10(30);
  const Objects after = objectsOf(sentByController(0x601), 0, 100);
  const auto restart = std::find(after.begin(), after.end(), 0x2494);
  ASSERT_NE(restart, after.end());
  EXPECT_TRUE(std::all_of(after.begin(), restart, [](std::uint16_t o) { return o == 0x2431; }));
}

// A unit powered long after the controller, answering in its usual 2 ms or 25 ms late: groups 1 and
// 2 have stood on their first entries since start-up, but that is counted only from the end of the
// unit's group 0, so the unit walks its three groups and on without an alarm, and its walk is not
// started over (group 0's first object is asked for in one run only).
class Rx4LateUnit : public Rx4Exchange, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(Rx4LateUnit, AUnitComingUpLateWalksWithoutAnAlarm) {
  unit1.setAnswerLatency(GetParam() * kMs);
  rig.passes10(500);
  ASSERT_TRUE(rig.getBool("_ub164.PDO_FLT.OR"));
  ASSERT_TRUE(rig.getBool("_ub164.GRP1_STUCK.EQ"));
  ASSERT_TRUE(rig.getBool("_ub164.GRP2_STUCK.EQ"));
  powerUnits();
  constexpr std::size_t kItems = 12 + 55 + 9 + 55 + 9;
  bool alarmed = false;
  ASSERT_GE(rig.passesUntil(kR10, 3000, [&] {
    for (const char* a : {"_ub164.GRP1_SDOFLT.B_ALARM", "_ub164.GRP2_SDOFLT.B_ALARM"}) alarmed = alarmed || rig.getBool(a);
    return runsOf(sentByController(0x601)).size() >= kItems;
  }), 0);
  EXPECT_FALSE(alarmed);
  const auto runs = runsOf(sentByController(0x601));
  Objects objects;
  for (const auto& run : runs) objects.push_back(run.first);
  EXPECT_EQ(Objects(objects.begin(), objects.begin() + 12), kGroup0);
  EXPECT_EQ(Objects(objects.begin() + 12, objects.begin() + 67), kGroup1Read);
  EXPECT_EQ(Objects(objects.begin() + 67, objects.begin() + 76), kGroup2Read);
  EXPECT_EQ(Objects(objects.begin() + 76, objects.begin() + 131), kGroup1Read);
  EXPECT_EQ(Objects(objects.begin() + 131, objects.begin() + 140), kGroup2Read);
  EXPECT_EQ(std::count(objects.begin(), objects.end(), kGroup0[0]), 1);
}

INSTANTIATE_TEST_SUITE_P(Ms, Rx4LateUnit, ::testing::Values(sim::Rx4Node::kAnswerLatencyNs / kMs, 25));

// A unit answering between 10 and 20 ms late: every request goes out a second time before its
// answer is taken, and the second answer comes when the walk has moved on, after a list's last object
// too. Each object is asked for twice and taken once, and groups 1 and 2 keep taking turns without an
// alarm. Where the late answer falls against the passes decides which group's last object it meets.
class Rx4LateAnswers : public Rx4Exchange, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(Rx4LateAnswers, StillWalkEveryTurn) {
  unit1.setAnswerLatency(GetParam() * kMs);
  powerUnits();
  constexpr std::size_t kItems = 12 + 55 + 9 + 55 + 9 + 55;
  bool alarmed = false;
  ASSERT_GE(rig.passesUntil(kR10, 3000, [&] {
    for (const char* a : {"_ub164.GRP1_SDOFLT.B_ALARM", "_ub164.GRP2_SDOFLT.B_ALARM"}) alarmed = alarmed || rig.getBool(a);
    return runsOf(sentByController(0x601)).size() >= kItems;
  }), 0) << "the walk stands on " << std::hex << runsOf(sentByController(0x601)).back().first;
  EXPECT_FALSE(alarmed);
  const auto runs = runsOf(sentByController(0x601));
  const auto objects = [&](std::size_t from, std::size_t count) {
    Objects out;
    for (std::size_t k = from; k < from + count; ++k) out.push_back(runs[k].first);
    return out;
  };
  EXPECT_EQ(objects(12, 55), kGroup1Read);
  EXPECT_EQ(objects(67, 9), kGroup2Read);
  EXPECT_EQ(objects(76, 55), kGroup1Read);
  EXPECT_EQ(objects(131, 9), kGroup2Read);
  EXPECT_EQ(objects(140, 55), kGroup1Read);
  for (std::size_t k = 76; k < 140; ++k) EXPECT_EQ(runs[k].second, 2) << "item " << k << std::hex << ", object " << runs[k].first;
}

// A write cycle to such a unit: each download goes out twice with its own object's value, the 41
// objects once each, and the walks read on after the cycle.
TEST_P(Rx4LateAnswers, WriteTheListOnceAndReadOn) {
  unit1.setAnswerLatency(GetParam() * kMs);
  unit1.set(0x24DB, 409);
  unit1.setReal(0x24D1, 1.0f);
  powerUnits();
  ASSERT_GE(rig.passesUntil(kR10, 3000, [&] { return runsOf(sentByController(0x601)).size() >= 12 + 55 + 9 + 55 + 9; }), 0);
  rig.passes(kR160, 4);
  rig.write("RX4_DATA.UNIT1.QT_ENA_TUNE", true);
  rig.passes(kR160, 2);
  vx::can::clearLog(0);
  rig.write("RX4_DATA.UNIT1.QT_APPLY_CHNG", true);
  std::vector<vx::can::LoggedFrame> downloads, readsAfter;
  const auto split = [&] {
    downloads.clear();
    readsAfter.clear();
    for (const auto& f : sentByController(0x601)) {
      if (f.frame.data[0] == 0x23) {
        downloads.push_back(f);
        readsAfter.clear();
      } else if (!downloads.empty()) {
        readsAfter.push_back(f);
      }
    }
  };
  ASSERT_GE(rig.passesUntil(kR10, 2000, [&] {
    split();
    return runsOf(readsAfter).size() >= 55 + 9 + 1;
  }), 0) << "the walk stands on " << std::hex << objectOf(sentByController(0x601).back());
  Objects expected = kGroup1Write;
  expected.insert(expected.end(), kGroup2Write.begin(), kGroup2Write.end());
  const auto runs = runsOf(downloads);
  Objects order;
  for (const auto& [object, count] : runs) {
    order.push_back(object);
    EXPECT_EQ(count, 2) << std::hex << object;
  }
  EXPECT_EQ(order, expected);
  ASSERT_EQ(downloads.size(), 2 * expected.size());
  for (std::size_t k = 0; k < downloads.size(); k += 2) EXPECT_EQ(bytesOf(downloads[k].frame), bytesOf(downloads[k + 1].frame));
  EXPECT_EQ(bytesOf(downloads[2 * 4].frame), (Bytes{0x23, 0xDB, 0x24, 0x00, 0x99, 0x01, 0x00, 0x00}));
  EXPECT_EQ(bytesOf(downloads[2 * 39].frame), (Bytes{0x23, 0xD1, 0x24, 0x00, 0x00, 0x00, 0x80, 0x3F}));
  Objects reads;
  for (const auto& [object, count] : runsOf(readsAfter)) reads.push_back(object);
  EXPECT_EQ(Objects(reads.begin(), reads.begin() + 55), kGroup1Read);
  EXPECT_EQ(Objects(reads.begin() + 55, reads.begin() + 64), kGroup2Read);
}

INSTANTIATE_TEST_SUITE_P(Ms, Rx4LateAnswers, ::testing::Values(11, 14, 18));

// A unit that never answers group 1's first object or group 2: the group stands on its first entry
// from the end of group 0, 4 s of it make its stuck flag, alarmed 2 s later, while the other group's
// alarm stays off; the walk starts over with group 0. The unit silent on group 1 comes up long after
// the controller, so its group 1 has stood on its first entry since start-up.
struct Rx4SilentCase {
  const char* name;
  Objects silent;
  int passesBeforePower;
  const char* stuck;
  const char* alarm;
  const char* otherAlarm;
};

void PrintTo(const Rx4SilentCase& c, std::ostream* os) { *os << c.name; }

class Rx4SilentGroup : public Rx4Exchange, public ::testing::WithParamInterface<Rx4SilentCase> {};

TEST_P(Rx4SilentGroup, IsAlarmedAndTheWalkStartsOver) {
  const Rx4SilentCase& c = GetParam();
  for (std::uint16_t o : c.silent) unit1.setReply(o, Reply::Silent);
  rig.passes10(c.passesBeforePower);
  powerUnits();
  const auto r = requestsOfUnit1(12 + 1);
  const std::int64_t group1 = r[12].atNs;
  ASSERT_EQ(objectOf(r[12]), kGroup1Read[0]);
  const std::string unit = "_ub164.";
  ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return rig.getBool(unit + c.alarm); }), 0);
  EXPECT_TRUE(rig.getBool(unit + c.stuck));
  EXPECT_FALSE(rig.getBool(unit + c.otherAlarm));
  const double afterGroup0 = static_cast<double>(nowNs() - group1) / 1e9;
  EXPECT_GE(afterGroup0, 6.0);
  EXPECT_LE(afterGroup0, 6.2);
  EXPECT_TRUE(rig.svcFlag(std::string("RX4_DATA.UNIT1.") + c.alarm));
  vx::can::clearLog(0);
  rig.passes10(30);
  const Objects after = objectsOf(sentByController(0x601), 0, 100);
  EXPECT_NE(std::find(after.begin(), after.end(), 0x2494), after.end()) << "the walk starts over";
}

INSTANTIATE_TEST_SUITE_P(
    Rx4Exchange, Rx4SilentGroup,
    ::testing::Values(Rx4SilentCase{"GroupOneComingUpLate", {kGroup1Read[0]}, 500, "GRP1_DELY.DELAY",
                                    "GRP1_SDOFLT.B_ALARM", "GRP2_SDOFLT.B_ALARM"},
                      Rx4SilentCase{"GroupTwo", kGroup2Read, 0, "GRP2_DELY.DELAY", "GRP2_SDOFLT.B_ALARM",
                                    "GRP1_SDOFLT.B_ALARM"}),
    [](const ::testing::TestParamInfo<Rx4SilentCase>& info) { return std::string(info.param.name); });

// The operator's apply command while tuning is permitted: at the end of the next group 2 the unit
// takes its 35 integer objects, then its six reals, once; a unit that reports writing protected
// (0x2454 = 1) is sent none.
TEST_F(Rx4Exchange, OneApplyWritesTheWholeListOnce) {
  unit1.setReal(0x24D1, 1.0f);
  unit3.set(0x24DB, 409);
  unit4.set(0x2454, 1);
  powerUnits();
  requestsOfUnit1(12 + 55 + 9 + 55 + 9);
  rig.passes(kR160, 4);  // the tunables take the values read
  for (const char* u : {"RX4_DATA.UNIT1.", "RX4_DATA.UNIT3.", "RX4_DATA.UNIT4."}) rig.write(std::string(u) + "QT_ENA_TUNE", true);
  rig.passes(kR160, 2);
  ASSERT_TRUE(rig.svcFlag("RX4_DATA.UNIT1.TUNING_PERM.B_NAME"));
  vx::can::clearLog(0);
  for (sim::Rx4Node* u : {&unit1, &unit3, &unit4}) u->clearWritten();
  for (const char* u : {"RX4_DATA.UNIT1.", "RX4_DATA.UNIT3.", "RX4_DATA.UNIT4."}) rig.write(std::string(u) + "QT_APPLY_CHNG", true);
  rig.passes10(1000);

  Objects order;
  for (const auto& [object, value] : unit1.written()) order.push_back(object);
  Objects expected = kGroup1Write;
  expected.insert(expected.end(), kGroup2Write.begin(), kGroup2Write.end());
  EXPECT_EQ(order, expected) << "exactly 41 downloads, no second cycle";
  std::vector<vx::can::LoggedFrame> downloads;
  for (const auto& f : sentByController(0x601))
    if (f.frame.data[0] == 0x23) downloads.push_back(f);
  ASSERT_EQ(downloads.size(), 41u);
  EXPECT_EQ(bytesOf(downloads[39].frame), (Bytes{0x23, 0xD1, 0x24, 0x00, 0x00, 0x00, 0x80, 0x3F}));
  // The write walk: one object every 40 ms, group 2 after group 1.
  expectGaps(downloads, 0, 35, 40);

  const auto& w3 = unit3.written();
  const auto at = std::find_if(w3.begin(), w3.end(), [](const auto& d) { return d.first == 0x24DB; });
  ASSERT_NE(at, w3.end());
  EXPECT_EQ(at->second, 409u) << "the value read goes back unchanged";
  EXPECT_TRUE(unit4.written().empty());
  EXPECT_EQ(rig.svcInt("RX4_DATA.UNIT4.GRP0_VALS.I_OUT_12"), 1);
}

// What the unit answers besides its four bytes. A refused answer (an abort, the object's own size, a
// download's confirmation or an unknown command) counts and moves the walk on but leaves the
// object's slot as it was, where the channel's value still holds the object accepted before it; an
// answer naming another object, or two answers at once, is not taken and the request is repeated.
// A real that is no number, an infinity or a negative zero reads 0.
TEST_F(Rx4Exchange, RefusedAndStrayAnswersLeaveTheStoredValues) {
  // Group 1's objects; the one whose answers stray comes last but one, since it holds group 1 on
  // it until the group's time-out.
  const struct {
    std::uint16_t object;
    const char* slot;
    Reply reply;
  } cases[] = {
      {0x2446, "GRP1_16VALS.I_OUT_3", Reply::Abort},
      {0x2447, "GRP1_16VALS.I_OUT_4", Reply::Sized},
      {0x2449, "GRP1_16VALS.I_OUT_6", Reply::Confirmed},
      {0x244C, "GRP1_16VALS.I_OUT_9", Reply::Unknown},
      {0x2505, "GRP1_16VALS.I_OUT_31", Reply::WrongIndex},
  };
  unit1.set(0x2437, 100);
  for (const auto& c : cases) unit1.set(c.object, 200);
  unit1.set(0x2400, 300);
  unit1.setReal(0x24D6, 2.0f);
  powerUnits();
  requestsOfUnit1(12 + 55 + 9 + 1);
  for (const auto& c : cases) ASSERT_EQ(rig.svcInt("RX4_DATA.UNIT1." + std::string(c.slot)), 200) << c.slot;
  ASSERT_EQ(rig.svcReal("RX4_DATA.UNIT1.GRP2_32VALS.A_OUT_9"), 2.0f);

  for (const auto& c : cases) {
    unit1.set(c.object, 222);
    unit1.setReply(c.object, c.reply);
  }
  unit1.set(0x2400, 333);
  // Group 2: its last object answered twice at once, the first three with no number.
  unit1.setReal(0x24D6, 3.0f);
  unit1.setReply(0x24D6, Reply::Twice);
  unit1.setReal(0x245C, std::numeric_limits<float>::quiet_NaN());
  unit1.setReal(0x24DA, std::numeric_limits<float>::infinity());
  unit1.setReal(0x24D2, -0.0f);
  unit1.setReal(0x2474, 1.5f);
  const std::uint32_t turnsBefore = unit1.requests(0x2431);
  constexpr std::size_t kCases = std::size(cases);
  std::uint32_t before[kCases + 1];
  for (std::size_t k = 0; k < kCases; ++k) before[k] = unit1.requests(cases[k].object);
  before[kCases] = unit1.requests(0x24D6);
  rig.passes10(1000);  // more turns of groups 1 and 2, each held by its stray answers to its time-out
  const std::uint32_t turns = unit1.requests(0x2431) - turnsBefore;
  ASSERT_GE(turns, 1u);
  for (std::size_t k = 0; k < kCases; ++k) {
    SCOPED_TRACE(cases[k].slot);
    EXPECT_EQ(rig.svcInt("RX4_DATA.UNIT1." + std::string(cases[k].slot)), 200);
    const std::uint32_t asked = unit1.requests(cases[k].object) - before[k];
    if (cases[k].reply == Reply::WrongIndex)
      EXPECT_GT(asked, 100u) << "asked again every 20 ms until group 1's time-out";
    else
      EXPECT_EQ(asked, turns + 1) << "counted as answered: once a turn (the turn under way included)";
  }
  EXPECT_EQ(rig.svcInt("RX4_DATA.UNIT1.GRP1_16VALS.I_OUT_30"), 333) << "the walk went on past the refused answers";
  EXPECT_GT(unit1.requests(0x24D6) - before[kCases], 50u);
  EXPECT_EQ(rig.svcReal("RX4_DATA.UNIT1.GRP2_32VALS.A_OUT_9"), 2.0f);
  for (const char* slot : {"A_OUT_1", "A_OUT_2", "A_OUT_3"}) EXPECT_EQ(rig.svcReal("RX4_DATA.UNIT1.GRP2_32VALS." + std::string(slot)), 0.0f) << slot;
  EXPECT_EQ(rig.svcReal("RX4_DATA.UNIT1.GRP2_32VALS.A_OUT_4"), 1.5f);
  EXPECT_FALSE(rig.svcFlag("RX4_DATA.UNIT1.GRP2_32VALS.ALM"));
}

// A write cycle with nothing changed gives the unit back what it reported, count for count: the
// scaled objects through the exact inverse of their scaling, rounded, 0x24DC's large counts and
// 0x2462's (above 64 % a float32 step spans more than a count) as read, the modes 3 as 3. A changed
// tunable is sent as its own counts.
TEST_F(Rx4Exchange, AnUnchangedValueIsWrittenBackAsRead) {
  const std::pair<std::uint16_t, std::uint32_t> reported[] = {
      {0x2462, 12738263}, {0x2463, 1677852}, {0x24DC, 1000000007}, {0x24DD, 3},
      {0x24DB, 409},      {0x245D, 3},       {0x2473, 3},          {0x2475, 3},
  };
  for (const auto& [object, value] : reported) unit3.set(object, value);
  powerUnits();
  ASSERT_GE(rig.passesUntil(kR10, 1000, [&] { return sentByController(0x603).size() >= 12 + 55 + 9 + 55; }), 0);
  rig.passes(kR160, 4);
  const auto applyOnce = [&] {
    unit3.clearWritten();
    rig.write("RX4_DATA.UNIT3.QT_ENA_TUNE", true);
    rig.passes(kR160, 2);
    rig.write("RX4_DATA.UNIT3.QT_APPLY_CHNG", true);
    rig.passes10(800);
  };
  const auto writtenOf = [&](std::uint16_t object) {
    for (const auto& [o, v] : unit3.written())
      if (o == object) return static_cast<std::int64_t>(v);
    return std::int64_t{-1};
  };
  applyOnce();
  for (const auto& [object, value] : reported) EXPECT_EQ(writtenOf(object), value) << std::hex << object;

  rig.write("RX4_DATA.UNIT3.QT_SB_PERIOD", 25.0f);  // within the service's step of a tenth
  rig.passes(kR160, 2);
  applyOnce();
  EXPECT_EQ(writtenOf(0x24DC), 900002520) << "25 s in counts of 2.77777e-8 s, 900002520.007 rounded";
}

// The demand spread, feedback and feedback spread modes (0x245D, 0x2473, 0x2475) run 0 .. 3 on
// every unit: a write cycle with nothing changed gives each unit back the mode it reported, a 0 on
// units 2 .. 4 and 9 and a 3 on unit 1 as well, never one pulled into a narrower range.
class Rx4ModeWriteBack : public Rx4Exchange,
                         public ::testing::WithParamInterface<std::pair<std::uint32_t, std::uint32_t>> {};

TEST_P(Rx4ModeWriteBack, EachUnitGetsBackTheModesItReported) {
  const Objects modes = {0x245D, 0x2473, 0x2475};
  // Unit 1 reports the first mode on 0x245D and 0x2475 and the second on 0x2473, unit 3 the reverse.
  const auto [a, b] = GetParam();
  const struct {
    sim::Rx4Node* unit;
    const char* name;
    std::uint32_t reported[3];
  } units[] = {{&unit1, "RX4_DATA.UNIT1.", {a, b, a}}, {&unit3, "RX4_DATA.UNIT3.", {b, a, b}}};
  for (const auto& u : units)
    for (std::size_t k = 0; k < modes.size(); ++k) u.unit->set(modes[k], u.reported[k]);
  powerUnits();
  ASSERT_GE(rig.passesUntil(kR10, 3000, [&] { return sentByController(0x603).size() >= 12 + 55 + 9 + 55; }), 0);
  rig.passes(kR160, 4);
  for (const auto& u : units) {
    u.unit->clearWritten();
    rig.write(std::string(u.name) + "QT_ENA_TUNE", true);
  }
  rig.passes(kR160, 2);
  for (const auto& u : units) rig.write(std::string(u.name) + "QT_APPLY_CHNG", true);
  rig.passes10(800);
  for (const auto& u : units) {
    SCOPED_TRACE(u.name);
    for (std::size_t k = 0; k < modes.size(); ++k) {
      std::int64_t written = -1;
      for (const auto& [o, v] : u.unit->written())
        if (o == modes[k]) written = v;
      EXPECT_EQ(written, u.reported[k]) << std::hex << modes[k];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ZeroAndThree, Rx4ModeWriteBack,
                         ::testing::Values(std::pair<std::uint32_t, std::uint32_t>{0, 3},
                                           std::pair<std::uint32_t, std::uint32_t>{3, 0}));

// With the read lists chosen during a write cycle (READS.IN_1), a download would name a read
// position's object with a write position's value: none is sent. Group 1 waits on its first position
// until the write cycle's 3 s are over and then reads on.
TEST_F(Rx4Exchange, NoDownloadNamesAnotherPositionsObject) {
  powerUnits();
  requestsOfUnit1(12 + 55 + 9 + 55 + 9);
  rig.passes(kR160, 4);
  rig.write("RX4_DATA.UNIT1.READS.IN_1", true);
  rig.write("RX4_DATA.UNIT1.QT_ENA_TUNE", true);
  rig.passes(kR160, 2);
  unit1.clearWritten();
  vx::can::clearLog(0);
  rig.write("RX4_DATA.UNIT1.QT_APPLY_CHNG", true);
  ASSERT_GE(rig.passesUntil(kR10, 800, [&] { return rig.getBool("_ub164.WRITE_ALL.NC"); }), 0);
  ASSERT_GE(rig.passesUntil(kR10, 400, [&] { return !rig.getBool("_ub164.WRITE_ALL.NC"); }), 0);
  rig.passes10(300);
  EXPECT_TRUE(unit1.written().empty());
  for (const auto& f : sentByController(0x601)) EXPECT_EQ(f.frame.data[0], 0x40);
  EXPECT_GT(sentByController(0x601).size(), 10u) << "the walk reads on";
}

}  // namespace
