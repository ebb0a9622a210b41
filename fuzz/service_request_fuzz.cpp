// Byte streams into the service protocol on one emulated controller (the small application of
// tests/service_app): the first byte picks where the rest goes: a request into the engine's
// decoding as the slave pass hands it over, a stream into the TCP framing of a connection, or
// bytes on a serial line into the frame and session layers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fail.h"
#include "tests/service/request_fuzz.h"
#include "tests/service/serial_line.h"

namespace {

using fuzz::fail;

using Bytes = std::vector<std::uint8_t>;

rig::Controller* controller = nullptr;

void serial(const Bytes& bytes) {
  using namespace serial_line;
  SerialLine s;
  if (!s.open()) fail("serial port not opened");
  s.line_.in.assign(bytes.begin(), bytes.end());
  for (std::size_t pass = 0; pass <= bytes.size(); ++pass) {
    // A pass answers every connect and repetition that has arrived before a request: the replies
    // are frames of their own, each from its start byte (escaped everywhere else).
    const Bytes out = s.exchange({});
    if (!out.empty() && out.front() != 0x01) fail("serial reply without its start");
    for (std::size_t start = 0, at = 1; at <= out.size(); ++at) {
      if (at < out.size() && out[at] != 0x01) continue;
      if (at - start > kZqSerialBuffer) fail("serial reply past its frame");
      start = at;
    }
    if (s.line_.in.empty()) break;
  }
  // Whatever came before, a new connect and a ping are answered.
  s.line_.in.clear();
  s.exchange({0x03, 0x03});
  if (s.exchange(frame(0x40, kOwnAddress, {})) != reply(0, 0x40, {0x01, 0x01, 0x00, 0x01, 0x00}))
    fail("serial connect not answered");
  if (s.exchange(frame(0x01, kOwnAddress, {0x00})) != reply(1, 0, {0x00})) fail("serial ping not answered");
  s.close();
}

// An empty corpus folder starts from the valid requests, streams and frames of the mutation tests:
// random bytes seldom make a request that gets past its code.
void seedCorpus(const std::filesystem::path& folder) {
  if (!std::filesystem::is_directory(folder) || !std::filesystem::is_empty(folder)) return;
  std::vector<Bytes> seeds;
  struct Counter {
    std::uint32_t n = 0;
    std::uint32_t below(std::uint32_t m) { return n++ % m; }
  } pick;
  const std::vector<Bytes> requests = request_fuzz::seeds();
  for (const Bytes& r : requests) {
    seeds.push_back(Bytes{0});
    seeds.back().insert(seeds.back().end(), r.begin(), r.end());
    seeds.push_back(Bytes{1});
    const Bytes stream = request_fuzz::framedStream(pick, requests);
    seeds.back().insert(seeds.back().end(), stream.begin(), stream.end());
  }
  for (const Bytes& f : serial_line::seedFrames()) {
    seeds.push_back(Bytes{2});
    seeds.back().insert(seeds.back().end(), f.begin(), f.end());
  }
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary);
    out.write(reinterpret_cast<const char*>(seeds[i].data()), static_cast<std::streamsize>(seeds[i].size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  controller = new rig::Controller();  // lives as long as the process; every input runs on it
  vx::taskSuspend(_ZQ_SLAVEpid);       // the passes are the fuzzer's
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') seedCorpus((*argv)[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const Bytes bytes(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      if (bytes.empty() || bytes.size() > kZqTcpInput) return 0;
      if (const std::string fault = request_fuzz::serveRequest(bytes); !fault.empty()) fail(fault);
      break;
    case 1:
      if (bytes.size() > 4 * kZqTcpInput) return 0;
      if (const std::string fault = request_fuzz::serveStream(bytes); !fault.empty()) fail(fault);
      break;
    default:
      if (bytes.size() > 4 * kZqSerialBuffer) return 0;
      serial(bytes);
      break;
  }
  controller->app.setReal("SVC.GAIN.IN", 100.0f);
  return 0;
}
