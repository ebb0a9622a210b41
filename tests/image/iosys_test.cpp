// The I/O system over the host folder that stands for the controller's disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/disksim.h"
#include "image/drivespace.h"
#include "image/emulator.h"
#include "image/iosys.h"
#include "image/kernel.h"
#include "tests/image/disk_fixture.h"

namespace {

using disk_fixture::hostRead;
using disk_fixture::hostSize;
using disk_fixture::hostWrite;

struct IoSys : ::testing::Test {
  disk_fixture::TempDisk disk;
  vx::Emulator emu{disk.config()};

  // Writes a whole file through the kernel calls; true when every byte went.
  bool writeFile(const char* name, const std::string& bytes) {
    int fd = vx::creat(name, O_WRONLY);
    if (fd < 0) return false;
    bool whole = vx::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return vx::close(fd) == vx::OK && whole;
  }
};

TEST(PathCat, JoinsWithOneSlashAndKeepsAbsoluteNames) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  const Case cases[] = {
      {"/HD1/Varnholt/Applications", "app.ee", "/HD1/Varnholt/Applications/app.ee"},
      {"/HD1/Varnholt/Applications/", "RamLog/a_1", "/HD1/Varnholt/Applications/RamLog/a_1"},
      {"/HD1/Varnholt/Applications", "/HD1/Logs/x.csv", "/HD1/Logs/x.csv"},
      {"/HD1/Varnholt/Applications", "host:x.csv", "host:x.csv"},
      {"/HD1/Varnholt/Applications", "", "/HD1/Varnholt/Applications"},
      {"", "x.csv", "x.csv"},
  };
  for (const Case& c : cases) {
    char result[vx::kPathMax + 1];
    ASSERT_EQ(vx::pathCat(c.folder, c.name, result), vx::OK) << c.name;
    EXPECT_STREQ(result, c.joined);
  }
}

TEST(PathCat, RefusesAPathLongerThanTheBufferWithoutWritingPastIt) {
  const std::string folder = "/HD1/Varnholt/Applications";
  std::string name(vx::kPathMax - folder.size() - 1, 'n');  // exactly kPathMax characters joined
  char result[vx::kPathMax + 2];
  result[vx::kPathMax + 1] = '#';
  EXPECT_EQ(vx::pathCat(folder.c_str(), name.c_str(), result), vx::OK);
  EXPECT_EQ(std::strlen(result), static_cast<std::size_t>(vx::kPathMax));
  name += 'n';
  EXPECT_EQ(vx::pathCat(folder.c_str(), name.c_str(), result), vx::ERROR);
  EXPECT_EQ(result[vx::kPathMax + 1], '#');
}

// "/HD1/Varnholt" is the folder above the application folder however the host program spells it.
TEST(DiskFolder, IsTheParentOfTheApplicationFolderWithOrWithoutTrailingSlashes) {
  struct Case {
    const char* appDir;
    const char* disk;
  } const cases[] = {
      {"dir", "."},    {"dir/", "."},    {"dir//", "."},  {"./dir/", "."},             {"./dir", "."},
      {"x/unit", "x"}, {"x/unit/", "x"}, {"/unit/", "/"}, {"/srv/x/unit//", "/srv/x"}, {"", "."},
  };
  for (const Case& c : cases) EXPECT_EQ(vx::diskFolderOf(c.appDir), c.disk) << '"' << c.appDir << '"';

  disk_fixture::TempDisk disk;
  vx::EmulatorConfig cfg = disk.config();
  cfg.appDir += "/";
  vx::Emulator emu(cfg);
  const int fd = vx::creat("/HD1/Varnholt/Logs.txt", O_WRONLY);
  ASSERT_GE(fd, vx::kFirstFileDescriptor);
  EXPECT_EQ(vx::write(fd, "x", 1), 1);
  EXPECT_EQ(vx::close(fd), vx::OK);
  EXPECT_EQ(hostRead(disk.root / "Logs.txt"), "x");
}

