// Seeded mutation of valid messages, for the parsers of outside input.
#pragma once
#include <cstdint>
#include <vector>

namespace rig {

// Produces damaged variants of valid messages from a seeded xorshift generator. mutate() applies
// one to four edits in turn to its own copy, drawing each kind, position and byte from the same
// state, so a seed and an identical order of calls reproduce a failing run.
class Mutator {
 public:
  // Xorshift never leaves zero, so the low bit is forced on; seeds 2 and 3 therefore give the same
  // sequence.
  explicit Mutator(std::uint64_t seed) : s_(seed | 1) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return static_cast<std::uint32_t>(s_);
  }
  std::uint32_t below(std::uint32_t n) { return n == 0 ? 0 : next() % n; }

  // Flips, replaces, inserts, deletes, truncates or extends bytes of a valid message.
  std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> m) {
    const int edits = 1 + static_cast<int>(below(4));
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = m.empty() ? 0 : below(static_cast<std::uint32_t>(m.size()));
      switch (below(6)) {
        case 0:
          if (!m.empty()) m[at] ^= static_cast<std::uint8_t>(1u << below(8));
          break;
        case 1:
          if (!m.empty()) m[at] = interesting();
          break;
        case 2: m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), interesting()); break;
        case 3:
          if (!m.empty()) m.erase(m.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        // The position is below the size, so a non-empty message loses at least one byte and may
        // become empty, which later edits and callers must accept.
        case 4: m.resize(at); break;
        default:
          for (std::uint32_t n = below(64); n > 0; --n) m.push_back(static_cast<std::uint8_t>(next()));
          break;
      }
    }
    return m;
  }

 private:
  std::uint8_t interesting() {
    static const std::uint8_t kValues[] = {0x00, 0x01, 0x03, 0x10, 0x7F, 0x80, 0xFF, 0x04, 0x20, 0x40};
    return below(2) == 0 ? kValues[below(sizeof kValues)] : static_cast<std::uint8_t>(next());
  }
  std::uint64_t s_;
};

}  // namespace rig
