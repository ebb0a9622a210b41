// Opening, writing through the write cache, closing, and the event log's roll-over.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <cstring>
#include <string>

#include "image/disksim.h"
#include "image/kernel.h"
#include "image/sockets.h"
#include "platform/qmosfile.h"
#include "tests/platform/file_layer_fixture.h"

namespace {

using disk_fixture::hostRead;
using disk_fixture::hostSize;
using disk_fixture::hostWrite;
using disk_fixture::pattern;

// Runs the file layer on the simulated disk and compares the host's files with what was written,
// above all when bytes leave the write cache. A file created for writing while the cache has no
// owner takes it: its writes gather there until one does not fit or the file closes, while other
// handles write directly. Owner and fill level are globals, so the fixture resets them before each
// test. Further tests cover disk faults, refused handles, socket closing, reading and seeking, and
// the log's roll-over.
struct QmosFile : file_layer::FileLayer {
  void SetUp() override {
    FileLayer::SetUp();
    // A test that failed with a file open must not hand its cache to the next one.
    _cacheOwner = 0;
    _cacheIndex = 0;
  }
  // Compares without printing megabytes of bytes when they differ.
  static ::testing::AssertionResult holds(const std::filesystem::path& file, const std::string& bytes) {
    std::string found = hostRead(file);
    if (found == bytes) return ::testing::AssertionSuccess();
    // If one text is the beginning of the other, the loop below stops at the shorter length, and
    // that is the position reported.
    std::size_t at = 0;
    while (at < found.size() && at < bytes.size() && found[at] == bytes[at]) ++at;
    return ::testing::AssertionFailure() << file.filename() << " holds " << found.size() << " bytes, expected "
                                         << bytes.size() << ", first difference at " << at;
  }
  bool write(std::int32_t handle, const std::string& bytes) {
    return QMOS_WriteFile(handle, bytes.data(), static_cast<std::int32_t>(bytes.size())) == 1;
  }
};

TEST_F(QmosFile, OnlyTheFirstFileCreatedForWritingGathersInTheCache) {
  std::int32_t first = QMOS_CreateFileWrite("first.bin");
  std::int32_t second = QMOS_CreateFileWrite("second.bin");
  std::int32_t readWrite = QMOS_CreateFileRW("rw.bin");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  ASSERT_NE(readWrite, 0);
  EXPECT_EQ(_cacheOwner, first);

  EXPECT_TRUE(write(first, "gathered"));
  EXPECT_TRUE(write(second, "direct"));
  // Size 0 means that the file exists but is still empty; a missing file gives -1. Its 8 bytes
  // wait in the cache.
  EXPECT_EQ(hostSize(app("first.bin")), 0);
  EXPECT_EQ(_cacheIndex, 8);
  EXPECT_EQ(hostRead(app("second.bin")), "direct");

  EXPECT_EQ(QMOS_CloseFile(first), 1);
  EXPECT_EQ(hostRead(app("first.bin")), "gathered");
  EXPECT_EQ(_cacheOwner, 0);
  EXPECT_EQ(QMOS_CloseFile(readWrite), 1);  // a file created for reading too never takes it
  EXPECT_EQ(_cacheOwner, 0);
  std::int32_t third = QMOS_CreateFileWrite("third.bin");
  // Ownership is settled when a file is created: second.bin, still open, does not inherit the free
  // cache, but the next file created for writing takes it.
  EXPECT_EQ(_cacheOwner, third);
  EXPECT_EQ(QMOS_CloseFile(second), 1);
  EXPECT_EQ(QMOS_CloseFile(third), 1);
}

TEST_F(QmosFile, TheCacheReachesTheFileInOrderWhenItWouldOverflow) {
  const std::string a = pattern(100'000, 'a');
  // The first 100,000 bytes fit in the cache, but 140,000 do not, so the second write has to flush
  // the first before it can be stored.
  const std::string b = pattern(40'000, 'b');
  std::int32_t h = QMOS_CreateFileWrite("order.bin");
  ASSERT_TRUE(write(h, a));
  ASSERT_TRUE(write(h, b));
  EXPECT_TRUE(holds(app("order.bin"), a));  // the first write flushed, the second waits
  EXPECT_EQ(_cacheIndex, 40'000);
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_TRUE(holds(app("order.bin"), a + b));
}

TEST_F(QmosFile, AWriteThatExactlyFillsTheCacheStaysInIt) {
  std::int32_t h = QMOS_CreateFileWrite("fill.bin");
  // One byte less than the cache holds, so the next single byte lands exactly on the limit. Only a
  // write that would pass the limit causes a flush.
  ASSERT_TRUE(write(h, pattern(kWriteFileCacheSize - 1, 'f')));
  ASSERT_TRUE(write(h, "!"));
  EXPECT_EQ(_cacheIndex, kWriteFileCacheSize);
  EXPECT_EQ(hostSize(app("fill.bin")), 0);
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_EQ(hostSize(app("fill.bin")), kWriteFileCacheSize);
}

TEST_F(QmosFile, AWriteTooBigForTheCacheFollowsTheBytesWaitingThere) {
  const std::string small = "header";
  // As long as the whole cache. The six bytes of the header must go out first, or the file would
  // begin with the wrong data; a fill level of 0 afterwards shows that the big write went straight
  // to the file instead of being gathered.
  const std::string big = pattern(kWriteFileCacheSize, 'B');
  std::int32_t h = QMOS_CreateFileWrite("big.bin");
  ASSERT_TRUE(write(h, small));
  ASSERT_TRUE(write(h, big));
  EXPECT_EQ(_cacheIndex, 0);
  EXPECT_TRUE(holds(app("big.bin"), small + big));
  EXPECT_EQ(QMOS_CloseFile(h), 1);
}

TEST_F(QmosFile, WriteLengthsAtTheEdges) {
  std::int32_t owner = QMOS_CreateFileWrite("owner.bin");
  std::int32_t plain = QMOS_CreateFileWrite("plain.bin");
  // Both paths, through the cache and directly to the file, must give the same answers. A null
  // pointer is accepted with length 0, where nothing is read, and refused with length 5.
  for (std::int32_t h : {owner, plain}) {
    SCOPED_TRACE(h == owner ? "cache owner" : "direct");
    EXPECT_EQ(QMOS_WriteFile(h, "", 0), 1);
    EXPECT_EQ(QMOS_WriteFile(h, nullptr, 0), 1);
    EXPECT_EQ(QMOS_WriteFile(h, "x", -1), 0);
    EXPECT_EQ(QMOS_WriteFile(h, nullptr, 5), 0);
  }
  EXPECT_EQ(_cacheIndex, 0);
  EXPECT_EQ(QMOS_WriteFile(0, "x", 1), 0);  // no file
  EXPECT_EQ(QMOS_CloseFile(owner), 1);
  EXPECT_EQ(QMOS_CloseFile(plain), 1);
  EXPECT_EQ(hostSize(app("owner.bin")), 0);
}

TEST_F(QmosFile, CacheWriteRefusesBytesThatDoNotFit) {
  std::int32_t h = QMOS_CreateFileWrite("c.bin");
  EXPECT_EQ(QMOS_CacheWrite("abc", 3), 3);
  // Pretends that only two bytes are free, so three do not fit. A refused write must leave the
  // fill level as it was.
  _cacheIndex = kWriteFileCacheSize - 2;
  EXPECT_EQ(QMOS_CacheWrite("abc", 3), -1);
  EXPECT_EQ(QMOS_CacheWrite("abc", -1), -1);
  EXPECT_EQ(_cacheIndex, kWriteFileCacheSize - 2);
  // Back to the three bytes really stored, so that the flush writes just those and not the rest of
  // the buffer.
  _cacheIndex = 3;
  EXPECT_EQ(QMOS_FlushCache(), 3);
  EXPECT_EQ(QMOS_FlushCache(), 0);  // an owner with nothing waiting writes nothing
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_EQ(hostRead(app("c.bin")), "abc");
  EXPECT_EQ(QMOS_FlushCache(), 0);  // no owner, nothing waiting
}

// A writer replaces a file by writing a temporary one, closing it and renaming it over the old
// one only when every step succeeded. The layer must report each kind of failure to it.
TEST_F(QmosFile, FailuresOnTheWayToTheDiskReachTheWriter) {
  struct Case {
    const char* name;
    std::int64_t room;   // -1: no limit
    bool syncFails;
    std::size_t length;  // bytes the writer writes in pieces of 1,000
  };
  // In the first case 200,000 bytes overflow the cache, so a write already fails. In the others
  // the 30,000 or 10,000 bytes stay in the cache: every write answers success, and the failure
  // first shows at the close. A writer that ignored the result of the close would rename a short
  // file over the good one.
  const Case cases[] = {
      {"disk fills at a flush inside a write", 50'000, false, 200'000},
      {"disk fills at the flush of the close", 20'000, false, 30'000},
      {"disk full before anything reaches it", 0, false, 10'000},
      {"sync fails at the close", -1, true, 10'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    hostWrite(app("data.ee"), "previous contents");
    vx::disksim::setRoom(c.room);
    vx::disksim::setSyncFault(c.syncFails);

    std::int32_t h = QMOS_CreateFileWrite("data.ee.tmp");
    ASSERT_NE(h, 0);
    // Also shows, from the second round on, that a failed close gave the cache up.
    ASSERT_EQ(_cacheOwner, h);
    bool allWritten = true;
    const std::string piece = pattern(1000, 'p');
    // write() stands to the left of && so that it still runs after an earlier piece has failed;
    // the other way round the remaining pieces would be skipped.
    for (std::size_t done = 0; done < c.length; done += piece.size()) allWritten = write(h, piece) && allWritten;
    bool closed = QMOS_CloseFile(h) == 1;
    EXPECT_FALSE(allWritten && closed);
    // The same condition a careful writer uses. It must not hold in any of these cases, so the old
    // contents stay in place.
    if (allWritten && closed) {
      EXPECT_EQ(QMOS_RenameFile("data.ee.tmp", "data.ee"), 1);
    }
    EXPECT_TRUE(holds(app("data.ee"), "previous contents"));
    EXPECT_EQ(_cacheOwner, 0);
    EXPECT_EQ(_cacheIndex, 0);
    vx::disksim::setRoom(-1);
    vx::disksim::setSyncFault(false);
    static_cast<void>(QMOS_DeleteFile("data.ee.tmp"));  // there only when the write failed
  }
  // A close that reports failure must still release its descriptor.
  EXPECT_EQ(vx::disksim::openDescriptors(), 0);
}

TEST_F(QmosFile, OnceTheOwnerLostBytesItsLaterWritesFailToo) {
  std::int32_t h = QMOS_CreateFileWrite("hole.bin");
  vx::disksim::setRoom(1000);
  // Succeeds although the disk has room for only 1,000 bytes, because the data gets no further
  // than the cache.
  EXPECT_TRUE(write(h, pattern(100'000, 'a')));
  EXPECT_FALSE(write(h, pattern(40'000, 'b')));  // its flush hit the full disk
  vx::disksim::setRoom(-1);
  // There is room again, but bytes are already missing from the file. Accepting more would leave a
  // hole that the writer never hears of, so the failure lasts until the close, which answers 0.
  EXPECT_FALSE(write(h, "more"));
  EXPECT_EQ(QMOS_CloseFile(h), 0);

  std::int32_t next = QMOS_CreateFileWrite("next.bin");  // a new owner starts clean
  EXPECT_TRUE(write(next, "fine"));
  EXPECT_EQ(QMOS_CloseFile(next), 1);
  EXPECT_EQ(hostRead(app("next.bin")), "fine");
}

TEST_F(QmosFile, KernelHandlesAreRefusedWithALineAndAnEvent) {
  struct Case {
    const char* call;
    std::int32_t handle;
    std::int32_t result;
    bool reported;
  };
  // A refused QMOS_CloseFile still answers 1, so only the console line and the event tell of it,
  // while QMOS_CloseSocket answers -1. A socket handle of -1 is turned away without any report.
  const Case cases[] = {
      {"QMOS_CloseFile", 2, 1, true},     {"QMOS_CloseFile", 0, 1, true},
      {"QMOS_CloseFile", 256, 1, true},   {"QMOS_CloseSocket", 2, -1, true},
      {"QMOS_CloseSocket", -1, -1, false},
  };
  const vx::TASK_ID self = vx::taskIdSelf();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.handle));
    console.clear();
    file_layer::events.clear();
    bool file = std::strcmp(c.call, "QMOS_CloseFile") == 0;
    EXPECT_EQ(file ? QMOS_CloseFile(c.handle) : QMOS_CloseSocket(c.handle), c.result);
    if (!c.reported) {
      EXPECT_EQ(console, "");
      EXPECT_TRUE(file_layer::events.empty());
      continue;
    }
    char line[128];
    // The same line, newline included, must reach both the console and the event, and it names the
    // task that made the call.
    std::snprintf(line, sizeof line, "%s %d.  TaskID 0x%x,-%s\n", c.call, c.handle, static_cast<unsigned>(self),
                  vx::taskName(self));
    EXPECT_EQ(console, line);
    ASSERT_EQ(file_layer::events.size(), 1u);
    EXPECT_EQ(file_layer::events[0].first, 3u);
    EXPECT_EQ(file_layer::events[0].second, line);
  }
}

// Linger on with 0 s drops the connection at the close: its local port is free again at once
// instead of waiting out the end of the connection.
// Whether the kernel keeps a connection from localPort to remotePort in TIME_WAIT.
bool inTimeWait(unsigned localPort, unsigned remotePort) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // heading
  while (std::getline(table, line)) {
    unsigned slot, localAddr, lport, remoteAddr, rport, state;
    // The table writes addresses, ports and state in hexadecimal, and state 06 is TIME_WAIT. Lines
    // that do not give all six fields are passed over.
    if (std::sscanf(line.c_str(), " %u: %x:%x %x:%x %x", &slot, &localAddr, &lport, &remoteAddr, &rport, &state) == 6 &&
        lport == localPort && rport == remotePort && state == 0x06)
      return true;
  }
  return false;
}

TEST_F(QmosFile, ClosingASocketFreesItsPortAtOnce) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof at;
  // The port is left at 0, so the kernel picks a free one; getsockname then reads it back for the
  // connect below.
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length), 0);

  int s = vx::socket(vx::kAfInet, vx::kSockStream, 0);
  // QMOS_CloseSocket refuses low handles such as 2, so the socket must lie above the standard
  // streams.
  ASSERT_GE(s, 3);
  ASSERT_EQ(vx::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at), vx::OK);
  int peer = ::accept(listener, nullptr, nullptr);
  ASSERT_GE(peer, 0);
  sockaddr_in local{};
  length = sizeof local;
  // The local port has to be read now, since the descriptor is gone after the close.
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length), 0);

  EXPECT_EQ(QMOS_CloseSocket(s), 0);
  char byte;
  // A dropped connection can show as an error, -1, and an orderly end as 0; either one counts as
  // the end.
  EXPECT_LE(::recv(peer, &byte, 1, 0), 0);  // the peer sees the end
  // The connection is gone at once, not kept in TIME_WAIT on our side (rebinding the port to
  // show it would race with other tests taking ephemeral ports meanwhile).
  EXPECT_FALSE(inTimeWait(ntohs(local.sin_port), ntohs(at.sin_port)));
  EXPECT_EQ(console, "");
  ::close(peer);
  ::close(listener);
}

TEST_F(QmosFile, ReadsAnswerWholeOrCounted) {
  hostWrite(app("r.bin"), "0123456789");
  std::int32_t h = QMOS_OpenFileRead("r.bin");
  ASSERT_NE(h, 0);
  char buffer[16] = {};
  EXPECT_EQ(QMOS_ReadFile(h, buffer, 4), 1);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // Four of the ten bytes are gone, so a request for eight cannot be met in full and answers 0,
  // where QMOS_ReadFileBytes would give a count.
  EXPECT_EQ(QMOS_ReadFile(h, buffer, 8), 0);  // only six were left
  // The 1 means the beginning of the file, not offset 1: the read that follows gets all ten bytes.
  EXPECT_EQ(QMOS_seek(h, 1), 0);
  EXPECT_EQ(QMOS_ReadFileBytes(h, buffer, 16), 10);
  // At the end of the file the count is 0, which a caller can tell from the -1 of a bad length or
  // a closed handle.
  EXPECT_EQ(QMOS_ReadFileBytes(h, buffer, 16), 0);
  EXPECT_EQ(QMOS_ReadFileBytes(h, buffer, -1), -1);
  EXPECT_EQ(QMOS_WriteFile(h, "x", 1), 0);  // opened for reading
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_EQ(QMOS_ReadFileBytes(h, buffer, 16), -1);
  EXPECT_EQ(QMOS_CloseFile(h), 0);  // closed already
  EXPECT_EQ(QMOS_OpenFileRead("missing.bin"), 0);
  EXPECT_EQ(QMOS_OpenFileRW("missing.bin"), 0);
}

TEST_F(QmosFile, OpenForReadingAndWritingStartsAtTheBeginning) {
  hostWrite(app("rw.bin"), "abcdef");
  std::int32_t h = QMOS_OpenFileRW("rw.bin");
  ASSERT_TRUE(write(h, "XY"));
  // Here 0 moves to the end: XY has replaced ab, and the exclamation mark lands after the f.
  EXPECT_EQ(QMOS_seek(h, 0), 0);
  ASSERT_TRUE(write(h, "!"));
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_EQ(hostRead(app("rw.bin")), "XYcdef!");
}

TEST_F(QmosFile, LogRollsOverOnceItHoldsTheLimit) {
  struct Case {
    std::size_t size;
    bool rolls;
  };
  // The limit of 500 counts units of 1,024 bytes, so 500 * 1,024 = 512,000 is the first size that
  // rolls over; one byte less is still appended to.
  for (const Case& c : {Case{511'999, false}, Case{512'000, true}}) {
    SCOPED_TRACE(c.size);
    const std::string lines = pattern(c.size, 'l');
    hostWrite(app("ae_eventlog.csv"), lines);
    hostWrite(app("ae_eventlog.bak"), "older copy");
    std::int32_t h = QMOS_OpenLogFileForAppending("ae_eventlog.csv", "ae_eventlog.bak", 500);
    ASSERT_NE(h, 0);
    ASSERT_TRUE(write(h, "next\n"));
    EXPECT_EQ(QMOS_CloseFile(h), 1);
    EXPECT_TRUE(holds(app("ae_eventlog.csv"), c.rolls ? "next\n" : lines + "next\n"));
    // A roll-over replaces the older backup with the full log; otherwise the backup stays
    // untouched.
    EXPECT_TRUE(holds(app("ae_eventlog.bak"), c.rolls ? lines : "older copy"));
  }
}

TEST_F(QmosFile, AMissingLogIsCreatedAndAFailedOpenOrRollOverKeepsItsLines) {
  std::int32_t h = QMOS_OpenLogFileForAppending("ae_eventlog.csv", "ae_eventlog.bak", 1);
  ASSERT_NE(h, 0);
  EXPECT_EQ(_cacheOwner, h);  // created for writing like any other
  // Exactly the limit of 1 * 1,024 bytes, so the next open tries to roll the log over.
  ASSERT_TRUE(write(h, pattern(1024, 'l')));
  EXPECT_EQ(QMOS_CloseFile(h), 1);

  // Makes every rename fail, so the full log cannot be moved away. It must then be appended to
  // rather than emptied, and no backup appears.
  vx::disksim::setRenameFault([](const char*, const char*) { return true; });
  h = QMOS_OpenLogFileForAppending("ae_eventlog.csv", "ae_eventlog.bak", 1);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(write(h, "kept\n"));
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_TRUE(holds(app("ae_eventlog.csv"), pattern(1024, 'l') + "kept\n"));
  EXPECT_EQ(hostSize(app("ae_eventlog.bak")), -1);

  // The disk refuses one open of a log that is there: no create after it empties the log.
  int opens = 0;
  // Only the first open fails. If the layer answered that by creating the file, the second open
  // would succeed and empty the log, which the comparison at the end would show.
  vx::disksim::setOpenFault([&opens](const char*) { return opens++ == 0; });
  EXPECT_EQ(QMOS_OpenLogFileForAppending("ae_eventlog.csv", "ae_eventlog.bak", 1), 0);
  vx::disksim::setOpenFault(nullptr);
  EXPECT_TRUE(holds(app("ae_eventlog.csv"), pattern(1024, 'l') + "kept\n"));
}

}  // namespace
