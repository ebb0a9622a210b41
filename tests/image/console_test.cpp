// The controller's console: what reaches it is text, whatever the format put in; a console that
// stops taking text holds no task in real time, and loses no text in virtual time.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "image/board.h"
#include "image/console.h"
#include "image/emulator.h"
#include "image/kernel.h"

namespace {

TEST(Console, LinesCarryNoNulBytes) {
  vx::Emulator emu;
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  vx::printf("Closed.%c%c\n", 0, 0);
  vx::printf("%c%s%c\n", 0, std::string(2000, 'x').c_str(), 0);
  EXPECT_EQ(console, "Closed.\n" + std::string(1022, 'x'));
}

// How a reader takes the text once it reads: a read of at most `bytes`, then a pause.
struct StdoutPace {
  std::size_t bytes = 4096;
  std::chrono::milliseconds pause{0};
};

// Standard output on a full pipe that nobody reads until `release`, or until a long guard ends a
// test that would hang; then everything that reaches the pipe is read, at `pace`. No check fails
// while the pipe stands in for standard output: the failure's report would wait on it.
class StalledStdout {
 public:
  explicit StalledStdout(StdoutPace pace = {}) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    static_cast<void>(vx::consoleFlush(60'000));  // nothing of an earlier test goes into the pipe
    std::fflush(stdout);
    saved_ = ::dup(1);
    read_ = p[0];
    write_ = p[1];
    ::fcntl(write_, F_SETPIPE_SZ, 4096);  // less to read before the text, where the host allows
    ::fcntl(write_, F_SETFL, O_NONBLOCK);
    const char fill[512] = {};
    while (::write(write_, fill, sizeof fill) > 0) {
    }
    while (::write(write_, fill, 1) > 0) {
    }
    ::fcntl(write_, F_SETFL, 0);
    ::dup2(write_, 1);
    reader_ = std::thread([this, pace] {
      {
        std::unique_lock lk(mu_);
        guardEnded_ = !changed_.wait_for(lk, std::chrono::seconds(60), [this] { return released_; });
      }
      std::vector<char> b(pace.bytes);
      for (ssize_t n; (n = ::read(read_, b.data(), b.size())) > 0;) {
        text_.append(b.data(), static_cast<std::size_t>(n));
        std::this_thread::sleep_for(pace.pause);
      }
    });
  }
  ~StalledStdout() { restore(); }
  bool ok() const { return saved_ >= 0; }
  void release() {
    std::lock_guard g(mu_);
    released_ = true;
    changed_.notify_all();
  }
  // Standard output back; what the pipe took, after the fill.
  std::string restore() {
    if (saved_ < 0) return {};
    release();
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    ::close(write_);
    saved_ = -1;
    reader_.join();
    ::close(read_);
    return text_.substr(text_.find_first_not_of('\0') == std::string::npos ? text_.size()
                                                                           : text_.find_first_not_of('\0'));
  }
  // True when the guard, not the test, let the pipe be read.
  bool guardEnded() {
    std::lock_guard g(mu_);
    return guardEnded_;
  }

 private:
  int saved_ = -1, read_ = -1, write_ = -1;
  std::thread reader_;
  std::mutex mu_;
  std::condition_variable changed_;
  bool released_ = false, guardEnded_ = false;
  std::string text_;
};

// A console's text read back: lines "line <n> ..." shown, the drop notices' counts, and the other
// lines. A shown line out of order, or after a notice, is a fault.
struct ConsoleReading {
  int shown = 0;
  int notices = 0;
  unsigned long long dropped = 0;
  std::vector<std::string> others;
  std::vector<std::string> faults;
};

ConsoleReading readConsoleText(const std::string& text) {
  ConsoleReading r;
  std::istringstream lines(text);
  std::string line;
  int next = 0;
  while (std::getline(lines, line)) {
    int index = -1;
    unsigned long long count = 0;
    if (std::sscanf(line.c_str(), "line %d", &index) == 1) {
      if (index < next) r.faults.push_back("out of order: " + line);
      if (r.notices > 0) r.faults.push_back("shown after the notice: " + line);
      next = index + 1;
      ++r.shown;
    } else if (std::sscanf(line.c_str(), "kernel emulator: %llu console lines dropped", &count) == 1) {
      r.dropped += count;
      ++r.notices;
    } else {
      r.others.push_back(line);
    }
  }
  return r;
}

TEST(Console, AConsoleThatStopsTakingTextHoldsNoTask) {
  constexpr int kLines = 2000;  // far more than the console holds
  constexpr int kCycles = 50;
  vx::Emulator emu({.mode = vx::TimeMode::Real, .abortOnDeadlock = false});
  StalledStdout out;
  ASSERT_TRUE(out.ok());
  const vx::SEM_ID cycle = vx::semCCreate(vx::SEM_Q_FIFO, 0), printed = vx::semCCreate(vx::SEM_Q_FIFO, 0);
  emu.spawn("t10ms", 10, [cycle] {
    for (;;) {
      vx::taskDelay(10);
      vx::semGive(cycle);
    }
  });
  emu.spawn("tChatter", 60, [printed] {
    const std::string padding(80, '.');
    for (int i = 0; i < kLines; ++i) {
      // A line with the interrupt lock held, as a handler's report is shown, is no different.
      const int key = i % 2 == 0 ? vx::intLock() : 0;
      vx::printf("line %05d %s\n", i, padding.c_str());
      if (i % 2 == 0) vx::intUnlock(key);
    }
    vx::semGive(printed);
  });
  // The console takes nothing meanwhile: the printing task ends, and the 10 ms task goes on.
  vx::semTake(printed, vx::WAIT_FOREVER);
  for (int i = 0; i < kCycles; ++i) vx::semTake(cycle, vx::WAIT_FOREVER);
  const bool heldMeanwhile = out.guardEnded();
  out.release();
  bool flushed = vx::consoleFlush(60'000);
  vx::printf("after the stall\n");
  flushed = vx::consoleFlush(60'000) && flushed;
  const std::string text = out.restore();

  EXPECT_FALSE(heldMeanwhile) << "the console held the CPU until the guard read it";
  EXPECT_TRUE(flushed);
  // Every line is either shown, in order, or counted once on a line of its own after the shown
  // ones; the console goes on after it.
  const ConsoleReading r = readConsoleText(text);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  EXPECT_GT(r.shown, 0);
  EXPECT_EQ(r.notices, 1);
  EXPECT_EQ(static_cast<unsigned long long>(r.shown) + r.dropped, static_cast<unsigned long long>(kLines));
  EXPECT_EQ(r.others, std::vector<std::string>{"after the stall"});
}

// A terminal polls writable with any room at all, then holds a longer write until its reader
// takes it: in real time, a line to a terminal whose reader has stopped holds no writer either.
TEST(Console, AStalledTerminalHoldsNoWriterInRealTime) {
  const int remote = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(remote, 0);
  ASSERT_EQ(::grantpt(remote), 0);
  ASSERT_EQ(::unlockpt(remote), 0);
  const int terminal = ::open(::ptsname(remote), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  // Filled until it shows no room for a while (the host passes what a terminal takes on to its
  // other end in the background); then the remote end takes a little and stops reading.
  ::fcntl(terminal, F_SETFL, O_NONBLOCK);
  char fill[512];
  std::memset(fill, 'x', sizeof fill);
  fill[sizeof fill - 1] = '\n';
  for (pollfd room{terminal, POLLOUT, 0}; ::poll(&room, 1, 200) == 1;) {
    while (::write(terminal, fill, sizeof fill) > 0) {
    }
  }
  ::fcntl(terminal, F_SETFL, 0);
  char taken[64];
  ASSERT_GT(::read(remote, taken, sizeof taken), 0);
  // The terminal shows that room when it looks again; it sends no wake-up for so little.
  pollfd room{terminal, POLLOUT, 0};
  for (int look = 0; look < 3000 && ::poll(&room, 1, 10) != 1; ++look) {
  }
  ASSERT_TRUE(room.revents & POLLOUT);

  vx::Emulator emu({.mode = vx::TimeMode::Real, .abortOnDeadlock = false});
  std::mutex mu;
  std::condition_variable changed;
  bool written = false, guardEnded = false, done = false;
  // Reads the remote end once the line is written, or after a long guard ends a test that would hang.
  std::thread reader([&] {
    {
      std::unique_lock lk(mu);
      guardEnded = !changed.wait_for(lk, std::chrono::seconds(60), [&] { return written; });
    }
    ::fcntl(remote, F_SETFL, O_NONBLOCK);
    for (;;) {
      char b[4096];
      while (::read(remote, b, sizeof b) > 0) {
      }
      std::unique_lock lk(mu);
      if (changed.wait_for(lk, std::chrono::milliseconds(10), [&] { return done; })) return;
    }
  });
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(terminal, 1);
  vx::consoleWrite(std::string(900, 'y') + "\n");
  {
    std::lock_guard g(mu);
    written = true;
    changed.notify_all();
  }
  const bool flushed = vx::consoleFlush(60'000);
  ::dup2(saved, 1);
  ::close(saved);
  {
    std::lock_guard g(mu);
    done = true;
    changed.notify_all();
  }
  reader.join();
  ::close(terminal);
  ::close(remote);
  EXPECT_FALSE(guardEnded) << "the write waited for the terminal's reader";
  EXPECT_TRUE(flushed);
}

// Text dropped in pieces counts each line once, however many pieces it came in, and an unfinished
// line once too.
TEST(Console, TextDroppedInPiecesCountsEachLineOnce) {
  constexpr int kLines = 200;  // a kilobyte each: far more than the console holds
  constexpr int kPiecedLines = 10;
  vx::Emulator emu({.mode = vx::TimeMode::Real, .abortOnDeadlock = false});
  StalledStdout out;
  ASSERT_TRUE(out.ok());
  const std::string padding(1000, '.');
  for (int i = 0; i < kLines; ++i) vx::consolePrintf("line %05d %s\n", i, padding.c_str());
  // Dropped too, as the console took nothing since it began to drop.
  for (int i = 0; i < kPiecedLines; ++i) {
    vx::consoleWrite("a line ");
    vx::consoleWrite("in ");
    vx::consoleWrite("pieces\n");
  }
  vx::consoleWrite("an unfinished ");
  vx::consoleWrite("line");
  out.release();
  bool flushed = vx::consoleFlush(60'000);
  vx::consoleWrite("after the stall\n");
  flushed = vx::consoleFlush(60'000) && flushed;
  const std::string text = out.restore();

  EXPECT_TRUE(flushed);
  const ConsoleReading r = readConsoleText(text);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  EXPECT_GT(r.shown, 0);
  EXPECT_EQ(r.notices, 1);
  EXPECT_EQ(static_cast<unsigned long long>(r.shown) + r.dropped,
            static_cast<unsigned long long>(kLines + kPiecedLines + 1));
  EXPECT_EQ(r.others, std::vector<std::string>{"after the stall"});
}

// In virtual time the CPU waits for the console, as time stands still meanwhile: a reader that
// stalls, and then takes the text slowly, loses none of it.
TEST(Console, InVirtualTimeAStalledReaderLosesNothing) {
  constexpr int kLines = 900;  // a hundred bytes each: more than the console holds
  vx::Emulator emu({.mode = vx::TimeMode::Virtual});
  // Half a kilobyte every 10 ms: what the console holds takes over a second.
  StalledStdout out({.bytes = 512, .pause = std::chrono::milliseconds(10)});
  ASSERT_TRUE(out.ok());
  std::thread releaser([&out] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    out.release();
  });
  const std::string padding(88, '.');
  std::string expected;
  for (int i = 0; i < kLines; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "line %05d %s\n", i, padding.c_str());
    vx::printf("%s", line);
    expected += line;
  }
  const bool flushed = vx::consoleFlush(60'000);
  releaser.join();
  const std::string text = out.restore();

  EXPECT_TRUE(flushed);
  const ConsoleReading r = readConsoleText(text);
  EXPECT_EQ(r.faults, std::vector<std::string>{});
  EXPECT_EQ(r.shown, kLines);
  EXPECT_EQ(r.notices, 0);
  EXPECT_TRUE(text == expected) << "the text differs from what was written";
}

// The last line before an abort is out: with nothing ahead of it and room for it, it is written at
// once.
TEST(ConsoleDeathTest, TheLastLineBeforeAnAbortIsOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        vx::consoleWriteError("a first line\n");
        if (!vx::consoleFlush(60'000)) std::_Exit(1);
        vx::consoleWriteError("the last line before the abort\n");
        std::abort();
      },
      "the last line before the abort");
}

}  // namespace
