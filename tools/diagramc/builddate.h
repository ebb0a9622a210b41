// The application's build time and the two texts the runtime carries of it: the build date that
// ties an EE file to its table (weekday form) and the coder date that the application identifier
// and the system information show (numeric form). Both come from one time, in UTC.
#pragma once
#include <ctime>
#include <string>

namespace diagramc {

// "Thu Mar 28 15:19:14 2024" (the day of the month padded with a blank: always 24 characters).
std::string buildDateText(std::time_t utc);
// "2024-03-28 15.19.14".
std::string coderDateText(std::time_t utc);
// The time a coder-date text names; false when the text is not one, or names no real time.
bool parseCoderDate(const std::string& text, std::time_t* utc);

}  // namespace diagramc
