// Reads an EE tunables file of this build from outside the controller, for the day run
// (bench/day_run.sh): whether it is whole (both heading lines of this application and build, and
// exactly the size the table gives), the stored value of a persistent variable by its full name,
// and a stored value set in place while the controller is stopped (a stored setting the service
// tool does not offer, as an installation keeps it).
//
//   ee_probe FILE                      check the file; exit 1 when it is not whole
//   ee_probe FILE get NAME             print the stored value
//   ee_probe FILE set NAME VALUE       store VALUE (a boolean, integer or real, by the variable's type)
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "data/byteorder.h"
#include "data/eefile.h"
#include "data/eetable.h"
#include "data/varlookup.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string expectedHeading() {
  return std::string(EE_BIN_HEADER) + "\nApplication \"" + uvAppName + "\" CODER-generated " + _uvMOEDATE + "\n";
}

// Bytes after the value area: the access codes of each service task, the identifiers, the curves.
std::size_t tailBytes() {
  std::size_t points = 0;
  for (int k = 0; k < NumPerAdaptCurve; ++k) points += static_cast<std::size_t>(AdaptCurPer[k].count);
  return 2u * kAccessLevels * kNumServTasks + std::size_t{kEeIdBytes} * kEeIdCount + 4 * points;
}

// The byte offset of a persistent variable's field and its record, or -1 when it is not kept.
long offsetOf(const std::string& name, const EeInitEntry** record) {
  void* address = nullptr;
  if (get_dbug_address(name.c_str(), nullptr, 0, &address, nullptr) != kLookupFound) return -1;
  long at = static_cast<long>(expectedHeading().size());
  for (const EeInitEntry* e = _eeinittab; e->type != kEeEnd; ++e) {
    if (e->live == address) {
      *record = e;
      return at;
    }
    at += eeFieldBytes(e->type);
  }
  return -1;
}

int check(const std::string& path) {
  const std::string bytes = readAll(path);
  const std::string heading = expectedHeading();
  std::size_t values = 0, records = 0;
  for (const EeInitEntry* e = _eeinittab; e->type != kEeEnd; ++e, ++records) values += eeFieldBytes(e->type);
  const std::size_t expected = heading.size() + values + tailBytes();
  if (bytes.compare(0, heading.size(), heading) != 0) {
    std::printf("ee_probe: %s: the heading is not this build's\n", path.c_str());
    return 1;
  }
  if (bytes.size() != expected) {
    std::printf("ee_probe: %s: %zu bytes, this build's file has %zu\n", path.c_str(), bytes.size(), expected);
    return 1;
  }
  // The value area begins with the build-date record, the build's date zero-padded.
  char date[kMoeDateBytes] = {};
  std::memcpy(date, _uvMOEDATE, std::min(std::strlen(_uvMOEDATE), sizeof date - 1));
  if (std::memcmp(bytes.data() + heading.size(), date, sizeof date) != 0) {
    std::printf("ee_probe: %s: the build-date record is not this build's\n", path.c_str());
    return 1;
  }
  std::printf("ee_probe: %s: whole, %zu bytes, %zu records\n", path.c_str(), bytes.size(), records);
  return 0;
}

int get(const std::string& path, const std::string& name) {
  const EeInitEntry* record = nullptr;
  const long at = offsetOf(name, &record);
  const std::string bytes = readAll(path);
  if (at < 0 || bytes.size() < static_cast<std::size_t>(at) + 4) {
    std::printf("ee_probe: %s is not kept in %s\n", name.c_str(), path.c_str());
    return 1;
  }
  const std::uint32_t word = be::get32(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at);
  switch (record->type & 0xFFFFu) {
    case kEeReal: std::printf("%s = %.9g\n", name.c_str(), static_cast<double>(std::bit_cast<float>(word))); break;
    case kEeInteger: std::printf("%s = %d\n", name.c_str(), static_cast<std::int32_t>(word)); break;
    case kEeBoolean: std::printf("%s = %u\n", name.c_str(), word); break;
    default: std::printf("ee_probe: %s is not a real, integer or boolean\n", name.c_str()); return 1;
  }
  return 0;
}

int set(const std::string& path, const std::string& name, const std::string& value) {
  const EeInitEntry* record = nullptr;
  const long at = offsetOf(name, &record);
  if (at < 0) {
    std::printf("ee_probe: %s is not kept in the EE file\n", name.c_str());
    return 1;
  }
  std::uint32_t word = 0;
  switch (record->type & 0xFFFFu) {
    case kEeReal: word = std::bit_cast<std::uint32_t>(std::stof(value)); break;
    case kEeInteger:
    case kEeBoolean: word = static_cast<std::uint32_t>(std::stol(value)); break;
    default: std::printf("ee_probe: %s is not a real, integer or boolean\n", name.c_str()); return 1;
  }
  std::uint8_t out[4];
  be::put32(out, word);
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(at);
  f.write(reinterpret_cast<const char*>(out), sizeof out);
  if (!f.good()) {
    std::printf("ee_probe: %s could not be written\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return check(argv[1]);
  if (argc == 4 && std::string(argv[2]) == "get") return get(argv[1], argv[3]);
  if (argc == 5 && std::string(argv[2]) == "set") return set(argv[1], argv[3], argv[4]);
  std::fprintf(stderr, "usage: ee_probe FILE [get NAME | set NAME VALUE]\n");
  return 2;
}
