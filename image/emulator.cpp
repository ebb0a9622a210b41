// The host side of the kernel emulator: construction, simulation interface and services.
#include "image/emulator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "image/console.h"
#include "image/kernel_core.h"

namespace vx {
namespace {
// Carries calls from the host program and tests to the one Kernel behind the Emulator object. The
// constructor boots that kernel before it publishes the object through liveEmulator, and the
// destructor withdraws it before shutting the kernel down. Hooks and symbols kept in the kernel
// are stored under its mutex, while spawn and consume pass straight through. The free functions at
// the end find the kernel themselves, so they need no Emulator at hand.
Emulator* liveEmulator = nullptr;
std::uint64_t emulatorsStarted = 0;
}  // namespace

Emulator::Emulator(EmulatorConfig config) {
  // Checked before heapConfigure, which would otherwise act on the heap the living emulator uses.
  if (kernelOrNull()) {
    static_cast<void>(consoleFlush(kConsoleEndWaitMs));  // what the run showed, then why it ends
    std::fprintf(stderr, "kernel emulator: only one emulator may live at a time\n");
    std::abort();
  }
  heapConfigure(config.heapBytes);
  // An allocation filter set while no emulator lived must not fail allocations of this boot.
  heapSetFault(nullptr);
  kernel_ = std::make_shared<Kernel>(std::move(config));
  kernel_->bootRoot();
  liveEmulator = this;
  serial_ = ++emulatorsStarted;
}

Emulator::~Emulator() {
  liveEmulator = nullptr;
  kernel_->shutdown();
  heapSetFault(nullptr);
  // What the run showed is on the console before its caller looks or goes on.
  static_cast<void>(consoleFlush(kConsoleEndWaitMs));
}

Emulator* Emulator::instance() { return liveEmulator; }

// The reference points into the kernel, so it must not be kept past the emulator.
const EmulatorConfig& Emulator::config() const { return kernel_->cfg; }

Kernel& Emulator::kernel() { return *kernel_; }

std::int64_t Emulator::nowNs() const { return kernel_->nowNs(); }

int Emulator::outsidePeers() const { return kernel_->outsidePeers.load(); }

TASK_ID Emulator::spawn(const char* name, int priority, std::function<void()> body) {
  return kernel_->spawn(name, priority, VX_FP_TASK, 0, std::move(body));
}

void Emulator::consume(std::int64_t ns) { kernel_->consume(ns); }

bool Emulator::raiseAt(std::int64_t atNs, std::string name, std::function<void()> handler) {
  return kernel_->raiseAt(atNs, std::move(name), std::move(handler));
}

void Emulator::grantTime(std::int64_t untilNs) {
  {
    std::lock_guard g(kernel_->mu);
    // A grant never moves back: after 500, a late grant of 300 leaves 500.
    kernel_->grantNs = std::max(kernel_->grantNs, untilNs);
  }
  // Called once the lock's scope has ended, so the CPU thread does not wake only to block on the
  // mutex.
  kernel_->wakeCpu();
}

void Emulator::addSymbol(const std::string& name, void* address) {
  std::lock_guard g(kernel_->mu);
  // A name added twice keeps the later address.
  kernel_->symbols[name] = address;
}

void Emulator::removeSymbol(const std::string& name) {
  std::lock_guard g(kernel_->mu);
  kernel_->symbols.erase(name);
}

void Emulator::setConsole(std::function<void(std::string_view)> sink) {
  std::lock_guard g(kernel_->mu);
  kernel_->console = std::move(sink);
}

void Emulator::setSpawnFault(std::function<bool(const char*)> fails) {
  std::lock_guard g(kernel_->mu);
  kernel_->spawnFault = std::move(fails);
}

void Emulator::setAllocFault(std::function<bool(std::size_t)> fails) { heapSetFault(std::move(fails)); }

void Emulator::setRtcHook(std::function<int(const std::tm&)> hook) {
  std::lock_guard g(kernel_->mu);
  kernel_->rtcHook = std::move(hook);
}

void Emulator::enableTrace(bool on) {
  std::lock_guard g(kernel_->mu);
  kernel_->tracing = on;
}

void Emulator::traceMark(std::string_view text) {
  std::lock_guard g(kernel_->mu);
  kernel_->traceLine("mark " + std::string(text));
}

std::vector<std::string> Emulator::trace() const {
  std::lock_guard g(kernel_->mu);
  // Copied under the lock, so the caller can read it while tracing goes on.
  return kernel_->traceLines;
}

void runOffCpu(const std::function<void()>& work) {
  if (Kernel* k = kernelOfCaller())
    k->runOffCpu(work);
  else
    work();
}

// Needs no kernel object, so it still works after the last emulator has ended.
void waitOffCpuWork() { Kernel::waitOffCpuWorkers(); }

void yieldPoint() {
  // Does nothing when there is no kernel.
  if (Kernel* k = kernelOrNull()) k->yieldPoint();
}

}  // namespace vx
