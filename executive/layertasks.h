// Tasks a folder above the executive starts with the application (from a StartTasks hook) and
// deletes at the stop (from a StopTasks hook): created and resumed in table order, ids kept where
// the table says.
#pragma once
#include <cstdint>
#include <span>

#include "image/vxtypes.h"
#include "platform/qmosproc.h"

struct LayerTask {
  QMOS_TaskEntry entry;
  int stackBytes;
  int priority;
  const char* name;
  vx::TASK_ID* id;  // 0 while the task does not exist
};

// 0, or -1 when any task could not be created (the others are started all the same).
[[nodiscard]] std::int32_t StartLayerTasks(std::span<const LayerTask> tasks);
// Always 0.
std::int32_t StopLayerTasks(std::span<const LayerTask> tasks);

// The body of a task whose owner's work is not built yet: it does what the real one does first
// (waits for the start barrier, or not) and then rests for good.
[[noreturn]] void RestAsStandIn(bool waitForStart);
