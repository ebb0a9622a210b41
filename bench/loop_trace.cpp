// loop_trace: the first closed loop run in virtual time, the same scenario as the board tests,
// with its traces written as CSV (one row a 10 ms pass): standstill while the service tool writes the
// unit's configuration inside the power-up's configuration window and until the unit is ready, a
// start by the service tool up to minimum governor, a hold, a raise by the service tool, a trip
// and the coast-down. Virtual time makes every run of the same options write the same file.
//
//   loop_trace [--out FILE] [--hold S] [--raise S] [--coast S]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/board/closed_loop.h"

namespace {

struct Options {
  std::string out = "loop_trace.csv";
  double hold = 20.0, raise = 10.0, coast = 30.0;  // seconds
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--out")
      o.out = v;
    else if (a == "--hold")
      o.hold = std::atof(v);
    else if (a == "--raise")
      o.raise = std::atof(v);
    else if (a == "--coast")
      o.coast = std::atof(v);
    else
      return false;
  }
  return o.hold >= 0 && o.raise >= 0 && o.coast >= 0;
}

int passesOf(double seconds) { return static_cast<int>(seconds * 100.0 + 0.5); }

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr, "usage: loop_trace [--out FILE] [--hold S] [--raise S] [--coast S]\n");
    return 2;
  }
  std::FILE* f = std::fopen(o.out.c_str(), "w");
  if (f == nullptr) {
    std::fprintf(stderr, "loop_trace: cannot write %s\n", o.out.c_str());
    return 2;
  }
  std::fprintf(f, "seconds,phase,turbine_rpm,speed_rpm,reference_rpm,hp_demand_pct,hp_ma,hp_valve_pct\n");
  int rc = 0;
  {
    board::ClosedLoop loop;
    const char* phase = "ready";
    loop.onPass = [&](const board::LoopSample& s) {
      std::fprintf(f, "%.2f,%s,%.3f,%.3f,%.3f,%.3f,%.4f,%.3f\n", s.seconds, phase, s.turbineRpm, s.speed, s.reference,
                   s.hpDemand, s.hpMa, s.hpValve);
    };
    if (!loop.ready()) {
      std::fprintf(stderr, "loop_trace: the unit did not take its configuration or become ready to start\n");
      rc = 1;
    }
    phase = "start";
    if (rc == 0 && !(loop.start() && loop.toMinimumGovernor(10000))) {
      std::fprintf(stderr, "loop_trace: the start did not reach minimum governor within 100 s\n");
      rc = 1;
    }
    if (rc == 0) {
      phase = "hold";
      loop.passes10(passesOf(o.hold));
      phase = "raise";
      loop.raise(true);
      loop.passes10(passesOf(o.raise));
      loop.raise(false);
      phase = "trip";
      loop.trip();
      loop.passes10(passesOf(o.coast));
    }
    loop.onPass = nullptr;
  }
  std::fclose(f);
  if (rc == 0) std::printf("loop_trace: wrote %s\n", o.out.c_str());
  return rc;
}
