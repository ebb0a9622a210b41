// Virtual time under an outside clock master: several emulators on one clock, each moving only as
// far as it is granted and saying, once per grant, when it stands there and what comes next.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "image/emulator.h"
#include "image/kernel.h"

namespace {

struct Master {
  std::mutex m;
  std::condition_variable reported;
  std::vector<std::pair<std::int64_t, std::int64_t>> reports;  // (standing at, next event)
  void idle(std::int64_t now, std::int64_t next) {
    std::lock_guard g(m);
    reports.emplace_back(now, next);
    reported.notify_all();
  }
  void awaitReports(std::size_t n) {
    std::unique_lock g(m);
    reported.wait(g, [&] { return reports.size() >= n; });
  }
};

TEST(ClockMaster, TimeMovesOnlyAsFarAsGrantedAndEachGrantReachedIsReportedOnce) {
  Master master;
  vx::EmulatorConfig cfg;
  cfg.clockMasterIdle = [&master](std::int64_t now, std::int64_t next) { master.idle(now, next); };
  vx::Emulator emu(cfg);
  // Stretches of 3 ms: the 10 ms delay below ends inside the fourth.
  std::thread clock([&] {
    for (std::size_t k = 1; k <= 4; ++k) {
      emu.grantTime(static_cast<std::int64_t>(k) * 3'000'000);
      if (k < 4) master.awaitReports(k);
    }
  });
  const std::int64_t before = emu.nowNs();
  EXPECT_EQ(before, 0) << "nothing moves before the first grant";
  vx::taskDelay(10);
  EXPECT_EQ(emu.nowNs(), 10'000'000);
  clock.join();
  ASSERT_EQ(master.reports.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(master.reports[k].first, static_cast<std::int64_t>(k + 1) * 3'000'000) << k;
    // The delay's end, or the board clock's interrupt when it comes first.
    EXPECT_GT(master.reports[k].second, master.reports[k].first) << k;
    EXPECT_LE(master.reports[k].second, 10'000'000) << k;
  }
}

}  // namespace
