// A folder's words bound for the start of the application.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"

// Binds the table; each required word the application lacks is an application event naming it and
// its folder, and fails the stage: 0, or -1 when a required word is missing.
std::int32_t BindWordsForStart(const WordTable& table);
