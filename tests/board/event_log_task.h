// The event log on the rig's disk, written by its task, for board tests that read its lines.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "logs/eventlog.h"
#include "tests/image/disk_fixture.h"
#include "tests/support/board_rig.h"

namespace board {

struct EventLogTask {
  std::filesystem::path folder = rig::config().appDir;
  vx::TASK_ID task = 0;

  // A fresh log, and its task through the start barrier that the rig has passed.
  void start() {
    std::filesystem::remove(folder / kEventLogName);
    ASSERT_EQ(StartEventLog(), 0);
    task = QMOS_CreateProcess(LogEventMonitor, 0x2000, 40, "LogEventMonitor", 0);
    static_cast<void>(QMOS_ResumeProcess(task));
    QMOS_SleepMillisec(1);
    static_cast<void>(QMOS_FlushSemaphore(app_inited));
  }
  void stop() {
    StopEventLog();
    static_cast<void>(QMOS_KillProcess(task));
  }
  // The lines that hold `part`, once the task has had its turn.
  std::vector<std::string> lines(const std::string& part) {
    QMOS_SleepMillisec(50);
    return disk_fixture::hostLinesWith(folder / kEventLogName, part);
  }
};

}  // namespace board
