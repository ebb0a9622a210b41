// The lines of the service tool's files: commands, one a line, and settings files, one
// `FULL.NAME VALUE` a line, checked against the service interface definition before anything is
// written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/svc/client.h"

namespace svc {

// What a text must be to be a value of the kind (`unsignedWord` as parseItemValue takes it), for
// the refusal of one that is not.
std::string notAValue(std::uint8_t kind, bool unsignedWord, const std::string& text);

// The whole text of a file; false when it cannot be read to its end (missing, unreadable, a folder).
bool readFile(const std::string& path, std::string* text);

// The words of a line. Blanks separate words; a word in double quotes may hold blanks, and inside
// the quotes \" and \\ stand for " and \. A word that begins with # outside quotes begins a comment,
// which runs to the end of the line. False, with the reason, for a quote left open or a quoted word
// run together with another.
bool splitWords(const std::string& line, std::vector<std::string>* words, std::string* error);

// One line of a settings file that passed every check, ready to be written.
struct Setting {
  int line = 0;
  std::string name;
  std::string text;  // the value as the file gives it
  std::uint32_t handle = 0;
  Value value;
};

struct SettingsCheck {
  std::vector<Setting> settings;  // in file order
  // One text per refused line, "LINE: reason" (the reason naming the entry where there is one).
  std::vector<std::string> refusals;
};

// Checks every line of a settings file: a name of the definition that the tool may write at the
// session level `level` (0 before a login), a value of its type within its limits. Comments and
// blank lines are skipped.
SettingsCheck checkSettings(const std::string& text, const Catalog& catalog, int level);

}  // namespace svc
