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
  std::int64_t reserved = 0;          // bytes writes under way may still take of the budgets above
  std::uint64_t emulator = 0;          // which emulator's state this is, counted from 1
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
  // Locks the state again after unlock(), on any thread; null state when the emulator the session
  // began with has stopped meanwhile, or another one has taken the state over.
  void relock();

 private:
  std::unique_lock<std::mutex> lock_;
  State* state_ = nullptr;
  Kernel* kernel_ = nullptr;
  std::uint64_t emulator_ = 0;
};

// A host call on the disk made for a task, with the state unlocked around it: in real time it runs
// off the CPU, so that a host file system that stalls holds the calling task alone while the others,
// and their files, go on. The session is locked again after it. The work runs to its end even when
// the task is deleted meanwhile: what the call changes in the state (a descriptor it opened, the room
// its bytes spent) it enters itself, through relock() and unlock() on the same session.
void hostCall(Session& s, const std::function<void()>& work);

// The host path of a kernel path (relative names from the default path). Answers 0, or the host
// errno value that the refusal leaves.
int hostPathOf(State& s, const char* kernelPath, std::string& hostPath);

// The attribute byte the file system keeps for a host path.
std::uint8_t attributesOf(const State& s, const std::string& hostPath);

}  // namespace ios
}  // namespace vx
