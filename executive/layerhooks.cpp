/*
 * Keeps a small fixed table of functions for each stage and runs them in the order they were
 * installed. Stages out of range are refused through stageOf.
 */
#include "executive/layerhooks.h"

namespace {

constexpr int kStages = static_cast<int>(LayerStage::Count);

struct StageHooks {
  LayerHook hook[kLayerHooksPerStage];
  int count;
};
StageHooks hooks[kStages] = {};

StageHooks* stageOf(LayerStage stage) {
  int s = static_cast<int>(stage);
  return s >= 0 && s < kStages ? &hooks[s] : nullptr;
}

}  // namespace

bool InstallLayerHook(LayerStage stage, LayerHook hook) {
  StageHooks* h = stageOf(stage);
  if (h == nullptr || hook == nullptr) return false;
  // Checked before the capacity, so installing a hook again succeeds even in a full stage and does
  // not make it run twice.
  for (int i = 0; i < h->count; ++i)
    if (h->hook[i] == hook) return true;
  if (h->count == kLayerHooksPerStage) return false;
  h->hook[h->count++] = hook;
  return true;
}

bool InstallLayerHooks(std::span<const LayerHookEntry> entries) {
  bool all = true;
  // The &= does not short-circuit, so later entries are still installed after a refusal.
  for (const LayerHookEntry& e : entries) all &= InstallLayerHook(e.stage, e.hook);
  return all;
}

std::int32_t RunLayerHooks(LayerStage stage) {
  StageHooks* h = stageOf(stage);
  if (h == nullptr) return -1;
  std::int32_t result = 0;
  // A failing hook does not stop those after it; the result only records that one failed.
  for (int i = 0; i < h->count; ++i)
    if (h->hook[i]() != 0) result = -1;
  return result;
}

int LayerHookCount(LayerStage stage) {
  const StageHooks* h = stageOf(stage);
  return h ? h->count : 0;
}

void ClearLayerHooks() {
  for (StageHooks& h : hooks) h = {};
}
