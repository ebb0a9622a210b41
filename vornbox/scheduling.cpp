/*
 * Turns a thread's scheduling policy and priority into one printable line; only SCHED_FIFO and
 * SCHED_RR count as real-time.
 */
#include "vornbox/scheduling.h"

#include <pthread.h>
#include <sched.h>

#include <cstring>

std::string schedulingLine(int policy, int priority) {
  const char* name = policy == SCHED_FIFO ? "SCHED_FIFO" : policy == SCHED_RR ? "SCHED_RR" : nullptr;
  if (name == nullptr) return "vornbox: no real-time priority (normal scheduling)\n";
  return std::string("vornbox: real-time priority: ") + name + " " + std::to_string(priority) + "\n";
}

std::string currentSchedulingLine() {
  int policy = 0;
  sched_param param{};
  // The pthread call returns its error number instead of setting errno, so strerror takes err.
  const int err = pthread_getschedparam(pthread_self(), &policy, &param);
  if (err != 0) return std::string("vornbox: scheduling policy unknown (") + std::strerror(err) + ")\n";
  return schedulingLine(policy, param.sched_priority);
}
