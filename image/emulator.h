// The kernel emulator: the controller's single CPU on a host.
//
// The CPU runs on one host thread, the one that constructs the Emulator, which becomes the root
// task; every other task is a fibre with a stack of its own on that thread. The highest-priority
// ready task runs, first come among equals. A task gives the CPU up only inside a kernel call (or at
// yieldPoint()), so a higher-priority task never interleaves with a lower one except where the
// lower one is preempted, as on the controller. Interrupt handlers run on the CPU at those points,
// and whenever it is idle, while the interrupt lock is open; a task switch they cause takes effect
// when they return.
//
// Virtual time stands still while a task runs and jumps to the next timer event when no task is
// ready (or while the running task consumes CPU time with consume()), so every run is
// deterministic and as fast as the host allows; while a peer outside the emulator is connected to
// one of its sockets or its serial port, it runs no faster than the configured pacing. Real time
// raises the same events at absolute deadlines of the host's monotonic clock. An idle CPU waits in
// the host kernel for the next event together with the host descriptors its tasks wait on, so it
// costs the host nothing. Host work that blocks or takes long goes through runOffCpu().
//
// The Emulator must be destroyed by the thread that made it. Tasks still alive then are abandoned
// where they stand: they never run again.
#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/vxtypes.h"

namespace vx {

enum class TimeMode { Virtual, Real };

// An IPv4 endpoint: address and port in host order.
struct NetEndpoint {
  std::uint32_t address = 0;
  int port = 0;
  auto operator<=>(const NetEndpoint&) const = default;
};

struct EmulatorConfig {
  TimeMode mode = TimeMode::Virtual;
  int clockRate = 1000;                      // kernel ticks per second
  std::int64_t clockInterruptNs = 5'000'000;  // period of the board's clock interrupt
  const char* rootName = "tRoot";
  int rootPriority = 100;
  // Virtual time while a peer outside the emulator is connected, or host work runs off the CPU:
  // simulated seconds per real second at most (0: no pacing).
  double pacing = 0.0;
  std::int64_t bootTimeOfDaySec = 1'577'836'800;  // 2020-01-01 00:00:00 UTC
  std::size_t heapBytes = 256u << 20;
  std::string osVersion = "VxWorks 6.9.4.12";
  bool abortOnDeadlock = true;  // virtual time: every task blocked and nothing left to happen

  // The host folder behind the controller's application folder, and listening ports moved to
  // other numbers for users who may not bind them.
  std::string appDir = "./var/Applications";
  std::map<int, int> portMap = {};
  // Dotted IPv4 address that a bind to any address takes instead: the host alone unless the host
  // program asks for more ("0.0.0.0": every address of the host).
  std::string listenAddress = "127.0.0.1";
  // The plant network. A connection or datagram to a plant address (as the controller names it)
  // reaches the host only at the endpoint this map gives; the host's own loopback is the
  // controller's too. Unmapped, the address is a silent one on the plant: a connection to it is
  // never made and a datagram to it is lost, and no packet leaves the host, unless hostNetwork
  // lets unmapped addresses out to the host's network as they are. Only the answers go back
  // wherever they come from: through a connection a client made to one of the controller's
  // servers, and to an unmapped sender of a datagram the socket received.
  std::map<NetEndpoint, NetEndpoint> peerMap = {};
  bool hostNetwork = false;
  // Where a line goes that the host's user needs and the controller cannot show: a host port its
  // server could not take (the controller only sees its bind fail). None when not set.
  std::function<void(std::string_view)> hostNotice = nullptr;

  // Identity of the board and its operating image.
  std::string footprintPartNumber = "6402-1146";
  std::string footprintVersion = "A";
  unsigned dipSwitches = 0;         // present value
  unsigned latchedDipSwitches = 0;  // as latched at power-up

  // Virtual time under an outside clock master (several emulators on one clock): time moves only
  // up to the time granted (grantTime), none before the first grant. Once the CPU has done
  // everything due up to the grant, it stands there and calls this with the grant and the time of
  // its next event (INT64_MAX: none), once per grant, on the CPU thread with the kernel locked
  // (it must not call back into the emulator); until the next grant nothing runs.
  std::function<void(std::int64_t nowNs, std::int64_t nextNs)> clockMasterIdle = nullptr;
};

class Kernel;

class Emulator {
 public:
  explicit Emulator(EmulatorConfig config = {});
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  static Emulator* instance();  // the live emulator, or nullptr
  // This emulator's number among those the process has started (from 1): state kept across
  // emulators knows a new one by it, even where the new one takes the old one's address.
  std::uint64_t serial() const { return serial_; }
  const EmulatorConfig& config() const;

  std::int64_t nowNs() const;  // time since boot
  int outsidePeers() const;    // connections to peers outside the emulator (they pace time)

  // Spawn a task whose body is any callable (tests and simulated devices).
  TASK_ID spawn(const char* name, int priority, std::function<void()> body);

  // The running task uses the CPU for this long; interrupts and timer events that fall due in
  // the meantime are delivered and may preempt it. In real time the task sleeps that long.
  void consume(std::int64_t ns);

  // An interrupt at an absolute time (or at once, when the time has passed); its handler runs in
  // interrupt context. May be called from tasks, handlers and foreign host threads. False when
  // the emulator is stopping and the interrupt will never come.
  bool raiseAt(std::int64_t atNs, std::string name, std::function<void()> handler);

  // Under an outside clock master: virtual time may move up to this time (from any thread).
  void grantTime(std::int64_t untilNs);

  // Optional platform services, looked up by name.
  void addSymbol(const std::string& name, void* address);
  void removeSymbol(const std::string& name);

  // Console output of the controller goes here (default: host standard output).
  void setConsole(std::function<void(std::string_view)> sink);

  // Fault injection: a spawn whose name makes the filter answer true fails; so does an
  // allocation of a size for which the allocation filter answers true.
  void setSpawnFault(std::function<bool(const char* name)> fails);
  void setAllocFault(std::function<bool(std::size_t bytes)> fails);

  // Writes to the board's battery-backed clock go to this hook, whose answer the write returns
  // (default: taken, 0).
  void setRtcHook(std::function<int(const std::tm&)> hook);

  // A trace of task switches, idle periods, interrupts and marks, for comparing runs.
  void enableTrace(bool on);
  void traceMark(std::string_view text);
  std::vector<std::string> trace() const;

  Kernel& kernel();

 private:
  std::shared_ptr<Kernel> kernel_;
  std::uint64_t serial_ = 0;
};

// Host work that may take long (a blocking host call, a costly computation): it runs on a host
// thread of its own while the calling task gives the CPU up, and the task goes on once it is done.
// Outside a task, or when the host cannot give it a thread or a descriptor, it runs in place.
void runOffCpu(const std::function<void()>& work);

// Waits until the host work every task started off the CPU has ended, however its task ended: a
// unit that stops lets a write to the disk it began finish before the process goes. Called once
// every emulator has ended (work started after it is not waited for); a disk that never answers
// holds the stop with it.
void waitOffCpuWork();

// A scheduling point for long stretches of task code without kernel calls (between generated
// pieces): lets a higher-priority task made ready by an interrupt run now.
void yieldPoint();

}  // namespace vx