TEST_F(IoSys, KernelPathsLandInTheMappedFoldersOnly) {
  struct Case {
    const char* path;
    bool allowed;
    std::filesystem::path host;  // where an allowed path lands
  };
  const Case cases[] = {
      {"/HD1/Varnholt/Applications/a.txt", true, disk.apps / "a.txt"},
      {"/HD1/VARNHOLT/applications/b.txt", true, disk.apps / "b.txt"},
      {"/HD1/Varnholt/Logs.txt", true, disk.root / "Logs.txt"},
      {"/HD1/Varnholt/Applications/./c.txt", true, disk.apps / "c.txt"},
      {"d.txt", true, disk.apps / "d.txt"},  // relative: from the default path
      {"/HD1/Varnholt/Applications/../escape.txt", false, {}},
      {"/HD1/Varnholt/../../escape.txt", false, {}},
      {"sub/..\\..\\escape.txt", false, {}},
      {"/HD1/other.txt", false, {}},
      {"/tmp/escape.txt", false, {}},
      {"host:escape.txt", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int fd = vx::creat(c.path, O_WRONLY);
    if (!c.allowed) {
      EXPECT_EQ(fd, vx::ERROR);
      continue;
    }
    ASSERT_GE(fd, vx::kFirstFileDescriptor);
    EXPECT_LE(fd, vx::kLastFileDescriptor);
    EXPECT_EQ(vx::write(fd, "x", 1), 1);
    EXPECT_EQ(vx::close(fd), vx::OK);
    EXPECT_EQ(hostRead(c.host), "x");
  }
  EXPECT_FALSE(std::filesystem::exists(disk.root.parent_path() / "escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(disk.root / "escape.txt"));
  EXPECT_EQ(vx::disksim::openDescriptors(), 0);
}

TEST_F(IoSys, DefaultPathServesRelativeNames) {
  ASSERT_EQ(vx::mkdir("/HD1/Varnholt/Applications/sub"), vx::OK);
  EXPECT_EQ(vx::ioDefPathSet("relative"), vx::ERROR);
  ASSERT_EQ(vx::ioDefPathSet("/HD1/Varnholt/Applications/sub"), vx::OK);
  ASSERT_TRUE(writeFile("e.txt", "e"));
  EXPECT_EQ(hostRead(disk.apps / "sub" / "e.txt"), "e");
}

TEST_F(IoSys, ReadOnlyFilesResistWritesUntilTheBitIsCleared) {
  ASSERT_TRUE(writeFile("ro.txt", "keep"));
  int fd = vx::open("ro.txt", O_RDONLY, 0);
  ASSERT_GE(fd, 0);
  vx::FileStat st;
  ASSERT_EQ(vx::fstat(fd, &st), vx::OK);
  EXPECT_EQ(st.attrib, vx::DOS_ATTR_ARCHIVE);
  ASSERT_EQ(vx::ioctl(fd, vx::FIOATTRIBSET, vx::DOS_ATTR_RDONLY | vx::DOS_ATTR_ARCHIVE), vx::OK);

  EXPECT_EQ(vx::creat("ro.txt", O_WRONLY), vx::ERROR);
  EXPECT_EQ(vx::open("ro.txt", O_RDWR, 0), vx::ERROR);
  EXPECT_EQ(vx::remove("ro.txt"), vx::ERROR);
  ASSERT_TRUE(writeFile("other.txt", "new"));
  EXPECT_EQ(vx::rename("other.txt", "ro.txt"), vx::ERROR);
  EXPECT_EQ(hostRead(disk.apps / "ro.txt"), "keep");

  ASSERT_EQ(vx::ioctl(fd, vx::FIOATTRIBSET, vx::DOS_ATTR_ARCHIVE), vx::OK);
  EXPECT_EQ(vx::close(fd), vx::OK);
  EXPECT_EQ(vx::remove("ro.txt"), vx::OK);
}

TEST_F(IoSys, ModificationTimeIsTheKernelsTimeOfDay) {
  ASSERT_TRUE(writeFile("t.txt", "t"));
  int fd = vx::open("t.txt", O_RDONLY, 0);
  vx::FileStat st;
  ASSERT_EQ(vx::fstat(fd, &st), vx::OK);
  EXPECT_EQ(st.mtime, disk.config().bootTimeOfDaySec);
  EXPECT_EQ(st.size, 1);
  EXPECT_FALSE(st.directory);
  vx::close(fd);
}

TEST_F(IoSys, AFullDiskShortensTheWriteThatFillsItAndRefusesTheNext) {
  int fd = vx::creat("full.bin", O_WRONLY);
  vx::disksim::setRoom(10);
  EXPECT_EQ(vx::QMDriveSpaceAvailable(10), 0);
  EXPECT_EQ(vx::QMDriveSpaceAvailable(11), 1);
  EXPECT_EQ(vx::write(fd, "0123456", 7), 7);
  EXPECT_EQ(vx::write(fd, "789abc", 6), 3);
  EXPECT_EQ(vx::write(fd, "d", 1), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), ENOSPC);
  vx::close(fd);
  EXPECT_EQ(hostRead(disk.apps / "full.bin"), "0123456789");
}

TEST_F(IoSys, ACrashKeepsTheBytesBeforeItsMarkAndStopsEveryLaterChange) {
  ASSERT_TRUE(writeFile("keep.bin", "kept"));
  int fd = vx::creat("cut.bin", O_WRONLY);
  vx::disksim::setCrashAfter(5);
  EXPECT_EQ(vx::write(fd, "01234567", 8), 5);
  EXPECT_EQ(vx::write(fd, "8", 1), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), EIO);
  EXPECT_EQ(vx::ioctl(fd, vx::FIOSYNC, 0), vx::ERROR);
  EXPECT_EQ(vx::rename("cut.bin", "keep.bin"), vx::ERROR);
  EXPECT_EQ(vx::remove("keep.bin"), vx::ERROR);
  vx::close(fd);
  EXPECT_EQ(hostRead(disk.apps / "cut.bin"), "01234");
  EXPECT_EQ(hostRead(disk.apps / "keep.bin"), "kept");

  vx::disksim::setCrashAfter(-1);
  EXPECT_EQ(vx::rename("cut.bin", "keep.bin"), vx::OK);
  EXPECT_EQ(hostRead(disk.apps / "keep.bin"), "01234");
}

TEST_F(IoSys, CopyReplacesItsTargetOnlyWhenTheWholeCopyWent) {
  ASSERT_TRUE(writeFile("src.bin", std::string(5000, 's')));
  ASSERT_TRUE(writeFile("dst.bin", "old target"));
  vx::disksim::setRoom(4000);
  EXPECT_EQ(vx::copy("src.bin", "dst.bin"), vx::ERROR);
  EXPECT_EQ(hostRead(disk.apps / "dst.bin"), "old target");

  vx::disksim::setRoom(-1);
  vx::disksim::setSyncFault(true);
  EXPECT_EQ(vx::copy("src.bin", "dst.bin"), vx::ERROR);
  EXPECT_EQ(hostRead(disk.apps / "dst.bin"), "old target");

  vx::disksim::setSyncFault(false);
  EXPECT_EQ(vx::copy("src.bin", "dst.bin"), vx::OK);
  EXPECT_EQ(hostSize(disk.apps / "dst.bin"), 5000);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.apps), {}), 2);  // no leftovers
}

