// Two controllers of a redundant pair as two vornbox processes on one machine ("redbox"): their
// pair hardware in one shared file, their link and their one virtual clock through the pair
// relay, which logs every frame and hands both the pair hardware as it stands between two
// stretches of the clock. The tests wait on the controllers' own reports, read the link from the
// relay's log and change health and switches in the pair file as a technician would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/vartables.h"
#include "image/accounts.h"
#include "image/pairfile.h"
#include "redundancy/VornRed_init.h"
#include "redundancy/VornSupport.h"
#include "sim/pairrelay/relay.h"
#include "tests/support/tempname.h"
#include "tests/vornbox/can_log.h"
#include "tests/vornbox/program.h"
#include "tests/vornbox/service_tool.h"

namespace vornboxtest {
namespace {

constexpr const char* kSysconReady = "CPU: SysCon  -  Status: ** Backup Ready **!";
constexpr const char* kBackupReady = "CPU: Backup  -  Status: ** Backup Ready **!";
constexpr const char* kRunning = "application state 9 Application is running\n";
constexpr const char* kNotCommunicating = "application state 3  ** DR units are not communicating! **\n";
constexpr std::int64_t kTickNs = 5'000'000;

using Log = std::vector<vx::pair::LoggedFrame>;

// The resynchronisation of the whole store: the packet sent when the producer is made, start and
// end, and the five arrays 250 words to a packet.
std::uint32_t resyncPackets() {
  auto packets = [](std::int32_t words) { return static_cast<std::uint32_t>((words + 249) / 250); };
  return 1 + 2 + packets(NUM_mr_r) + packets(NUM_mr_i) + packets(NUM_mr_b) + packets(2 * NUM_mr_t) +
         packets(10 * NUM_mr_c);
}

// The frames of producer `n` of `unit` (exchange ids 0xA0 + n from the primary, 0x6E + n from the
// secondary) sent from `fromNs` on.
Log producer(const Log& log, int unit, std::uint32_t n, std::int64_t fromNs = 0) {
  Log out;
  for (const vx::pair::LoggedFrame& f : log)
    if (f.fromUnit == unit && f.exchangeId == (unit == 0 ? 0xA0u : 0x6Eu) + n && f.atNs >= fromNs) out.push_back(f);
  return out;
}

// When the platform's tune-change log of a controller took `line`, on the controller's clock; -1
// when it did not.
std::int64_t tuneChangeAt(const std::string& console, const std::string& line) {
  const std::string lead = "vornbox: tune change at ";
  const std::size_t end = console.find(" ns: " + line);
  const std::size_t start = end == std::string::npos ? end : console.rfind(lead, end);
  if (start == std::string::npos) return -1;
  return std::stoll(console.substr(start + lead.size(), end - start - lead.size()));
}

struct RedundantPair : ::testing::Test {
  void SetUp() override {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/accounts") << vx::accountLine("service", 11, kPassword, vx::AccountCost::Least) << "\n";
    ASSERT_TRUE(vx::pair::FilePairHardware::create(pairFile, 1, 2, 0));  // the primary holds the role
    hardware = std::make_unique<vx::pair::FilePairHardware>(pairFile, -1);
    startRelay(2);
  }
  // The pair's clock starts once `units` controllers have joined.
  void startRelay(int units) {
    relay = std::make_unique<sim::pairrelay::PairRelay>(units, [this] {
      hardware->look();
      const vx::pair::FilePairHardware::View v = hardware->view();
      std::vector<std::uint8_t> bytes(sizeof v);
      std::memcpy(bytes.data(), &v, sizeof v);
      return bytes;
    });
    ASSERT_GT(relay->port(), 0);
  }
  void TearDown() override {
    for (auto& u : units) u.reset();
    relay.reset();
    std::filesystem::remove_all(dir);
  }

