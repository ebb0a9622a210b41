// A task's own stack and saved registers. Every task of the emulated CPU is a fibre of the one host
// thread that runs the CPU, switched by the scheduler: no host thread waits, spins or wakes for a
// task switch, so the controller costs the host what it computes.
#pragma once
#include <cstddef>

namespace vx {

class Fibre {
 public:
  using Entry = void (*)(void*);

  // The host thread's own stack (the root task).
  Fibre() = default;
  ~Fibre();
  Fibre(const Fibre&) = delete;
  Fibre& operator=(const Fibre&) = delete;

  // A fresh fibre that calls entry(arg) when first switched to, on a stack of at least stackBytes
  // that ends in a guard page, so an overflow stops the process instead of corrupting a neighbour.
  // entry never returns: it switches away for good. False when no stack could be had.
  bool create(std::size_t stackBytes, Entry entry, void* arg);

  // Switches from this fibre, which must be the running one, to `to`; returns when some fibre
  // switches back to this one. finished: this fibre never runs again and its stack may be freed.
  void switchTo(Fibre& to, bool finished = false);

  // Called first thing by an entry function: completes the switch that started the fibre.
  void started();

  // The destructor leaves the stack mapped: host work that a task abandoned in the middle of its
  // work began off the CPU may still write into its frames.
  void abandon() { abandoned_ = true; }

  // Gives the stack back to the host, before the fibre goes: it never runs again, the CPU has left
  // it for good, and nothing writes into its frames any more.
  void release();

  std::size_t stackBytes() const { return stackSize_; }

 private:
  void arrived();

  void* sp_ = nullptr;
  void* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  const void* stackLow_ = nullptr;  // the usable stack, for the sanitizers
  std::size_t stackSize_ = 0;
  void* fakeStack_ = nullptr;
  bool abandoned_ = false;
  bool leftMidway_ = false;  // last left by a switch that was not its task's end
};

// The smallest stack a task gets, whatever it declares: our host code (formatting, sockets, the
// standard library) needs more than a controller task declares, and more again under sanitizers.
std::size_t minimumTaskStack();

}  // namespace vx
