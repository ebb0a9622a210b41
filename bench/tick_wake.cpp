// tick_wake: what the host itself costs for sleeping until each kernel tick and waking there, the
// way the emulator's CPU sleeps in real time (one ppoll on an eventfd, the time left to an
// absolute deadline, a timer slack of 1 ns) with nothing to do at each wake. The idle controller
// in real time pays this at every tick on top of what it computes (bench/idle_cpu.sh).
//
//   tick_wake [--period-us N] [--seconds N]     prints: CPU PERCENT WAKES
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::int64_t monotonicNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double cpuSeconds() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t periodNs = 1'000'000;
  double seconds = 10.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--period-us") == 0) {
      periodNs = std::atoll(argv[i + 1]) * 1000;
    } else if (std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[i + 1]);
    } else {
      std::fprintf(stderr, "usage: tick_wake [--period-us N] [--seconds N]\n");
      return 2;
    }
  }
  if (periodNs <= 0 || seconds <= 0) return 2;
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  pollfd wake{::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC), POLLIN, 0};
  const double cpu0 = cpuSeconds();
  const std::int64_t start = monotonicNs();
  const auto end = start + static_cast<std::int64_t>(seconds * 1e9);
  std::int64_t next = start;
  long wakes = 0;
  while (next < end) {
    next += periodNs;
    const std::int64_t left = next - monotonicNs();
    timespec t{0, 0};
    if (left > 0) t = timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    ::ppoll(&wake, 1, &t, nullptr);
    ++wakes;
  }
  const double wall = static_cast<double>(monotonicNs() - start) / 1e9;
  std::printf("%.2f %ld\n", 100.0 * (cpuSeconds() - cpu0) / wall, wakes);
  ::close(wake.fd);
  return 0;
}