  // `extra`: further options of this unit.
  void start(int u, const std::vector<std::string>& extra = {}) {
    const int port = servicePort[u] = freePort();
    std::vector<std::string> args{
        "--virtual-time", "--quiet", "--app-dir", dir + "/unit" + std::to_string(u), "--port-map",
        "666=" + std::to_string(port) + ",502=" + std::to_string(port + 1), "--accounts", dir + "/accounts", "--pair",
        std::to_string(u), "--pair-file", pairFile, "--pair-relay", std::to_string(relay->port()), "--can-log", canLog(u)};
    args.insert(args.end(), extra.begin(), extra.end());
    units[u] = std::make_unique<Program>(args);
    ASSERT_TRUE(units[u]->started());
  }
  // Both started at the same moment of the pair's clock, the primary syscon with its backup ready.
  void startPair() {
    start(0);
    start(1);
    ASSERT_TRUE(shows(0, kSysconReady));
    ASSERT_TRUE(shows(1, kBackupReady));
  }
  // The unit's process dies; the pair's clock goes on without it.
  void kill(int u) {
    units[u]->kill();
    relay->drop(u);
  }

  // Waits until unit `u` shows `text` after its first `from` bytes, at most `seconds` more of the
  // pair's time.
  ::testing::AssertionResult shows(int u, const std::string& text, double seconds = 60, std::size_t from = 0) {
    const std::int64_t until = relay->nowNs() + static_cast<std::int64_t>(seconds * 1e9);
    // The wall-clock bound only ends a run whose clock has stopped.
    for (int wall = 0; wall < 6000 && relay->nowNs() < until; ++wall) {
      if (units[u]->out().find(text, from) != std::string::npos) return ::testing::AssertionSuccess();
      ::usleep(10'000);
    }
    return ::testing::AssertionFailure() << "unit " << u << " without \"" << text << "\" at " << relay->nowNs() / 1e9
                                         << " s\n" << units[u]->out() << "\nthe other:\n"
                                         << (units[u ^ 1] ? units[u ^ 1]->out() : "");
  }
  // Lets the pair's clock run on for `seconds`, or until `done` holds; answers `done`. The wall-clock
  // bound only ends a run whose clock has stopped.
  bool runUntil(double seconds, const std::function<bool()>& done) {
    const std::int64_t until = relay->nowNs() + static_cast<std::int64_t>(seconds * 1e9);
    for (int wall = 0; wall < 6000 && relay->nowNs() < until && !done(); ++wall) ::usleep(10'000);
    return done();
  }
  void runFor(double seconds) { runUntil(seconds, [] { return false; }); }
  // The syscon dies while its backup's copy is marked incomplete: the role passes to the backup,
  // which shuts itself down (#7) rather than run the system, and never drives the CAN networks.
  // `startEnds`: the backup was still in its start, which ends unstarted.
  void killSysconWhileTheCopyIsIncomplete(bool startEnds) {
    const std::size_t mark = units[1]->out().size();
    const std::int64_t killedAt = relay->nowNs();
    kill(0);
    ASSERT_TRUE(shows(1, "application event 3 CPU: SysCon -  Status: HW failover Req\n", 1, mark));
    EXPECT_TRUE(shows(1, "ShutdownBackupCPU() called #7", 2, mark));
    EXPECT_TRUE(shows(1, "application state 18 Application is NOT running", 1, mark));
    if (startEnds) {
      EXPECT_TRUE(shows(1, "vornbox: the application did not start", 1, mark));
    }
    runFor(1);
    EXPECT_EQ(units[1]->out().find(kRunning), std::string::npos) << units[1]->out();
    EXPECT_TRUE(canFrames(canLog(1), killedAt).empty()) << "it never drives the CAN networks";
  }
  std::string after(int u, std::size_t from) { return units[u]->out().substr(from); }
  std::string canLog(int u) const { return dir + "/unit" + std::to_string(u) + ".can"; }

  std::string dir = support::ownTempPath("redbox");
  std::string pairFile = dir + "/pair";
  // The pair hardware as a technician sees it, and as the FPGAs show it between two stretches.
  std::unique_ptr<vx::pair::FilePairHardware> hardware;
  std::unique_ptr<sim::pairrelay::PairRelay> relay;
  std::unique_ptr<Program> units[2];
  int servicePort[2] = {};
};

// Status records from a running controller: one every 5 ms tick, without a gap.
void expectEveryTick(const Log& status, std::size_t atLeast) {
  ASSERT_GE(status.size(), atLeast);
  for (std::size_t k = 1; k < status.size(); ++k) ASSERT_EQ(status[k].atNs - status[k - 1].atNs, kTickNs) << k;
}

// The role handovers a controller reported before its pairing's status line, in order: 'B' as it
// gave the role up, 'S' as it took it.
std::string handovers(const std::string& console, const std::string& statusLine) {
  std::istringstream lines(console.substr(0, console.find(statusLine)));
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("CPU: SysCon -  Status: HW failover Req") != std::string::npos) out += 'S';
    if (line.find("CPU: Backup -  Status: HW failover Req") != std::string::npos) out += 'B';
  }
  return out;
}

TEST_F(RedundantPair, StartsTogetherElectsAndResynchronisesTheBackup) {
  startPair();
  const std::string sysconOk = "application state 3 CPU: SysCon  -  Status: OK\n";
  const std::string backupOk = "application state 3 CPU: Backup  -  Status: OK\n";
  EXPECT_TRUE(shows(0, sysconOk));
  EXPECT_TRUE(shows(1, backupOk));
  // Three ping-pong cycles: the primary hands the role over and gets it back, three times.
  EXPECT_EQ(handovers(units[0]->out(), sysconOk), "BSBSBS") << units[0]->out();
  // The secondary reads the pair hardware as its process comes up, in wall time: when it finds the
  // role still its own from the start, it first reports giving that up.
  const std::string secondary = handovers(units[1]->out(), backupOk);
  EXPECT_TRUE(secondary == "SBSBSB" || secondary == "BSBSBSB") << secondary << "\n" << units[1]->out();
  const std::int64_t paired = relay->nowNs();
  runFor(0.5);
  // Only the syscon drives the CAN networks.
  EXPECT_FALSE(canFrames(canLog(0), paired).empty());
  const std::vector<CanFrame> fromBackup = canFrames(canLog(1), paired);
  EXPECT_TRUE(fromBackup.empty()) << fromBackup.size() << " frames, the first 0x" << std::hex << fromBackup[0].cobId;
  const Log log = relay->log();
  for (const vx::pair::LoggedFrame& f : log) {
    const std::uint32_t base = f.fromUnit == 0 ? 0xA0 : 0x6E;
    EXPECT_TRUE(f.exchangeId >= base && f.exchangeId < base + 12) << f.fromUnit << " " << f.exchangeId;
  }

  // The whole store went over once, in sequence on the link and by the packets' own sequence
  // word (word 3), from the start packet to the end packet, in 1076-byte frames.
  const Log resync = producer(log, 0, 11);
  EXPECT_EQ(resync.size(), resyncPackets());
  std::uint32_t outOfSequence = 0;
  for (std::size_t k = 1; k < resync.size(); ++k)
    outOfSequence += resync[k].sequence != static_cast<std::uint16_t>(resync[k - 1].sequence + 1);
  EXPECT_EQ(outOfSequence, 0u);
  for (const vx::pair::LoggedFrame& f : resync) EXPECT_EQ(f.length, 1076);
  const auto start = std::find_if(resync.begin(), resync.end(), [](const auto& f) { return f.words[0] == kResyncStart; });
  ASSERT_EQ(resync.end() - start, static_cast<std::ptrdiff_t>(resyncPackets() - 1)) << "the start packet leads";
  EXPECT_EQ(resync.back().words[0], kResyncEnd);
  std::uint32_t packetsOutOfSequence = 0;
  for (auto f = start + 1; f != resync.end(); ++f) packetsOutOfSequence += f->words[3] != (f - 1)->words[3] + 1;
  EXPECT_EQ(packetsOutOfSequence, 0u);
  EXPECT_TRUE(producer(log, 1, 11).size() <= 1) << "only the syscon resynchronises";

  // The compatibility records, each one frame of 1268 bytes.
  for (int u = 0; u < 2; ++u) {
    const Log records = producer(log, u, 8);
    EXPECT_FALSE(records.empty()) << u;
    for (const vx::pair::LoggedFrame& f : records) EXPECT_EQ(f.length, 1268);
  }
  // The status records: one at the producer's creation, then every tick once paired.
  for (int u = 0; u < 2; ++u) {
    Log status = producer(log, u, 0);
    ASSERT_GE(status.size(), 2u) << u;
    for (const vx::pair::LoggedFrame& f : status) EXPECT_EQ(f.length, 172);
    status.erase(status.begin());
    expectEveryTick(status, 100);
  }
}

// What the backup took, by its tune-change log stamped on the pair's clock and by its own service
// protocol, which a backup that paired keeps.
TEST_F(RedundantPair, ATunableWrittenOnTheSysconIsTakenByTheBackupWithinAPass) {
  startPair();
  ASSERT_TRUE(serving(servicePort[0]));
  Tool tool(servicePort[0]);
  const std::int64_t before = relay->nowNs();
  tool.write("AI_EVENT.PV1_SEL.IN", "7");
  EXPECT_EQ(tool.read("AI_EVENT.PV1_SEL.IN"), 7.0) << tool.console();
  const std::string taken = "AI_EVENT.PV1_SEL.IN, 1, (new)7, <system>\n";
  ASSERT_TRUE(shows(1, taken, 1));
  const std::int64_t written = tuneChangeAt(units[0]->out(), "AI_EVENT.PV1_SEL.IN, 1, (new)7, service\n");
  const std::int64_t backupTook = tuneChangeAt(units[1]->out(), taken);
  ASSERT_GE(written, before);
  // The syscon's resynchronisation task sends it at its next pass (every 5 ms), the link takes
  // 160 µs; within two passes however the write falls in the tick.
  EXPECT_GT(backupTook, written);
  EXPECT_LE(backupTook - written, 2 * kTickNs + sim::pairrelay::kTransferNs) << backupTook - written;
  const Log messages = producer(relay->log(), 0, 9, written);
  ASSERT_FALSE(messages.empty());
  EXPECT_LT(messages.front().atNs, backupTook);
  // Word 7 of each side's status record: its pairing in service (0), not "no usable partner" (-1).
  for (int u = 0; u < 2; ++u) {
    const Log status = producer(relay->log(), u, 0, before);
    ASSERT_FALSE(status.empty()) << u;
    for (const vx::pair::LoggedFrame& f : status) EXPECT_EQ(f.words[7], 0u) << u << " at " << f.atNs;
  }
  ASSERT_TRUE(serving(servicePort[1]));
  Tool onBackup(servicePort[1]);
  EXPECT_EQ(onBackup.read("AI_EVENT.PV1_SEL.IN"), 7.0) << onBackup.console();
  EXPECT_EQ(units[1]->out().find("Closing Quenport"), std::string::npos) << units[1]->out();
}

TEST_F(RedundantPair, TheSysconRunsOnWhenItsBackupDies) {
  startPair();
  const std::size_t mark = units[0]->out().size();
  kill(1);
  const std::int64_t killedAt = relay->nowNs();
  ASSERT_TRUE(shows(0, kNotCommunicating, 5, mark));
  runFor(1);
  // Still the syscon and running: its status every tick, no stop and no shutdown.
  expectEveryTick(producer(relay->log(), 0, 0, killedAt), 190);
  EXPECT_EQ(after(0, mark).find("NOT running"), std::string::npos) << after(0, mark);
  EXPECT_EQ(after(0, mark).find("Shutting down"), std::string::npos) << after(0, mark);
}

TEST_F(RedundantPair, ACutLinkShutsTheBackupDownAndLeavesTheSyscon) {
  startPair();
  const std::size_t mark[2] = {units[0]->out().size(), units[1]->out().size()};
  relay->cut(true);
  ASSERT_TRUE(shows(1, "Shutting down Backup CPU, check DR port 4 comms cable!", 5, mark[1]));
  EXPECT_TRUE(shows(1, "ShutdownBackupCPU() called #3", 1, mark[1]));
  EXPECT_TRUE(shows(1, "application state 18 Application is NOT running", 1, mark[1]));
  EXPECT_TRUE(shows(0, kNotCommunicating, 1, mark[0]));
  runFor(0.5);
  EXPECT_EQ(after(0, mark[0]).find("Shutting down"), std::string::npos) << after(0, mark[0]);
  EXPECT_EQ(after(0, mark[0]).find("NOT running"), std::string::npos) << after(0, mark[0]);
}

// A backup out of service is never handed the role: with the link back and the syscon's health
// gone, the syscon keeps the role and its unit goes on driving the CAN networks.
TEST_F(RedundantPair, TheRoleNeverGoesToABackupThatShutItselfDown) {
  startPair();
  const std::size_t mark = units[1]->out().size();
  relay->cut(true);
  ASSERT_TRUE(shows(1, "ShutdownBackupCPU() called #3", 5, mark));
  relay->cut(false);
  runFor(1);
  hardware->setHealthy(0, false);
  const std::int64_t unhealthy = relay->nowNs();
  runFor(2.5);
  hardware->look();
  EXPECT_EQ(hardware->roleOwner(), 0);
  EXPECT_FALSE(canFrames(canLog(0), unhealthy + 500'000'000).empty());
  EXPECT_TRUE(canFrames(canLog(1), unhealthy).empty());
}

TEST_F(RedundantPair, TheRoleMovesWhenTheSysconLosesItsHealth) {
  startPair();
  const std::size_t mark[2] = {units[0]->out().size(), units[1]->out().size()};
  hardware->setHealthy(0, false);
  ASSERT_TRUE(shows(1, "application event 3 CPU: SysCon -  Status: HW failover Req\n", 2, mark[1]));
  EXPECT_TRUE(shows(0, "application event 3 CPU: Backup -  Status: HW failover Req -Reason=0x0002\n", 1, mark[0]));
  EXPECT_EQ(hardware->roleOwner(), 1);
  // The CAN networks go over with the role.
  const std::int64_t moved = relay->nowNs();
  runFor(0.5);
  EXPECT_FALSE(canFrames(canLog(1), moved).empty());
  EXPECT_TRUE(canFrames(canLog(0), moved).empty());
  // The old syscon, shut down, goes on sending its records every tick, with no usable pairing
  // (word 7 -1); so the new syscon never finds the link silent.
  runFor(2);
  const Log oldSyscon = producer(relay->log(), 0, 0, moved);
  expectEveryTick(oldSyscon, 490);
  EXPECT_EQ(static_cast<std::int32_t>(oldSyscon.back().words[7]), -1);
  EXPECT_EQ(after(1, mark[1]).find("not communicating"), std::string::npos) << after(1, mark[1]);
  EXPECT_EQ(after(1, mark[1]).find("redundancy diagnostics 0 0 1"), std::string::npos) << after(1, mark[1]);
  // The controller now in charge kept its service protocol from its time as the backup.
  EXPECT_TRUE(serving(servicePort[1]));
  EXPECT_EQ(units[1]->out().find("Closing Quenport"), std::string::npos) << units[1]->out();
}

TEST_F(RedundantPair, ARestartedBackupJoinsTheRunningSysconWithoutAnElection) {
  startPair();
  kill(1);
  ASSERT_TRUE(shows(0, kNotCommunicating, 5));
  const std::int64_t restartedAt = relay->nowNs();
  start(1);
  ASSERT_TRUE(shows(1, "The SYSCON is ready to check my compatibility"));
  ASSERT_TRUE(shows(1, kBackupReady));
  EXPECT_EQ(units[1]->out().find("CPU: Backup  -  Status: OK"), std::string::npos) << "no election";
  EXPECT_EQ(units[1]->out().find("Status: ** Backup not running **"), std::string::npos);
  // A second whole resynchronisation, in sequence.
  const Log resync = producer(relay->log(), 0, 11, restartedAt);
  EXPECT_EQ(resync.size(), resyncPackets() - 1) << "the producer was made at the first start";
  for (std::size_t k = 1; k < resync.size(); ++k)
    EXPECT_EQ(resync[k].sequence, static_cast<std::uint16_t>(resync[k - 1].sequence + 1)) << k;
}

// The secondary comes up when the pair's clock has run `apart` seconds with the primary alone (and
// its own start's time on the host more): both elect and pair as they do when started together.
struct RedundantPairStartedApart : RedundantPair, ::testing::WithParamInterface<double> {
  void SetUp() override {
    RedundantPair::SetUp();
    relay.reset();
    startRelay(1);
    start(0);
    runFor(GetParam());
    start(1);
  }
};

// Each controller's compatibility record carries its hello in word 0 from the moment the handshake
// writes it until the record carries the handshake's next step (word 1): the partner, whenever it
// comes, finds the hello. True when `u`'s step went out so.
::testing::AssertionResult helloHeldUntilTheStep(const Log& log, int u) {
  const std::uint32_t hello = u == 0 ? kSysconHello : kBackupHello, step = u == 0 ? kSysconStep : kBackupStep;
  bool helloSent = false;
  for (const vx::pair::LoggedFrame& f : producer(log, u, 8)) {
    helloSent = helloSent || f.words[0] == hello;
    if (helloSent && f.words[0] != hello) {
      std::ostringstream word;
      word << std::hex << f.words[0];
      return ::testing::AssertionFailure() << "unit " << u << " record at " << f.atNs << " ns carries word 0 0x"
                                           << word.str() << " before its step";
    }
    if (f.words[1] == step) return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "unit " << u << (helloSent ? " sent its hello but no step" : " sent no hello");
}

TEST_P(RedundantPairStartedApart, ElectsAndPairsEachHelloHeldUntilTheHandshakeGoesOn) {
  const std::string sysconOk = "application state 3 CPU: SysCon  -  Status: OK\n";
  const std::string backupOk = "application state 3 CPU: Backup  -  Status: OK\n";
  ASSERT_TRUE(shows(0, kSysconReady));
  ASSERT_TRUE(shows(1, kBackupReady));
  const Log log = relay->log();
  EXPECT_TRUE(helloHeldUntilTheStep(log, 0));
  EXPECT_TRUE(helloHeldUntilTheStep(log, 1));
  // The failover test passed on both: three hand-overs each way, the secondary (which came up
  // without the role) taking it first.
  EXPECT_EQ(handovers(units[0]->out(), sysconOk), "BSBSBS") << units[0]->out();
  EXPECT_EQ(handovers(units[1]->out(), backupOk), "SBSBSB") << units[1]->out();
  for (int u = 0; u < 2; ++u)
    for (const char* text : {"Failed DR diagnostics", "waiting for run permissive", "ShutdownBackupCPU()"})
      EXPECT_EQ(units[u]->out().find(text), std::string::npos) << u << "\n" << units[u]->out();
}

INSTANTIATE_TEST_SUITE_P(Seconds, RedundantPairStartedApart, ::testing::Values(0.7, 3.0));

// The first packet of the integers' copy, lost once on its way to the backup.
bool firstIntegerPacket(const vx::pair::LoggedFrame& f) {
  return f.fromUnit == 0 && f.exchangeId == 0xA0u + 11 && f.words[0] == kResyncInt;
}

// A backup whose copy of the store came incomplete stays out of the pairing and applies none of
// the syscon's changes until a copy comes whole; then the pair goes into service. `from`: the
// pair's time before the copy. Gives the time the whole copy ended.
std::int64_t copiedAgainWhole(RedundantPair& pair, std::int64_t from) {
  constexpr const char* kFailed = "CPU: Backup  -  Status: ** Backup Failed to resync";
  EXPECT_TRUE(pair.shows(1, kFailed));
  const std::size_t failed = pair.units[1]->out().find(kFailed);
  if (failed == std::string::npos) return -1;
  EXPECT_TRUE(pair.shows(1, kBackupReady, 60, failed)) << "the copy is asked for again";
  const Log log = pair.relay->log();
  Log ends;
  for (const vx::pair::LoggedFrame& f : producer(log, 0, 11, from))
    if (f.words[0] == kResyncEnd) ends.push_back(f);
  EXPECT_EQ(ends.size(), 2u);
  if (ends.size() < 2) return -1;
  const std::int64_t wholeAt = ends.back().atNs;
  const auto lost = std::find_if(log.begin(), log.end(),
                                 [&](const vx::pair::LoggedFrame& f) { return f.atNs >= from && firstIntegerPacket(f); });
  EXPECT_NE(lost, log.end());
  if (lost == log.end()) return -1;
  // The backup's records (one made before the producer's first send carries no tag) from the
  // incomplete copy on, until the whole one: never a pairing in service.
  for (const vx::pair::LoggedFrame& f : producer(log, 1, 0, lost->atNs))
    if (f.atNs < wholeAt && f.words[0] == 0x12345678u) {
      EXPECT_NE(f.words[7], 0u) << "in service before a whole copy, at " << f.atNs;
    }
  // No change of the syscon's taken meanwhile.
  std::istringstream lines(pair.units[1]->out());
  const std::string lead = "vornbox: tune change at ";
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(lead, 0) == 0 && line.find(", <system>") != std::string::npos) {
      EXPECT_GE(std::stoll(line.substr(lead.size())), wholeAt) << line;
    }
  // The backup's start ends only with the whole copy, and in service: taken at the syscon's 52nd
  // record after the check, and still so seconds later, when a pairing it had wrongly taken up
  // would have been ended.
  EXPECT_TRUE(pair.shows(1, kRunning, 5, failed));
  pair.runFor(3);
  for (int u = 0; u < 2; ++u) {
    EXPECT_NE(pair.units[u]->out().find(kRunning), std::string::npos) << u;
    EXPECT_EQ(pair.units[u]->out().find("NOT running"), std::string::npos) << u << "\n" << pair.units[u]->out();
    const Log status = producer(pair.relay->log(), u, 0, pair.relay->nowNs() - 100 * kTickNs);
    EXPECT_FALSE(status.empty()) << u;
    if (!status.empty()) {
      EXPECT_EQ(status.back().words[7], 0u) << u;
    }
  }
  return wholeAt;
}

// Both units hold the syscon's value of a tunable, read through their own service ports.
void holdTheSame(RedundantPair& pair, const char* name, double value) {
  for (int u = 0; u < 2; ++u) {
    ASSERT_TRUE(serving(pair.servicePort[u])) << u;
    Tool tool(pair.servicePort[u]);
    EXPECT_EQ(tool.read(name), value) << u << "\n" << tool.console();
  }
}

TEST_F(RedundantPair, ABackupStartedWithItsSysconIsCopiedAgainWhenItsCopyCameIncomplete) {
  relay->loseOnce(firstIntegerPacket);
  start(0);
  start(1);
  ASSERT_TRUE(shows(0, kSysconReady));
  // A change on the syscon while the backup may hold what it found incomplete; the syscon, which
  // took the backup into service with its own check, sends it on until it finds the backup silent.
  ASSERT_TRUE(shows(1, "Backup Failed to resync"));
  ASSERT_TRUE(serving(servicePort[0]));
  Tool(servicePort[0]).write("AI_EVENT.PV1_SEL.IN", "9");
  ASSERT_GT(copiedAgainWhole(*this, 0), 0);
  // In service, the backup takes the syscon's changes again. (The write above falls before or
  // after the second copy by the host's pace, and a change between a copy and the pairing's return
  // to service reaches no backup: only a later change is compared.)
  const std::size_t mark = units[1]->out().size();
  Tool(servicePort[0]).write("AI_EVENT.PV1_SEL.IN", "5");
  ASSERT_TRUE(shows(1, ", (new)5, <system>\n", 1, mark));
  holdTheSame(*this, "AI_EVENT.PV1_SEL.IN", 5.0);
}

// The restarted backup's own value of a tunable in the lost packet differs from the syscon's: the
// pair ends up with the syscon's on both.
TEST_F(RedundantPair, ABackupJoiningLaterIsCopiedAgainWhenItsCopyCameIncomplete) {
  startPair();
  kill(1);
  ASSERT_TRUE(shows(0, kNotCommunicating, 5));
  ASSERT_TRUE(serving(servicePort[0]));
  Tool(servicePort[0]).write("AI_EVENT.PV1_SEL.IN", "7");
  relay->loseOnce(firstIntegerPacket);
  const std::int64_t restartedAt = relay->nowNs();
  start(1);
  ASSERT_GT(copiedAgainWhole(*this, restartedAt), 0);
  holdTheSame(*this, "AI_EVENT.PV1_SEL.IN", 7.0);
}

// The syscon dies while its backup waits to be copied again, and the role passes to the backup:
// a store known incomplete is no store to run the system on, so the backup neither runs as
// syscon nor waits on for a copy no one will send, but goes out of service and ends its start.
TEST_F(RedundantPair, ABackupWaitingForACopyAgainGoesOutOfServiceWhenTheRoleComesToIt) {
  relay->loseOnce(firstIntegerPacket);
  start(0);
  start(1);
  ASSERT_TRUE(shows(1, "Backup Failed to resync"));
  relay->loseOnce(firstIntegerPacket);  // a copy sent before the syscon dies comes incomplete too
  killSysconWhileTheCopyIsIncomplete(true);
}

// The syscon answers the backup's request for the copy again and dies as the copy starts, the link
// cut with it: the backup, waiting for a verdict no one will send, goes out of service as the role
// comes to it, where it had held the role for the rest of the wait and then run the system.
TEST_F(RedundantPair, ABackupWaitingForTheVerdictOnItsCopyAgainGoesOutOfServiceWhenTheRoleComesToIt) {
  relay->loseOnce(firstIntegerPacket);
  relay->cutAt([starts = 0](const vx::pair::LoggedFrame& f) mutable {
    return f.fromUnit == 0 && f.exchangeId == 0xA0u + 11 && f.words[0] == kResyncStart && ++starts == 2;
  });
  start(0);
  start(1);
  ASSERT_TRUE(shows(1, "Backup Failed to resync"));
  auto secondCopyStarted = [this] {
    int starts = 0;
    for (const vx::pair::LoggedFrame& f : producer(relay->log(), 0, 11)) starts += f.words[0] == kResyncStart;
    return starts >= 2;
  };
  ASSERT_TRUE(runUntil(30, secondCopyStarted)) << units[1]->out();
  killSysconWhileTheCopyIsIncomplete(false);
}

TEST_F(RedundantPair, BothSwitchedToPrimaryIsReportedWhilePaired) {
  startPair();
  const std::size_t mark[2] = {units[0]->out().size(), units[1]->out().size()};
  hardware->setDip(1, 1);
  EXPECT_TRUE(shows(1, "DIP switches set both units as Primary!", 2, mark[1]));
  EXPECT_TRUE(shows(0, "DIP switches set both units as Primary!", 2, mark[0]));
  for (int u = 0; u < 2; ++u) EXPECT_TRUE(shows(u, "vornbox: redundancy diagnostics 0 0 0 0 0 0 1\n", 2, mark[u]));
}

// Two builds of the application are compatible only through an online change, which this pair is
// not permitted: the syscon refuses the backup with flag 0x040, which the backup reads from the
// syscon's record and stops.
TEST_F(RedundantPair, ABackupBuiltAtAnotherTimeIsRefusedWithoutTheOnlineChangePermissive) {
  start(0);
  start(1, {"--build-stamp", "Fri Mar 29 09:00:00 2024"});
  constexpr const char* kNotPermitted = "OLC not allowed, ZED permissive not set\n";
  ASSERT_TRUE(shows(0, std::string("application event 3 CPU: SysCon  -  ") + kNotPermitted, 10));
  EXPECT_TRUE(shows(0, "application state 3 CPU: SysCon  -  Status: ** Backup not running **!\n", 1));
  EXPECT_TRUE(shows(1, std::string("application event 3 CPU: Backup  -  ") + kNotPermitted, 1));
  // Without charge and without a pairing in service, from the 12th check after the pairing was
  // decided.
  EXPECT_TRUE(shows(1, "application state 18 Application is NOT running", 2));
  EXPECT_EQ(units[0]->out().find("Backup Ready"), std::string::npos) << units[0]->out();
}

// A controller started alone, its partner never answering, stands by with its outputs locked
// until the platform gives its own slot's run-alone permissive; then it runs alone.
TEST_F(RedundantPair, AControllerAloneStandsByUntilItsSlotMayRunAlone) {
  startRelay(1);
  hardware->setRunAlone(1, true);  // the other slot's permissive does not release this one
  start(0);
  ASSERT_TRUE(shows(0, "application state 3 CPU disabled and waiting for run permissive!\n", 40));
  EXPECT_TRUE(shows(0, "application state 9 Application is running\n", 1));
  EXPECT_TRUE(shows(0, "vornbox: redundancy diagnostics 0 1 0 0 0 0 0\n", 2));
  const std::size_t mark = units[0]->out().size();
  runFor(1);
  EXPECT_EQ(after(0, mark).find("run permissive"), std::string::npos) << after(0, mark);
  hardware->setRunAlone(0, true);
  ASSERT_TRUE(shows(0, "application state 3 CPU was enabled with run permissive\n", 1, mark));
  // No longer standing by; the missing partner is still reported.
  EXPECT_TRUE(shows(0, "vornbox: redundancy diagnostics 0 0 1 0 0 0 0\n", 2, mark));
}

}  // namespace
}  // namespace vornboxtest
