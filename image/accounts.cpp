#include "image/accounts.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "image/emulator.h"

namespace {

constexpr std::size_t kMaxName = 40;
constexpr char kHashPrefix[] = "$argon2id$";

struct Account {
  std::string name;
  int level;
  std::string hash;  // encoded: algorithm, cost, salt and digest
  int line = 0;      // of the settings file
};

std::mutex mu;
std::vector<Account> accounts;
bool managed = false;

// libsodium picks its implementations once; every entry point here goes through this first.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

bool passwordMatches(const std::string& hash, const char* password) {
  return crypto_pwhash_str_verify(hash.c_str(), password, std::strlen(password)) == 0;
}

// The memory (KiB) and passes a hash's own text asks of every check; false when it names none.
bool hashCost(const std::string& hash, unsigned long long* memoryKiB, unsigned long long* passes) {
  int end = 0;
  return std::sscanf(hash.c_str() + std::strlen(kHashPrefix), "v=%*u$m=%llu,t=%llu,%n", memoryKiB, passes, &end) == 2 &&
         end > 0;
}

// The most one check of a hash may cost. A file may name any cost, and every sign-in would pay it:
// gigabytes of memory or hours of work per check. The usual costs of Argon2id tools (svc account's,
// libsodium's moderate one, the argon2 program's) stay within it.
constexpr unsigned long long kMaxHashMemoryKiB = crypto_pwhash_MEMLIMIT_MODERATE / 1024;
constexpr unsigned long long kMaxHashWork = kMaxHashMemoryKiB * crypto_pwhash_OPSLIMIT_MODERATE;

// An Argon2id string whose parameters decode.
bool usableHash(const std::string& hash) {
  return hash.size() < crypto_pwhash_STRBYTES && hash.rfind(kHashPrefix, 0) == 0 &&
         crypto_pwhash_str_needs_rehash(hash.c_str(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) >= 0;
}

bool affordableHash(const std::string& hash) {
  unsigned long long memoryKiB = 0, passes = 0;
  return hashCost(hash, &memoryKiB, &passes) && memoryKiB <= kMaxHashMemoryKiB &&
         passes <= kMaxHashWork / std::max(memoryKiB, 1ULL);
}

bool isHex(const std::string& text) {
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return !text.empty();
}

// The form before Argon2id: NAME LEVEL SALT HASH, with a 64-digit hexadecimal SHA-256 digest.
bool oldForm(const std::vector<std::string>& fields) {
  return fields.size() == 4 && fields[3].size() == 64 && isHex(fields[3]);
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
  if (user == nullptr || password == nullptr || level == nullptr || !sodiumReady()) return kRefused;
  // The check runs outside the lock: a task waiting for its result has given the CPU up, and a
  // task that then waited for the lock would hold the CPU the first one needs to go on.
  std::string hash;
  int accountLevel = 0;
  bool known = false;
  {
    std::lock_guard g(mu);
    for (const Account& a : accounts) {
      if (a.name != user) continue;
      hash = a.hash;
      accountLevel = a.level;
      known = true;
      break;
    }
    // An unknown name costs as much as a known one: its password is checked against some
    // account's hash, and the answer is thrown away.
    if (!known && !accounts.empty()) hash = accounts.front().hash;
  }
  if (hash.empty()) return kRefused;
  // The caller's buffer may change while this task has given the CPU up: the check reads a copy.
  const std::string typed(password);
  bool matches = false;
  vx::runOffCpu([&] { matches = passwordMatches(hash, typed.c_str()); });
  if (!known || !matches) return kRefused;
  if (accountLevel < 0) return kDisabled;
  *level = accountLevel;
  return kOk;
}

namespace vx {

std::string accountLevelRefusal(int level) {
  if (level <= kHighestAccountLevel) return {};
  return "level " + std::to_string(level) + " is above " + std::to_string(kHighestAccountLevel) +
         ", the highest service level; a negative level disables the account";
}

std::string accountNameRefusal(const std::string& name) {
  if (name.empty()) return "an account needs a name";
  if (name.size() > kMaxName)
    return "the name \"" + name + "\" is longer than " + std::to_string(kMaxName) + " characters";
  for (const char c : name)
    if (std::isspace(static_cast<unsigned char>(c)) != 0 || c == '#')
      return "the name \"" + name + "\" holds a blank or a '#', which the accounts file cannot hold in a name";
  return {};
}

bool loadAccounts(const std::string& path, std::string* error) {
  if (!sodiumReady()) {
    if (error) *error = "the password hashing library did not start";
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  auto refuse = [&](int number, const std::string& why) {
    if (error) *error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  std::vector<Account> read;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const auto comment = line.find('#');
    if (comment != std::string::npos) line.erase(comment);
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (fields.empty()) continue;
    if (oldForm(fields))
      return refuse(number, "an account in the old form NAME LEVEL SALT HASH (salted SHA-256) is no longer read;"
                            " make its line again with svc account");
    Account a{fields[0], 0, fields.size() > 2 ? fields[2] : "", number};
    std::istringstream levelText(fields.size() > 1 ? fields[1] : "");
    char rest = 0;
    if (fields.size() != 3 || !accountNameRefusal(a.name).empty() || !(levelText >> a.level) || (levelText >> rest) ||
        !usableHash(a.hash))
      return refuse(number, "expected NAME LEVEL HASH, HASH an $argon2id$ text as svc account writes it");
    if (const std::string why = accountLevelRefusal(a.level); !why.empty()) return refuse(number, why);
    if (!affordableHash(a.hash))
      return refuse(number, "the hash asks more memory or passes than a sign-in may take (memory at most " +
                                std::to_string(kMaxHashMemoryKiB) + " KiB, memory times passes at most " +
                                std::to_string(kMaxHashWork) + " KiB); make its line again with svc account");
    // A sign-in would take the first line of a name alone: a later one, meant to disable the account
    // or to change its password, would never take effect. Names compare as a sign-in compares them.
    if (const auto first = std::find_if(read.begin(), read.end(), [&](const Account& b) { return b.name == a.name; });
        first != read.end())
      return refuse(number, "account " + a.name + " already has line " + std::to_string(first->line) +
                                "; an account has one line");
    read.push_back(std::move(a));
  }
  // A folder opens as a file does and reads as an empty one: without this it would manage accounts
  // with none in them, and refuse every sign-in without a word.
  if (in.bad()) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  // Nor is a file without a single account taken (an empty one is what svc account leaves when its
  // password never came): security would be on with no one able to sign in.
  if (read.empty()) {
    if (error) *error = path + ": no account line (NAME LEVEL HASH, made with svc account)";
    return false;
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

std::string accountLine(const std::string& name, int level, const std::string& password, AccountCost cost) {
  if (!sodiumReady()) return {};
  const bool least = cost == AccountCost::Least;
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, password.data(), password.size(),
                        least ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        least ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
    return {};
  return name + " " + std::to_string(level) + " " + hash;
}

void publishAccountService() {
  if (Emulator* e = Emulator::instance()) e->addSymbol("QMPMGetAccountLevel", reinterpret_cast<void*>(&QMPMGetAccountLevel));
}

}  // namespace vx
