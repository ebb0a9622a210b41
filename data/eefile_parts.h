// What the reader, the writer and the save pass of the EE file share; not for other users.
#pragma once
#include <cstdint>

#include "data/eefile.h"
#include "data/persist_names.h"

namespace eefile {

inline constexpr std::int32_t kEventInformation = 3;
inline constexpr std::int32_t kEventError = 6;

// A console line (the text and a line feed) and an application event with the same text.
void report(std::int32_t code, const char* text);
// The same with a prefix and a name joined: "<prefix><name>".
void reportNamed(std::int32_t code, const char* prefix, const char* name);

// "<uvAppName>.ee", its temporary name and the name a rejected file is kept under.
inline PersistFileNames eeNames() { return persistFileNames(".ee"); }

// The second heading line without its line feed, in a kHeadingLineBytes buffer.
void secondHeadingLine(char (&line)[kHeadingLineBytes]);

// The type code of a record, and the name of its type in the error texts.
[[nodiscard]] inline std::uint32_t typeCode(const EeInitEntry& e) { return e.type & 0xFFFFu; }
const char* typeName(std::uint32_t code);

// Bytes of the value area, and of everything after the heading.
[[nodiscard]] std::int64_t valueAreaBytes(const EeInitEntry* table);
[[nodiscard]] std::int64_t bodyBytes(const EeInitEntry* table);

// A record's field as the file holds it, from its live variable (the build date from its initial
// text), into out (at least eeFieldBytes bytes).
void encodeLive(const EeInitEntry& e, std::uint8_t* out);
// A field of the file into the record's saved slot.
void decodeToSaved(const EeInitEntry& e, const std::uint8_t* in);

// The identifiers in the file's order, with their OLDee_ twins.
struct IdPair {
  char* live;  // a store string
  char* old;   // kEeIdBytes
};
extern const IdPair kIds[kEeIdCount];
// The file's 32-byte field of an identifier: at most 31 characters and zero bytes after them.
void idField(const char* text, std::uint8_t (&out)[kEeIdBytes]);
// The six access-code tables in the file's order.
extern std::uint16_t* const kCodeTables[kAccessLevels];

// The pauses of a long table walk: one of 10 ms whenever more than `every` records went by, so
// that lower-priority work runs during a save.
class WalkPauses {
 public:
  explicit WalkPauses(std::int32_t every) : every_(every) {}
  void beforeRecord();

 private:
  std::int32_t every_;
  std::int32_t count_ = 0;
};

// Moves a rejected file aside so that nothing is lost when a fresh file takes its name.
void keepAside(const char* why);
// Keeps a file the start could not open (too many files open, a disk error) from being replaced:
// it may hold good values, so a save moves it aside first, as a rejected file.
void holdUnopened();
// Forgets a held file (a rejected file that could not be moved, or one the start could not open):
// a new start looks at the file afresh.
void forgetRefusedFile();
// False while a held file stands under the EE file's name, a rejected file that could not be moved
// aside or one the start could not open (it tries to move it again first, and reports when that
// fails): a save must not replace it.
[[nodiscard]] bool nameFreeForSave();

}  // namespace eefile
