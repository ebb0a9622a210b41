// A port interface over two byte arrays, for the codec and the handlers without a link.
#pragma once
#include <cstdint>
#include <vector>

#include "service/ZqTrnspt.h"

namespace rig {

// Stands in for a transport by serving reads from input and collecting writes in output, up to
// room bytes. install() makes this object the current one and redirects the global port hooks to
// it. The object must outlive the codec calls that follow, and the latest install() wins.
struct MemoryPort {
  std::vector<std::uint8_t> input;
  std::size_t read = 0;
  std::vector<std::uint8_t> output;
  std::size_t room = 4092;

  static MemoryPort*& current() {
    static MemoryPort* p = nullptr;
    return p;
  }
  void install() {
    current() = this;
    pZqExtract = [] { return current()->read < current()->input.size() ? current()->input[current()->read++] : std::uint8_t{0}; };
    pZqInsert = [](std::uint8_t b) {
      if (current()->output.size() < current()->room) current()->output.push_back(b);
    };
    // With room 3 and 2 bytes written, n = 1 still fits and n = 2 overflows.
    pInsertWillOverflow = [](int n) { return current()->output.size() + static_cast<std::size_t>(n) > current()->room ? 1 : 0; };
    pDataAvailable = [](int n) { return current()->read + static_cast<std::size_t>(n) <= current()->input.size() ? 1 : 0; };
    pCanZqExtractString = [](int max) {
      // The NUL counts towards max: "ab" and its NUL need max to be at least 3.
      for (std::size_t i = current()->read, seen = 0; i < current()->input.size() && seen < static_cast<std::size_t>(max); ++i, ++seen)
        if (current()->input[i] == 0) return 1;
      return 0;
    };
  }
};

}  // namespace rig
