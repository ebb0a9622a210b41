// A controller's CAN frames as vornbox's --can-log writes them: one line a frame, its end on the bus
// in ns, the bus and the COB-ID.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vornboxtest {

struct CanFrame {
  std::int64_t atNs;
  int bus;
  unsigned cobId;
};

inline std::vector<CanFrame> canFrames(const std::string& file, std::int64_t fromNs = 0) {
  std::vector<CanFrame> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CanFrame f{};
    std::string cob;
    if (!(fields >> f.atNs >> f.bus >> cob)) continue;  // a line the controller is still writing
    f.cobId = static_cast<unsigned>(std::stoul(cob, nullptr, 16));
    if (f.atNs >= fromNs) out.push_back(f);
  }
  return out;
}

}  // namespace vornboxtest
