// The system log keeps what logMsg passes (and shows it on the console); QMGetTime gives the
// emulated time of day as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/chips.h"
#include "image/clocks.h"
#include "image/emulator.h"
#include "image/syslog.h"

namespace {

TEST(SystemLog, KeepsTheLatestTextsAndShowsThemOnTheConsole) {
  vx::Emulator emu;
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  vx::clearSystemLog();
  for (std::size_t i = 0; i < vx::kSystemLogLines + 2; ++i) vx::logMsg(("line " + std::to_string(i) + "\n").c_str());
  std::vector<std::string> kept = vx::systemLog();
  ASSERT_EQ(kept.size(), vx::kSystemLogLines);
  EXPECT_EQ(kept.front(), "line 2\n");
  EXPECT_EQ(kept.back(), "line " + std::to_string(vx::kSystemLogLines + 1) + "\n");
  EXPECT_NE(console.find("line 0\nline 1\n"), std::string::npos);
}

TEST(SystemLog, TimeTextFollowsTheSetTimeOfDay) {
  vx::Emulator emu;
  char text[vx::kTimeTextBytes];
  vx::QMGetTime(text);
  EXPECT_STREQ(text, "2020/01/01 00:00:00");
  timespec t{1'711'639'154, 0};  // 2024-03-28 15:19:14
  ASSERT_EQ(vx::clock_settime(CLOCK_REALTIME, &t), 0);
  vx::QMGetTime(text);
  EXPECT_STREQ(text, "2024/03/28 15:19:14");
}

}  // namespace
