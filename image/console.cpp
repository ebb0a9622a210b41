#include "image/console.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "image/kernel_core.h"

namespace vx {
namespace {

// Some seconds of the busiest console at its fastest; text beyond it is dropped, until the writer
// has brought it down to half, so that what is lost is one stretch and not every other line.
constexpr std::size_t kCapacity = 64u << 10;
constexpr std::size_t kResumeAt = kCapacity / 2;

struct Chunk {
  int fd = 1;
  std::string text;
};

struct Console {
  std::mutex mu;
  std::condition_variable wake;      // the writer waits for text
  std::condition_variable progress;  // writes waiting for room, and flushes, wait for the writer
  std::deque<Chunk> queue;
  std::size_t held = 0;         // bytes queued or being written
  std::uint64_t written = 0;    // bytes the writer has taken off `held`, ever
  std::uint64_t noticeEnd = 0;  // `written` once the last drop notice is out
  std::uint64_t dropped = 0;    // lines dropped since the last notice
  bool leftTold = false;        // a flush gave up and said so, and the writer has not moved since
  // By descriptor (1, 2): the last byte queued or written for it ended a line; the last text
  // dropped for it ended inside a line, which is counted already.
  bool endsLine[3] = {true, true, true};
  bool dropTailCounted[3] = {false, false, false};
  enum class Writer { NotStarted, Running, InPlace } writer = Writer::NotStarted;
};

// Never destroyed: the writer thread and the end of the process use it after static destruction
// has begun. A child of fork() starts from a fresh one: the parent writes out what it held, and
// the child has no writer thread.
Console* current = nullptr;

void lockForFork() { current->mu.lock(); }
void unlockAfterFork() { current->mu.unlock(); }
void freshAfterFork() { current = new Console; }

Console& console() {
  static const bool made = [] {
    current = new Console;
    pthread_atfork(lockForFork, unlockAfterFork, freshAfterFork);
    return true;
  }();
  static_cast<void>(made);
  return *current;
}

// Writes the whole text, waiting as long as the descriptor takes; `wrote` hears of each part. A
// descriptor that refuses the text (closed, in error) loses what is left of it. It goes in pieces:
// a write to a pipe returns only once all of it is in, and room is to come back, and a flush is to
// see the console take text, as the reader takes it.
template <typename Wrote>
void writeAll(int fd, std::string_view text, Wrote wrote) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd, text.data() + at, std::min<std::size_t>(text.size() - at, PIPE_BUF));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      static_cast<void>(::poll(&p, 1, -1));
      continue;
    }
    const std::size_t done = n > 0 ? static_cast<std::size_t>(n) : text.size() - at;
    at += done;
    wrote(done);
  }
}

// In virtual time, alone, a write waits for room: time stands still while the CPU waits, so the
// wait costs the run nothing, and nothing need be lost. So too with no emulator, whose CPU there is
// none to hold. In real time a wait would hold every task, and under a clock master the partner
// units too, whose relays give a unit up that stays silent for long; there text is dropped.
bool waitsForRoom() {
  const Kernel* k = kernelOrNull();
  return k == nullptr || (k->cfg.mode == TimeMode::Virtual && !k->cfg.clockMasterIdle);
}

// Dropped text counts its line ends, and its unfinished last line once: the text dropped after it
// on the same descriptor goes on with that line.
std::uint64_t linesDroppedLocked(Console& c, int fd, std::string_view text) {
  const bool tail = text.back() != '\n';
  const auto lines = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + (tail ? 1 : 0) -
                     (c.dropTailCounted[fd] ? 1 : 0);
  c.dropTailCounted[fd] = tail;
  return lines;
}

void shownLocked(Console& c, int fd, std::string_view text) {
  c.endsLine[fd] = text.back() == '\n';
  c.dropTailCounted[fd] = false;
}

void queueLocked(Console& c, int fd, std::string_view text) {
  if (!c.queue.empty() && c.queue.back().fd == fd)
    c.queue.back().text.append(text);
  else
    c.queue.push_back(Chunk{fd, std::string(text)});
  c.held += text.size();
  shownLocked(c, fd, text);
  c.wake.notify_one();
}

// With nothing ahead of it and room on the descriptor, a short text is written at once by its
// caller, so that the last lines before an abort or a crash are out and not left in the buffer. A
// pipe that polls writable takes up to PIPE_BUF bytes whole, without waiting, and a file never
// waits; a terminal polls writable with any room at all and then waits for its reader, so where a
// write must not wait, only those two are written at once. The bytes written: all of the text (a
// descriptor that refuses it loses it, as in writeAll), part of it, or none.
std::size_t writeNowLocked(Console& c, int fd, std::string_view text, bool waits) {
  if (c.held != 0 || text.size() > PIPE_BUF) return 0;
  struct stat st {};
  if (!waits && (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISREG(st.st_mode)))) return 0;
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return 0;
  const ssize_t n = ::write(fd, text.data(), text.size());
  if (n == 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) return 0;
  const std::size_t done = n > 0 ? static_cast<std::size_t>(n) : text.size();
  shownLocked(c, fd, text.substr(0, done));
  return done;
}

