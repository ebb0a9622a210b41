// A data-log file (trend or fast log) read back as its description lays it out: the 40-byte
// title, version, head and one record per variable, big-endian; booleans unpacked to 0/1. A file
// cut short or with lengths that disagree with its fields reads as not ok, never past its end.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/byteorder.h"

namespace datalog_reader {

// A data-log file as its description lays it out.
struct Record {
  std::string display, tag, type;
  std::uint32_t interval = 0, count = 0, origin = 0;
  std::vector<std::uint32_t> samples;  // booleans unpacked to 0/1
};
struct DataLog {
  bool ok = false;
  std::string title, name, system;
  std::uint32_t version = 0, seconds = 0, usec = 0;
  std::vector<Record> records;

  const Record* find(const std::string& tag) const {
    for (const Record& r : records)
      if (r.tag == tag) return &r;
    return nullptr;
  }
};

inline DataLog readDataLog(const std::string& bytes) {
  DataLog log;
  std::size_t at = 0;
  bool cut = false;  // a field ran past the end: `at` no longer matches any length
  auto need = [&](std::size_t n) { return !cut && at + n <= bytes.size(); };
  auto word = [&] {
    if (!need(4)) {
      cut = true;
      return std::uint32_t{0};
    }
    std::uint32_t v = be::get32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
    at += 4;
    return v;
  };
  auto text = [&] {
    std::size_t end = cut ? std::string::npos : bytes.find('\0', at);
    if (end == std::string::npos) {
      cut = true;
      return std::string{};
    }
    std::string s = bytes.substr(at, end - at);
    at = end + 1;
    return s;
  };
  if (!need(48)) return log;
  log.title = bytes.substr(0, 40);
  at = 40;
  log.version = word();
  const std::uint32_t headLength = word();
  log.name = text();
  log.seconds = word();
  log.usec = word();
  const std::uint32_t variables = word();
  const std::uint32_t s = word();
  if (!need(s)) return log;
  log.system = bytes.substr(at, s);
  at += s;
  if (at != 48 + headLength) return log;
  for (std::uint32_t v = 0; v < variables; ++v) {
    Record r;
    const std::size_t start = at + 4;
    const std::uint32_t length = word();
    r.display = text();
    r.tag = text();
    r.type = text();
    r.interval = word();
    r.count = word();
    r.origin = word();
    if (cut || at != start + length) return log;
    const std::uint32_t words = r.type == "b" ? (r.count + 31) / 32 : r.count;
    if (!need(std::size_t{4} * words)) return log;
    for (std::uint32_t k = 0; k < words; ++k) {
      const std::uint32_t w = word();
      if (r.type != "b") r.samples.push_back(w);
      for (int bit = 31; r.type == "b" && bit >= 0 && r.samples.size() < r.count; --bit)
        r.samples.push_back((w >> bit) & 1u);
    }
    log.records.push_back(std::move(r));
  }
  log.ok = at == bytes.size();
  return log;
}

}  // namespace datalog_reader
