// The small application of tests/persist_app ("PERSIST") through the harness, on a disk of its
// own with the console and the events that the persistence code raises.
#pragma once
#include <fcntl.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data/byteorder.h"
#include "data/eefile.h"
#include "data/namedwords.h"
#include "image/disksim.h"
#include "image/iosys.h"
#include "image/kernel.h"
#include "tests/platform/file_layer_fixture.h"
#include "tests/support/ee_layout.h"
#include "tests/support/harness.h"

namespace persist_rig {

using file_layer::events;

// The bytes of a value as a big-endian file holds it.
inline std::string beWord(std::uint32_t word) {
  std::uint8_t b[4];
  be::put32(b, word);
  return std::string(reinterpret_cast<char*>(b), 4);
}
inline std::string beReal(float v) { return beWord(std::bit_cast<std::uint32_t>(v)); }
inline std::string beHalf(std::uint16_t v) {
  std::uint8_t b[2];
  be::put16(b, v);
  return std::string(reinterpret_cast<char*>(b), 2);
}
inline std::string zeroPadded(const std::string& text, std::size_t width) {
  std::string out = text;
  out.resize(width, '\0');
  return out;
}

// Seeded edits of a file's bytes, for the loaders' mutation tests: bit flips, overwritten and
// inserted bytes, cuts.
class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : seed_(seed) {}
  std::string mutate(std::string bytes) {
    for (int e = 1 + static_cast<int>(next() % 4); e > 0 && !bytes.empty(); --e) {
      const std::size_t at = next() % bytes.size();
      switch (next() % 4) {
        case 0: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (next() % 8))); break;
        case 1: bytes[at] = static_cast<char>(next()); break;
        case 2: bytes.resize(at); break;
        default: bytes.insert(at, 1, static_cast<char>(next())); break;
      }
    }
    return bytes;
  }

 private:
  std::uint32_t next() {
    seed_ = seed_ * 1664525u + 1013904223u;
    return seed_ >> 8;
  }
  std::uint32_t seed_;
};

// The stored constants of the PERSIST application, which have no names of their own.
inline float& smoothTau() { return *static_cast<float*>(HiddenWordOf("PLANT.SMOOTH.LAG_TAU", kTypeReal)); }
inline std::int32_t& peerOctet(int k) {
  const std::string name = "CNFG_ETHER.PORT_5001.IP_" + std::to_string(k + 1);
  return *static_cast<std::int32_t*>(HiddenWordOf(name.c_str(), kTypeInt));
}

// Every file handle of the I/O system held while it lives: opening a file then fails (EMFILE), as
// it does while too many files are open, though the file is there.
class AllHandlesTaken {
 public:
  AllHandlesTaken() {
    for (int fd; (fd = vx::open("/HD1/Varnholt/Applications", O_RDONLY, 0)) != vx::ERROR;) held_.push_back(fd);
    EXPECT_EQ(vx::errnoGet(), EMFILE);
  }
  ~AllHandlesTaken() {
    for (int fd : held_) vx::close(fd);
  }
  AllHandlesTaken(const AllHandlesTaken&) = delete;
  AllHandlesTaken& operator=(const AllHandlesTaken&) = delete;

 private:
  std::vector<int> held_;
};

struct Rig : file_layer::FileLayer {
  AppHarness app;

  std::filesystem::path path(const char* name) const { return disk.apps / name; }
  std::string eeBytes() const { return disk_fixture::hostRead(path("PERSIST.ee")); }
  void putEeBytes(const std::string& bytes) const { disk_fixture::hostWrite(path("PERSIST.ee"), bytes); }

  // A power cycle: the store back to its written start values, the saved image and the file
  // code's memory cleared, then the start-up load.
  void restart(const EeInitEntry* table = _eeinittab) {
    app.reset();
    for (const EeInitEntry* e = table; e->type != kEeEnd; ++e)
      if (e->saved && eeFieldBytes(e->type) > 0) std::memset(e->saved, 0, static_cast<std::size_t>(eeFieldBytes(e->type)));
    std::memset(_eeMOEDATE, 0, sizeof _eeMOEDATE);
    events.clear();
    eeLoadAtStart(table);
  }

  bool eventHas(const std::string& part) const {
    for (const auto& e : events)
      if (e.second.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace persist_rig
