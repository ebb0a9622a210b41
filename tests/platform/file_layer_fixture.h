// A booted emulator over a fresh disk, with the console and the application events captured.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/emulator.h"
#include "platform/appevent_link.h"
#include "tests/image/disk_fixture.h"

namespace file_layer {

// Boots an emulator on a temporary disk for each test and gathers console text in a member and
// application events in this shared list.
inline std::vector<std::pair<std::uint32_t, std::string>> events;

inline int captureEvent(std::uint32_t code, const char* text) {
  events.emplace_back(code, text);
  return 1;
}

struct FileLayer : ::testing::Test {
  disk_fixture::TempDisk disk;
  // Must stay below disk: members are built in order, and config() needs the disk. Destruction
  // runs in reverse, so the emulator goes first.
  vx::Emulator emu{disk.config()};
  std::string console;

  void SetUp() override {
    emu.setConsole([this](std::string_view text) { console += text; });
    events.clear();
    SetAppEventSender(captureEvent);
  }
  void TearDown() override { SetAppEventSender(nullptr); }

  std::filesystem::path app(const char* name) const { return disk.apps / name; }
};

}  // namespace file_layer
