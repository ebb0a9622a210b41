// The service interface definition as a tool gets it: fetched over the protocol, unpacked with
// gzip into a file, asked with xmllint, and every data item's handle read back.
#pragma once
#include <fstream>
#include <iterator>
#include <string>

#include "tests/service/rig.h"
#include "tests/support/command.h"
#include "tests/support/tempname.h"

namespace rig {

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
    EXPECT_EQ(support::runCommand("gzip -dc '" + base + ".xml.gz' > '" + path + "'").status, 0)
        << "gzip refused the served bytes";
    const support::CommandRun lint = support::runCommand("xmllint --noout '" + path + "' 2>&1");
    EXPECT_EQ(lint.status, 0) << "xmllint refused the document: " << lint.out;
    if (lint.status != 0) return;
    std::ifstream in(path, std::ios::binary);
    xml.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string xpath(const std::string& expression) const {
    const support::CommandRun r = support::runCommand("xmllint --xpath '" + expression + "' '" + path + "'");
    EXPECT_EQ(r.status, 0) << expression;
    std::string out = r.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }

  // The catalogue of names and handles; a document that does not parse is reported.
  svc::Catalog catalog() const {
    svc::Catalog c;
    std::string error;
    EXPECT_TRUE(svc::parseDefinition(xml, c, &error)) << error;
    return c;
  }

  // The variable behind a data item's handle, "" when the document has no such item.
  static std::string variableOf(const svc::Catalog& c, const std::string& item) {
    const auto handle = c.handles.find(item);
    return handle == c.handles.end() ? std::string() : std::string(HmiDataName[GetValueIndex(handle->second)]);
  }

  // Every data item's handle names the service entry of its variable, with its write level, and
  // reads back its value; returns the catalogue of names and handles.
  svc::Catalog expectEveryHandleReadsBack(Tool& t) const {
    svc::Catalog catalog;
    std::string error;
    EXPECT_TRUE(svc::parseDefinition(xml, catalog, &error)) << error;
    for (const auto& [name, handle] : catalog.handles) {
      const std::int32_t index = GetValueIndex(handle);
      EXPECT_GE(index, 0) << name;
      // The tool refuses a setting above its login's level by the definition's level alone.
      if (const svc::Item& item = catalog.items.at(name); index >= 0 && item.writable) {
        EXPECT_EQ(item.writeLevel, HmiDataVals[index].writeLevel) << name;
      }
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
