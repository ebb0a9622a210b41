// The serial port's settings on sheet CNFG_SIO: the tunables of block COMM1_PORT are the words the
// start-up and the housekeeping task apply to the serial device, one change a call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "executive/appinit.h"
#include "image/emulator.h"
#include "tests/support/harness.h"
#include "tests/support/serial_recorder.h"

namespace {

using Calls = SerialControlRecorder::Calls;

struct SerialSettings : ::testing::Test {
  vx::Emulator emu;
  SerialControlRecorder serial;
  void SetUp() override {
    for (std::uint32_t& copy : CNFG_SIO_COMM1_PORT_3590Temps) copy = 0;
  }
};

// Each setting written by its full name reaches the device with its own control code; the flush
// request, a boolean, asks for the flush.
TEST_F(SerialSettings, EachSettingOfTheSheetReachesTheSerialPort) {
  AppHarness app;
  struct Case {
    const char* field;
    std::int32_t value;
    std::int32_t code;
  };
  const Case cases[] = {
      {"BAUD", 9, 0}, {"BITS", 2, 1},    {"STOP", 1, 2},    {"PARITY", 3, 3},  {"MODE", 1, 4},
      {"FLOW", 2, 5}, {"ECHO", 1, 6},    {"ENDLINE", 2, 7}, {"IGNCR", 2, 8},   {"DRIVER", 1, 14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field);
    app.setInt(std::string("CNFG_SIO.COMM1_PORT.") + k.field, k.value);
    CheckTTYControlPrams();
    EXPECT_EQ(serial.take(), (Calls{{k.code, k.value}}));
  }
  app.setBool("CNFG_SIO.COMM1_PORT.P_FLUSH", true);
  CheckTTYControlPrams();
  EXPECT_EQ(serial.take(), (Calls{{16, 0}}));
}

// The start applies the sheet's values, every setting then line mode.
TEST_F(SerialSettings, TheStartAppliesTheSheetsValues) {
  AppHarness app;
  app.setInt("CNFG_SIO.COMM1_PORT.BAUD", 12);
  app.setInt("CNFG_SIO.COMM1_PORT.PARITY", 2);
  sio_control(1);
  EXPECT_EQ(serial.take(), (Calls{{0, 12}, {1, 0}, {2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {14, 0}, {15, 1}}));
}

}  // namespace
