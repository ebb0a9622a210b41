#include "executive/rategroups.h"

#include "data/appcode.h"
#include "executive/appmain.h"
#include "executive/iogather.h"
#include "executive/masterclock.h"
#include "executive/runwords.h"
#include "executive/taskstats.h"
#include "executive/tmp_clock_needs.h"
#include "image/board.h"
#include "image/emulator.h"
#include "image/kernel.h"
#include "platform/qmosproc.h"

std::uint32_t AllRgExecuted = 0;
vx::TASK_ID __MASTER_CHASS_TARN_12550pid = 0;
std::uint32_t RGSuspendValues[10] = {};
std::uint32_t SuspendLogTime[4] = {};
std::uint32_t RgFramesHeld = 0;

namespace {

static_assert(kGroupCount == kRateGroups);

struct TaskRow {
  QMOS_TaskEntry entry;
  int stackBytes;
  int priority;
  void (*populateDataLog)();
};
const TaskRow kTasks[kGroupCount] = {
    {_R10_TASK, 36096, 11, populate_R10Data_Log_Values},
    {_R20_TASK, 33820, 12, populate_R20Data_Log_Values},
    {_R40_TASK, 33464, 13, populate_R40Data_Log_Values},
    {_R80_TASK, 33684, 14, populate_R80Data_Log_Values},
    {_R160_TASK, 45176, 15, populate_R160Data_Log_Values},
};

// --- network-B unpacking ---

struct NodeStorage {
  BoolWord received[3];
  std::int32_t raw[3][2];
  std::int32_t channel[16];
};
NodeStorage nodeStorage[kNetworkBNodes] = {};

RemoteNodeWords privateNodeWords(int node) {
  RemoteNodeWords w = {};
  NodeStorage& s = nodeStorage[node];
  for (int m = 0; m < 3; ++m) {
    w.received[m] = &s.received[m];
    w.raw[m][0] = &s.raw[m][0];
    w.raw[m][1] = &s.raw[m][1];
  }
  for (int c = 0; c < 16; ++c) w.channel[c] = &s.channel[c];
  return w;
}

std::uint32_t littleEndian(const std::uint8_t* bytes, int count) {
  std::uint32_t word = 0;
  for (int i = count - 1; i >= 0; --i) word = word << 8 | bytes[i];
  return word;
}

enum class Decode { Word0, Words01, Bytes24, Bytes16 };

// Takes a slot that holds new data, with interrupts locked: the CAN receive path writes the slots
// at interrupt level.
void take(int slot, int node, int message, Decode decode) {
  RxPdoBufferEntry& e = RxPdoBufferB[slot];
  RemoteNodeWords& w = _netb_nodes[node];
  int key = vx::intLock();
  if (e.newData == 1) {
    *w.received[message] = 1;
    switch (decode) {
      case Decode::Word0: *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 4)); break;
      case Decode::Words01:
        *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 4));
        *w.raw[message][1] = static_cast<std::int32_t>(littleEndian(e.data + 4, 4));
        break;
      case Decode::Bytes24: *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 3)); break;
      case Decode::Bytes16: *w.raw[message][0] = static_cast<std::int32_t>(littleEndian(e.data, 2)); break;
    }
    e.newData = 0;
  }
  vx::intUnlock(key);
}

bool inWindow(std::int32_t counter, std::int32_t low, std::int32_t high) {
  return counter >= low && counter <= high;
}

// Low and high halves of a raw word into two channel inputs.
void split(RemoteNodeWords& w, int firstChannel, std::int32_t raw) {
  auto word = static_cast<std::uint32_t>(raw);
  *w.channel[firstChannel] = static_cast<std::int32_t>(word & 0xFFFFu);
  *w.channel[firstChannel + 1] = static_cast<std::int32_t>(word >> 16);
}

// Analog node (1 or 2 at index 0 or 1): slots of messages 1, 2, 3 in that order.
void unpackAnalogNode(int node, int slot1, int slot2, int slot3) {
  RemoteNodeWords& w = _netb_nodes[node];
  take(slot1, node, 0, Decode::Word0);
  take(slot2, node, 1, Decode::Words01);
  take(slot3, node, 2, Decode::Words01);
  if (inWindow(_R20_frame_count, 1, 4)) {
    split(w, 0, *w.raw[1][0]);
    split(w, 2, *w.raw[1][1]);
    split(w, 4, *w.raw[2][0]);
    split(w, 6, *w.raw[2][1]);
  }
  if (inWindow(_R20_frame_count, 1, 4)) split(w, 8, *w.raw[0][0]);
}

// --- frames ---

void runMoves(int g) {
  for (int s = g + 1; s < kGroupCount; ++s) {
    std::uint32_t* flag = kMoveFlags[g][s];
    if (*flag == 0) continue;
    if (PieceFn mover = _rg_movers[g][s]) mover();
    *flag = 0;
  }
}

