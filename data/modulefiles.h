// The application's module files as the generator lists them: num_zed_files names, each followed by
// its date ("2024/03/28 15:19:14 UTC"), in zedTexts (name of file i at 2i, its date at 2i + 1).
#pragma once
#include <cstdint>

#include "data/vartables.h"

extern std::int32_t num_zed_files;
extern StoreString zedTexts[];
