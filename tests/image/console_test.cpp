// The controller's console: what reaches it is text, whatever the format put in, and a console
// that stops taking text holds no task.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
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

// Standard output on a full pipe that nobody reads until `release`, or until a long guard ends a
// test that would hang; then everything that reaches the pipe is read. No check fails while the
// pipe stands in for standard output: the failure's report would wait on it.
class StalledStdout {
 public:
  StalledStdout() {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) return;
    std::fflush(stdout);
    saved_ = ::dup(1);
    read_ = p[0];
    write_ = p[1];
    ::fcntl(write_, F_SETFL, O_NONBLOCK);
    const char fill[512] = {};
    while (::write(write_, fill, sizeof fill) > 0) {
    }
    while (::write(write_, fill, 1) > 0) {
    }
    ::fcntl(write_, F_SETFL, 0);
    ::dup2(write_, 1);
    reader_ = std::thread([this] {
      {
        std::unique_lock lk(mu_);
        guardEnded_ = !changed_.wait_for(lk, std::chrono::seconds(60), [this] { return released_; });
      }
      char b[4096];
      for (ssize_t n; (n = ::read(read_, b, sizeof b)) > 0;) text_.append(b, static_cast<std::size_t>(n));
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
  std::istringstream lines(text);
  std::string line;
  int shown = 0, next = 0, notices = 0;
  unsigned long long dropped = 0;
  std::vector<std::string> tail;
  while (std::getline(lines, line)) {
    int index = -1;
    unsigned long long count = 0;
    if (std::sscanf(line.c_str(), "line %d", &index) == 1) {
      EXPECT_GE(index, next) << line;
      EXPECT_EQ(notices, 0) << "a line shown after the notice: " << line;
      next = index + 1;
      ++shown;
    } else if (std::sscanf(line.c_str(), "kernel emulator: %llu console lines dropped", &count) == 1) {
      dropped += count;
      ++notices;
    } else {
      tail.push_back(line);
    }
  }
  EXPECT_GT(shown, 0);
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(static_cast<unsigned long long>(shown) + dropped, static_cast<unsigned long long>(kLines));
  EXPECT_EQ(tail, std::vector<std::string>{"after the stall"});
}

}  // namespace