TEST_F(IoSys, RenameReplacesTheTargetOrLeavesBothAsTheyWere) {
  ASSERT_TRUE(writeFile("new.tmp", "new"));
  ASSERT_TRUE(writeFile("data.ee", "old"));
  vx::disksim::setRenameFault([](const char* from, const char*) { return std::strcmp(from, "new.tmp") == 0; });
  EXPECT_EQ(vx::rename("new.tmp", "data.ee"), vx::ERROR);
  EXPECT_EQ(hostRead(disk.apps / "data.ee"), "old");
  EXPECT_EQ(hostRead(disk.apps / "new.tmp"), "new");
  vx::disksim::setRenameFault(nullptr);
  EXPECT_EQ(vx::rename("new.tmp", "data.ee"), vx::OK);
  EXPECT_EQ(hostRead(disk.apps / "data.ee"), "new");
  EXPECT_EQ(hostSize(disk.apps / "new.tmp"), -1);
}

// A rename that answers OK lasts a power cut: the folder that holds the new name is synced, also
// when it is not the folder of the old one.
TEST_F(IoSys, ARenameSyncsTheFolderOfTheNewName) {
  ASSERT_EQ(vx::mkdir("RamLog"), vx::OK);
  ASSERT_TRUE(writeFile("new.tmp", "new"));
  std::vector<std::filesystem::path> synced;
  vx::disksim::setSyncWatch([&](int hostFd) {
    std::error_code ec;
    synced.push_back(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(hostFd), ec));
  });
  EXPECT_EQ(vx::rename("new.tmp", "RamLog/data.ee"), vx::OK);
  vx::disksim::setSyncWatch({});
  EXPECT_EQ(synced, std::vector<std::filesystem::path>{std::filesystem::canonical(disk.apps / "RamLog")});
  EXPECT_EQ(hostRead(disk.apps / "RamLog" / "data.ee"), "new");
}

