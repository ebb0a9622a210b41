// Task stacks: at least the size a task declares, and an overflow stops the process loudly.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "image/emulator.h"
#include "image/kernel.h"

namespace {

// Uses about depth * 64 KiB of stack; the frames are written so none can be left out.
__attribute__((noinline)) std::size_t deep(int depth) {
  volatile char frame[64 * 1024];
  std::memset(const_cast<char*>(frame), depth, sizeof frame);
  return depth <= 0 ? frame[0] : frame[depth % sizeof frame] + deep(depth - 1);
}

int deepTask(std::intptr_t depth, std::intptr_t done, std::intptr_t, std::intptr_t, std::intptr_t,
                       std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) {
  deep(static_cast<int>(depth));
  *reinterpret_cast<bool*>(done) = true;
  return 0;
}

TEST(TaskStack, ADeclaredLargeStackIsThereWhole) {
  vx::Emulator emu;
  bool done = false;
  // 24 MiB declared, 20 MiB used: far beyond the smallest stack a task gets.
  ASSERT_NE(vx::taskSpawn("tDeep", 50, 0, 24u << 20, deepTask, 320, reinterpret_cast<std::intptr_t>(&done)), vx::ERROR);
  vx::taskDelay(1);
  EXPECT_TRUE(done);
}

TEST(TaskStackDeathTest, AnOverflowStopsTheProcessInsteadOfCorruptingANeighbour) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        vx::Emulator emu;
        bool done = false;
        vx::taskSpawn("tOverflow", 50, 0, 64u << 10, deepTask, 1 << 20, reinterpret_cast<std::intptr_t>(&done));
        vx::taskDelay(1);
      },
      "");
}

}  // namespace
