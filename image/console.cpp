#include "image/console.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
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
  std::condition_variable wake;     // the writer waits for text
  std::condition_variable drained;  // a flush waits for the writer
  std::deque<Chunk> queue;
  std::size_t held = 0;       // bytes queued or being written
  std::uint64_t dropped = 0;  // lines dropped since the last notice
  // By descriptor (1, 2): the last byte queued for it ended a line.
  bool endsLine[3] = {true, true, true};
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
// descriptor that refuses the text (closed, in error) loses what is left of it.
template <typename Wrote>
void writeAll(int fd, std::string_view text, Wrote wrote) {
  std::size_t at = 0;
  while (at < text.size()) {
    const ssize_t n = ::write(fd, text.data() + at, text.size() - at);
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

std::uint64_t linesIn(std::string_view text) {
  const auto ends = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return std::max<std::uint64_t>(ends, 1);
}

void queueLocked(Console& c, int fd, std::string_view text) {
  if (!c.queue.empty() && c.queue.back().fd == fd)
    c.queue.back().text.append(text);
  else
    c.queue.push_back(Chunk{fd, std::string(text)});
  c.held += text.size();
  c.endsLine[fd] = text.back() == '\n';
  c.wake.notify_one();
}

// Once room has returned, the lines lost are told where they were lost, on a line of their own.
void noteDropsLocked(Console& c) {
  if (c.dropped == 0 || c.held > kResumeAt) return;
  char line[96];
  const int n = std::snprintf(line, sizeof line, "%skernel emulator: %llu console lines dropped\n",
                              c.endsLine[1] ? "" : "\n", static_cast<unsigned long long>(c.dropped));
  c.dropped = 0;
  queueLocked(c, 1, std::string_view(line, static_cast<std::size_t>(n)));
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
      noteDropsLocked(c);
      if (c.held == 0) c.drained.notify_all();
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
    std::lock_guard g(c.mu);
    startWriterLocked(c);
    if (c.writer == Console::Writer::Running) {
      noteDropsLocked(c);
      if (c.dropped > 0 || c.held + text.size() > kCapacity)
        c.dropped += linesIn(text);
      else
        queueLocked(c, fd, text);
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
  return c.drained.wait_for(lk, std::chrono::milliseconds(limitMs), [&c] { return c.held == 0; });
}

}  // namespace vx
