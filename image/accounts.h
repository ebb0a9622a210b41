// The platform's account service, as this emulator offers it: accounts with their service level
// and an Argon2id hash of the password (libsodium's password hashing), read from a settings file.
// Passwords are never stored or reported; only their hashes are kept.
//
// Settings file, one account a line ('#' starts a comment):
//   NAME LEVEL HASH
// LEVEL is a service level up to 15, or negative for a disabled account; HASH is the encoded
// "$argon2id$..." text, which names its own algorithm, cost and salt; `accountLine` writes such a
// line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Nonzero while accounts are managed (a settings file was loaded).
std::int32_t QMGetAccountManagement();

// The optional platform function "QMPMGetAccountLevel": a result text whose first character is
// "0" (the level is written), "7" (unknown account or wrong password) or "8" (account disabled:
// its level in the settings is negative). Checking a password is costly: inside a task it runs
// off the CPU, so the other tasks go on meanwhile.
const char* QMPMGetAccountLevel(const char* user, const char* password, std::int32_t* level);

namespace vx {

// What hashing a password costs. Interactive is the cost for real accounts; Least exists so that
// tests which make many accounts stay fast.
enum class AccountCost { Interactive, Least };

// The highest service level the protocol knows: the one that may take the change token from the
// others. A session's level is one byte, which a higher account level would reach cut to its low
// byte (271 as 15, 256 as 0).
inline constexpr int kHighestAccountLevel = 15;
// Why an account cannot have this level, or empty when it can (up to the highest level; a negative
// one disables the account).
std::string accountLevelRefusal(int level);
// The longest password a sign-in can carry: the controller takes a text argument of at most 128
// bytes with its closing zero, and answers a longer one as a bad request.
inline constexpr std::size_t kLongestAccountPassword = 127;
// Why a name cannot be an account's, or empty when it can: a file's line holds it as its first
// word, which blanks and a comment's '#' would cut, and a sign-in takes at most 40 characters.
std::string accountNameRefusal(const std::string& name);

// Replaces the accounts with those of the file; false, with the reason, when it cannot be read
// or a line is malformed, of the old salted-SHA-256 form, of a level no account can have or of a
// name an earlier line has (the accounts then stay as they were).
bool loadAccounts(const std::string& path, std::string* error);
void clearAccounts();
// The settings line of an account, with a fresh random salt; empty when the hash cannot be made
// (the host refuses the memory it needs).
std::string accountLine(const std::string& name, int level, const std::string& password,
                        AccountCost cost = AccountCost::Interactive);
// Publishes QMPMGetAccountLevel in the running emulator's symbol table.
void publishAccountService();

}  // namespace vx
