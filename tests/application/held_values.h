// Values a test decides in place of the blocks that compute them: each held value is written again
// after every piece the harness runs, so its own block never reaches the readers. One holder per
// harness at a time; it takes the harness's piece hook and gives it back when it goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/harness.h"

class HeldValues {
 public:
  explicit HeldValues(AppHarness& app) : app_(app) {
    current_ = this;
    app_.setPieceHook(rewrite);
  }
  ~HeldValues() {
    app_.setPieceHook(nullptr);
    current_ = nullptr;
  }
  HeldValues(const HeldValues&) = delete;
  HeldValues& operator=(const HeldValues&) = delete;

  // Holds `name` at the value from now on: a boolean, a real or an integer by the value's type.
  void hold(const std::string& name, bool value) { put({name, Kind::Bool, value ? 1.0f : 0.0f, 0}); }
  void hold(const std::string& name, float value) { put({name, Kind::Real, value, 0}); }
  void hold(const std::string& name, std::int32_t value) { put({name, Kind::Int, 0.0f, value}); }
  // Gives a boolean back to its block, at `value` until the block next computes it.
  void release(const std::string& name, bool value) {
    std::erase_if(held_, [&](const Held& h) { return h.name == name; });
    app_.setBool(name, value);
  }

 private:
  enum class Kind { Bool, Real, Int };
  struct Held {
    std::string name;
    Kind kind;
    float real;
    std::int32_t whole;
  };
  void write(const Held& h) {
    if (h.kind == Kind::Bool)
      app_.setBool(h.name, h.real != 0.0f);
    else if (h.kind == Kind::Real)
      app_.setReal(h.name, h.real);
    else
      app_.setInt(h.name, h.whole);
  }
  void put(const Held& value) {
    write(value);
    for (Held& h : held_)
      if (h.name == value.name) {
        h = value;
        return;
      }
    held_.push_back(value);
  }
  static void rewrite(int, int) {
    for (const Held& h : current_->held_) current_->write(h);
  }
  static inline HeldValues* current_ = nullptr;
  AppHarness& app_;
  std::vector<Held> held_;
};
