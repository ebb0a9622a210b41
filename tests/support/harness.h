// The application harness: runs a generated application's pieces, passes and frames without
// tasks, and sets and reads any variable by its full name.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "data/appcode.h"
#include "data/vartables.h"

class AppHarness {
 public:
  // Clears the store, loads the written start values and sets the blocks' start states.
  AppHarness();
  void reset();

  // Variables by full name ("SHEET.BLOCK.FIELD", pending signals and the words only the service
  // table names included); an unknown name or a value of another type fails the running test.
  bool getBool(const std::string& name);
  float getReal(const std::string& name);
  std::int32_t getInt(const std::string& name);
  std::string getText(const std::string& name);
  TimeValue getTime(const std::string& name);
  void setBool(const std::string& name, bool value);
  void setReal(const std::string& name, float value);
  void setInt(const std::string& name, std::int32_t value);
  void setText(const std::string& name, const std::string& value);
  void setTime(const std::string& name, TimeValue value);

  // Group 0 is 10 ms .. 4 is 160 ms.
  void runPiece(int group, int piece);
  void runPass(int group);  // every piece of the group, in order, without movers

  // Ticks of 5 ms as the master clock releases the groups on time: the groups due in a tick run
  // fastest first, each beginning with the movers towards the slower groups released with it.
  void runTicks(int ticks);
  int passes(int group) const { return passes_[group]; }

  // Called once a tick, after the clock has released the groups due (`released[g]`) and before any
  // of them runs: where the master clock serves the board (its I/O gathers) in a board-level test.
  using TickHook = void (*)(const bool* released);
  void setTickHook(TickHook hook) { tickHook_ = hook; }

 private:
  struct Entry {
    char type;
    void* address;
  };
  Entry find(const std::string& name, char type);
  std::map<std::string, Entry> byName_;
  int counter_[kRateGroups] = {};
  bool moveFlag_[kRateGroups][kRateGroups] = {};
  int passes_[kRateGroups] = {};
  TickHook tickHook_ = nullptr;
};
