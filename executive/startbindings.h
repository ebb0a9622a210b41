// A folder's words bound for the start of the application.
#pragma once
#include <cstdint>

#include "data/wordbindings.h"

// Binds the table. In the controller's whole application each required word it lacks is an
// application event naming it and its folder, and fails the binding: 0, or -1 when a required word
// is missing. An application made of some of the sheets (a test's) may lack any word: the folder's
// own stands in, as for an optional one.
[[nodiscard]] std::int32_t BindWordsForStart(const WordTable& table);
// The same, for an application that is whole or not.
[[nodiscard]] std::int32_t BindWordsForStart(const WordTable& table, bool wholeApplication);

// The required words found missing since the start began. Folders that bind before block start-up
// (the serial settings with the store, the calibration flag with the I/O) cannot refuse the start
// at their own stage; the binding of the names does it for them.
[[nodiscard]] std::int32_t MissingRequiredWords();
void ForgetMissingWords();
