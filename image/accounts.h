// The platform's account service, as this emulator offers it: accounts with their service level
// and a salted, iterated SHA-256 hash of the password, read from a settings file. Passwords are
// never stored or reported; only their hashes are kept.
//
// Settings file, one account a line ('#' starts a comment):
//   NAME LEVEL SALT HASH
// SALT and HASH in hexadecimal; `accountLine` writes such a line.
#pragma once
#include <cstdint>
#include <string>

// Nonzero while accounts are managed (a settings file was loaded).
std::int32_t QMGetAccountManagement();

// The optional platform function "QMPMGetAccountLevel": a result text whose first character is
// "0" (the level is written), "7" (unknown account or wrong password) or "8" (account disabled:
// its level in the settings is negative).
const char* QMPMGetAccountLevel(const char* user, const char* password, std::int32_t* level);

namespace vx {

// Replaces the accounts with those of the file; false, with the reason, when it cannot be read
// or a line is malformed (no account is then kept).
bool loadAccounts(const std::string& path, std::string* error);
void clearAccounts();
// The settings line of an account; the salt is hexadecimal text of at least 16 digits.
std::string accountLine(const std::string& name, int level, const std::string& password, const std::string& salt);
// Publishes QMPMGetAccountLevel in the running emulator's symbol table.
void publishAccountService();

}  // namespace vx
