// Discrete functions driven as the controller's input channels publish them: each function the
// test uses gets a channel of its own (its function number and its contact state after inversion),
// and the contact selection routes it as it routes a real input.
//
// The routing follows a contact in the same 10 ms frame; a new function, and the used flags, follow
// at the 160 ms group's next frame (the routing reads the function from that group).
#pragma once
#include <string>

#include "tests/application/app_clock.h"
#include "tests/support/harness.h"

namespace contacts {

inline std::string channel(int n) { return std::string("CNFG_BI.BI_") + (n < 10 ? "0" : "") + std::to_string(n); }
inline std::string channelVar(int n, const std::string& var) { return appclock::instanceSheet(channel(n)) + "." + var; }

// The channel whose sampled setting is `function`, or the first free one (function 1, "not
// used"); 0 when all nineteen are taken. The sampled setting, not its published copy: before the
// first pass only the setting holds its value.
inline int channelOf(AppHarness& app, int function) {
  int free = 0;
  for (int n = 2; n <= 20; ++n) {
    const int f = app.getInt(channelVar(n, "BI_FUNCTION.SAMP_ITUNE"));
    if (f == function) return n;
    if (f <= 1 && free == 0) free = n;
  }
  return free;
}

// The function as the configuration window would have sampled it: the operator's request, the
// sampled setting and its published copy, so the routing follows in the same frame; outside the
// window nothing recomputes them.
inline void setFunction(AppHarness& app, int n, int function) {
  app.setInt(channelVar(n, "FUNCT.IN"), function);
  app.setInt(channelVar(n, "BI_FUNCTION.TUNE"), function);
  app.setInt(channelVar(n, "BI_FUNCTION.SAMP_ITUNE"), function);
  app.setInt(channelVar(n, "FUNCT_INT.I_NAME"), function);
}

// The plain harness runs no hardware code: the level written to the input's block stands.
inline void setLevel(AppHarness& app, int n, bool closed) {
  std::string block = channel(n) + "_VORN.BI_VORN";
  app.setBool(block, closed);
}

inline void setContact(AppHarness& app, int function, bool closed) {
  const int n = channelOf(app, function);
  if (n == 0) return;
  setFunction(app, n, function);
  setLevel(app, n, closed);
}

// No channel carries the function any more: it reads its idle value and counts as not used.
inline void removeContact(AppHarness& app, int function) {
  for (int n = 2; n <= 20; ++n) {
    if (app.getInt(channelVar(n, "BI_FUNCTION.SAMP_ITUNE")) != function) continue;
    setFunction(app, n, 1);
    setLevel(app, n, false);
  }
}

// Contact commands count whatever the remote mode (the local/remote screen's setting), as they do
// while remote control is selected.
inline void acceptContacts(AppHarness& app) { app.setBool("S_LCL_RMT.S2.IN", true); }

// Remote or local operation as the service commands select it with the local/remote function
// configured; the start's remote request wins while it lasts. Returns once the mode the contacts
// read (the previous pass's) is the one asked for.
inline void selectRemote(AppHarness& app, bool remote) {
  app.setBool("CNFG_OPERATE.CONFIG_B.IN_16", true); app.setBool("CNFG_OPERATE.CONFIG_B.LIST_16", true);
  app.setBool("RMT_LOCAL.LOCAL_ENBL.IN", !remote);
  app.setBool("RMT_LOCAL.RMT_ENBL.IN", remote);
  for (int n = 0; n < 40 && app.getBool("RMT_LOCAL.RMT_SEL_Z.ZMINUS1_B") != remote; ++n) appclock::runPasses(app, appclock::kR160, 1);
}

// The function routed from the remote node's last input, which no used flag counts.
inline void setUnusedContact(AppHarness& app, int function, bool closed) {
  app.setInt("CLVN_OUTS.ZN_BINS_FUN.LIST_16", function);
  app.setBool("CLVN_OUTS.ZN_BINS.LIST_16", closed);
}

}  // namespace contacts
