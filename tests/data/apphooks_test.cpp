/*
 * Checks that the display calls reach the serial driver's control function with a code and two
 * values, and that the other hooks have no effect beyond a cleared flag or a zero result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "data/apphooks.h"
#include "platform/qmiodev.h"

namespace {

// Three entries a call: clear_line(1, 3) adds 13, 3, 0.
std::vector<std::intptr_t> seen;

std::int32_t recordControl(DevTabEntry*, std::int32_t code, std::intptr_t value, std::intptr_t value2) {
  seen.insert(seen.end(), {code, value, value2});
  return 7;
}

TEST(AppHooks, DisplayControlGoesToTheDevice) {
  DevDriver driver;
  driver.cntl = recordControl;
  QMIO_devRegisterDriver(DevFamily::Serial, driver);
  init_devs();
  seen.clear();
  EXPECT_EQ(clear_line(1, 3), 7);
  EXPECT_EQ(clear_screen(1), 7);
  EXPECT_EQ(gotoxy(1, 4, 5), 7);
  EXPECT_EQ(seen, (std::vector<std::intptr_t>{13, 3, 0, 12, 0, 0, 11, 4, 5}));
  EXPECT_EQ(gotoxy(10, 1, 1), QMIO_REFUSED);
  // Puts an empty driver back, so that recordControl does not stay registered after this test.
  QMIO_devRegisterDriver(DevFamily::Serial, DevDriver{});
  init_devs();
}

TEST(AppHooks, TheOthersDoNothing) {
  tunable_print = 5;
  _check_service_print();
  EXPECT_EQ(tunable_print, 0);
  EXPECT_EQ(GenRedundantCRC(3), 0);
  _load_conf_values();
  init_service();
  char buffer[16] = {};
  UnpackRG10Data(buffer, sizeof buffer);
}

}  // namespace
