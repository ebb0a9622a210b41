// Frames from the partner of a redundant pair into the consumers of this controller (chassis 1) as
// the link's receive task hands them over: each input sets the pair's state words (first byte) and
// then sends a series of frames, each to one of the consumers (status, rate groups, system
// messages, memory resynchronisation...) or to no consumer, with any payload. Whatever arrives, the
// store's texts stay terminated and nothing is read or written past a buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/vartables.h"
#include "executive/appmain.h"
#include "executive/redundancylink.h"
#include "executive/runwords.h"
#include "fuzz/fail.h"
#include "image/boardsim.h"
#include "image/emulator.h"
#include "image/pairlink.h"
#include "redundancy/VornNetwk.h"
#include "redundancy/VornRed.h"
#include "redundancy/VornRed_init.h"
#include "redundancy/VornSupport.h"

namespace {

using fuzz::fail;

vx::Emulator* emulator = nullptr;
std::int32_t consumers = 0;

bool textsTerminated() {
  for (std::int32_t k = 0; k < NUM_mr_c; ++k)
    if (std::memchr(mr_c[k], '\0', kStoreStringBytes) == nullptr) return false;
  return true;
}

// The partner's frame for exchange `id`: the Ethernet header, the producer header and the payload,
// in a buffer exactly as long as what was received.
std::vector<std::uint8_t> frameOf(std::uint32_t constant, std::uint32_t id, std::uint16_t sequence,
                                  const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(vx::pair::kEthernetHeader) + 32, 0);
  std::uint8_t* h = frame.data() + vx::pair::kEthernetHeader;
  h[0] = 13;
  h[1] = 1;
  h[2] = static_cast<std::uint8_t>(sequence >> 8);
  h[3] = static_cast<std::uint8_t>(sequence);
  wrWord(h, 1, constant);
  wrWord(h, 2, id);
  frame.insert(frame.end(), payload.begin(), payload.end());
  return frame;
}

// The input, read from its front; an exhausted input answers zeros.
struct Input {
  const std::uint8_t* at;
  std::size_t left;
  std::uint8_t byte() { return left > 0 ? (--left, *at++) : 0; }
  std::uint16_t half() {
    const std::uint8_t high = byte();
    return static_cast<std::uint16_t>(high << 8 | byte());
  }
  std::uint32_t word() {
    const std::uint32_t high = half();
    return high << 16 | half();
  }
};

// One frame of the input: the consumer (12: the exchange in the next word), flags (bit 0: another
// header constant in the next word; bit 1: the receive cut to the next half-word's length), the
// sequence, the payload's length and as much of the payload as the input still holds.
void frameStep(Input& in) {
  const std::uint32_t n = in.byte() % static_cast<std::uint32_t>(consumers + 1);
  const std::uint32_t id = n < static_cast<std::uint32_t>(consumers) ? ExchID_S[n] : in.word();
  const std::uint8_t flags = in.byte();
  const std::uint32_t constant = (flags & 1) != 0 ? in.word() : kHeaderConstant;
  const std::uint16_t cutTo = (flags & 2) != 0 ? in.half() : 0;
  const std::uint16_t sequence = in.half();
  // Short frames, and frames a little past what the link delivers.
  const std::size_t length = std::min<std::size_t>(in.half() % (vx::pair::kMaxReceive - 46 + 9), in.left);
  const std::vector<std::uint8_t> frame = frameOf(constant, id, sequence, {in.at, in.at + length});
  in.at += length;
  in.left -= length;
  const std::size_t received = (flags & 2) != 0 ? std::min<std::size_t>(cutTo, frame.size()) : frame.size();
  ConsumeVornNWFrame(frame.data(), static_cast<std::int32_t>(received));
}

using Bytes = std::vector<std::uint8_t>;

Bytes words(std::initializer_list<std::uint32_t> list, std::size_t bytes) {
  Bytes out(bytes, 0);
  int w = 0;
  for (std::uint32_t v : list) wrWord(out.data(), w++, v);
  return out;
}

void addFrame(Bytes& input, std::uint8_t consumer, const Bytes& payload) {
  const auto length = static_cast<std::uint16_t>(payload.size());
  input.insert(input.end(), {consumer, 0, 0, 1, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)});
  input.insert(input.end(), payload.begin(), payload.end());
}

// An empty corpus folder starts from packets as a partner sends them: a status record, system
// messages of each kind and a resynchronisation of every array, in each state of the pair.
void seedCorpus(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder) || !std::filesystem::is_empty(folder)) return;
  Bytes packets;
  addFrame(packets, 0, words({kStatusTag, 7, 9, 0, 0, 0x400, 0, 1, 0, 0, 0, 1, 1, 12, 3}, 120));
  addFrame(packets, 7, words({3, 0, 1, 0, 5, 6, 7}, 64));
  addFrame(packets, 9, words({6, 0, 0x9000, 1, 42, 0, 0x9001, 0, 0x3F800000, 0, 0x9007, 0, 0x41424344, 0x45464748,
                              0x900B, 1, 0x41424344, 0x45460000, 0x8800, 2026, 12, 15, 0x8811, 12, 30, 0},
                             1056));
  addFrame(packets, 11, words({kResyncStart, 1, 0, 1}, 32));
  std::uint32_t sequence = 2;
  for (std::uint32_t tag : {kResyncReal, kResyncInt, kResyncBool, kResyncTime, kResyncString})
    addFrame(packets, 11, words({tag, 20, 0, sequence++, 0x41424344, 0x45464748, 0x494A4B4C, 0x4D4E4F50}, 1024));
  addFrame(packets, 11, words({kResyncEnd, 1, 0, sequence}, 32));
  for (std::uint8_t state = 0; state < 16; state += 5) {
    Bytes input{state};
    input.insert(input.end(), packets.begin(), packets.end());
    std::ofstream(folder / ("seed-" + std::to_string(state)), std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  emulator = new vx::Emulator();  // lives as long as the process; every input runs on it
  emulator->setConsole([](std::string_view) {});
  vx::board::reset();
  CpuSlot = 1;
  consumers = RegisterNWConsumers(1);
  GlobNumConsumers = consumers;
  if (!textsTerminated()) fail("the application's texts start unterminated");
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') seedCorpus((*argv)[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  // The pair's state as the frames find it: which unit holds the system role, whether the
  // application runs, whether the partner counts as in service, whether a status is awaited.
  const std::uint8_t state = in.byte();
  VmeMasterController = (state & 1) != 0 ? 1 : 0;
  ApplicationRunning = (state & 2) != 0 ? 1 : 0;
  BackupCpuStatus = (state & 4) != 0 ? 0 : -1;
  ExpectSyncMessage = (state & 8) != 0 ? 1 : 0;
  while (in.left > 0) {
    frameStep(in);
    if (!textsTerminated()) fail("a text of the store lost its end");
  }
  return 0;
}

