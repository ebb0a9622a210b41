// Settings files, service interface definitions and the controller's replies into the service
// tool's parsers: the first byte picks which. A settings file is checked against a small
// definition, a definition is parsed and the seed lines checked against it: whatever comes in,
// every line is either a setting the tool may send or a refusal that names its line. Replies are
// the bytes a controller (or whatever answers on its port) sends back to the tool's requests.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fail.h"
#include "tests/service/settings_definition.h"
#include "tools/svc/client.h"
#include "tools/svc/settings.h"

namespace {

using fuzz::fail;

svc::Catalog small;

void expectSound(const std::string& text, const svc::Catalog& catalog) {
  // A level of its own for each input, from before a login to the highest.
  const int level = static_cast<int>(text.size() % 16);
  const svc::SettingsCheck r = svc::checkSettings(text, catalog, level);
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
    if (it->second.writeLevel > level) fail("setting above the level: " + s.name);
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

// The rest of the input is all the controller ever sends; the tool's requests go nowhere.
class ScriptedLink : public svc::Link {
 public:
  ScriptedLink(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
  bool send(const std::uint8_t*, std::size_t) override { return true; }
  bool receive(std::uint8_t* data, std::size_t length) override {
    if (length > left_) return false;
    std::copy(data_, data_ + length, data);
    data_ += length;
    left_ -= length;
    return true;
  }
  std::size_t left() const { return left_; }

 private:
  const std::uint8_t* data_;
  std::size_t left_;
};

// The tool's requests in the order the input's own bytes pick, each answered by the next bytes of
// the input, until it is used up; every request must end and take only what was sent.
void replies(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  const std::uint8_t order = data[0];
  ScriptedLink link(data + 1, size - 1);
  svc::Client client(link);
  static_cast<void>(client.connect());
  for (unsigned step = 0, idle = 0; link.left() > 0 && idle < 9; ++step) {
    const std::size_t before = link.left();
    int status = 0;
    switch ((order + step) % 9) {
      case 0: status = client.ping(); break;
      case 1: {
        std::uint8_t level = 0;
        status = client.login("user", "password", &level);
        break;
      }
      case 2: {
        std::uint32_t handle = 0;
        status = client.handleOf("__SID", &handle);
        break;
      }
      case 3:
      case 4: {
        // A handle of each kind a value travels as.
        static constexpr std::uint32_t kHandles[] = {0x01000001, 0x02000002, 0x04000003, 0x09000004, 0x10000005};
        svc::Value v;
        status = client.read(kHandles[step % 5], &v);
        if (status == 0 && v.kind == svc::kString && v.text.size() >= before) fail("text longer than its reply");
        break;
      }
      case 5: status = client.write(0x04000003, svc::Value::integer(7)); break;
      case 6: {
        std::string text;
        status = client.identifier(0x2C, &text);
        if (status == 0 && text.size() >= before) fail("identifier longer than its reply");
        break;
      }
      case 7: {
        std::vector<svc::ListItem> items;
        status = client.readList(0x0A000006, &items);
        if (items.size() > before / 10) fail("more list items than reply bytes");
        break;
      }
      default: {
        const svc::Catalog* catalog = client.catalog();
        if (catalog != nullptr) expectSound(seedFile(), *catalog);
        break;
      }
    }
    if (status < svc::kMalformedReply || status > 255) fail("status out of range: " + std::to_string(status));
    idle = link.left() == before ? idle + 1 : 0;  // a whole round that takes nothing: the input ends here
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  std::string error;
  if (!svc::parseDefinition(settings_definition::kText, small, &error)) fail("the small definition: " + error);
  // An empty corpus folder starts from a settings file and the definition itself; a corpus from
  // before the replies gains their seed: a connect and a ping answered, then a login.
  for (int i = 1; i < *argc; ++i) {
    const std::filesystem::path folder = (*argv)[i];
    if ((*argv)[i][0] == '-' || !std::filesystem::is_directory(folder)) continue;
    if (std::filesystem::is_empty(folder)) {
      std::ofstream(folder / "seed-settings", std::ios::binary) << '\0' << seedFile();
      std::ofstream(folder / "seed-definition", std::ios::binary) << '\1' << settings_definition::kText;
    }
    if (std::filesystem::exists(folder / "seed-replies")) continue;
    const char replies[] = {'\2', 0, 0, 0, 4, 4, 0, 16, 0, 1, 0, 1, 0, 1, 0, 2, 0, 3};
    std::ofstream(folder / "seed-replies", std::ios::binary).write(replies, sizeof replies);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 3 == 0) {
    expectSound(text, small);
  } else if (data[0] % 3 == 2) {
    replies(data + 1, size - 1);
  } else {
    svc::Catalog parsed;
    if (svc::parseDefinition(text, parsed, nullptr)) expectSound(seedFile(), parsed);
  }
  return 0;
}
