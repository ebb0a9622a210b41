// The names of a persistence file of the application: "<uvAppName><extension>", the temporary
// name it is written under first, and the name a refused file is kept aside under.
#pragma once

struct PersistFileNames {
  char file[64];
  char temp[64];
  char aside[64];
};

PersistFileNames persistFileNames(const char* extension);  // extension such as ".ee", at most 8 characters
