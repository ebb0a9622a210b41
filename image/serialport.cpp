#include "image/serialport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "image/emulator.h"
#include "image/hostwait.h"
#include "image/kernel.h"
#include "image/kernel_core.h"

namespace vx {
namespace {

constexpr const char* kDeviceName = "/tyCo/0";
constexpr int kRxCapacity = 512;        // the tty driver's receive ring
constexpr int kFirstHandle = 0x4000;    // apart from host descriptors, so a mix-up fails loudly
constexpr std::int64_t kLineFullWaitNs = 100'000'000;

// The pseudo-terminal pair lives as long as the process, so that a client stays attached across
// emulator runs. This side keeps the far end open too: without it, reads fail while no client is
// attached.
struct Pty {
  int master = -1;
  int slave = -1;
  char path[128] = {};

  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return;
    const char* name = (::grantpt(master) == 0 && ::unlockpt(master) == 0) ? ::ptsname(master) : nullptr;
    if (name != nullptr) slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
      ::close(master);
      master = -1;
      return;
    }
    std::snprintf(path, sizeof path, "%s", name);
    // A serial line carries bytes unchanged: no echo, no line editing, no CR/LF conversion.
    termios t;
    if (::tcgetattr(slave, &t) == 0) {
      ::cfmakeraw(&t);
      ::tcsetattr(slave, TCSANOW, &t);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  ~Pty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
};

Pty& pty() {
  static Pty p;
  return p;
}

struct Line {
  // Host side: handles, owner and the reader thread.
  std::mutex mu;
  Kernel* owner = nullptr;
  std::shared_ptr<Kernel> ownerRef;
  std::vector<int> handles;
  int nextHandle = kFirstHandle;
  std::thread reader;
  std::atomic<bool> stopReader{false};
  int readerWake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);  // rung to stop the reader at once

  // Interrupt level and tasks under the interrupt lock.
  unsigned char rx[kRxCapacity] = {};
  int rxHead = 0;
  std::atomic<int> rxCount{0};
  std::atomic<int> inFlight{0};  // read from the host, interrupt not delivered yet
  TyRdHook hook = nullptr;
  std::intptr_t hookArg = 0;
  SerialLineSettings settings;

  ~Line() {
    stopReaderThread();
    if (readerWake >= 0) ::close(readerWake);
  }

  void stopReaderThread() {
    stopReader = true;
    if (reader.joinable()) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(readerWake, &one, sizeof one);
      reader.join();
    }
    stopReader = false;
  }
};

Line& line() {
  pty();  // made first, so that it outlives the reader thread that Line's end stops
  static Line l;
  return l;
}

void echo(unsigned char c) {
  if (pty().master >= 0) {
    [[maybe_unused]] ssize_t n = ::write(pty().master, &c, 1);
  }
}

// The tty driver's receive interrupt: the hook decides per character, the ring keeps the rest.
void receiveAtInterrupt(const unsigned char* bytes, std::size_t count) {
  Line& l = line();
  for (std::size_t i = 0; i < count; ++i) {
    int c = bytes[i];
    if (l.hook != nullptr && l.hook(l.hookArg, c) != 0) continue;
    int n = l.rxCount.load();
    if (n >= kRxCapacity) {
      ++l.settings.overruns;
      continue;
    }
    l.rx[(l.rxHead + n) % kRxCapacity] = static_cast<unsigned char>(c);
    l.rxCount.store(n + 1);
    if (l.settings.options & kOptEcho) echo(static_cast<unsigned char>(c));
  }
}

// Reads the client's bytes as they come and hands each batch to the receive interrupt. It takes
// no more than the ring can hold, so a client that sends faster than the controller reads is held
// back by the pseudo-terminal instead of losing bytes.
// A pseudo-terminal does not tell whether a client holds its far end, so a client counts as
// connected from its first byte until it has been silent this long (longer than any idle limit of
// the controller's protocols): meanwhile virtual time is paced to the client's.
constexpr auto kClientSilence = std::chrono::seconds(30);
// The reader waits for the client's bytes this long at a time (a stop wakes it at once): it looks
// this often whether its emulator has ended, and the client's silence is measured to it. An idle
// line then costs the host a wake-up a tenth of a second, not one each few milliseconds.
constexpr int kReaderLookMs = 100;

