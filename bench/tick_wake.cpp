// tick_wake: what the host itself costs for sleeping until each kernel tick and waking there, the
// way the emulator's CPU sleeps in real time (one ppoll on an eventfd, the time left to an
// absolute deadline, a timer slack of 1 ns) with nothing to do at each wake. The idle controller
// in real time pays this at every tick on top of what it computes (bench/idle_cpu.sh).
//
// With --touch-kb, every --touch-every'th wake also walks that much memory (one read and write per
// cache line), as a pass walks its store, and the walk is timed twice: after the sleeps and back
// to back. A host whose caches go cold while a core sleeps charges the first several times the
// second; the same holds for whatever the controller computes between two sleeps in real time.
//
//   tick_wake [--period-us N] [--seconds N] [--touch-kb N] [--touch-every N]
//   prints: CPU PERCENT WAKES, and with --touch-kb: US PER WALK AFTER SLEEPS, US PER WALK BACK TO BACK
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

std::int64_t clockNs(clockid_t clock) {
  timespec ts;
  ::clock_gettime(clock, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}
std::int64_t monotonicNs() { return clockNs(CLOCK_MONOTONIC); }
std::int64_t cpuNs() { return clockNs(CLOCK_PROCESS_CPUTIME_ID); }

// One read and one write per cache line, each depending on the last, so that nothing is elided.
std::uint64_t walk(std::vector<std::uint64_t>& memory) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < memory.size(); i += 8) {
    sum += memory[i];
    memory[i] = sum;
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t periodNs = 1'000'000;
  double seconds = 10.0;
  long touchKb = 0, touchEvery = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--period-us") == 0) {
      periodNs = std::atoll(argv[i + 1]) * 1000;
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--touch-kb") == 0) {
      touchKb = std::atol(argv[i + 1]);
    } else if (std::strcmp(argv[i], "--touch-every") == 0) {
      touchEvery = std::atol(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: tick_wake [--period-us N] [--seconds N] [--touch-kb N] [--touch-every N]\n");
      return 2;
    }
  }
  if (periodNs <= 0 || seconds <= 0 || touchKb < 0 || touchEvery <= 0) return 2;
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::vector<std::uint64_t> memory(static_cast<std::size_t>(touchKb) * 1024 / sizeof(std::uint64_t), 1);
  volatile std::uint64_t sink = 0;
  pollfd wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), POLLIN, 0};
  const std::int64_t cpu0 = cpuNs();
  const std::int64_t start = monotonicNs();
  const auto end = start + static_cast<std::int64_t>(seconds * 1e9);
  std::int64_t next = start;
  long wakes = 0, walks = 0;
  std::int64_t walkCpu = 0;
  while (next < end) {
    next += periodNs;
    const std::int64_t left = next - monotonicNs();
    timespec t{0, 0};
    if (left > 0) t = timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::ppoll(&wake, 1, &t, nullptr);
    ++wakes;
    if (!memory.empty() && wakes % touchEvery == 0) {
      const std::int64_t c = cpuNs();
      sink = sink + walk(memory);
      walkCpu += cpuNs() - c;
      ++walks;
    }
  }
  const double wall = static_cast<double>(monotonicNs() - start) / 1e9;
  const double percent = 100.0 * static_cast<double>(cpuNs() - cpu0) / 1e9 / wall;
  if (memory.empty()) {
    std::printf("%.2f %ld\n", percent, wakes);
  } else {
    const std::int64_t c = cpuNs();
    for (long i = 0; i < walks; ++i) sink = sink + walk(memory);
    const double hot = static_cast<double>(cpuNs() - c) / 1e3 / static_cast<double>(walks);
    std::printf("%.2f %ld %.1f %.1f\n", percent, wakes, static_cast<double>(walkCpu) / 1e3 / static_cast<double>(walks), hot);
  }
  ::close(wake.fd);
  return 0;
}
