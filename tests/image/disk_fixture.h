// A fresh host folder behind the controller's disk for every test, and host-side file helpers.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/emulator.h"

namespace disk_fixture {

struct TempDisk {
  std::filesystem::path root;  // stands for "/HD1/Varnholt"
  std::filesystem::path apps;  // stands for "/HD1/Varnholt/Applications"

  TempDisk() {
    char pattern[] = "/tmp/vh-disk.XXXXXX";
    root = ::mkdtemp(pattern);
    apps = root / "Applications";
    std::filesystem::create_directories(apps);
  }
  ~TempDisk() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  TempDisk(const TempDisk&) = delete;
  TempDisk& operator=(const TempDisk&) = delete;

  vx::EmulatorConfig config() const {
    vx::EmulatorConfig cfg;
    cfg.appDir = apps.string();
    return cfg;
  }
};

inline std::string hostRead(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of a host file that hold `part`, in file order.
inline std::vector<std::string> hostLinesWith(const std::filesystem::path& path, const std::string& part) {
  std::vector<std::string> out;
  const std::string text = hostRead(path);
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.find(part) != std::string::npos) out.push_back(line);
  }
  return out;
}

inline void hostWrite(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Size of a host file; -1 when it does not exist.
inline long long hostSize(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<long long>(size);
}

// Distinct bytes, so that misplaced or reordered data shows.
inline std::string pattern(std::size_t length, char seed) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(seed + static_cast<char>(i % 251));
  return bytes;
}

}  // namespace disk_fixture
