// Settings files and service interface definitions into the service tool's parsers: the first byte
// picks which. A settings file is checked against a small definition, a definition is parsed and
// the seed lines checked against it. Whatever comes in, every line is either a setting the tool may
// send or a refusal that names its line.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/service/settings_definition.h"
#include "tools/svc/settings.h"

namespace {

svc::Catalog small;

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  __builtin_trap();
}

void expectSound(const std::string& text, const svc::Catalog& catalog) {
  const svc::SettingsCheck r = svc::checkSettings(text, catalog);
  // Lines as getline reads them: a last one without its line feed counts.
  const std::size_t lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + (!text.empty() && text.back() != '\n');
  if (r.settings.size() + r.refusals.size() > lines) fail("more verdicts than lines");
  int last = 0;
  for (const svc::Setting& s : r.settings) {
    if (s.line <= last) fail("settings out of line order");
    last = s.line;
    const auto it = catalog.items.find(s.name);
    if (it == catalog.items.end() || !it->second.writable || it->second.handle != s.handle)
      fail("setting not writable: " + s.name);
    if (it->second.kind != 0 && s.value.kind != it->second.kind) fail("value of another kind: " + s.name);
    if (s.value.kind == svc::kReal && !std::isfinite(s.value.asReal())) fail("real not finite: " + s.name);
    if (s.value.kind == svc::kString && s.value.text.size() > 39) fail("text too long: " + s.name);
  }
  for (const std::string& refusal : r.refusals) {
    const std::size_t colon = refusal.find(": ");
    if (colon == std::string::npos || colon == 0 || refusal.find_first_not_of("0123456789") != colon)
      fail("refusal without its line: " + refusal);
  }
}

std::string seedFile() {
  std::string text;
  for (const char* line : settings_definition::kSeedLines) text += std::string(line) + "\n";
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string error;
  if (!svc::parseDefinition(settings_definition::kText, small, &error)) fail("the small definition: " + error);
  // An empty corpus folder starts from a settings file and the definition itself.
  for (int i = 1; i < *argc; ++i) {
    const std::filesystem::path folder = (*argv)[i];
    if ((*argv)[i][0] == '-' || !std::filesystem::is_directory(folder) || !std::filesystem::is_empty(folder)) continue;
    std::ofstream(folder / "seed-settings", std::ios::binary) << '\0' << seedFile();
    std::ofstream(folder / "seed-definition", std::ios::binary) << '\1' << settings_definition::kText;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    expectSound(text, small);
  } else {
    svc::Catalog parsed;
    if (svc::parseDefinition(text, parsed, nullptr)) expectSound(seedFile(), parsed);
  }
  return 0;
}
