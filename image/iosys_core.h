// Internal state of the I/O system, shared by iosys.cpp, iopath.cpp and disksim.cpp only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "image/iosys.h"

namespace vx {

class Kernel;

namespace ios {

// An open file; the table is indexed by its descriptor.
struct Descriptor {
  bool open = false;
  bool writable = false;
  std::string hostPath;
};

struct State {
  std::weak_ptr<Kernel> kernel;  // the emulator these settings belong to
  std::string appDir;            // host folder of "/HD1/Varnholt/Applications"
  std::string diskRoot;          // host folder of "/HD1/Varnholt"
  char defaultPath[kPathMax + 1] = {};
  std::array<Descriptor, kLastFileDescriptor + 1> fds{};
  std::map<std::string, std::uint8_t> attributes;  // by host path; absent: archive only

  std::int64_t room = -1;
  std::function<bool(const char*, const char*)> renameFault;
  std::function<bool(const char*)> openFault;
  bool syncFault = false;
  std::function<void(int)> syncWatch;
  std::int64_t crashBudget = -1;  // bytes the disk still takes before it stops; -1: no crash
  bool crashed() const { return crashBudget == 0; }
  std::int64_t writeFaultBudget = -1;  // bytes written before writes fail; -1: no write fault
};

// The state, locked and bound to the live emulator; everything of an earlier emulator is
// forgotten (its descriptors closed) on the first use after a new one booted. Null state without
// a live emulator.
class Session {
 public:
  Session();
  State* operator->() { return state_; }
  State& operator*() { return *state_; }
  explicit operator bool() const { return state_ != nullptr; }
  void unlock() { lock_.unlock(); }

 private:
  std::unique_lock<std::mutex> lock_;
  State* state_ = nullptr;
};

// The host path of a kernel path (relative names from the default path). Answers 0, or the host
// errno value that the refusal leaves.
int hostPathOf(State& s, const char* kernelPath, std::string& hostPath);

// The attribute byte the file system keeps for a host path.
std::uint8_t attributesOf(const State& s, const std::string& hostPath);

}  // namespace ios
}  // namespace vx