TEST_F(IoSys, XdeleteTakesAFolderWithItsContentsButNeverAMappedRoot) {
  ASSERT_EQ(vx::mkdir("RamLog"), vx::OK);
  ASSERT_EQ(vx::mkdir("RamLog/inner"), vx::OK);
  ASSERT_TRUE(writeFile("RamLog/inner/a", "a"));
  EXPECT_EQ(vx::xdelete("RamLog"), vx::OK);
  EXPECT_FALSE(std::filesystem::exists(disk.apps / "RamLog"));
  EXPECT_EQ(vx::xdelete("RamLog"), vx::ERROR);
  EXPECT_EQ(vx::xdelete("/HD1/Varnholt/Applications"), vx::ERROR);
  EXPECT_EQ(vx::xdelete("/HD1/Varnholt/"), vx::ERROR);
  EXPECT_TRUE(std::filesystem::exists(disk.apps));
}

TEST(IoSysLifetime, FaultsAndOpenFilesEndWithTheirEmulator) {
  disk_fixture::TempDisk disk;
  {
    vx::Emulator emu{disk.config()};
    vx::disksim::setRoom(0);
    vx::disksim::setSyncFault(true);
    ASSERT_GE(vx::open("/HD1/Varnholt/Applications", O_RDONLY, 0), 0);
  }
  vx::Emulator emu{disk.config()};
  EXPECT_EQ(vx::disksim::room(), -1);
  EXPECT_EQ(vx::disksim::openDescriptors(), 0);
  int fd = vx::creat("x", O_WRONLY);
  EXPECT_EQ(vx::write(fd, "x", 1), 1);
  EXPECT_EQ(vx::ioctl(fd, vx::FIOSYNC, 0), vx::OK);
  vx::close(fd);
}

}  // namespace

