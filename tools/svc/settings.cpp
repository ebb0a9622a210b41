/*
 * Turns the text of a settings file into settings ready to be written and reasons for refusing the
 * rest. checkSettings takes the text line by line, splitWords cuts a line into words, and check
 * looks the name up in the catalog, then tests access, type and limits in that order. A line
 * without words is skipped; any other ends in one of the two result lists, and a refusal does not
 * stop the lines after it.
 */
#include "tools/svc/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace svc {
namespace {

// The carriage return counts, as getline leaves it at the end of a line from a CRLF file.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// A limit of the definition as a number of the value's kind: booleans are written true and false.
bool limitValue(std::uint8_t kind, const std::string& text, double* out) {
  if (kind == kBool && (text == "true" || text == "false")) {
    *out = text == "true" ? 1.0 : 0.0;
    return true;
  }
  // strtod skips leading white space and, on empty text, stops at its start, which is also its
  // end: without this test both could pass as numbers.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0])) != 0) return false;
  // Example: as a double, a maximum of 0.1 lies just under the float32 0.1, so the value 0.1 would
  // be refused as above it.
  char* end = nullptr;
  // A real's limit is the float32 the controller compares with, as is the value.
  *out = kind == kReal ? static_cast<double>(std::strtof(text.c_str(), &end)) : std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

double numberOf(const Value& v) {
  switch (v.kind) {
    case kReal: return static_cast<double>(v.asReal());
    // The word holds the bits in two's complement: 0xFFFFFFFF reads as -1.
    case kInt: return static_cast<double>(static_cast<std::int32_t>(v.word));
    default: return static_cast<double>(v.word);
  }
}

// The reason a setting is refused, or "" when it may be written.
std::string check(const Catalog& catalog, int level, const std::vector<std::string>& words, Setting* s) {
  if (words.size() != 2) return "expected a name and a value";
  s->name = words[0];
  s->text = words[1];
  const auto it = catalog.items.find(s->name);
  if (it == catalog.items.end()) return s->name + ": no such name in the service interface definition";
  const Item& item = it->second;
  if (!item.writable) return s->name + ": not writable";
  if (item.writeLevel > level)
    return s->name + ": needs level " + std::to_string(item.writeLevel) + ", signed in at " + std::to_string(level);
  const std::uint8_t kind = item.kind != 0 ? item.kind : kindOfHandle(item.handle);
  s->handle = item.handle;
  if (!parseItemValue(kind, item.unsignedWord, s->text, &s->value))
    return s->name + ": " + notAValue(kind, item.unsignedWord, s->text);
  if (kind == kString) return "";
  // numberOf would read an unsigned 0xFFFFFFFF as -1 and find it below a minimum of 0; here it
  // counts as 4294967295.
  const double v = item.unsignedWord && kind == kInt ? static_cast<double>(s->value.word) : numberOf(s->value);
  const struct {
    const std::string& limit;
    const char* name;
    bool below;
  } limits[] = {{item.minimum, "minimum", true}, {item.maximum, "maximum", false}};
  for (const auto& l : limits) {
    // An empty limit sets no bound, while one that cannot be read refuses the setting.
    if (l.limit.empty()) continue;
    double bound = 0.0;
    if (!limitValue(kind, l.limit, &bound))
      return s->name + ": the definition's " + l.name + " " + quoted(l.limit) + " is not a number";
    if (l.below ? v < bound : v > bound)
      return s->name + ": " + s->text + " is " + (l.below ? "below" : "above") + " the " + l.name + " " + l.limit;
  }
  return "";
}

}  // namespace

std::string notAValue(std::uint8_t kind, bool unsignedWord, const std::string& text) {
  switch (kind) {
    case kBool: return quoted(text) + " is not 0 or 1";
    case kReal: return quoted(text) + " is not a number";
    case kTime: return quoted(text) + " is not a whole number of seconds";
    case kString: return quoted(text) + " is longer than 38 characters";
    default:
      return quoted(text) + (unsignedWord && kind == kInt ? " is not an unsigned integer within 32 bits"
                                                          : " is not an integer within 32 bits");
  }
}

bool readFile(const std::string& path, std::string* text) {
  // A stream opens a folder as well and reads it as empty: the read's own error tells.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  char chunk[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, chunk, sizeof chunk)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text->append(chunk, static_cast<std::size_t>(n));
  }
  ::close(fd);
  // n is 0 only when the loop met the end of the file; after a failed read it is -1, and text
  // keeps the part read so far.
  return n == 0;
}

bool splitWords(const std::string& line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  std::size_t at = 0;
  for (;;) {
    while (at < line.size() && blank(line[at])) ++at;
    // Tested only where a word would begin, so a#b stays one word.
    if (at >= line.size() || line[at] == '#') return true;
    std::string word;
    if (line[at] == '"') {
      for (++at;; ++at) {
        if (at >= line.size()) {
          if (error) *error = "a quote is not closed";
          return false;
        }
        if (line[at] == '"') break;
        // Skips the backslash so that the next line adds the escaped character; before anything
        // else the backslash is kept as it stands.
        if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\')) ++at;
        word += line[at];
      }
      ++at;
      if (at < line.size() && !blank(line[at])) {
        if (error) *error = "a quoted word runs on after its closing quote";
        return false;
      }
    } else {
      while (at < line.size() && !blank(line[at])) {
        if (line[at] == '"') {
          if (error) *error = "a quote inside a word";
          return false;
        }
        word += line[at++];
      }
    }
    // An empty pair of quotes gets here too and counts as an empty word.
    words->push_back(std::move(word));
  }
}

SettingsCheck checkSettings(const std::string& text, const Catalog& catalog, int level) {
  SettingsCheck out;
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::vector<std::string> words;
    std::string error;
    Setting s;
    s.line = number;
    // splitWords gives a text with each failure, so an empty reason means the line was split.
    std::string reason = splitWords(line, &words, &error) ? "" : error;
    if (reason.empty() && words.empty()) continue;
    if (reason.empty()) reason = check(catalog, level, words, &s);
    if (reason.empty())
      out.settings.push_back(std::move(s));
    else
      out.refusals.push_back(std::to_string(number) + ": " + reason);
  }
  return out;
}

}  // namespace svc
