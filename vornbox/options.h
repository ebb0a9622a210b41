// Command line of the host program.
#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/emulator.h"

struct VornboxOptions {
  std::string appDir = "./var/Applications";
  bool virtualTime = false;
  std::map<int, int> portMap;
  bool quiet = false;
  int runForSeconds = 0;  // 0: until SIGINT or SIGTERM
  std::string accessCodesFile;  // empty: the built-in defaults
  bool simTurbine = false;  // attach the simulated turbine to the board
  std::string listenAddress = "127.0.0.1";  // where the controller's servers listen
  std::string accountsFile;                 // the platform's service accounts; empty: none
  // Where the plant addresses the controller reaches go on the host; the others are silent unless
  // hostNetwork lets them out as they are.
  std::map<vx::NetEndpoint, vx::NetEndpoint> peerMap;
  bool hostNetwork = false;
  // One controller of a redundant pair on this machine (unit 0 or 1; -1: a controller alone): its
  // pair hardware in a shared file, its link and its clock through the pair relay on a port of
  // 127.0.0.1. Virtual time only.
  int pairUnit = -1;
  std::string pairFile;
  int pairRelayPort = 0;
  // Where each CAN frame the controller sends is written, one line each; empty: nowhere.
  std::string canLogFile;
  // For tests: the application's build stamp replaced, as if built at another time; empty: as built.
  std::string buildStamp;
};

// The longest build stamp: a pair compares as many characters of it, so stamps differing past them
// would pair as the same application.
inline constexpr std::size_t kBuildStampCharacters = 24;

// The options, or nothing with a message in `error` for a bad command line.
std::optional<VornboxOptions> parseOptions(const std::vector<std::string>& args, std::string& error);

extern const char* const kVornboxUsage;
