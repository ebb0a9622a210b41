// How a fuzz target reports a broken property: what broke, then a trap, which libFuzzer takes for a
// crash and keeps the input of.
#pragma once
#include <cstdio>
#include <string>

namespace fuzz {

[[noreturn]] inline void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  __builtin_trap();
}

}  // namespace fuzz
