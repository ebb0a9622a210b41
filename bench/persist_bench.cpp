// A save of the EE file at the full size of the controller's persistent set (6,589 records: the
// build date, 2,307 reals, 1,265 integers, 2,671 booleans and 345 texts, interleaved as the
// variable list interleaves them) when one value changed, and a save pass that finds no change.
// The emulator runs in virtual time, so the save's pauses cost no wall time; the file goes to a
// host folder under /tmp and is made durable (fsync) by every write.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/eefile.h"
#include "image/emulator.h"

namespace {

struct FullSet {
  std::vector<float> real, uvReal, eeReal;
  std::vector<std::int32_t> integer, uvInteger, eeInteger;
  std::vector<BoolWord> flag, uvFlag, eeFlag;
  std::vector<char> text, uvText, eeText;  // 40 bytes each
  std::vector<EeInitEntry> table;

  FullSet() : real(2307), uvReal(2307, 1.0f), eeReal(2307), integer(1265), uvInteger(1265, 7), eeInteger(1265),
              flag(2671), uvFlag(2671, 1), eeFlag(2671), text(345 * 40), uvText(345 * 40), eeText(345 * 40) {
    table.push_back({kEeMoeDate, &_uvMOEDATE, _eeMOEDATE, nullptr});
    for (std::size_t k = 0; k < flag.size(); ++k) {
      if (k < real.size()) table.push_back({kEeReal, &uvReal[k], &eeReal[k], &real[k]});
      table.push_back({kEeBoolean, &uvFlag[k], &eeFlag[k], &flag[k]});
      if (k < integer.size()) table.push_back({kEeInteger, &uvInteger[k], &eeInteger[k], &integer[k]});
      if (k < 345) table.push_back({kEeString, &uvText[k * 40], &eeText[k * 40], &text[k * 40]});
    }
    table.push_back({kEeEnd, nullptr, nullptr, nullptr});
  }
};

struct Disk {
  std::filesystem::path root;
  Disk() {
    char pattern[] = "/tmp/vh-persist-bench.XXXXXX";
    root = ::mkdtemp(pattern);
  }
  ~Disk() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  vx::EmulatorConfig config() const {
    vx::EmulatorConfig cfg;
    cfg.appDir = (root / "Applications").string();
    return cfg;
  }
};

// A booted emulator over its own disk, with a file of the full set already written.
struct Saving {
  Disk disk;
  vx::Emulator emu{disk.config()};
  FullSet set;
  Saving() {
    emu.setConsole([](std::string_view) {});
    eeLoadAtStart(set.table.data());
  }
};

void BM_EESaveOfTheFullSetOneValueChanged(benchmark::State& state) {
  Saving s;
  float value = 0.0f;
  for (auto _ : state) {
    s.set.real[1000] = value += 1.0f;
    eeSavePass(s.set.table.data());
  }
  state.counters["records"] = static_cast<double>(s.set.table.size() - 1);
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(s.disk.root / "Applications" / (std::string(uvAppName) + ".ee")));
}
BENCHMARK(BM_EESaveOfTheFullSetOneValueChanged)->Unit(benchmark::kMillisecond);

void BM_EESavePassWithNoChange(benchmark::State& state) {
  Saving s;
  for (auto _ : state) eeSavePass(s.set.table.data());
}
BENCHMARK(BM_EESavePassWithNoChange)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
