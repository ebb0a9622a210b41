// The device table: dispatch to the entry's driver, refusal of bad numbers, the table-wide init
// and delete, and the null device.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/emulator.h"
#include "image/kernel.h"
#include "platform/qmiodev.h"

namespace {

// Registers drivers for the device families and checks what the public device functions pass to
// them and answer. A recording driver notes its entry and arguments in the shared variable seen,
// and a table of calls lets several tests run the same operations over different devices. Other
// tests count the records that init_devs and DeleteDevs create and free, or time the null device
// on the emulator's clock. Registrations, record words and CpuSlot are global, so the fixtures
// build on this one, which resets them after each test.
struct Restore : ::testing::Test {
  void TearDown() override {
    QMIO_devRegisterDriver(DevFamily::Null, QMIO_nullDriver());
    for (DevFamily f : {DevFamily::Serial, DevFamily::Tcp, DevFamily::Udp})
      QMIO_devRegisterDriver(f, DevDriver{});
    // Clears the word without freeing what it points at; a test that allocated records has to
    // delete its devices itself.
    for (DevTabEntry& e : devtab) *e.pram = nullptr;
    CpuSlot = 1;
  }
};

// ---- dispatch ----

struct Seen {
  DevTabEntry* entry = nullptr;
  std::vector<std::intptr_t> args;
  int calls = 0;
};
Seen seen;

// Arguments are widened to one integer type, so pointers and numbers can be compared in a single
// vector.
std::int32_t record(DevTabEntry* e, std::vector<std::intptr_t> args, std::int32_t result) {
  seen.entry = e;
  seen.args = std::move(args);
  ++seen.calls;
  return result;
}

std::intptr_t word(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

// Each operation answers its own number, 1 to 10, so a call sent to the wrong function of the
// driver shows in the result.
const DevDriver kRecording{
    .init = [](DevTabEntry* e) { return record(e, {}, 1); },
    .open = [](DevTabEntry* e) { return record(e, {}, 2); },
    .close = [](DevTabEntry* e) { return record(e, {}, 3); },
    .read = [](DevTabEntry* e, void* b, std::int32_t n) { return record(e, {word(b), n}, 4); },
    .write = [](DevTabEntry* e, const void* b, std::int32_t n) {
      return record(e, {word(b), n}, 5);
    },
    .getc = [](DevTabEntry* e) { return record(e, {}, 6); },
    .putc = [](DevTabEntry* e, std::int32_t c) { return record(e, {c}, 7); },
    .recvfrom = [](DevTabEntry* e, void* b, std::int32_t n, std::int32_t fl, sockaddr* s,
                   std::int32_t* sl) { return record(e, {word(b), n, fl, word(s), word(sl)}, 8); },
    .sendto = [](DevTabEntry* e, const void* b, std::int32_t n, std::int32_t fl, const sockaddr* t,
                 std::int32_t tl) { return record(e, {word(b), n, fl, word(t), tl}, 9); },
    .cntl = [](DevTabEntry* e, std::int32_t code, std::intptr_t v, std::intptr_t v2) {
      return record(e, {code, v, v2}, 10);
    },
};

char buffer[8];
std::int32_t addressLength = 16;
// Only a recognizable pointer value for the recording driver, which does not read through it. The
// offset of one keeps it different from buffer, so swapped arguments show.
sockaddr* const address = reinterpret_cast<sockaddr*>(buffer + 1);

struct Call {
  const char* name;
  std::function<std::int32_t(std::int32_t dev)> call;
  std::int32_t driverResult;
  std::vector<std::intptr_t> args;
  // The answer for a number outside the table: QMIO_REFUSED except for read, which answers 0, the
  // same as for no bytes.
  std::int32_t badDevResult;
};

const std::vector<Call> kCalls = {
    {"init", [](std::int32_t d) { return QMIO_devInit(d); }, 1, {}, QMIO_REFUSED},
    {"open", [](std::int32_t d) { return QMIO_devOpen(d); }, 2, {}, QMIO_REFUSED},
    {"close", [](std::int32_t d) { return QMIO_devClose(d); }, 3, {}, QMIO_REFUSED},
    {"read", [](std::int32_t d) { return QMIO_devRead(d, buffer, 8); }, 4, {word(buffer), 8}, 0},
    {"write", [](std::int32_t d) { return QMIO_devWrite(d, buffer, 3); }, 5, {word(buffer), 3},
     QMIO_REFUSED},
    {"getc", [](std::int32_t d) { return QMIO_devGetc(d); }, 6, {}, QMIO_REFUSED},
    {"putc", [](std::int32_t d) { return QMIO_devPutc(d, 'A'); }, 7, {'A'}, QMIO_REFUSED},
    {"recvfrom",
     [](std::int32_t d) { return QMIO_devRecvfrom(d, buffer, 8, 2, address, &addressLength); }, 8,
     {word(buffer), 8, 2, word(address), word(&addressLength)}, QMIO_REFUSED},
    {"sendto", [](std::int32_t d) { return QMIO_devSendto(d, buffer, 5, 0, address, 16); }, 9,
     {word(buffer), 5, 0, word(address), 16}, QMIO_REFUSED},
    {"control", [](std::int32_t d) { return QMIO_devControl(d, 23, word(&addressLength), -7); },
     10, {23, word(&addressLength), -7}, QMIO_REFUSED},
};

using DevTable = Restore;

TEST_F(DevTable, CallsHandTheEntryAndArgumentsToItsDriver) {
  QMIO_devRegisterDriver(DevFamily::Tcp, kRecording);
  // Both devices belong to the Tcp family, so one registration serves them, and the entry's
  // address tells which of the two was called.
  for (std::int32_t dev : {2, 9}) {
    for (const Call& c : kCalls) {
      // Cleared before each call, or a call that never reached the driver could pass on what the
      // previous one left.
      seen = {};
      EXPECT_EQ(c.call(dev), c.driverResult) << c.name;
      EXPECT_EQ(seen.entry, &devtab[dev]) << c.name;
      EXPECT_EQ(seen.args, c.args) << c.name;
    }
  }
  // The other families did not register: their devices refuse, like devices without a record.
  for (std::int32_t dev : {1, 4}) {
    EXPECT_EQ(QMIO_devInit(dev), QMIO_REFUSED);
    EXPECT_EQ(QMIO_devWrite(dev, buffer, 1), QMIO_REFUSED);
  }
}

TEST_F(DevTable, NumbersOutsideTheTableAreRefusedWithoutCallingADriver) {
  // Every family gets a driver, so a bad number that slipped through to an entry would be counted
  // in seen.calls.
  for (DevFamily f : {DevFamily::Null, DevFamily::Serial, DevFamily::Tcp, DevFamily::Udp})
    QMIO_devRegisterDriver(f, kRecording);
  seen = {};
  // The table holds devices 0 to 9, so -1 and ndevs are the nearest numbers outside it on either
  // side.
  for (std::int32_t dev : {-1, ndevs, INT_MIN, INT_MAX}) {
    for (const Call& c : kCalls) EXPECT_EQ(c.call(dev), c.badDevResult) << c.name << " " << dev;
  }
  EXPECT_EQ(seen.calls, 0);
  EXPECT_EQ(QMIO_devBindStatus(ndevs, nullptr, nullptr), QMIO_REFUSED);
}

// ---- the table as a whole ----

std::vector<int> inits;
int liveRecords = 0;

// Notes the order of the calls and hangs a counted heap record on the entry, so a record that is
// leaked or not made shows in liveRecords.
std::int32_t allocatingInit(DevTabEntry* e) {
  inits.push_back(e->devNum);
  *e->pram = new int(e->devNum);
  ++liveRecords;
  return 0;
}

// Frees its record but leaves the word as it was: the table must still not point at it.
std::int32_t freeingKill(DevTabEntry* e) {
  delete static_cast<int*>(*e->pram);
  --liveRecords;
  return 0;
}

struct DevTableLifecycle : Restore {
  vx::Emulator emu;  // the null device's init pauses
};

TEST_F(DevTableLifecycle, InitAndDeleteAreRepeatableAndKeepToThisSlot) {
  const DevDriver allocating{.init = allocatingInit, .kill = freeingKill};
  for (DevFamily f : {DevFamily::Serial, DevFamily::Tcp, DevFamily::Udp})
    QMIO_devRegisterDriver(f, allocating);

  // The second round shows that DeleteDevs leaves the table in a state from which init_devs can
  // start again.
  for (int round = 0; round < 2; ++round) {
    inits.clear();
    EXPECT_EQ(init_devs(), 0);
    // Device 0 is of the Null family, whose driver is not replaced here, so the list starts at 1
    // and nine records are expected.
    EXPECT_EQ(inits, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(liveRecords, 9);
    for (int dev = 1; dev < ndevs; ++dev) ASSERT_NE(*devtab[dev].pram, nullptr);

    EXPECT_EQ(DeleteDevs(), 0);
    EXPECT_EQ(liveRecords, 0);
    for (const DevTabEntry& e : devtab) EXPECT_EQ(*e.pram, nullptr) << e.devNum;
  }

  // Devices of another slot belong to the partner controller: left alone.
  init_devs();
  // With another slot number DeleteDevs skips all nine records; setting the slot back to 1 lets
  // the second call free them.
  CpuSlot = 7;
  DeleteDevs();
  EXPECT_EQ(liveRecords, 9);
  CpuSlot = 1;
  DeleteDevs();
  EXPECT_EQ(liveRecords, 0);
}

// ---- the null device ----

struct NullDevice : Restore {
  vx::Emulator emu;
};

TEST_F(NullDevice, EveryCallButReceivePausesAndTimesOut) {
  // The null device pauses for 100 ms on the emulator's clock; the check allows 1 ms either way.
  constexpr std::int64_t kPauseNs = 100'000'000;
  constexpr std::int64_t kTickNs = 1'000'000;
  for (const Call& c : kCalls) {
    // Receive suspends its caller until another task resumes it, so calling it from the test
    // itself would never return. The next test gives it a task of its own.
    if (std::string(c.name) == "recvfrom") continue;
    std::int64_t before = emu.nowNs();
    EXPECT_EQ(c.call(0), QMIO_TIMEOUT) << c.name;
    EXPECT_NEAR(emu.nowNs() - before, kPauseNs, kTickNs) << c.name;
  }
}

TEST_F(NullDevice, ReceiveSuspendsTheCallerUntilResumed) {
  // The serial driver uses the same receive entry.
  QMIO_devRegisterDriver(DevFamily::Serial,
                         DevDriver{.recvfrom = xionullblock_VxCpu, .sendto = xionull_VxCpu});
  for (std::int32_t dev : {0, 1}) {
    // Starts at -1 so that the 0 checked at the end must come from the call.
    std::int32_t result = -1;
    bool returned = false;
    vx::TASK_ID receiver = emu.spawn("receiver", 50, [&] {
      char b[4];
      result = QMIO_devRecvfrom(dev, b, sizeof b, 0, nullptr, nullptr);
      returned = true;
    });
    // The receiver has run up to its suspension when spawn returns, and taskResume lets it finish
    // before the next check, so no waiting is needed in between.
    EXPECT_TRUE(vx::taskIsSuspended(receiver)) << dev;
    EXPECT_FALSE(returned);
    vx::taskResume(receiver);
    EXPECT_TRUE(returned) << dev;
    EXPECT_EQ(result, 0);
  }
}

}  // namespace