namespace {

// In real time the flush waits off the CPU, and a task of lower priority runs meanwhile; in virtual
// time it takes no kernel time and nothing runs in between.
TEST(IoSysLifetime, AFlushInRealTimeGivesTheCpuUpWhileTheDiskTakesTheBytes) {
  for (vx::TimeMode mode : {vx::TimeMode::Virtual, vx::TimeMode::Real}) {
    disk_fixture::TempDisk disk;
    vx::EmulatorConfig cfg = disk.config();
    cfg.mode = mode;
    vx::Emulator emu{cfg};
    int fd = vx::creat("flushed", O_WRONLY);
    ASSERT_EQ(vx::write(fd, "x", 1), 1);
    bool ran = false;
    emu.spawn("lower", 200, [&] { ran = true; });
    EXPECT_EQ(vx::ioctl(fd, vx::FIOSYNC, 0), vx::OK);
    EXPECT_EQ(ran, mode == vx::TimeMode::Real);
    vx::close(fd);
  }
}

// While a flush waits off the CPU, another task closes the descriptor and opens a file that takes
// its number: the bytes that reach the disk are still the first file's.
TEST(IoSysLifetime, AFlushSyncsItsOwnFileWhenAnotherTaskReusesItsNumber) {
  disk_fixture::TempDisk disk;
  vx::EmulatorConfig cfg = disk.config();
  cfg.mode = vx::TimeMode::Real;
  vx::Emulator emu{cfg};
  int fd = vx::creat("first", O_WRONLY);
  ASSERT_EQ(vx::write(fd, "x", 1), 1);
  int reused = -1;
  std::promise<void> swapped;
  std::future<void> swappedNow = swapped.get_future();
  emu.spawn("other", 200, [&] {
    vx::close(fd);
    reused = vx::creat("second", O_WRONLY);
    swapped.set_value();
  });
  std::string flushed;
  vx::disksim::setSyncWatch([&](int hostFd) {
    // A guard against a hang only: the other task runs as soon as this one gives the CPU up.
    if (swappedNow.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return;
    std::error_code ec;
    flushed = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(hostFd), ec).filename().string();
  });
  EXPECT_EQ(vx::ioctl(fd, vx::FIOSYNC, 0), vx::OK);
  EXPECT_EQ(reused, fd);
  EXPECT_EQ(flushed, "first");
  vx::disksim::setSyncWatch({});
  vx::close(reused);
}

// A FIFO in the disk's folder that the host holds. Without `full` it has no reader until the
// release, so a task's open for writing waits; with `full` the reader is there from the start but
// the pipe is filled to the brim, so a task's write waits. From the release on, the reader takes
// everything until no writer is left. A long guard releases it too, so that a test that would hang
// ends; guardEnded tells whether it had to.
class HeldFifo {
 public:
  HeldFifo(const std::filesystem::path& path, bool full) {
    if (::mkfifo(path.c_str(), 0644) != 0) return;
    if (full) {
      read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int fill = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (read_ < 0 || fill < 0) return;
      const char bytes[512] = {};
      for (ssize_t n; (n = ::write(fill, bytes, sizeof bytes)) > 0;) filled_ += static_cast<std::size_t>(n);
      for (ssize_t n; (n = ::write(fill, bytes, 1)) > 0;) filled_ += static_cast<std::size_t>(n);
      ::close(fill);
    }
    ok_ = true;
    reader_ = std::thread([this, path] {
      {
        std::unique_lock lk(mu_);
        guardEnded_ = !changed_.wait_for(lk, std::chrono::seconds(30), [this] { return released_; });
      }
      // A writer whose open waits for a reader is let go by this one.
      if (read_ < 0) read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      char b[4096];
      for (pollfd p{read_, POLLIN, 0}; read_ >= 0 && !stop_;) {
        if (::poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = ::read(read_, b, sizeof b);
        if (n == 0) break;  // every writer has closed
        if (n > 0) text_.append(b, static_cast<std::size_t>(n));
      }
    });
  }
  ~HeldFifo() {
    stop_ = true;
    release();
    if (reader_.joinable()) reader_.join();
    if (read_ >= 0) ::close(read_);
  }
  bool ok() const { return ok_; }
  void release() {
    std::lock_guard g(mu_);
    released_ = true;
    changed_.notify_all();
  }
  bool guardEnded() {
    std::lock_guard g(mu_);
    return guardEnded_;
  }
  // What the writers wrote, once they have all closed.
  std::string taken() {
    release();
    reader_.join();
    return text_.size() >= filled_ ? text_.substr(filled_) : std::string("(fill lost)");
  }

 private:
  bool ok_ = false;
  int read_ = -1;
  std::size_t filled_ = 0;
  std::thread reader_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool released_ = false, guardEnded_ = false;
  std::atomic<bool> stop_{false};
  std::string text_;
};

// A task that writes bytes to the held FIFO, sets wrote to what the write answered and gives done.
void spawnWriter(vx::Emulator& emu, const std::string& bytes, ssize_t& wrote, vx::SEM_ID done) {
  emu.spawn("tWriter", 50, [&bytes, &wrote, done] {
    const int fd = vx::open("held", O_WRONLY, 0);
    wrote = vx::write(fd, bytes.data(), bytes.size());
    vx::close(fd);
    vx::semGive(done);
  });
}

vx::EmulatorConfig realTime(const disk_fixture::TempDisk& disk) {
  vx::EmulatorConfig cfg = disk.config();
  cfg.mode = vx::TimeMode::Real;
  return cfg;
}

// In real time a file call that the host holds holds its task alone: an open that waits for the
// FIFO's reader, and a write that waits for room in it, leave the CPU to the others meanwhile, and
// answer what they did once the host lets them go.
TEST(IoSysLifetime, AFileCallTheHostHoldsHoldsOnlyItsTask) {
  for (const bool writeHeld : {false, true}) {
    SCOPED_TRACE(writeHeld ? "a held write" : "a held open");
    disk_fixture::TempDisk disk;
    vx::Emulator emu{realTime(disk)};
    HeldFifo fifo(disk.apps / "held", writeHeld);
    ASSERT_TRUE(fifo.ok());
    const vx::SEM_ID cycle = vx::semCCreate(vx::SEM_Q_FIFO, 0), done = vx::semCCreate(vx::SEM_Q_FIFO, 0);
    emu.spawn("t10ms", 10, [cycle] {
      for (;;) {
        vx::taskDelay(10);
        vx::semGive(cycle);
      }
    });
    const std::string line = "through the held file\n";
    int fd = -1;
    ssize_t wrote = -1;
    vx::STATUS closed = vx::ERROR;
    emu.spawn("tHeld", 50, [&] {
      fd = vx::open("held", O_WRONLY, 0);
      wrote = vx::write(fd, line.data(), line.size());
      closed = vx::close(fd);
      vx::semGive(done);
    });
    for (int i = 0; i < 20; ++i) vx::semTake(cycle, vx::WAIT_FOREVER);
    EXPECT_FALSE(fifo.guardEnded()) << "the held call held the CPU until the guard let it go";
    fifo.release();
    // The bound guards against a hang only.
    ASSERT_EQ(vx::semTake(done, 60 * vx::sysClkRateGet()), vx::OK);
    EXPECT_GE(fd, vx::kFirstFileDescriptor);
    EXPECT_EQ(wrote, static_cast<ssize_t>(line.size()));
    EXPECT_EQ(closed, vx::OK);
    EXPECT_EQ(fifo.taken(), line);
  }
}

// Two writes under way at once share the room the disk has left: together they take no more.
TEST(IoSysLifetime, WritesUnderWayAtOnceShareTheRoom) {
  disk_fixture::TempDisk disk;
  vx::Emulator emu{realTime(disk)};
  HeldFifo fifo(disk.apps / "held", true);
  ASSERT_TRUE(fifo.ok());
  vx::disksim::setRoom(100);
  const vx::SEM_ID done = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  const std::string bytes = disk_fixture::pattern(80, 'a');
  ssize_t wrote[2] = {-1, -1};
  for (ssize_t& n : wrote) spawnWriter(emu, bytes, n, done);
  // Both writes wait in the full FIFO once the room is spent (the bound guards against a hang).
  for (int i = 0; i < 3000 && vx::disksim::room() > 0; ++i) vx::taskDelay(10);
  EXPECT_FALSE(fifo.guardEnded()) << "a held write held the CPU until the guard let it go";
  fifo.release();
  for (int i = 0; i < 2; ++i) ASSERT_EQ(vx::semTake(done, 60 * vx::sysClkRateGet()), vx::OK);
  EXPECT_EQ(wrote[0] + wrote[1], 100);
  EXPECT_EQ(std::max(wrote[0], wrote[1]), 80);
  EXPECT_EQ(fifo.taken().size(), 100u);
  EXPECT_EQ(vx::disksim::room(), 0);
}

// The disk stops when the bytes that reach its limit have landed, not while they are on their way:
// other calls go on meanwhile as on a working disk.
TEST(IoSysLifetime, ADiskStopsWhenTheLastBytesItTakesLand) {
  disk_fixture::TempDisk disk;
  vx::Emulator emu{realTime(disk)};
  HeldFifo fifo(disk.apps / "held", true);
  ASSERT_TRUE(fifo.ok());
  vx::disksim::setRoom(1000);
  vx::disksim::setCrashAfter(80);
  const vx::SEM_ID done = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  const std::string bytes = disk_fixture::pattern(80, 'a');
  ssize_t wrote = -1;
  spawnWriter(emu, bytes, wrote, done);
  // The write waits in the full FIFO holding its bytes (the bound guards against a hang).
  for (int i = 0; i < 3000 && vx::disksim::room() == 1000; ++i) vx::taskDelay(10);
  EXPECT_EQ(vx::disksim::room(), 920);
  EXPECT_EQ(vx::remove("nothing"), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), ENOENT) << "the disk stopped before the bytes landed";
  fifo.release();
  ASSERT_EQ(vx::semTake(done, 60 * vx::sysClkRateGet()), vx::OK);
  EXPECT_EQ(wrote, 80);
  EXPECT_EQ(vx::remove("nothing"), vx::ERROR);
  EXPECT_EQ(vx::errnoGet(), EIO);
  EXPECT_EQ(vx::disksim::room(), 920);
}

// A task deleted while the host holds its open leaves no file open behind the table's back: the
// work that opened it enters it, as the call would have.
TEST(IoSysLifetime, AFileOpenedForATaskDeletedMeanwhileIsInTheTable) {
  disk_fixture::TempDisk disk;
  vx::Emulator emu{realTime(disk)};
  HeldFifo fifo(disk.apps / "held", false);
  ASSERT_TRUE(fifo.ok());
  // It runs at once; the root runs again once the open waits off the CPU.
  const vx::TASK_ID held = emu.spawn("tHeld", 50, [] { vx::open("held", O_WRONLY, 0); });
  ASSERT_EQ(vx::taskDelete(held), vx::OK);
  fifo.release();
  // The bound guards against a hang only.
  for (int i = 0; i < 3000 && vx::disksim::openDescriptors() == 0; ++i) vx::taskDelay(10);
  EXPECT_EQ(vx::disksim::openDescriptors(), 1);
}

}  // namespace