// Once room has returned, the lines lost are told where they were lost, on a line of their own.
void noteDropsLocked(Console& c) {
  if (c.dropped == 0 || c.held > kResumeAt) return;
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%skernel emulator: %llu console lines dropped\n",
                              c.endsLine[1] ? "" : "\n", static_cast<unsigned long long>(c.dropped));
  c.dropped = 0;
  queueLocked(c, 1, std::string_view(line, static_cast<std::size_t>(n)));
  c.noticeEnd = c.written + c.held;
}

// A flush that gave up says so once, on standard error if it has room now (it may be the console
// that stalls): the text it leaves may go with the process.
void tellLeftLocked(Console& c, std::int64_t limitMs) {
  if (c.leftTold) return;
  c.leftTold = true;
  char line[200];
  int n = std::snprintf(line, sizeof line,
                        "kernel emulator: the console took nothing for %lld ms; %zu bytes left unwritten",
                        static_cast<long long>(limitMs), c.held);
  if (c.dropped > 0 && n > 0 && static_cast<std::size_t>(n) < sizeof line)
    n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), ", %llu lines dropped",
                       static_cast<unsigned long long>(c.dropped));
  if (n > 0 && static_cast<std::size_t>(n) < sizeof line - 1) {
    line[n++] = '\n';
    pollfd p{2, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0)
      static_cast<void>(::write(2, line, static_cast<std::size_t>(n)));
  }
}

void runWriter(Console& c) {
  std::unique_lock lk(c.mu);
  for (;;) {
    c.wake.wait(lk, [&c] { return !c.queue.empty(); });
    Chunk chunk = std::move(c.queue.front());
    c.queue.pop_front();
    lk.unlock();
    // Room comes back part by part, as the console takes the text.
    writeAll(chunk.fd, chunk.text, [&c](std::size_t done) {
      std::lock_guard g(c.mu);
      c.held -= done;
      c.written += done;
      c.leftTold = false;
      noteDropsLocked(c);
      c.progress.notify_all();
    });
    lk.lock();
  }
}

void startWriterLocked(Console& c) {
  if (c.writer != Console::Writer::NotStarted) return;
  try {
    std::thread(runWriter, std::ref(c)).detach();
    c.writer = Console::Writer::Running;
    static const bool atExit = std::atexit([] { static_cast<void>(consoleFlush(kConsoleEndWaitMs)); }) == 0;
    static_cast<void>(atExit);
  } catch (...) {  // the host has no thread to spare: the console is written in place, as it comes
    c.writer = Console::Writer::InPlace;
  }
}

void write(int fd, std::string_view text) {
  if (text.empty()) return;
  Console& c = console();
  {
    std::unique_lock lk(c.mu);
    startWriterLocked(c);
    if (c.writer == Console::Writer::Running) {
      noteDropsLocked(c);
      const bool waits = waitsForRoom();
      text.remove_prefix(writeNowLocked(c, fd, text, waits));
      if (text.empty()) return;
      // Where writes wait, a text longer than the buffer goes in whole once the buffer is empty.
      const auto fits = [&c, &text, waits] {
        return c.dropped == 0 && (c.held + text.size() <= kCapacity || (waits && c.held == 0));
      };
      while (waits && !fits()) {
        c.progress.wait(lk);
        noteDropsLocked(c);
      }
      if (fits())
        queueLocked(c, fd, text);
      else
        c.dropped += linesDroppedLocked(c, fd, text);
      return;
    }
  }
  writeAll(fd, text, [](std::size_t) {});
}

}  // namespace

void consoleWrite(std::string_view text) { write(1, text); }

void consoleWriteError(std::string_view text) { write(2, text); }

int consolePrintf(const char* format, ...) {
  char text[512];
  va_list ap, again;
  va_start(ap, format);
  va_copy(again, ap);
  const int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof text) {
    write(1, std::string_view(text, static_cast<std::size_t>(n)));
  } else if (n >= 0) {
    std::string longer(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(longer.data(), longer.size(), format, again);
    longer.pop_back();
    write(1, longer);
  }
  va_end(again);
  return n;
}

bool consoleFlush(std::int64_t limitMs) {
  Console& c = console();
  std::unique_lock lk(c.mu);
  // What is buffered now, and a drop notice that comes due as it goes out; text that comes later
  // does not keep a flush waiting.
  std::uint64_t target = c.written + c.held;
  for (;;) {
    target = std::max(target, c.noticeEnd);
    if (c.written >= target) return true;
    const std::uint64_t before = c.written;
    const auto moved = [&c, before] { return c.written != before; };
    if (!c.progress.wait_for(lk, std::chrono::milliseconds(limitMs), moved)) {
      tellLeftLocked(c, limitMs);
      return false;
    }
  }
}

}  // namespace vx
