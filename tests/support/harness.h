// The application harness: starts a generated application by the executive's start plan and runs
// its pieces, passes and frames by the executive's release schedule without tasks, and sets and
// reads any variable by its full name.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "data/appcode.h"
#include "data/vartables.h"

class AppHarness {
 public:
  // Starts the application on a bare store (the start plan without a platform): the store cleared,
  // the written start values loaded, the names bound and the blocks' start states set.
  AppHarness();
  // Binds the names only; start() follows once the host is ready.
  struct NotStarted {};
  explicit AppHarness(NotStarted);
  // Starts the application by the start plan for what the host has (kHostPlatform, kHostBoard of
  // executive/startplan.h); a start that fails fails the running test.
  void start(std::uint32_t hostParts);
  // Starts it again on the same host.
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

  // Ticks of 5 ms as the master clock releases the groups on time: the board served at the clock
  // interrupt, the groups due released with their gathers, then run fastest first, each beginning
  // with its moves towards the slower groups.
  void runTicks(int ticks);
  int passes(int group) const { return passes_[group]; }

  // Called once a tick, after the clock has released the groups due (`released[g]`) and served the
  // board, before any of them runs.
  using TickHook = void (*)(const bool* released);
  void setTickHook(TickHook hook) { tickHook_ = hook; }
  // Called after each piece a pass runs: where a test stands in for what the pieces before a
  // sheet computed (a demand the valve-demand module would give), as the next piece reads it.
  using PieceHook = void (*)(int group, int piece);
  void setPieceHook(PieceHook hook) { pieceHook_ = hook; }

 private:
  struct Entry {
    char type;
    void* address;
  };
  Entry find(const std::string& name, char type);
  std::map<std::string, Entry> byName_;
  std::uint32_t hostParts_ = 0;
  int passes_[kRateGroups] = {};
  TickHook tickHook_ = nullptr;
  PieceHook pieceHook_ = nullptr;
};
