// The names of a persistence file of the application: "<uvAppName><extension>" and the temporary
// name it is written under first; and the names a refused file is kept aside under.
#pragma once
#include <cstdint>

inline constexpr int kPersistNameBytes = 64;

struct PersistFileNames {
  char file[kPersistNameBytes];
  char temp[kPersistNameBytes];
};

PersistFileNames persistFileNames(const char* extension);  // extension such as ".ee", at most 8 characters

// Opens a file for reading (QMOS_OpenFileRead). When it cannot, *gone tells whether the disk
// answered that there is no such file: any other failure (too many files open, a disk error) leaves
// a file that may be there, whose name nothing may take.
[[nodiscard]] std::int32_t openToRead(const char* name, bool* gone);

// Renames a refused file to the first of "<file>.bad", "<file>.bad1" .. "<file>.bad9" that is
// free, so that a refused file never replaces an earlier one that may hold the values someone
// wants back. With every name taken the oldest kept file goes: the others move down one name and
// the refused file takes "<file>.bad9". True with the name it took; false when a name could not be
// looked at or a rename failed, and the file then stays where it is, or when the rename found no
// file any more.
[[nodiscard]] bool keepFileAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]);

// What became of a held file (refused, or one the start could not open) that could not be kept
// aside, looked at again before a save takes its name: gone meanwhile, kept aside now (keptAs: its
// new name), or still in place, the only copy of its values, which the save must then not replace.
// A file that cannot be opened is moved all the same, unless too many files are open.
enum class RefusedFile { Gone, KeptAside, InPlace };
[[nodiscard]] RefusedFile moveRefusedAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]);
