// Files that the controller reads and that a person or another program may have written, each read
// by the controller's own reader: the first byte picks the EE file, the value log, the data-log
// configuration, the installation's access codes, the accounts, or the host program's command line
// (its arguments the input's pieces between zero bytes). Every input starts from an empty
// application folder; whatever the file holds, the reader ends, and what it loads is within its
// bounds.
#include <arpa/inet.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/eefile.h"
#include "data/eetable.h"
#include "data/nvlog.h"
#include "data/persist_names.h"
#include "data/vartables.h"
#include "fuzz/fail.h"
#include "image/accounts.h"
#include "image/emulator.h"
#include "logs/trendlog.h"
#include "vornbox/access_codes.h"
#include "vornbox/options.h"

namespace {

using fuzz::fail;

vx::Emulator* emulator = nullptr;
std::filesystem::path folder;  // stands for the controller's application folder

void put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string get(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void emptyFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry, ec);
}

bool terminated(const char* text, std::size_t bytes) { return std::memchr(text, '\0', bytes) != nullptr; }

void eeFile(const std::string& bytes) {
  put(folder / persistFileNames(".ee").file, bytes);
  ReadEETable();
  if (!terminated(_eeMOEDATE, kMoeDateBytes)) fail("the EE file's build date is not ended");
}

void valueLog(const std::string& bytes) {
  put(folder / persistFileNames(".nlg").file, bytes);
  const std::int32_t values = NVLogReadTable();
  // A log that announces fewer than no values answers that number, as its writer once meant it.
  if (values > kNvLogSlots) fail("value log count past its buffer");
  NVLogReadBuffer();
  if (_NumNvValues < 0 || _NumNvValues >= kNvLogSlots) fail("value log loaded past its buffer");
}

void dataLogConfiguration(const std::string& bytes) {
  put(folder / kTrendConfigFile, bytes);
  ResetConfigurationReader();
  readDynamicConfiguration();
  if (!terminated(TrendConfigId, kStoreStringBytes)) fail("configuration identifier not ended");
}

void accessCodes(const std::string& bytes) {
  const std::filesystem::path path = folder / "access_codes";
  put(path, bytes);
  std::uint16_t codes[kAccessCodeCount] = {};
  std::string error;
  if (!readAccessCodes(path, codes, error)) return;
  for (std::uint16_t c : codes)
    if (c > 9999) fail("an access code of more than four digits");
}

// The accounts are loaded, then an account of the file signs in: the check must end whatever cost
// the file's hash names.
void accountsFile(const std::string& bytes) {
  const std::filesystem::path path = folder / "accounts";
  put(path, bytes);
  vx::clearAccounts();
  if (!vx::loadAccounts(path, nullptr)) return;
  std::string name;
  for (std::size_t at = 0; at < bytes.size() && name.empty();) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    line.erase(std::min(line.find('#'), line.size()));
    const std::size_t first = line.find_first_not_of(" \t\r\v\f");
    if (first != std::string::npos) name = line.substr(first, line.find_first_of(" \t\r\v\f", first) - first);
    at = end + 1;
  }
  std::int32_t level = -1;
  static_cast<void>(QMPMGetAccountLevel(name.c_str(), "password", &level));
}

// The command line is refused with a message, or gives options the program can use as they are.
void commandLine(const std::string& bytes) {
  std::vector<std::string> args;
  for (std::size_t at = 0; at <= bytes.size();) {
    const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
    args.push_back(bytes.substr(at, end - at));
    at = end + 1;
  }
  std::string error;
  const auto opts = parseOptions(args, error);
  if (!opts) {
    if (error.empty()) fail("a command line refused without a message");
    return;
  }
  auto port = [](int p) { return p >= 1 && p <= 65535; };
  in_addr address{};
  if (::inet_pton(AF_INET, opts->listenAddress.c_str(), &address) != 1)
    fail("--listen took '" + opts->listenAddress + "', where no server can listen");
  if (opts->appDir.empty() || opts->runForSeconds < 0) fail("a folder or a run time that cannot be");
  for (const auto& [from, to] : opts->portMap)
    if (!port(from) || !port(to)) fail("a port map of a port outside 1 .. 65535");
  for (const auto& [from, to] : opts->peerMap)
    if (!port(from.port) || !port(to.port)) fail("a peer map of a port outside 1 .. 65535");
  if (opts->pairUnit < -1 || opts->pairUnit > 1 ||
      (opts->pairUnit >= 0 && (opts->pairFile.empty() || !port(opts->pairRelayPort) || !opts->virtualTime)))
    fail("a pair unit without its file, its relay or virtual time");
  if (opts->buildStamp.size() > kBuildStampCharacters) fail("a build stamp past its text");
}

