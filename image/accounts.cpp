#include "image/accounts.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "image/emulator.h"
#include "image/sha256.h"

namespace {

constexpr int kRounds = 4096;
constexpr std::size_t kMaxName = 40;

struct Account {
  std::string name;
  int level;
  std::string salt;
  vx::Sha256Digest hash;
};

std::mutex mu;
std::vector<Account> accounts;
bool managed = false;

vx::Sha256Digest hashOf(const std::string& password, const std::string& salt) {
  vx::Sha256 first;
  first.update(salt);
  first.update(password);
  vx::Sha256Digest h = first.finish();
  for (int i = 1; i < kRounds; ++i) {
    vx::Sha256 next;
    next.update(h.data(), h.size());
    next.update(salt);
    next.update(password);
    h = next.finish();
  }
  return h;
}

std::string hex(const vx::Sha256Digest& d) {
  std::string out;
  char two[3];
  for (std::uint8_t b : d) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

bool parseHex(const std::string& text, vx::Sha256Digest& out) {
  if (text.size() != 64) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    unsigned v = 0;
    if (std::sscanf(text.c_str() + 2 * i, "%2x", &v) != 1) return false;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return true;
}

bool sameDigest(const vx::Sha256Digest& a, const vx::Sha256Digest& b) {
  std::uint8_t diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff = static_cast<std::uint8_t>(diff | (a[i] ^ b[i]));
  return diff == 0;
}

}  // namespace

std::int32_t QMGetAccountManagement() {
  std::lock_guard g(mu);
  return managed ? 1 : 0;
}

const char* QMPMGetAccountLevel(const char* user, const char* password, std::int32_t* level) {
  static const char kOk[] = "0 Account level";
  static const char kRefused[] = "7 Unknown account or wrong password";
  static const char kDisabled[] = "8 Account disabled";
  if (user == nullptr || password == nullptr || level == nullptr) return kRefused;
  std::lock_guard g(mu);
  for (const Account& a : accounts) {
    if (a.name != user) continue;
    if (!sameDigest(hashOf(password, a.salt), a.hash)) return kRefused;
    if (a.level < 0) return kDisabled;
    *level = a.level;
    return kOk;
  }
  // An unknown name costs as much as a known one.
  (void)hashOf(password, "unknown-account");
  return kRefused;
}

namespace vx {

bool loadAccounts(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::vector<Account> read;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream fields(line);
    Account a;
    std::string digest, extra;
    if (!(fields >> a.name)) continue;
    if (!(fields >> a.level >> a.salt >> digest) || (fields >> extra) || a.name.size() > kMaxName ||
        a.salt.size() < 16 || !parseHex(digest, a.hash)) {
      if (error) *error = path + ":" + std::to_string(number) + ": expected NAME LEVEL SALT HASH";
      return false;
    }
    read.push_back(std::move(a));
  }
  std::lock_guard g(mu);
  accounts = std::move(read);
  managed = true;
  return true;
}

void clearAccounts() {
  std::lock_guard g(mu);
  accounts.clear();
  managed = false;
}

std::string accountLine(const std::string& name, int level, const std::string& password, const std::string& salt) {
  return name + " " + std::to_string(level) + " " + salt + " " + hex(hashOf(password, salt));
}

void publishAccountService() {
  if (Emulator* e = Emulator::instance()) e->addSymbol("QMPMGetAccountLevel", reinterpret_cast<void*>(&QMPMGetAccountLevel));
}

}  // namespace vx
