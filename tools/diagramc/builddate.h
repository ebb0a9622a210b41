// The application's build time and the two texts the runtime carries of it: the build date that
// ties an EE file to its table (weekday form) and the coder date that the application identifier
// and the system information show (numeric form). Both come from one time, in UTC.
#pragma once
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace diagramc {

// "Thu Mar 28 15:19:14 2024" (the day of the month padded with a blank: always 24 characters).
std::string buildDateText(std::time_t utc);
// "2024-03-28 15.19.14".
std::string coderDateText(std::time_t utc);
// The time a coder-date text names; false when the text is not one, or names no real time.
bool parseCoderDate(const std::string& text, std::time_t* utc);

// A build time that the generated files themselves give, so that the same sheets always give the
// same date (and an EE file written by one build is taken by a rebuild), while a change of any
// table gives another. Files are name and text; the times lie in 2000 .. 2019, far from any
// wall-clock time a build could show.
std::time_t derivedBuildTime(const std::vector<std::pair<std::string, std::string>>& files);
// The time SOURCE_DATE_EPOCH gives: whole seconds since 1970, no sign; false for anything else.
bool parseSourceDateEpoch(const std::string& text, std::time_t* utc);

}  // namespace diagramc