void serveNetworks(int g) {
  if (g == 0 && COisused[0] != 0) CanOpen(0, 10);
  if (g == 1) {
    if (COisused[1] != 0) CanOpen(1, 20);
    if (COisused[2] != 0) CanOpen(2, 20);
    UnpackNetworkB();
  }
}

void runPieces(int g) {
  const PieceFn* pieces = _rg_pieces[g];
  for (std::int32_t i = 0; i < _rg_piece_count[g]; ++i) {
    // A faster group released by an interrupt in the meantime runs here, between two pieces.
    vx::yieldPoint();
    pieces[i]();
  }
}

[[noreturn]] void rateGroupTask(int g) {
  const RateGroupWords& w = kRateGroupWords[g];
  if (g == 0) _RGStartsFreerunThread();
  QMOS_WaitSemaphore(app_inited, -1);
  while (RgFramesHeld != 0) QMOS_SuspendProcess(QMOS_GetCurrentProcessid());
  for (;;) {
    runMoves(g);
    serveNetworks(g);
    runPieces(g);
    if (g == kGroupCount - 1) {
      if (AllRgExecuted == 0)
        AllRgExecuted = 1;
      else
        AllRgExecutedwMMM = 1;
    }
    EndTaskTimeForRG(w.statsSlot);
    ++*w.framesDone;
    QMOS_SuspendProcess(QMOS_GetCurrentProcessid());
    // Resumed by the next release: sample the frame just ended for the data logs.
    kTasks[g].populateDataLog();
    if (g == kGroupCount - 1) UpdateDataLogOutputValues();
  }
}

}  // namespace

RemoteNodeWords _netb_nodes[kNetworkBNodes] = {privateNodeWords(0), privateNodeWords(1), privateNodeWords(2),
                                               privateNodeWords(3), privateNodeWords(4)};

void UnpackNetworkB() {
  unpackAnalogNode(0, 3, 1, 2);
  unpackAnalogNode(1, 7, 5, 6);

  RemoteNodeWords& rtd = _netb_nodes[2];
  take(9, 2, 0, Decode::Words01);
  take(10, 2, 1, Decode::Words01);
  if (inWindow(_R80_frame_count, 13, 16)) {
    split(rtd, 0, *rtd.raw[0][0]);
    split(rtd, 2, *rtd.raw[0][1]);
    split(rtd, 4, *rtd.raw[1][0]);
    split(rtd, 6, *rtd.raw[1][1]);
  }

  RemoteNodeWords& inputs = _netb_nodes[3];
  take(11, 3, 0, Decode::Bytes24);
  if (inWindow(_R20_frame_count, 1, 4))
    for (std::int32_t* channel : inputs.channel) *channel = *inputs.raw[0][0];

  RemoteNodeWords& relays = _netb_nodes[4];
  take(12, 4, 0, Decode::Bytes16);
  if (inWindow(_R40_frame_count, 5, 8)) {
    auto word = static_cast<std::uint32_t>(*relays.raw[0][0]);
    for (int k = 0; k < 16; ++k) *relays.channel[k] = (word >> k) & 1u ? 1 : 0;
  }
}

vx::TASK_ID CreateAllRgTasks() {
  BindMasterClockWords();
  BindIoGatherWords();
  for (int g = 0; g < kGroupCount; ++g) {
    const RateGroupWords& w = kRateGroupWords[g];
    *w.frameCount = w.firstCount;
    *w.slipCount = 0;
    *w.pid = QMOS_CreateProcess(kTasks[g].entry, kTasks[g].stackBytes, kTasks[g].priority, w.taskName, 0);
  }
  return _R160_pid;
}

void _R10_TASK(std::intptr_t) { rateGroupTask(0); }
void _R20_TASK(std::intptr_t) { rateGroupTask(1); }
void _R40_TASK(std::intptr_t) { rateGroupTask(2); }
void _R80_TASK(std::intptr_t) { rateGroupTask(3); }
void _R160_TASK(std::intptr_t) { rateGroupTask(4); }

void _RGStartsFreerunThread() {
  __MASTER_CHASS_TARN_12550pid =
      QMOS_CreateProcess(_MASTER_CHASS_TARN_12550, 8192, 39, "__MASTER_CHASS_TARN_12550", 0);
}

int _DeleteRateGroups() {
  int result = 0;
  for (const RateGroupWords& w : kRateGroupWords) {
    result = QMOS_KillProcess(*w.pid);
    // Nothing may resume a deleted group's id again.
    *w.pid = 0;
  }
  return result;
}

void _SuspendRateGroups() {
  SuspendLogTime[1] = vx::QMGetTimer();
  for (int g = kGroupCount - 1, entry = 3; g >= 0; --g, ++entry)
    RGSuspendValues[entry] = static_cast<std::uint32_t>(QMOS_SuspendProcess(*kRateGroupWords[g].pid));
}
