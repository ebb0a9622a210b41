// The memory mappings the host gives this process: the host allows a limited number of them
// (vm.max_map_count), so what a unit does again and again must not add to their count each time.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace support {

inline int hostMappings() {
  std::ifstream maps("/proc/self/maps");
  int lines = 0;
  for (std::string line; std::getline(maps, line);) ++lines;
  return lines;
}

// Whether the host has memory mapped at this address for the process.
inline bool mapped(const void* at) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long low = 0, high = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &low, &high) == 2 && low <= address && address < high) return true;
  }
  return false;
}

}  // namespace support
