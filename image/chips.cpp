// The serial-bus chips, pins and flash of the board, with their simulation side.
#include "image/chips.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "image/board.h"
#include "image/boardsim.h"
#include "image/boardsim_state.h"
#include "image/hostfile.h"
#include "image/hostwait.h"

namespace vx::board {
namespace {

constexpr int kCalBytes = 356;
constexpr int kCalWords = kCalBytes / 4;

std::uint16_t supplyCode[8] = {};
int selectedSupply = 0;  // the channel the previous exchange selected
bool supplyFault = false;

std::uint16_t expanderPorts[16] = {};  // data byte last written per port
std::uint16_t lastCommand = 0;
bool expanderFault = false;
int gpio[32] = {};
int runLedOn = 0, faultLedOn = 0;

std::string calFile;
bool calReadFault = false;
std::uint32_t calMemory[kCalWords] = {};

void factoryCalibration() {
  std::uint32_t sum = 0;
  const float one = 1.0f;
  for (int k = 0; k < 44; ++k) {
    std::memcpy(&calMemory[2 * k], &one, 4);
    calMemory[2 * k + 1] = 0;
    sum += calMemory[2 * k];
  }
  calMemory[kCalWords - 1] = 0u - sum;
}

// The board leaves production calibrated: the flash holds the factory block from load on.
// Expander ports start high: every LED dark.
bool loadDefaults() {
  factoryCalibration();
  for (std::uint16_t& p : expanderPorts) p = 1;
  return true;
}
const bool defaultsLoaded = loadDefaults();

// The flash file holds the block's 89 words big-endian, as the controller stores them.
bool readCalFile(std::uint32_t* words) {
  std::ifstream in(calFile, std::ios::binary);
  unsigned char bytes[kCalBytes];
  if (!in.read(reinterpret_cast<char*>(bytes), kCalBytes)) return false;
  for (int i = 0; i < kCalWords; ++i)
    words[i] = static_cast<std::uint32_t>(bytes[4 * i]) << 24 | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(bytes[4 * i + 2]) << 8 | bytes[4 * i + 3];
  return true;
}

// Flushing the file to the disk takes milliseconds: the board's lock, which every register access
// takes, is given up first, and in real time the other tasks run meanwhile. The caller holds
// `boardLock`.
bool writeCalFile(std::unique_lock<std::recursive_mutex>& boardLock, const std::uint32_t* words) {
  unsigned char bytes[kCalBytes];
  for (int i = 0; i < kCalWords; ++i)
    for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(words[i] >> (24 - 8 * b));
  const std::string path = calFile;
  // Writes off the CPU may reach the disk in another order than they were made. An older block
  // that arrives after a newer one was stored in the same file counts as written, since in order
  // it would have been overwritten; a newer write that failed leaves the older one to land.
  static std::uint64_t made = 0;
  const std::uint64_t mine = ++made;
  boardLock.unlock();
  bool written = false;
  blockingHostWork([&] {
    // Never destroyed: a flush may still run when the process ends.
    static std::mutex& writing = *new std::mutex;
    static std::map<std::string, std::uint64_t>& stored = *new std::map<std::string, std::uint64_t>;
    std::lock_guard one(writing);
    std::uint64_t& last = stored[path];
    if (mine < last) {
      written = true;
      return;
    }
    written = replaceHostFile(path, bytes, kCalBytes);
    if (written) last = mine;
  });
  return written;
}

}  // namespace

namespace detail {

void resetChips() {
  for (std::uint16_t& c : supplyCode) c = 0;
  selectedSupply = 0;
  supplyFault = false;
  for (std::uint16_t& p : expanderPorts) p = 1;
  lastCommand = 0;
  expanderFault = false;
  for (int& v : gpio) v = 0;
  runLedOn = faultLedOn = 0;
  calFile.clear();
  calReadFault = false;
  factoryCalibration();
}

}  // namespace detail

void setSupplyCode(int n, std::uint16_t code) {
  if (n < 0 || n > 7) return;
  std::lock_guard g(detail::modelMutex());
  supplyCode[n] = code & 0xFFFu;
}

void setSupplyMonitorFault(bool failing) {
  std::lock_guard g(detail::modelMutex());
  supplyFault = failing;
}

bool expanderLedLit(int port) {
  std::lock_guard g(detail::modelMutex());
  return port >= 0 && port < 16 && expanderPorts[port] == 0;
}

std::uint16_t lastExpanderCommand() {
  std::lock_guard g(detail::modelMutex());
  return lastCommand;
}

void setExpanderFault(bool failing) {
  std::lock_guard g(detail::modelMutex());
  expanderFault = failing;
}

int gpioValue(int pin) {
  std::lock_guard g(detail::modelMutex());
  return pin >= 0 && pin < 32 ? gpio[pin] : 0;
}

int runLed() { return runLedOn; }
int faultLed() { return faultLedOn; }

void setCalibrationFile(const std::string& path) {
  std::lock_guard g(detail::modelMutex());
  calFile = path;
}

bool useCalibrationFile(const std::string& path) {
  std::unique_lock g(detail::modelMutex());
  calFile = path;
  if (std::filesystem::exists(path)) return true;
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  factoryCalibration();
  return writeCalFile(g, calMemory);
}

void setCalibrationReadFault(bool failing) {
  std::lock_guard g(detail::modelMutex());
  calReadFault = failing;
}

}  // namespace vx::board

namespace vx {

int AD7927_Read(std::uint16_t* word, void*) {
  if (!word) return -1;
  std::lock_guard g(board::detail::modelMutex());
  if (board::supplyFault) return -1;
  int answered = board::selectedSupply;
  board::selectedSupply = (*word >> 10) & 0x7;
  *word = static_cast<std::uint16_t>(answered << 12 | board::supplyCode[answered]);
  return 0;
}

int MAX7317_Write(const std::uint16_t* buffer, std::uint16_t command) {
  std::lock_guard g(board::detail::modelMutex());
  if (board::expanderFault || !buffer) return -1;
  board::lastCommand = command;
  int port = (command >> 8) & 0x0F;
  board::expanderPorts[port] = command & 0xFFu;
  return 0;
}

void sysGpioValSet(int pin, int value) {
  std::lock_guard g(board::detail::modelMutex());
  if (pin >= 0 && pin < 32) board::gpio[pin] = value;
}

int QMRunLed(int on) {
  board::runLedOn = on;
  return 0;
}

int QMFaultLed(int on) {
  board::faultLedOn = on;
  return 0;
}

int QMReadCalibrationData(void* buffer, int bytes) {
  if (!buffer || bytes != board::kCalBytes) return -1;
  std::lock_guard g(board::detail::modelMutex());
  if (board::calReadFault) return -1;
  std::uint32_t words[board::kCalWords];
  if (board::calFile.empty()) {
    std::memcpy(words, board::calMemory, sizeof words);
  } else if (!board::readCalFile(words)) {
    return -1;
  }
  std::memcpy(buffer, words, sizeof words);
  return 0;
}

int QMWriteCalibrationData(const void* buffer, int bytes) {
  if (!buffer || bytes != board::kCalBytes) return -1;
  std::unique_lock g(board::detail::modelMutex());
  std::uint32_t words[board::kCalWords];
  std::memcpy(words, buffer, sizeof words);
  if (board::calFile.empty()) {
    std::memcpy(board::calMemory, words, sizeof words);
    return 0;
  }
  return board::writeCalFile(g, words) ? 0 : -1;
}


}  // namespace vx
