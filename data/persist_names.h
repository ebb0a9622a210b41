// The names of a persistence file of the application: "<uvAppName><extension>" and the temporary
// name it is written under first; and the names a refused file is kept aside under.
#pragma once

inline constexpr int kPersistNameBytes = 64;

struct PersistFileNames {
  char file[kPersistNameBytes];
  char temp[kPersistNameBytes];
};

PersistFileNames persistFileNames(const char* extension);  // extension such as ".ee", at most 8 characters

// Renames a refused file to the first of "<file>.bad", "<file>.bad1" .. "<file>.bad9" that is not
// taken (the last one when all are), so that a refused file never replaces an earlier one that may
// hold the values someone wants back. True with the name it took.
[[nodiscard]] bool keepFileAside(const PersistFileNames& names, char (&keptAs)[kPersistNameBytes]);
