// The controller's console: what reaches it is text, whatever the format put in.
#include <gtest/gtest.h>

#include <string>

#include "image/board.h"
#include "image/emulator.h"

namespace {

TEST(Console, LinesCarryNoNulBytes) {
  vx::Emulator emu;
  std::string console;
  emu.setConsole([&](std::string_view text) { console += text; });
  vx::printf("Closed.%c%c\n", 0, 0);
  vx::printf("%c%s%c\n", 0, std::string(2000, 'x').c_str(), 0);
  EXPECT_EQ(console, "Closed.\n" + std::string(1022, 'x'));
}

}  // namespace
