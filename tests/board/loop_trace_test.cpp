// The trace program as a user runs it: a short run writes one CSV row a 10 ms pass through the
// phases in order, the traces show the start, the hold and the trip, and a second run of the same
// options writes the same file.
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/board/closed_loop.h"
#include "tests/support/command.h"
#include "tests/support/tempname.h"

namespace {

struct Row {
  double seconds;
  std::string phase;
  double turbine, speed, reference, demand, ma, valve;
};

// The path goes to the shell in single quotes, so it may hold spaces but no single quote. A
// non-zero exit marks the test failed without stopping it, and a file that cannot be opened gives
// an empty string.
std::string run(const std::string& out) {
  const support::CommandRun r =
      support::runCommand("'" LOOP_TRACE_BIN "' --hold 2 --raise 1 --coast 3 --out '" + out + "' 2>&1 </dev/null");
  EXPECT_EQ(r.status, 0) << r.out;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first line goes to the header and each later one becomes a Row; a cell that does not start
// with a number makes std::stod throw, which fails the test.
std::vector<Row> rows(const std::string& csv, std::string* header) {
  std::istringstream in(csv);
  std::getline(in, *header);
  std::vector<Row> out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    Row r;
    std::string cell;
    std::getline(f, cell, ',');
    r.seconds = std::stod(cell);
    std::getline(f, r.phase, ',');
    // The pointers stand in the order of the header's columns after the phase; a column moved in
    // one must move in the other.
    for (double* v : {&r.turbine, &r.speed, &r.reference, &r.demand, &r.ma, &r.valve}) {
      std::getline(f, cell, ',');
      *v = std::stod(cell);
    }
    out.push_back(r);
  }
  return out;
}

TEST(LoopTrace, AShortRunWritesTheTracesOfEveryPhaseAndTheSameFileTwice) {
  const std::string path = support::ownTempPath("loop_trace.csv");
  const std::string csv = run(path);
  std::string header;
  const std::vector<Row> trace = rows(csv, &header);
  EXPECT_EQ(header, "seconds,phase,turbine_rpm,speed_rpm,reference_rpm,hp_demand_pct,hp_ma,hp_valve_pct");
  ASSERT_GT(trace.size(), 100u);

  std::vector<std::string> phases;
  std::map<std::string, int> count;
  for (std::size_t k = 0; k < trace.size(); ++k) {
    if (k > 0) {
      ASSERT_NEAR(trace[k].seconds - trace[k - 1].seconds, 0.01, 1e-6) << "row " << k;
    }
    // Only a change of phase is added, so a phase entered twice would show twice and fail the
    // comparison below.
    if (phases.empty() || phases.back() != trace[k].phase) phases.push_back(trace[k].phase);
    ++count[trace[k].phase];
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"ready", "start", "hold", "raise", "trip"}));
  // The options' seconds at 10 ms a row: 2 s of hold give 200 rows, 1 s of raise 100, 3 s of coast
  // 300.
  EXPECT_EQ(count["hold"], 200);
  EXPECT_EQ(count["raise"], 100);
  EXPECT_EQ(count["trip"], 300);

  const Row& standstill = trace.front();
  EXPECT_EQ(standstill.turbine, 0.0);
  // Ends as the last hold row, when the speed has had the whole hold to settle.
  Row held{};
  for (const Row& r : trace)
    if (r.phase == "hold") held = r;
  EXPECT_EQ(held.reference, board::ClosedLoop::kMinGov);
  EXPECT_LE(std::fabs(held.speed - held.reference), board::ClosedLoop::kDeadband + 0.5);
  EXPECT_GT(held.valve, 0.0);
  EXPECT_GT(held.ma, 4.0);
  const Row& last = trace.back();
  EXPECT_EQ(last.demand, 0.0);
  // Below the 4 mA checked as the floor in the hold: after the trip the output carries no current.
  EXPECT_EQ(last.ma, 0.0);
  EXPECT_LT(last.turbine, held.turbine);

  EXPECT_EQ(run(path), csv) << "virtual time: the same run, the same traces";
  std::remove(path.c_str());
}

}  // namespace
