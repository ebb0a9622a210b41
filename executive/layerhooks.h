// The points of start and stop at which the folders above the executive (drivers, CAN, Modbus,
// service, logs, and the application's own stand-ins) join in. The executive never names them:
// each installs its hooks once, before the first start, and the executive runs whatever is
// installed at each point, in install order.
#pragma once
#include <cstdint>
#include <span>

enum class LayerStage : std::uint8_t {
  BindWords,     // rate-group task creation: the words a folder reads or fills, bound by name
  StartIo,       // init_io: the controller's own I/O to its start state
  AllocateMemory,  // block start-up, between the two wirings of the runtime records: the memory
                   // a folder's tasks work in (a failure fails the start)
  StartTasks,    // block start-up, with the 10 ms group's blocks: the device tasks
  FreeRun,       // the 10 ms task, as it first runs: the application's free-running tasks
  Gather10,      // each 10 ms release, before the group runs: the I/O gathers
  Gather20,      // each 20 ms release
  Serve10,       // the 10 ms task, before its pieces: the CAN networks it serves
  Serve20,       // the 20 ms task, before its pieces
  PassTail10,    // the 10 ms group's last piece, its unit-delay inputs staged and their outputs not
                 // yet set: the cyclic transmit PDOs of the remote actuator units
  PassEnd10,     // each group's task, resumed after its pass: sampling the frame just ended
  PassEnd20,
  PassEnd40,
  PassEnd80,
  PassEnd160,
  StartComms,    // end of block start-up: protocol stacks, their ports and tasks
  StartRefused,  // a start that failed: what must not stay open
  LeaveOperational,  // tRGEnd, while this controller leads: the networks to pre-operational
  StopFreeRun,   // tRGEnd, releasing the memory, first: the tasks of FreeRun
  StopNetworks,  // tRGEnd, releasing the memory: the nodes and the networks
  ReleaseMemory,  // tRGEnd, releasing the memory, once the application's tasks are stopped: what
                  // AllocateMemory took
  StopTasks,     // tRGEnd, releasing the memory: the tasks of StartTasks
  StopComms,     // tRGEnd, after the memory is released: protocol tasks and connections
  MasterLost,    // the slip monitor, once a controller neither leads nor has a backup
  ControlRestart,  // the housekeeping task, when an I/O lock a request asked for ends
  Count,
};

// 0, or nonzero for a failure the stage reports (a start stage then fails the start).
using LayerHook = std::int32_t (*)();

inline constexpr int kLayerHooksPerStage = 16;

// False when the stage is full or `hook` is null; installing the same hook twice keeps one.
[[nodiscard]] bool InstallLayerHook(LayerStage stage, LayerHook hook);
// A folder's hooks as one table; false when any was refused.
struct LayerHookEntry {
  LayerStage stage;
  LayerHook hook;
};
[[nodiscard]] bool InstallLayerHooks(std::span<const LayerHookEntry> entries);
// Runs every hook of the stage, even after a failure: 0, or -1 when any hook failed.
// Stages that nothing refuses (the passes, the stop, a refused start, the own I/O, a lost master)
// drop the result: each hook reports its own failure.
std::int32_t RunLayerHooks(LayerStage stage);
// How many hooks the stage holds.
[[nodiscard]] int LayerHookCount(LayerStage stage);
// Forgets every hook (tests that install their own).
void ClearLayerHooks();
