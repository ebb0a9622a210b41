// How the host program words its own lines: the application's reports and the host's scheduling.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <thread>

#include "vornbox/platform_host.h"
#include "vornbox/scheduling.h"

namespace {

TEST(VornboxLines, ReportsAreTextLinesEvenWithoutText) {
  struct Case {
    std::uint32_t level, state;
    std::string text;
    const char* line;
  };
  const Case cases[] = {
      {2, 9, "Application is running", "vornbox: application state 9 Application is running\n"},
      {3, 2, "Cyber Security Enabled", "vornbox: application event 3 Cyber Security Enabled\n"},
      {12, 2, "", "vornbox: application event 12 (end of initialisation)\n"},
      {6, 2, "", "vornbox: application event 6 (no text)\n"},
      {2, 10, "", "vornbox: application state 10 (no text)\n"},
      // A text that fills its field has no NUL of its own.
      {3, 2, std::string(80, 'x'), nullptr},
  };
  for (const Case& c : cases) {
    vx::ServiceRecord r{c.level, c.state, {}};
    std::memcpy(r.text, c.text.data(), c.text.size());
    const std::string line = reportLine(r);
    if (c.line != nullptr) EXPECT_EQ(line, c.line);
    else EXPECT_EQ(line, "vornbox: application event 3 " + c.text + "\n");
  }
}

TEST(VornboxLines, SchedulingNamesTheRealTimePolicy) {
  EXPECT_EQ(schedulingLine(SCHED_FIFO, 10), "vornbox: real-time priority: SCHED_FIFO 10\n");
  EXPECT_EQ(schedulingLine(SCHED_RR, 5), "vornbox: real-time priority: SCHED_RR 5\n");
  for (int normal : {SCHED_OTHER, SCHED_BATCH, SCHED_IDLE})
    EXPECT_EQ(schedulingLine(normal, 0), "vornbox: no real-time priority (normal scheduling)\n");

  // The calling thread's own policy: a thread that was given real-time priority says so.
  std::string line;
  bool given = false;
  std::thread t([&] {
    sched_param p{};
    p.sched_priority = 10;
    given = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    line = currentSchedulingLine();
  });
  t.join();
  if (given) EXPECT_EQ(line, "vornbox: real-time priority: SCHED_FIFO 10\n");
  else EXPECT_EQ(line, "vornbox: no real-time priority (normal scheduling)\n");
}

}  // namespace
