// The non-volatile value log of the PERSIST application ("PERSIST.nlg").
#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

#include "data/nvlog.h"
#include "image/kernel.h"
#include "platform/qmosfile.h"
#include "platform/qmosproc.h"
#include "tests/persist/persist_rig.h"

namespace {

using namespace persist_rig;

struct NvLog : Rig {
  NvLog() {
    NVLogReadBuffer();  // a new disk has no log, so nothing an earlier test held is left over
    std::fill(std::begin(_NVlogBuffer), std::end(_NVlogBuffer), 0.0f);
    _NVnumWrites = 0;
    _NumNvValues = 0;
    ExistingNVFile = 0;
  }
  std::string logBytes() const { return disk_fixture::hostRead(path("PERSIST.nlg")); }
  void putLogBytes(const std::string& bytes) const { disk_fixture::hostWrite(path("PERSIST.nlg"), bytes); }
  // Slots 0..last from value(k), the last one saving.
  std::int32_t saveAll(std::int32_t last, float (*value)(int)) {
    for (std::int32_t k = 0; k < last; ++k) EXPECT_EQ(EElog(k, 0, value(k)), 0);
    return EElog(last, 1, value(last));
  }
};

std::string nvHeadingLines() {
  return std::string("NVLog Variables Save File (Binary Format)\n") + "Application \"PERSIST\" CODER-generated " +
         _uvMOEDATE + "\n";
}

std::string logOf(std::int32_t n, std::int32_t count, float (*value)(int)) {
  std::string f = nvHeadingLines() + beWord(static_cast<std::uint32_t>(n)) + beWord(static_cast<std::uint32_t>(count));
  for (int k = 0; k <= n; ++k) f += beReal(value(k));
  return f;
}

float counters(int k) { return 1000.0f + 0.5f * static_cast<float>(k); }
float later(int k) { return -static_cast<float>(k); }
// A lasting disk error on the log's name (and on no other).
bool logOpenFails(const char* name) { return std::string_view(name).ends_with("PERSIST.nlg"); }

TEST_F(NvLog, StoringWithoutSavingTouchesNoFile) {
  EXPECT_EQ(EElog(5, 0, 2.5), 0);
  EXPECT_EQ(_NVlogBuffer[5], 2.5f);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg")), -1);
  // Indexes the buffer does not have are refused, not stored.
  EXPECT_EQ(EElog(-2, 1, 1.0), 0);
  EXPECT_EQ(EElog(kNvLogSlots, 1, 1.0), 0);
  EXPECT_EQ(NVLogReadBufferElement(kNvLogSlots), 0.0f);
  EXPECT_EQ(NVLogReadBufferElement(-1), 0.0f);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg")), -1);
}

TEST_F(NvLog, ASaveWritesTheLayoutAndTheCountContinuesAfterARestart) {
  EXPECT_EQ(EEget(3), 0.0f) << "no log yet";
  EXPECT_EQ(ExistingNVFile, 0);
  EXPECT_EQ(saveAll(30, counters), 1);
  EXPECT_EQ(logBytes(), logOf(30, 1, counters));
  EXPECT_EQ(ExistingNVFile, 1);

  // A restart: the buffer and the count start at zero until the log is read.
  std::fill(std::begin(_NVlogBuffer), std::end(_NVlogBuffer), 0.0f);
  _NVnumWrites = 0;
  EXPECT_EQ(EEget(3), counters(3));
  EXPECT_EQ(EEget(40), 0.0f) << "beyond the saved slots";
  EXPECT_EQ(EEget(-1), 1.0f);
  EXPECT_EQ(GetCountNumWrites(), 1);
  EXPECT_EQ(NVLogReadTable(), 31);
  NVLogReadBuffer();
  EXPECT_EQ(_NumNvValues, 30);
  EXPECT_EQ(NVLogReadBufferElement(30), counters(30));
  EXPECT_EQ(NVLogReadBufferElement(31), 0.0f);

  EXPECT_EQ(saveAll(30, later), 1);
  EXPECT_EQ(logBytes(), logOf(30, 2, later));

  // A log that has gone leaves the count in memory as it is; the next save goes on from it.
  std::filesystem::remove(path("PERSIST.nlg"));
  EXPECT_EQ(EEget(-1), 0.0f);
  EXPECT_EQ(ExistingNVFile, 0);
  NVLogReadBuffer();
  EXPECT_EQ(GetCountNumWrites(), 2);
  EXPECT_EQ(saveAll(30, counters), 1);
  EXPECT_EQ(logBytes(), logOf(30, 3, counters));
}

// A log may bring any count: one at the top of the range stays there rather than wrapping.
TEST_F(NvLog, ACountAtTheTopOfItsRangeStaysThere) {
  putLogBytes(logOf(3, 0x7FFFFFFF, counters));
  NVLogReadBuffer();
  ASSERT_EQ(GetCountNumWrites(), 0x7FFFFFFF);
  EXPECT_EQ(saveAll(3, later), 1);
  EXPECT_EQ(logBytes(), logOf(3, 0x7FFFFFFF, later));
}

// A save that fails after its temporary file was made still counts; one that could not make it
// does not.
TEST_F(NvLog, ASaveThatFailsLeavesTheOldLogAndStillCounts) {
  ASSERT_EQ(saveAll(4, counters), 1);
  const std::string old = logBytes();
  struct Case {
    const char* what;
    void (*fault)();
    const char* event;
  };
  const Case cases[] = {
      {"full disk", [] { vx::disksim::setRoom(100); }, "Insufficient memory space for NVLog file"},
      {"rename", [] { vx::disksim::setRenameFault([](const char*, const char*) { return true; }); }, nullptr},
      {"sync", [] { vx::disksim::setSyncFault(true); }, "Error flushing file PERSIST.nlg.tmp"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::int32_t count = _NVnumWrites;
    events.clear();
    k.fault();
    EXPECT_EQ(saveAll(4, later), 0);
    vx::disksim::setRoom(-1);
    vx::disksim::setRenameFault(nullptr);
    vx::disksim::setSyncFault(false);
    EXPECT_EQ(_NVnumWrites, count + 1);
    if (k.event) {
      EXPECT_TRUE(eventHas(k.event));
    }
    EXPECT_EQ(logBytes(), old);
    EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg.tmp")), -1);
  }
  // A folder where the temporary file goes: no save could begin.
  std::filesystem::create_directory(path("PERSIST.nlg.tmp"));
  const std::int32_t count = _NVnumWrites;
  events.clear();
  EXPECT_EQ(saveAll(4, later), 0);
  EXPECT_TRUE(eventHas("Error opening NVlog FileName PERSIST.nlg.tmp"));
  EXPECT_EQ(_NVnumWrites, count);
  std::filesystem::remove(path("PERSIST.nlg.tmp"));

  EXPECT_EQ(saveAll(4, later), 1);
  EXPECT_EQ(logBytes(), logOf(4, 5, later)) << "the three failed saves are in the count";
}

// The platform's folder synchronisation is held off for the length of a save.
std::vector<std::string> syncCalls;
int syncRunning() {
  syncCalls.push_back("running");
  return syncCalls.size() < 3 ? 1 : 0;
}
void blockSync() { syncCalls.push_back("block"); }
void unblockSync() { syncCalls.push_back("unblock"); }

TEST_F(NvLog, ASaveWaitsForThePlatformsFolderSynchronisation) {
  syncCalls.clear();
  emu.addSymbol("DirectorySyncRunning", reinterpret_cast<void*>(&syncRunning));
  emu.addSymbol("VxBlockSynchronization_4", reinterpret_cast<void*>(&blockSync));
  emu.addSymbol("VxUnblockSynchronization_4", reinterpret_cast<void*>(&unblockSync));
  EXPECT_EQ(EElog(0, 0, 1.0), 0);
  EXPECT_TRUE(syncCalls.empty()) << "nothing to hold off without a save";
  EXPECT_EQ(EElog(1, 1, 2.0), 1);
  EXPECT_EQ(syncCalls, (std::vector<std::string>{"block", "running", "running", "unblock"}));
}

// The stop deletes the saving task wherever it stands: waiting for the platform's synchronisation,
// or in the sync of its close (a slow disk here), which in real time gives the processor up. What
// the cut save held goes back at the stop: the platform's synchronisation, and the .tmp with its
// descriptor and the write cache; the log in place stays. In virtual time the sync runs on the
// task, which the deletion buries inside it: the host's copy of the descriptor the sync works on,
// above the controller's table, stays open in this test process, where on the controller the sync
// runs on to its end and closes it.
bool platformSyncs = false;
int syncRunningWhileSet() { return platformSyncs ? 1 : 0; }

TEST_F(NvLog, ASaveTheStopCutsShortGivesBackWhatItHeld) {
  emu.addSymbol("DirectorySyncRunning", reinterpret_cast<void*>(&syncRunningWhileSet));
  emu.addSymbol("VxBlockSynchronization_4", reinterpret_cast<void*>(&blockSync));
  emu.addSymbol("VxUnblockSynchronization_4", reinterpret_cast<void*>(&unblockSync));
  ASSERT_EQ(saveAll(4, counters), 1);
  const std::string before = logBytes();
  for (const bool inClose : {true, false}) {
    SCOPED_TRACE(inClose ? "in the close" : "waiting for the platform");
    syncCalls.clear();
    platformSyncs = !inClose;
    const int filesOpen = vx::disksim::openDescriptors();
    // However the case ends, the watch goes and no cut save is left for the next test.
    struct CaseEnd {
      ~CaseEnd() {
        vx::disksim::setSyncWatch({});
        AbandonCutNvLogSave();
      }
    } caseEnd;
    // The saver runs as it is created: the watch knows it by its name.
    bool inSync = false;
    vx::disksim::setSyncWatch([&](int) {
      const char* self = vx::taskName(vx::taskIdSelf());
      if (self == nullptr || std::strcmp(self, "saver") != 0 || inSync) return;
      inSync = true;
      QMOS_SleepMillisec(10'000);
    });
    const vx::TASK_ID saver =
        QMOS_CreateProcess([](std::intptr_t) { static_cast<void>(EElog(1, 1, 2.0)); }, 8192, 40, "saver", 0);
    ASSERT_NE(saver, 0);
    QMOS_SleepMillisec(50);
    ASSERT_EQ(inSync, inClose);
    ASSERT_EQ(syncCalls, std::vector<std::string>{"block"});
    ASSERT_EQ(QMOS_KillProcess(saver), 1);
    AbandonCutNvLogSave();
    vx::disksim::setSyncWatch({});
    EXPECT_EQ(syncCalls, (std::vector<std::string>{"block", "unblock"}));
    EXPECT_EQ(vx::disksim::openDescriptors(), filesOpen);
    EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg.tmp")), -1);
    EXPECT_EQ(logBytes(), before);
    const std::int32_t next = QMOS_CreateFileWrite("next.tmp");
    EXPECT_NE(next, 0);
    EXPECT_EQ(_cacheOwner, next) << "the write cache is free";
    EXPECT_EQ(QMOS_CloseFile(next), 1);
  }
}

TEST_F(NvLog, ALogThatDoesNotHoldWhatItAnnouncesIsRefusedWhole) {
  ASSERT_EQ(saveAll(9, counters), 1);
  const std::string good = logBytes();
  const std::size_t numbers = nvHeadingLines().size();
  std::string tooMany = good;
  tooMany.replace(numbers, 4, beWord(2500));
  std::string negative = good;
  negative.replace(numbers, 4, beWord(static_cast<std::uint32_t>(-3)));
  struct Case {
    const char* what;
    std::string bytes;
    const char* console;
    const char* event;
  };
  const Case cases[] = {
      {"2,500 values", tooMany, "Error in ReadNVLogTable(buffer)\n", "Error in ReadNVLogTable(buffer)"},
      {"a negative count of values", negative, "Error in ReadNVLogTable(buffer)\n", "Error in ReadNVLogTable(buffer)"},
      {"cut in slot 7", good.substr(0, numbers + 8 + 4 * 7 + 2), "Error in ReadNVLogTable(value7)\n",
       "Error in ReadNVLogTable(value)"},
      {"cut in the count", good.substr(0, numbers + 6), "Error in ReadNVLogTable(count)\n",
       "Error in ReadNVLogTable(count)"},
      {"a byte too many", good + 'x', "Error in ReadNVLogTable(buffer)\n", "Error in ReadNVLogTable(buffer)"},
      {"foreign heading", "EE Tunables Save File (Binary Format)\n" + good.substr(good.find('\n') + 1),
       "Error in ReadNVLogTable(heading)\n", "Error in ReadNVLogTable(heading)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::fill(std::begin(_NVlogBuffer), std::end(_NVlogBuffer), 7.0f);
    putLogBytes(k.bytes);
    std::filesystem::remove(path("PERSIST.nlg.bad"));
    events.clear();
    console.clear();
    NVLogReadBuffer();
    EXPECT_EQ(ExistingNVFile, 0);
    EXPECT_EQ(_NVlogBuffer[0], 7.0f) << "no slot of a refused log is taken";
    EXPECT_NE(console.find(k.console), std::string::npos);
    EXPECT_TRUE(eventHas(k.event));
    EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.nlg.bad")), k.bytes);
    EXPECT_EQ(EEget(3), 0.0f);
    putLogBytes(k.bytes);
    EXPECT_EQ(NVLogReadTable(), k.bytes == negative ? -2 : -1);
  }
  // A log of another build of the application is read like any other.
  std::string otherBuild = good;
  otherBuild[otherBuild.find("generated ") + 10] ^= 1;
  putLogBytes(otherBuild);
  EXPECT_EQ(EEget(9), counters(9));
}

// A slot that is not a finite number and a negative save count read as 0, the other values as the
// log holds them: the log is no refused one. A whole load tells of it once; the condition monitor's
// start, one read per value and then the count, once at the count.
TEST_F(NvLog, ValuesThatAreNotFiniteAndANegativeCountReadAsZero) {
  const std::size_t numbers = nvHeadingLines().size();
  struct Case {
    const char* what;
    std::int32_t slot;  // -1: the count
    std::string word;
    const char* says;
  };
  const Case cases[] = {
      {"a not-a-number", 4, beWord(0x7FC00000u), "NVLog file: value4 is not a finite number; read as 0"},
      {"an infinity", 9, beReal(-std::numeric_limits<float>::infinity()),
       "NVLog file: value9 is not a finite number; read as 0"},
      {"a count of -7", -1, beWord(static_cast<std::uint32_t>(-7)),
       "NVLog file: the save count -7 is negative; read as 0"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::string bytes = logOf(9, 4, counters);
    bytes.replace(k.slot < 0 ? numbers + 4 : numbers + 8 + 4 * static_cast<std::size_t>(k.slot), 4, k.word);
    putLogBytes(bytes);
    auto expected = [&](int s) { return s == k.slot ? 0.0f : counters(s); };
    const float count = k.slot < 0 ? 0.0f : 4.0f;
    events.clear();
    console.clear();
    NVLogReadBuffer();
    EXPECT_EQ(ExistingNVFile, 1);
    EXPECT_EQ(_NumNvValues, 9);
    for (int s = 0; s <= 9; ++s) EXPECT_EQ(NVLogReadBufferElement(s), expected(s)) << s;
    EXPECT_EQ(GetCountNumWrites(), static_cast<std::int32_t>(count));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(eventHas(k.says));
    EXPECT_NE(console.find(std::string(k.says) + "\n"), std::string::npos);
    EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg.bad")), -1);

    // The condition monitor's start: each value, then the count, which tells of the whole log.
    events.clear();
    for (int s = 0; s <= 9; ++s) EXPECT_EQ(EEget(s), expected(s)) << s;
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(EEget(-1), count);
    EXPECT_EQ(GetCountNumWrites(), static_cast<std::int32_t>(count));
    EXPECT_EQ(events.size(), 1u);
    EXPECT_TRUE(eventHas(k.says));

    std::fill(std::begin(_NVlogBuffer), std::end(_NVlogBuffer), 7.0f);
    EXPECT_EQ(NVLogReadTable(), 10);
    for (int s = 0; s <= 9; ++s) EXPECT_EQ(_NVlogBuffer[s], expected(s)) << s;
  }
  // All at once: one report of a whole load.
  std::string bytes = logOf(9, -7, counters);
  bytes.replace(numbers + 8 + 4 * 4, 4, beWord(0x7FC00000u));
  bytes.replace(numbers + 8 + 4 * 9, 4, beReal(std::numeric_limits<float>::infinity()));
  putLogBytes(bytes);
  const char* const all =
      "NVLog file: 2 values are not finite numbers (the first value4) and the save count -7 is negative; read as 0";
  events.clear();
  NVLogReadBuffer();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(eventHas(all));
  EXPECT_EQ(NVLogReadBufferElement(8), counters(8));
  events.clear();
  for (int s = 0; s <= 9; ++s) static_cast<void>(EEget(s));
  EXPECT_EQ(EEget(-1), 0.0f);
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(eventHas(all));
}

// A refused log that cannot be moved aside is the only copy of its values: a save gives up rather
// than replace it, and goes ahead once the log could be kept aside.
TEST_F(NvLog, ARefusedLogThatCannotBeKeptAsideIsNotReplaced) {
  std::string refused = logOf(9, 4, counters);
  refused.replace(nvHeadingLines().size(), 4, beWord(2500));
  putLogBytes(refused);
  vx::disksim::setRenameFault([](const char*, const char* to) { return std::strstr(to, ".bad") != nullptr; });
  NVLogReadBuffer();
  EXPECT_TRUE(eventHas("NVLog file refused; it could not be kept aside"));
  EXPECT_EQ(saveAll(30, later), 0);
  EXPECT_EQ(logBytes(), refused);
  EXPECT_TRUE(eventHas("NVLog file refused; it could not be kept aside and is not replaced"));
  // Nor does a read or a save that cannot even open the log take it for gone.
  {
    AllHandlesTaken busy;
    EXPECT_EQ(EEget(3), 0.0f);
    EXPECT_EQ(saveAll(30, later), 0);
  }
  EXPECT_EQ(saveAll(30, later), 0);
  EXPECT_EQ(logBytes(), refused);

  vx::disksim::setRenameFault(nullptr);
  EXPECT_EQ(saveAll(30, later), 1);
  EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.nlg.bad")), refused);
  EXPECT_EQ(logBytes(), logOf(30, 1, later)) << "a save that gave up before its file counts no write";
}

// With every kept name taken the oldest kept log goes and the refused log takes the last name, so
// the saves go on. A move down the names that fails half way leaves the refused log in place and
// loses no kept log but the oldest: the next save that can move it takes the name the move freed.
TEST_F(NvLog, WithEveryKeptNameTakenTheOldestKeptLogGoes) {
  auto kept = [&](int k) {
    return path((k == 0 ? std::string("PERSIST.nlg.bad") : "PERSIST.nlg.bad" + std::to_string(k)).c_str());
  };
  auto fillNames = [&] {
    for (int k = 0; k <= 9; ++k) disk_fixture::hostWrite(kept(k), "kept " + std::to_string(k));
  };
  std::string refused = logOf(9, 4, counters);
  refused.replace(nvHeadingLines().size(), 4, beWord(2500));
  fillNames();
  putLogBytes(refused);
  NVLogReadBuffer();
  EXPECT_TRUE(eventHas("NVLog file refused, kept as PERSIST.nlg.bad9"));
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(disk_fixture::hostRead(kept(k)), "kept " + std::to_string(k + 1)) << k;
  EXPECT_EQ(disk_fixture::hostRead(kept(9)), refused);
  EXPECT_EQ(saveAll(30, later), 1);
  EXPECT_EQ(logBytes(), logOf(30, 1, later));

  fillNames();
  putLogBytes(refused);
  vx::disksim::setRenameFault([](const char*, const char* to) { return std::string_view(to).ends_with(".bad3"); });
  NVLogReadBuffer();
  EXPECT_TRUE(eventHas("NVLog file refused; it could not be kept aside"));
  EXPECT_EQ(saveAll(30, counters), 0);
  EXPECT_EQ(logBytes(), refused);
  vx::disksim::setRenameFault(nullptr);
  EXPECT_EQ(saveAll(30, counters), 1);
  EXPECT_TRUE(eventHas("NVLog file refused, kept as PERSIST.nlg.bad3"));
  EXPECT_EQ(logBytes(), logOf(30, 2, counters));
  const char* const after[] = {"kept 1", "kept 2", "kept 3", nullptr, "kept 4",
                               "kept 5", "kept 6", "kept 7", "kept 8", "kept 9"};
  for (int k = 0; k <= 9; ++k) EXPECT_EQ(disk_fixture::hostRead(kept(k)), after[k] ? after[k] : refused) << k;
}

// A hold belongs to the run whose start could not open the log: the next start, which opens it,
// loads it and saves over it as usual, with nothing set aside.
TEST_F(NvLog, TheNextStartLooksAtAHeldLogAfresh) {
  putLogBytes(logOf(9, 4, counters));
  {
    AllHandlesTaken busy;
    static_cast<void>(EEget(0));
  }
  ForgetNvLogHold();
  EXPECT_EQ(EEget(-1), 4.0f);
  EXPECT_EQ(saveAll(30, later), 1);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg.bad")), -1);
}

// A log that the start's reads cannot open may hold good values: nothing is loaded from it, and the
// first save that can move it aside keeps it, instead of writing the empty values and a count of 1
// over it. A read that opens it later does not free it: the values the start missed are still empty.
TEST_F(NvLog, ALogTheStartCannotOpenIsNotReplaced) {
  const std::string good = logOf(9, 4, counters);
  auto startReads = [](std::int32_t from, std::int32_t to) {
    for (std::int32_t k = from; k < to; ++k) static_cast<void>(EEget(k));
  };
  struct Case {
    const char* what;
    std::function<void()> start;  // the start's reads and the faults they meet
  };
  const Case cases[] = {
      {"too many files open",
       [&] {
         AllHandlesTaken busy;
         startReads(0, 10);
         static_cast<void>(EEget(-1));
         EXPECT_EQ(saveAll(30, later), 0);
         EXPECT_TRUE(eventHas("NVLog file the start could not open; it could not be kept aside and is not replaced"));
         EXPECT_EQ(logBytes(), good);
       }},
      {"too many files open for the first values only",
       [&] {
         {
           AllHandlesTaken busy;
           startReads(0, 5);
         }
         startReads(5, 10);
         EXPECT_EQ(EEget(-1), 4.0f);
       }},
      // A disk error that lasts does not stop the rename that moves the log aside.
      {"a lasting disk error",
       [&] {
         vx::disksim::setOpenFault(logOpenFails);
         startReads(0, 10);
         static_cast<void>(EEget(-1));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::filesystem::remove(path("PERSIST.nlg.bad"));
    putLogBytes(good);
    events.clear();
    k.start();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) {
                              return e.second == "NVLog file cannot be opened; a save keeps it aside before writing";
                            }),
              1);
    EXPECT_EQ(saveAll(30, later), 1);
    vx::disksim::setOpenFault(nullptr);
    EXPECT_TRUE(eventHas("NVLog file the start could not open, kept as PERSIST.nlg.bad"));
    EXPECT_EQ(disk_fixture::hostRead(path("PERSIST.nlg.bad")), good);
    EXPECT_EQ(logBytes(), logOf(30, _NVnumWrites, later));
  }

  // A log that goes while the disk error lasts is gone: the save takes its name.
  putLogBytes(good);
  std::filesystem::remove(path("PERSIST.nlg.bad"));
  vx::disksim::setOpenFault(logOpenFails);
  static_cast<void>(EEget(0));
  std::filesystem::remove(path("PERSIST.nlg"));
  EXPECT_EQ(saveAll(30, later), 1);
  vx::disksim::setOpenFault(nullptr);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg.bad")), -1);
  EXPECT_EQ(logBytes(), logOf(30, _NVnumWrites, later));

  // A tool's read of the buffer is no start: one that cannot open the log holds nothing.
  putLogBytes(good);
  events.clear();
  {
    AllHandlesTaken busy;
    NVLogReadBuffer();
  }
  EXPECT_EQ(saveAll(30, later), 1);
  EXPECT_EQ(disk_fixture::hostSize(path("PERSIST.nlg.bad")), -1);
  EXPECT_FALSE(eventHas("NVLog file cannot be opened; a save keeps it aside before writing"));
}

TEST_F(NvLog, AKilledSaveLeavesTheOldOrTheNewLogAtEveryByte) {
  ASSERT_EQ(saveAll(3, counters), 1);
  const std::string oldLog = logBytes();
  int sawOld = 0, sawNew = 0;
  for (std::size_t k = 0; k <= oldLog.size() + 1; ++k) {
    SCOPED_TRACE(k);
    putLogBytes(oldLog);
    vx::disksim::setCrashAfter(static_cast<std::int64_t>(k));
    saveAll(3, later);
    vx::disksim::setCrashAfter(-1);
    std::fill(std::begin(_NVlogBuffer), std::end(_NVlogBuffer), 0.0f);
    NVLogReadBuffer();
    ASSERT_EQ(ExistingNVFile, 1);
    ASSERT_EQ(_NumNvValues, 3);
    bool old = true, fresh = true;
    for (int s = 0; s <= 3; ++s) {
      old = old && _NVlogBuffer[s] == counters(s);
      fresh = fresh && _NVlogBuffer[s] == later(s);
    }
    ASSERT_TRUE(old || fresh);
    (old ? sawOld : sawNew)++;
  }
  EXPECT_EQ(sawNew, 1);
  EXPECT_EQ(sawOld, static_cast<int>(oldLog.size()) + 1);
}

TEST_F(NvLog, MutatedLogsAreLoadedWholeOrRefused) {
  ASSERT_EQ(saveAll(30, counters), 1);
  const std::string good = logBytes();
  Mutator mutator(777);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const std::string bytes = mutator.mutate(good);
    putLogBytes(bytes);
    std::fill(std::begin(_NVlogBuffer), std::end(_NVlogBuffer), 7.0f);
    NVLogReadBuffer();
    if (ExistingNVFile == 1) {
      EXPECT_TRUE(_NumNvValues >= 0 && _NumNvValues < kNvLogSlots);
      EXPECT_EQ(_NVlogBuffer[_NumNvValues + 1 < kNvLogSlots ? _NumNvValues + 1 : 0] == 7.0f, _NumNvValues + 1 < kNvLogSlots);
    } else {
      EXPECT_EQ(_NVlogBuffer[0], 7.0f);
    }
  }
}

}  // namespace
