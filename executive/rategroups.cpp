#include "executive/rategroups.h"

#include "data/appcode.h"
#include "executive/appmain.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"
#include "executive/releaseschedule.h"
#include "executive/runwords.h"
#include "executive/taskstats.h"
#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

std::uint32_t AllRgExecuted = 0;
std::uint32_t RGSuspendValues[10] = {};
std::uint32_t SuspendLogTime[4] = {};
std::uint32_t RgFramesHeld = 0;

namespace {

static_assert(kGroupCount == kRateGroups);

struct TaskRow {
  QMOS_TaskEntry entry;
  int stackBytes;
  int priority;
  LayerStage passEnd;
};
const TaskRow kTasks[kGroupCount] = {
    {_R10_TASK, 36096, 11, LayerStage::PassEnd10},  {_R20_TASK, 33820, 12, LayerStage::PassEnd20},
    {_R40_TASK, 33464, 13, LayerStage::PassEnd40},  {_R80_TASK, 33684, 14, LayerStage::PassEnd80},
    {_R160_TASK, 45176, 15, LayerStage::PassEnd160},
};

// --- frames ---

// The CAN networks served at the frame's start (installed by the CAN stack).
void serveNetworks(int g) {
  if (g == 0) RunLayerHooks(LayerStage::Serve10);
  if (g == 1) RunLayerHooks(LayerStage::Serve20);
}

void runPieces(int g) {
  const PieceFn* pieces = _rg_pieces[g];
  for (std::int32_t i = 0; i < _rg_piece_count[g]; ++i) {
    // A faster group released by an interrupt in the meantime runs here, between two pieces.
    vx::yieldPoint();
    pieces[i]();
  }
}

[[noreturn]] void rateGroupTask(int g) {
  const RateGroupWords& w = kRateGroupWords[g];
  if (g == 0) _RGStartsFreerunThread();
  // The start releases every waiter at once and takes nothing back: the task goes on however the
  // wait ends.
  static_cast<void>(QMOS_WaitSemaphore(app_inited, -1));
  while (RgFramesHeld != 0) suspendSelf();
  for (;;) {
    RunFrameMoves(g);
    serveNetworks(g);
    runPieces(g);
    if (g == kGroupCount - 1) {
      if (AllRgExecuted == 0)
        AllRgExecuted = 1;
      else
        AllRgExecutedwMMM = 1;
    }
    EndTaskTimeForRG(w.statsSlot);
    ++*w.framesDone;
    suspendSelf();
    // Resumed by the next release: sample the frame just ended for the data logs.
    RunLayerHooks(kTasks[g].passEnd);
  }
}

}  // namespace

vx::TASK_ID CreateAllRgTasks() {
  SetFirstFrameCounts();
  for (int g = 0; g < kGroupCount; ++g) {
    const RateGroupWords& w = kRateGroupWords[g];
    *w.slipCount = 0;
    *w.pid = QMOS_CreateProcess(kTasks[g].entry, kTasks[g].stackBytes, kTasks[g].priority, w.taskName, 0);
  }
  return _R160_pid;
}

void _R10_TASK(std::intptr_t) { rateGroupTask(0); }
void _R20_TASK(std::intptr_t) { rateGroupTask(1); }
void _R40_TASK(std::intptr_t) { rateGroupTask(2); }
void _R80_TASK(std::intptr_t) { rateGroupTask(3); }
void _R160_TASK(std::intptr_t) { rateGroupTask(4); }

void _RGStartsFreerunThread() {
  RunLayerHooks(LayerStage::FreeRun);
}

int _DeleteRateGroups() {
  int result = 0;
  for (const RateGroupWords& w : kRateGroupWords) {
    // A group whose task was never created has the id 0, which names the calling task.
    if (*w.pid != 0) result = QMOS_KillProcess(*w.pid);
    // Nothing may resume a deleted group's id again.
    *w.pid = 0;
  }
  return result;
}

void _SuspendRateGroups() {
  SuspendLogTime[1] = vx::QMGetTimer();
  // A group without a task has the id 0, which would name the calling task.
  for (int g = kGroupCount - 1, entry = 3; g >= 0; --g, ++entry) {
    const vx::TASK_ID pid = *kRateGroupWords[g].pid;
    RGSuspendValues[entry] = static_cast<std::uint32_t>(pid != 0 ? QMOS_SuspendProcess(pid) : 0);
  }
}
