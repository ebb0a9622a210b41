// Whether the host program runs with real-time priority: the emulated controller keeps its
// timing best when the host schedules it ahead of ordinary work (e.g. started under chrt).
#pragma once
#include <string>

// The start line for a scheduling policy and priority, with its newline.
std::string schedulingLine(int policy, int priority);
// The start line for the calling thread.
std::string currentSchedulingLine();