void readerLoop(std::shared_ptr<Kernel> k) {
  Line& l = line();
  unsigned char buffer[256];
  bool client = false;
  auto lastHeard = std::chrono::steady_clock::now();
  struct Gone {
    std::shared_ptr<Kernel>& k;
    bool& client;
    ~Gone() {
      if (client) k->outsidePeer(-1);
    }
  } gone{k, client};
  while (!l.stopReader && !k->stopping) {
    if (client && std::chrono::steady_clock::now() - lastHeard > kClientSilence) {
      client = false;
      k->outsidePeer(-1);
    }
    int room = kRxCapacity - l.rxCount.load() - l.inFlight.load();
    // A full ring is looked at again after a little while; otherwise the client's bytes wake it.
    pollfd p[2] = {{l.readerWake, POLLIN, 0}, {pty().master, POLLIN, 0}};
    const bool listening = room > 0;
    const int ready = ::poll(p, listening ? 2 : 1, listening ? kReaderLookMs : 5);
    if (p[0].revents & POLLIN) {
      std::uint64_t count;
      [[maybe_unused]] ssize_t r = ::read(l.readerWake, &count, sizeof count);
    }
    if (ready <= 0 || !listening || (p[1].revents & POLLIN) == 0) {
      // No client on the other side (the master then reports a hang-up at once): wait a little
      // instead of spinning.
      if (listening && p[1].revents != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    ssize_t n = ::read(pty().master, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(room)));
    if (n <= 0) continue;
    lastHeard = std::chrono::steady_clock::now();
    if (!client) {
      client = true;
      k->outsidePeer(1);
    }
    l.inFlight += static_cast<int>(n);
    auto batch = std::make_shared<std::string>(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
    k->raiseAt(k->nowNs(), "tyCo0 receive", [batch] {
      receiveAtInterrupt(reinterpret_cast<const unsigned char*>(batch->data()), batch->size());
      line().inFlight -= static_cast<int>(batch->size());
    });
  }
}

// Needs l.mu. A port left open by an emulator that has ended starts afresh.
void adoptKernel(Line& l, Kernel* k) {
  if (l.owner == k) return;
  l.stopReaderThread();
  l.handles.clear();
  l.owner = k;
  l.ownerRef = k->shared_from_this();
  int key = intLock();
  l.rxHead = 0;
  l.rxCount = 0;
  l.inFlight = 0;
  l.hook = nullptr;
  l.hookArg = 0;
  l.settings = SerialLineSettings{};
  intUnlock(key);
}

bool validHandle(int handle) {
  Line& l = line();
  std::lock_guard g(l.mu);
  Kernel* k = kernelOrNull();
  return k != nullptr && l.owner == k &&
         std::find(l.handles.begin(), l.handles.end(), handle) != l.handles.end();
}

void flushReceive() {
  Line& l = line();
  if (pty().master >= 0) ::tcflush(pty().master, TCIFLUSH);
  int key = intLock();
  l.rxHead = 0;
  l.rxCount = 0;
  intUnlock(key);
}

}  // namespace

int ttyOpen(const char* name, int) {
  Kernel* k = kernelOrNull();
  if (k == nullptr || name == nullptr || std::strcmp(name, kDeviceName) != 0) {
    errnoSet(ENOENT);
    return ERROR;
  }
  Line& l = line();
  std::lock_guard g(l.mu);
  adoptKernel(l, k);
  if (l.handles.empty()) {
    // What the client sent while the port was closed never reached the controller.
    flushReceive();
    if (pty().master >= 0) l.reader = std::thread(readerLoop, l.ownerRef);
  }
  int handle = l.nextHandle++;
  if (l.nextHandle > kFirstHandle + 0x3fff) l.nextHandle = kFirstHandle;
  l.handles.push_back(handle);
  l.settings.opens = static_cast<int>(l.handles.size());
  return handle;
}

STATUS ttyClose(int handle) {
  Line& l = line();
  std::lock_guard g(l.mu);
  auto it = std::find(l.handles.begin(), l.handles.end(), handle);
  if (l.owner != kernelOrNull() || it == l.handles.end()) {
    errnoSet(EBADF);
    return ERROR;
  }
  l.handles.erase(it);
  l.settings.opens = static_cast<int>(l.handles.size());
  if (l.handles.empty()) l.stopReaderThread();
  return OK;
}

int ttyRead(int handle, void* buffer, int length) {
  hostCallPoint();
  if (!validHandle(handle) || length < 0 || (buffer == nullptr && length > 0)) {
    errnoSet(EBADF);
    return ERROR;
  }
  Line& l = line();
  auto* out = static_cast<unsigned char*>(buffer);
  int key = intLock();
  int n = std::min(length, l.rxCount.load());
  for (int i = 0; i < n; ++i) out[i] = l.rx[(l.rxHead + i) % kRxCapacity];
  l.rxHead = (l.rxHead + n) % kRxCapacity;
  l.rxCount -= n;
  intUnlock(key);
  return n;
}

int ttyWrite(int handle, const void* buffer, int length) {
  hostCallPoint();
  if (!validHandle(handle) || length < 0 || (buffer == nullptr && length > 0)) {
    errnoSet(EBADF);
    return ERROR;
  }
  const int master = pty().master;
  if (master < 0) return length;  // nothing attached to the line
  const auto* bytes = static_cast<const char*>(buffer);
  int sent = 0;
  bool drained = false;
  while (sent < length) {
    ssize_t n = ::write(master, bytes + sent, static_cast<std::size_t>(length - sent));
    if (n > 0) {
      sent += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    if (waitHostFd(master, POLLOUT, kLineFullWaitNs) == WaitResult::Ready) continue;
    // Nobody reads the line: on a wire these bytes would be gone already. Make room once.
    if (drained) break;
    ::tcflush(pty().slave, TCIFLUSH);
    drained = true;
  }
  return sent;
}

int ttyIoctl(int handle, int request, std::intptr_t argument) {
  hostCallPoint();
  if (!validHandle(handle)) {
    errnoSet(EBADF);
    return ERROR;
  }
  Line& l = line();
  auto* word = reinterpret_cast<int*>(argument);
  int key = intLock();
  int result = OK;
  switch (request) {
    case kFioNRead:
      if (word) *word = l.rxCount.load(); else result = ERROR;
      break;
    case kFioFlush:
      intUnlock(key);
      flushReceive();
      key = intLock();
      break;
    case kFioSetOptions:
      l.settings.options = static_cast<int>(argument);
      break;
    case kFioGetOptions:
      result = l.settings.options;
      break;
    case kFioBaudRate:
      if (argument > 0) l.settings.baud = static_cast<int>(argument); else result = ERROR;
      break;
    case kFioProtoHook:
      l.hook = reinterpret_cast<TyRdHook>(argument);
      break;
    case kFioProtoArg:
      l.hookArg = argument;
      break;
    case kSioHwOptsSet:
      l.settings.hwOptions = static_cast<int>(argument);
      break;
    case kSioHwOptsGet:
      if (word) *word = l.settings.hwOptions; else result = ERROR;
      break;
    case kSioBoardSerial:
      l.settings.boardMode = static_cast<int>(argument);
      break;
    default:
      result = ERROR;
      break;
  }
  intUnlock(key);
  if (result == ERROR) errnoSet(EINVAL);
  return result;
}

void ttyRs485Enable(bool on) {
  int key = intLock();
  line().settings.rs485 = on;
  intUnlock(key);
}

const char* serialPortPath() { return pty().path; }

void serialLineReceive(const void* bytes, std::size_t count) {
  if (bytes == nullptr || count == 0) return;
  if (intContext()) {
    receiveAtInterrupt(static_cast<const unsigned char*>(bytes), count);
    return;
  }
  Emulator* emu = Emulator::instance();
  if (emu == nullptr) return;
  auto batch = std::make_shared<std::string>(static_cast<const char*>(bytes), count);
  emu->raiseAt(emu->nowNs(), "line receive", [batch] {
    receiveAtInterrupt(reinterpret_cast<const unsigned char*>(batch->data()), batch->size());
  });
}

SerialLineSettings serialLineSettings() {
  int key = intLock();
  SerialLineSettings s = line().settings;
  intUnlock(key);
  return s;
}

}  // namespace vx
