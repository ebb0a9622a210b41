// The release schedule of the five rate groups, one 5 ms tick at a time: which groups the tick
// releases, the I/O gathers served right after their releases and the speed inputs filtered once
// all are released, and the moves that open a released group's frame. The master clock runs it
// with the group tasks; a test rig runs it with the groups' passes on its own thread, so that both
// release, gather and move alike.
#pragma once
#include <cstdint>

// What a host does with the schedule's releases.
class ReleaseHost {
 public:
  // Group g (0 = 10 ms .. 4 = 160 ms) is released: its counter reloaded, its watchdog byte
  // advanced and the move flags of every faster group towards it set. The group's gather follows.
  virtual void release(int group) = 0;
  // Group g's counter was counted down and the group is not released; `ticksLeft` is above 0.
  virtual void countedDown(int /*group*/, std::int32_t /*ticksLeft*/) {}

 protected:
  ~ReleaseHost() = default;
};

// Every group's frame counter to its first count, as the groups' creation sets it.
void SetFirstFrameCounts();

// One tick: for the groups 10 ms first, the frame counter counted down; a group whose counter runs
// out is released and, for the 10 and 20 ms groups, its I/O gathered at once. The speed inputs are
// filtered after the last group. Nothing here runs a group: the host runs the released ones
// afterwards, fastest first.
void ReleaseTick(ReleaseHost& host);

// The moves that open a frame of group g: towards each slower group in turn, when the pair's move
// flag is set, the pair's mover, then the flag cleared.
void RunFrameMoves(int group);