// An empty corpus folder starts from files as the controller and its tools write them.
void seedCorpus(const std::filesystem::path& corpus) {
  if (!std::filesystem::is_directory(corpus) || !std::filesystem::is_empty(corpus)) return;
  std::vector<std::string> seeds;
  if (WriteEETable(kEeModeBinary, 1) == 1) seeds.push_back('\0' + get(folder / persistFileNames(".ee").file));
  for (std::int32_t k = 0; k < 4; ++k) static_cast<void>(EElog(k, k == 3 ? 1 : 0, 1.5 * k));
  seeds.push_back('\1' + get(folder / persistFileNames(".nlg").file));
  std::string configuration = std::string(kTrendConfigHeader) + "\n[Revision] R1\n// a comment\n";
  for (std::int32_t h = 1; h < numDbugHdr - 1 && h < 4; ++h) {
    const DbugHdrEntry& sheet = _dbug_hdr[h];
    if (sheet.first < 0 || sheet.first >= numDbugVar || _dbug_var[sheet.first].name == nullptr) continue;
    configuration += std::string(sheet.name) + "." + _dbug_var[sheet.first].name + " Logged " + std::to_string(h) + "\n";
  }
  seeds.push_back('\2' + configuration);
  seeds.push_back(std::string("\3") + "1234 0 42 9999 7 12\n");
  seeds.push_back('\4' + vx::accountLine("operator", 3, "password", vx::AccountCost::Least) + "\n" +
                  vx::accountLine("off", -1, "x", vx::AccountCost::Least) + "  # disabled\n");
  std::string line = "\5";
  for (const char* arg : {"--virtual-time", "--listen", "0.0.0.0", "--peer-map", "192.168.1.20:502=127.0.0.1:1502",
                          "--port-map", "502=1502", "--pair", "0", "--pair-file", "p", "--pair-relay", "4000"})
    line += std::string(arg) + '\0';
  line.pop_back();
  seeds.push_back(line);
  for (std::size_t i = 0; i < seeds.size(); ++i) put(corpus / ("seed-" + std::to_string(i)), seeds[i]);
  emptyFolder();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Beside the target (or in the working folder, when it was found on the path), not in the
  // temporary folder: a crash, a time-out or a kill ends a run without the exit handler, so a
  // later run clears what a finished process left. Each process has a folder of its own, named
  // after it, as libFuzzer's workers run side by side.
  const std::filesystem::path program((*argv)[0]);
  const std::filesystem::path work =
      (program.has_parent_path() ? program.parent_path() : std::filesystem::current_path()) /
      (program.filename().string() + ".work");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(work, ec)) {
    const long pid = std::strtol(entry.path().filename().c_str(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry, ec);
  }
  std::filesystem::create_directories(work, ec);
  std::string own = (work / (std::to_string(::getpid()) + ".XXXXXX")).string();
  if (::mkdtemp(own.data()) == nullptr) fail("no folder for the files in " + work.string());
  folder = std::filesystem::path(own) / "Applications";
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder.parent_path(), ignored);
  });
  if (!std::filesystem::create_directories(folder, ec)) fail("no folder for the files in " + own);
  vx::EmulatorConfig config;
  config.appDir = folder.string();
  emulator = new vx::Emulator(config);  // lives as long as the process; every input runs on it
  emulator->setConsole([](std::string_view) {});
  // The data-log block as the start-up lays it out, before it reads the configuration.
  LoadStaticDATA_LOG_M_Configuration();
  if (!TrendLogUsable) fail("no data-log block");
  for (int i = 1; i < *argc; ++i)
    if ((*argv)[i][0] != '-') seedCorpus((*argv)[i]);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 6) {
    case 0: eeFile(bytes); break;
    case 1: valueLog(bytes); break;
    case 2: dataLogConfiguration(bytes); break;
    case 3: accessCodes(bytes); break;
    case 4: accountsFile(bytes); break;
    default: commandLine(bytes); break;
  }
  emptyFolder();
  return 0;
}
