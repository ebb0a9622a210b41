// Names under the application folder, file facts and attributes, drive space and symbols.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/disksim.h"
#include "image/iosys.h"
#include "platform/qmosfile.h"
#include "tests/platform/file_layer_fixture.h"

namespace {

using disk_fixture::hostRead;
using disk_fixture::hostSize;
using disk_fixture::hostWrite;

using QmosNames = file_layer::FileLayer;

// The fixture maps /HD1/Varnholt to the host folder disk.root, and app() names a file in the
// Applications folder below it. The file is looked for in both places, so a name wrongly joined to
// the application folder would show; hostSize answers -1 for a file that is not there.
TEST_F(QmosNames, AbsoluteNamesAreTakenUnchanged) {
  ASSERT_EQ(QMOS_CreateDirectory("/HD1/Varnholt/EventLogs"), 0);
  std::int32_t h = QMOS_CreateFileRW("/HD1/Varnholt/EventLogs/ae_eventlog.csv");
  ASSERT_NE(h, 0);
  EXPECT_EQ(QMOS_WriteFile(h, "e", 1), 1);
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  EXPECT_EQ(hostRead(disk.root / "EventLogs" / "ae_eventlog.csv"), "e");
  EXPECT_EQ(hostSize(app("ae_eventlog.csv")), -1);

  char joined[kQmosPathSize];
  EXPECT_EQ(QMOS_pathCat("/HD1/Varnholt/EventLogs", "ae_eventlog.bak", joined), 0);
  EXPECT_STREQ(joined, "/HD1/Varnholt/EventLogs/ae_eventlog.bak");
}

TEST_F(QmosNames, ANameThatDoesNotFitThePathBufferFailsEveryCall) {
  // "/HD1/Varnholt/Applications/" and the name: 27 + 229 = 256 characters, one too many.
  const std::string tooLong(229, 'n');
  const char* name = tooLong.c_str();
  hostWrite(app("ok.txt"), "ok");
  // One byte more than the buffer size the calls assume, with a mark in it. If QMOS_pathCat wrote
  // a terminator after 256 characters, it would land on the mark.
  char joined[kQmosPathSize + 1];
  joined[kQmosPathSize] = '#';
  EXPECT_EQ(QMOS_pathCat("/HD1/Varnholt/Applications", name, joined), 1);
  EXPECT_EQ(joined[kQmosPathSize], '#');
  EXPECT_EQ(QMOS_OpenFileRead(name), 0);
  EXPECT_EQ(QMOS_OpenFileRW(name), 0);
  EXPECT_EQ(QMOS_CreateFileRW(name), 0);
  EXPECT_EQ(QMOS_CreateFileWrite(name), 0);
  // The refused create must not leave the write cache claimed, since no handle exists whose close
  // could give it back.
  EXPECT_EQ(_cacheOwner, 0);
  EXPECT_EQ(QMOS_OpenLogFileForAppending(name, "old", 500), 0);
  EXPECT_EQ(QMOS_RenameFile("ok.txt", name), 0);
  EXPECT_EQ(QMOS_RenameFile(name, "ok.txt"), 0);
  EXPECT_EQ(QMOS_CopyFile("ok.txt", name), 0);
  EXPECT_EQ(QMOS_DeleteFile(name), 0);
  // The folder calls report this failure as -1, because 0 is the success answer of
  // QMOS_CreateDirectory and the "nothing there" answer of QMOS_DeleteDirectory. The file calls
  // above use 0 for failure.
  EXPECT_EQ(QMOS_CreateDirectory(name), -1);
  EXPECT_EQ(QMOS_DeleteDirectory(name), -1);
  EXPECT_EQ(hostRead(app("ok.txt")), "ok");

  // The longest name that fits: 27 + 228 = 255 characters, and the terminator takes the last of
  // the 256 bytes.
  const std::string fits(228, 'n');
  EXPECT_EQ(QMOS_pathCat("/HD1/Varnholt/Applications", fits.c_str(), joined), 0);
  EXPECT_EQ(std::strlen(joined), 255u);
}

TEST_F(QmosNames, RenameCopyDeleteAndFolders) {
  hostWrite(app("a.txt"), "a");
  hostWrite(app("b.txt"), "b");
  EXPECT_EQ(QMOS_RenameFile("a.txt", "b.txt"), 1);  // over the old one in one step
  EXPECT_EQ(hostRead(app("b.txt")), "a");
  // The rename above used a.txt up, so this one has no source and fails. c.txt first appears
  // through the copy below.
  EXPECT_EQ(QMOS_RenameFile("a.txt", "c.txt"), 0);
  EXPECT_EQ(QMOS_CopyFile("b.txt", "c.txt"), 1);
  EXPECT_EQ(hostRead(app("c.txt")), "a");
  EXPECT_EQ(QMOS_CopyFile("missing.txt", "d.txt"), 0);
  EXPECT_EQ(QMOS_DeleteFile("c.txt"), 1);
  EXPECT_EQ(QMOS_DeleteFile("c.txt"), 0);

  EXPECT_EQ(QMOS_CreateDirectory("RamLog"), 0);
  EXPECT_EQ(QMOS_CreateDirectory("RamLog"), -1);
  hostWrite(app("RamLog/TREND_DLOG_1.log"), "t");
  // The folder goes together with the log file in it; it need not be emptied first.
  EXPECT_EQ(QMOS_DeleteDirectory("RamLog"), 1);
  EXPECT_FALSE(std::filesystem::exists(app("RamLog")));
  EXPECT_EQ(QMOS_DeleteDirectory("RamLog"), 0);
  EXPECT_EQ(QMOS_DeleteDirectory(""), 0);  // never the application folder itself
  EXPECT_TRUE(std::filesystem::exists(app("b.txt")));
}

TEST_F(QmosNames, SizeAndDateOfAnOpenFile) {
  hostWrite(app("f.txt"), "12345");
  std::int32_t h = QMOS_OpenFileRW("f.txt");
  // The byte lands within the five already there, so the size below stays 5 and only the date
  // moves.
  ASSERT_EQ(QMOS_WriteFile(h, "6", 1), 1);  // written now: the kernel's time of day
  std::uint32_t size = 0, date = 0;
  EXPECT_EQ(QMOS_GetFileSize(h, &size), 1);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(QMOS_GetFileDate(h, &date), 1);
  EXPECT_EQ(date, static_cast<std::uint32_t>(disk.config().bootTimeOfDaySec));
  EXPECT_EQ(QMOS_CloseFile(h), 1);

  // The handle is closed now. Both queries must fail and leave their output alone, which the value
  // 77 makes visible.
  size = date = 77;
  EXPECT_EQ(QMOS_GetFileSize(h, &size), 0);
  EXPECT_EQ(QMOS_GetFileDate(h, &date), 0);
  EXPECT_EQ(size, 77u);
  EXPECT_EQ(date, 77u);
}

// Codes 1, 2, 4, 8, 16 and 32 set the bit of the same value, and 44 clears bit 0x01: 0x23 becomes
// 0x22, while 0x20 stays as it is. The codes 0, 3 and 45 change nothing and still answer 0, so a
// caller cannot tell an unknown code from a successful one.
TEST_F(QmosNames, AttributeCodesChangeOneBit) {
  struct Case {
    std::int32_t code;
    std::uint8_t before;
    std::uint8_t after;
  };
  const Case cases[] = {
      {1, 0x20, 0x21}, {2, 0x20, 0x22}, {4, 0x20, 0x24}, {8, 0x20, 0x28}, {16, 0x00, 0x10},
      {32, 0x00, 0x20}, {44, 0x23, 0x22}, {44, 0x20, 0x20}, {3, 0x20, 0x20}, {45, 0x21, 0x21},
      {0, 0x20, 0x20},
  };
  hostWrite(app("attr.txt"), "x");
  std::int32_t h = QMOS_OpenFileRead("attr.txt");
  ASSERT_NE(h, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The starting attributes are set directly in the kernel, so that each case is independent of
    // the one before and of the call under test.
    ASSERT_EQ(vx::ioctl(h, vx::FIOATTRIBSET, c.before), vx::OK);
    EXPECT_EQ(QMOS_SetFileAttributes(h, c.code), 0);
    vx::FileStat st;
    ASSERT_EQ(vx::fstat(h, &st), vx::OK);
    EXPECT_EQ(st.attrib, c.after);
  }
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  // The file is closed: a known code needs the handle and fails, while an unknown one answers 0
  // without depending on it.
  EXPECT_EQ(QMOS_SetFileAttributes(h, 44), -1);
  EXPECT_EQ(QMOS_SetFileAttributes(h, 3), 0);
}

TEST_F(QmosNames, AReadOnlyLeftoverIsReplacedOnceMadeWritable) {
  hostWrite(app("TREND_DLOG1.tmp"), "leftover");
  std::int32_t h = QMOS_OpenFileRead("TREND_DLOG1.tmp");
  // Code 1 sets the read-only bit, which makes the create below fail. The handle opened beforehand
  // stays usable, and code 44 takes the bit off again through it.
  ASSERT_EQ(QMOS_SetFileAttributes(h, 1), 0);
  EXPECT_EQ(QMOS_CreateFileWrite("TREND_DLOG1.tmp"), 0);
  ASSERT_EQ(QMOS_SetFileAttributes(h, 44), 0);
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  h = QMOS_CreateFileWrite("TREND_DLOG1.tmp");
  ASSERT_NE(h, 0);
  EXPECT_EQ(QMOS_CloseFile(h), 1);
  // The create emptied the leftover; none of its eight bytes remain.
  EXPECT_EQ(hostSize(app("TREND_DLOG1.tmp")), 0);
}

// The count is at namespace scope because the symbol table takes a plain function address, which
// cannot carry a test's local state.
int ramDriveCalls = 0;
int ramDriveFull(std::uint32_t) {
  ++ramDriveCalls;
  return 1;
}

TEST_F(QmosNames, DriveSpaceAsksTheRamDriveOnlyWhenAskedAndOffered) {
  ramDriveCalls = 0;
  // The limit is inclusive: with 1000 bytes of room a request for 1000 fits and one for 1001 does
  // not.
  vx::disksim::setRoom(1000);
  EXPECT_EQ(QMOS_DriveSpaceAvailable(1000, 0), 1);
  EXPECT_EQ(QMOS_DriveSpaceAvailable(1001, 0), 0);
  EXPECT_EQ(QMOS_DriveSpaceAvailable(1000, 1), 1);  // no RAM drive: the disk answers

  EXPECT_EQ(QMOS_FindSymbol("QMRAMDriveSpaceAvailable"), nullptr);
  emu.addSymbol("QMRAMDriveSpaceAvailable", reinterpret_cast<void*>(ramDriveFull));
  EXPECT_EQ(QMOS_FindSymbol("QMRAMDriveSpaceAvailable"), reinterpret_cast<void*>(ramDriveFull));
  // The disk has room for 10 bytes, so the 0 comes from the RAM drive's function, whose answer of
  // 1 is turned into "not available". With the second argument 0 the same request succeeds and the
  // call count stays at 1.
  EXPECT_EQ(QMOS_DriveSpaceAvailable(10, 1), 0);
  EXPECT_EQ(ramDriveCalls, 1);
  EXPECT_EQ(QMOS_DriveSpaceAvailable(10, 0), 1);
  EXPECT_EQ(ramDriveCalls, 1);
}

TEST_F(QmosNames, HeapQueriesAnswerFromTheSystemPartition) {
  std::uint32_t free = 0;
  ASSERT_EQ(QMOS_memAvail(&free), 0);
  EXPECT_GT(free, 0u);
  EXPECT_GT(QMOS_FindMaxMemChunk(), 0);
  // No single block can be larger than all the free memory. The check above that the result is
  // positive comes first because the cast would turn a negative one into a huge number.
  EXPECT_LE(static_cast<std::uint32_t>(QMOS_FindMaxMemChunk()), free);
}

}  // namespace
