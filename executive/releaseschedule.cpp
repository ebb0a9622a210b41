/*
 * Counts the rate groups down each tick and passes data between them: a release flags the moves
 * from every faster group, and that group's next frame runs and clears them.
 */
#include "executive/releaseschedule.h"

#include "data/appcode.h"
#include "executive/iohooks.h"
#include "executive/layerhooks.h"
#include "executive/masterclock.h"

static_assert(kGroupCount == kRateGroups);

void SetFirstFrameCounts() {
  for (const RateGroupWords& w : kRateGroupWords) *w.frameCount = w.firstCount;
}

void ReleaseTick(ReleaseHost& host) {
  for (int g = 0; g < kGroupCount; ++g) {
    const RateGroupWords& w = kRateGroupWords[g];
    if (--*w.frameCount > 0) {
      host.countedDown(g, *w.frameCount);
      continue;
    }
    // Releasing group 2 sets [0][2] and [1][2]; group 0 has no faster group and sets none.
    for (int f = 0; f < g; ++f) *kMoveFlags[f][g] = 1;
    *w.frameCount = w.reload;
    ++*w.watchdog;
    host.release(g);
    if (g == 0) RunLayerHooks(LayerStage::Gather10);
    if (g == 1) RunLayerHooks(LayerStage::Gather20);
  }
  IoPass();
}

void RunFrameMoves(int group) {
  for (int s = group + 1; s < kGroupCount; ++s) {
    std::uint32_t* flag = kMoveFlags[group][s];
    if (*flag == 0) continue;
    // A pair without a mover still has its flag cleared.
    if (PieceFn mover = _rg_movers[group][s]) mover();
    *flag = 0;
  }
}
