// The service interface definition as a tool gets it: fetched over the protocol, unpacked with
// gzip into a file, asked with xmllint, and every data item's handle read back.
#pragma once
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/service/rig.h"
#include "tests/support/tempname.h"

namespace rig {

// Runs a shell command and returns its standard output; the exit status goes to `status`.
inline std::string shell(const std::string& command, int* status) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  *status = ::pclose(p);
  return out;
}

struct Definition {
  std::string path;  // the unpacked XML document
  std::string xml;

  // Fetches the served bytes; a failure is reported and leaves `xml` empty.
  explicit Definition(Tool& t) {
    std::vector<std::uint8_t> zipped;
    EXPECT_EQ(t.client.definition(&zipped), 0);
    EXPECT_EQ(zipped.size(), SidZipSize);
    const std::string base = support::ownTempPath("service_sid");
    {
      std::ofstream out(base + ".xml.gz", std::ios::binary);
      out.write(reinterpret_cast<const char*>(zipped.data()), static_cast<std::streamsize>(zipped.size()));
    }
    path = base + ".xml";
    int status = 0;
    shell("gzip -dc '" + base + ".xml.gz' > '" + path + "'", &status);
    EXPECT_EQ(status, 0) << "gzip refused the served bytes";
    shell("xmllint --noout '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << "xmllint refused the document";
    if (status != 0) return;
    std::ifstream in(path, std::ios::binary);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string xpath(const std::string& expression) const {
    int s = 0;
    std::string out = shell("xmllint --xpath '" + expression + "' '" + path + "'", &s);
    EXPECT_EQ(s, 0) << expression;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // Every data item's handle names the service entry of its variable and reads back its value;
  // returns the catalogue of names and handles.
  svc::Catalog expectEveryHandleReadsBack(Tool& t) const {
    svc::Catalog catalog;
    std::string error;
    EXPECT_TRUE(svc::parseDefinition(xml, catalog, &error)) << error;
    for (const auto& [name, handle] : catalog.handles) {
      const std::int32_t index = GetValueIndex(handle);
      EXPECT_GE(index, 0) << name;
      if (index < 0 || HmiDataVals[index].readLevel > 0) continue;  // levels are read with their login
      svc::Value v;
      EXPECT_EQ(t.client.read(handle, &v), 0) << name;
      const void* value = HmiDataVals[index].value;
      switch (v.kind) {
        case svc::kString: EXPECT_EQ(v.text, static_cast<const char*>(value)) << name; break;
        case svc::kTime: EXPECT_EQ(v.word, static_cast<const TimeValue*>(value)->sec) << name; break;
        case svc::kBool: EXPECT_EQ(v.word, static_cast<std::uint32_t>(*static_cast<const BoolWord*>(value))) << name; break;
        default: EXPECT_EQ(std::memcmp(&v.word, value, 4), 0) << name; break;
      }
    }
    return catalog;
  }
};

}  // namespace rig
