// How the host program words its own lines: the application's reports, the host's scheduling and
// the simulated turbine's status.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <cstring>
#include <thread>

#include "data/varlookup.h"
#include "vornbox/platform_host.h"
#include "vornbox/scheduling.h"
#include "vornbox/turbine_status.h"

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

// The linked application's variable of that full name, set here as its pieces would set it.
template <typename T>
T& variable(const std::string& name, char type) {
  void* value = nullptr;
  EXPECT_EQ(get_dbug_address(name.c_str(), &type, 0, &value, nullptr), kLookupFound) << name;
  static T none{};
  return value != nullptr ? *static_cast<T*>(value) : none;
}
BoolWord& step(const std::string& name) { return variable<BoolWord>("SPDC." + name + ".SFC_STEP", kTypeBool); }

TEST(VornboxLines, TheTurbineLineShowsThePlantAndTheControllersViewOfItByName) {
  // The speed chart: the start and shutdown steps of SPDC. Its remote-control steps (B00 ..) are a
  // chart of their own.
  const char* const chart[] = {"Z00_STEP", "Z01_STEP", "A00_STEP", "A00ASTEP", "A01_STEP", "A02_STEP",
                               "A02ASTEP", "A03_STEP", "A04_STEP", "A05_STEP", "A06_STEP", "A07_STEP",
                               "A08_STEP", "A09_STEP", "A10_STEP", "A11_STEP", "A12_STEP"};
  for (const char* s : chart) step(s) = 0;
  step("B00_STEP") = 1;
  float& speed = variable<float>("MPU.TURB_SPD.A_NAME", kTypeReal);
  float& reference = variable<float>("IFACE_OUT_SPEED.SPEED_REF.A_NAME", kTypeReal);
  BoolWord& tripped = variable<BoolWord>("SHUTDOWNS.ANY_SD.B_NAME", kTypeBool);
  speed = 0.0f;
  reference = 0.0f;
  tripped = 1;

  const ControllerView view;
  EXPECT_EQ(turbineStatusLine({0.0, 0.0, false}, view),
            "vornbox: turbine 0 rpm, HP valve 0.0 %, breaker open; controller speed 0 rpm, reference 0 rpm, step none, "
            "trip latched\n");
  for (const char* s : chart) {
    step(s) = 1;
    EXPECT_EQ(view.activeStep(), s);
    step(s) = 0;
  }

  // The view reads the variables as they stand at each line.
  step("A08_STEP") = 1;
  speed = 2999.6f;
  reference = 3000.0f;
  tripped = 0;
  EXPECT_EQ(turbineStatusLine({3001.4, 21.34, true}, view),
            "vornbox: turbine 3001 rpm, HP valve 21.3 %, breaker closed; controller speed 3000 rpm, reference 3000 rpm, "
            "step A08_STEP, no trip\n");
}

}  // namespace
