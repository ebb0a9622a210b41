// The points at which the folders above the executive join its start and stop.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "executive/layerhooks.h"

namespace {

// The hooks append a letter to this shared string, so its final value shows which ran, how often
// and in what order. The hook table is global as well, so each test clears it before and after
// use.
std::string trace;
std::int32_t first() { return trace += 'a', 0; }
std::int32_t failing() { return trace += 'b', 5; }
std::int32_t last() { return trace += 'c', 0; }

TEST(LayerHooks, RunInInstallOrderOnceEachAndAFailureStillRunsTheRest) {
  ClearLayerHooks();
  trace.clear();
  EXPECT_TRUE(InstallLayerHook(LayerStage::StartComms, first));
  EXPECT_TRUE(InstallLayerHook(LayerStage::StartComms, failing));
  EXPECT_TRUE(InstallLayerHook(LayerStage::StartComms, last));
  EXPECT_TRUE(InstallLayerHook(LayerStage::StartComms, first)) << "installed again at the next start";
  EXPECT_EQ(LayerHookCount(LayerStage::StartComms), 3);
  // The hook's own result 5 is not passed on; the stage reports -1.
  EXPECT_EQ(RunLayerHooks(LayerStage::StartComms), -1);
  EXPECT_EQ(trace, "abc");
  EXPECT_EQ(RunLayerHooks(LayerStage::StopComms), 0) << "a stage nobody joined";
  EXPECT_FALSE(InstallLayerHook(LayerStage::StopComms, nullptr));
  // Count is the end marker of the stages and is refused as one.
  EXPECT_FALSE(InstallLayerHook(LayerStage::Count, first));
  EXPECT_EQ(RunLayerHooks(LayerStage::Count), -1);
  ClearLayerHooks();
}

// Distinct hooks, one more than a stage holds.
template <int N>
std::int32_t numbered() {
  return N;
}
// Each N gives a different function, needed because installing the same hook again adds no entry.
template <int... N>
int installAll(std::integer_sequence<int, N...>) {
  return (int{InstallLayerHook(LayerStage::StopTasks, numbered<N>)} + ...);
}

TEST(LayerHooks, AFullStageRefusesTheNextHook) {
  ClearLayerHooks();
  // One attempt too many is made, and the sum of accepted ones equals the capacity.
  EXPECT_EQ(installAll(std::make_integer_sequence<int, kLayerHooksPerStage + 1>()), kLayerHooksPerStage);
  EXPECT_EQ(LayerHookCount(LayerStage::StopTasks), kLayerHooksPerStage);
  ClearLayerHooks();
}

}  // namespace
