#include "data/persist_names.h"

#include <cstdio>

#include "data/eefile.h"

PersistFileNames persistFileNames(const char* extension) {
  PersistFileNames n{};
  std::snprintf(n.file, sizeof n.file, "%.39s%.8s", uvAppName, extension);
  std::snprintf(n.temp, sizeof n.temp, "%.39s%.8s.tmp", uvAppName, extension);
  std::snprintf(n.aside, sizeof n.aside, "%.39s%.8s.bad", uvAppName, extension);
  return n;
}
