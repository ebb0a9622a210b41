// The start of the application as one ordered plan, which the controller's start and every test rig
// follow: the store to its start values; the platform (EE tunables, devices, hardware check,
// housekeeping tasks); the controller's own I/O; the names bound; the rate groups' counters and
// tasks; the runtime blocks' records around the folders' memory; the blocks' start states group by
// group, the device tasks right after the 10 ms group's; the ports; the communications. A host
// runs the stages of what it has and leaves the others out, never reordering them.
#pragma once
#include <cstdint>

// What a host has besides the application's store. The controller has all of it; a sheet test's
// bare store none.
enum StartHostParts : std::uint32_t {
  // Tasks, heap and host sockets: the folders' memory, device tasks and communications start.
  kHostPlatform = 1u << 0,
  // The board behind the drivers: the controller's own I/O starts.
  kHostBoard = 1u << 1,
  // The five rate-group tasks and their execution-time records, which the master clock releases.
  // A rig that runs the passes itself has none.
  kHostGroupTasks = 1u << 2,
  // The controller's own platform: the EE file, the device table, the hardware check, the
  // housekeeping tasks, the serial port, the check that every device block has its code, the save
  // of changed tunables.
  kHostController = 1u << 3,
  kHostEverything = kHostPlatform | kHostBoard | kHostGroupTasks | kHostController,
};

// Runs the plan's stages for the host's parts, in order: 0, or -1 when a stage failed. A failure
// of block start-up holds the rate-group tasks back after the start barrier (RgFramesHeld); a
// folder's memory not taken leaves out the rest of block start-up as well, so that no block gets a
// start state and no task is created that could use what is missing.
[[nodiscard]] std::int32_t RunStartPlan(std::uint32_t hostParts);
