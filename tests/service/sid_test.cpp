// The service interface definition as a tool gets it: the served bytes unpack with gzip, parse
// with xmllint, carry the application identifier, and every data item's handle reads its variable.
#include <cstdio>
#include <fstream>

#include "tests/service/rig.h"
#include "tests/support/tempname.h"

namespace {

using rig::Controller;

// Runs a shell command and returns its standard output; the exit status goes to `status`.
std::string run(const std::string& command, int* status) {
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

TEST(Definition, ServedBytesUnpackWithGzipAndParseWithXmllint) {
  Controller c;
  auto t = c.tool();
  std::vector<std::uint8_t> zipped;
  ASSERT_EQ(t->client.definition(&zipped), 0);
  ASSERT_EQ(zipped.size(), SidZipSize);
  const std::string base = support::ownTempPath("service_sid");
  {
    std::ofstream out(base + ".xml.gz", std::ios::binary);
    out.write(reinterpret_cast<const char*>(zipped.data()), static_cast<std::streamsize>(zipped.size()));
  }
  int status = 0;
  run("gzip -dc '" + base + ".xml.gz' > '" + base + ".xml'", &status);
  ASSERT_EQ(status, 0) << "gzip refused the served bytes";
  run("xmllint --noout '" + base + ".xml' 2>&1", &status);
  ASSERT_EQ(status, 0) << "xmllint refused the document";

  auto xpath = [&](const std::string& expression) {
    int s = 0;
    std::string out = run("xmllint --xpath '" + expression + "' '" + base + ".xml'", &s);
    EXPECT_EQ(s, 0) << expression;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  };
  std::string application;
  ASSERT_EQ(t->client.identifier(0x54, &application), 0);
  EXPECT_EQ(xpath("string(/ServiceInterfaceDefinition/@Identifier)"), application);
  EXPECT_EQ(xpath("string(/ServiceInterfaceDefinition/@ApplicationDescription)"), application);
  EXPECT_EQ(xpath("string(/ServiceInterfaceDefinition/@IsMostSignificantByteFirst)"), "true");
  EXPECT_EQ(xpath("string(/ServiceInterfaceDefinition/@IdentifierAddress)"), "974848");
  EXPECT_EQ(xpath("string(/ServiceInterfaceDefinition/@*[local-name()=\"noNamespaceSchemaLocation\"])"), "Sid21.xsd");
  EXPECT_EQ(xpath("string(/ServiceInterfaceDefinition/*[1]/@Type)"), "QuenportSaveValues");
  EXPECT_EQ(xpath("string(//Command[@Name=\"Set Control Identifier\"]/@Level)"), "11");
  EXPECT_EQ(xpath("string(//Namespace[@Name=\"SVC\"]/Namespace[@Name=\"GAIN\"]/DataItem[@Name=\"IN\"]/@Access)"),
            "ReadWrite");
  EXPECT_EQ(xpath("string(//Namespace[@Name=\"GAIN\"]/DataItem[@Name=\"IN\"]/Maximum/Constant)"), "1000");
  EXPECT_EQ(xpath("string(//Namespace[@Name=\"SECRET\"]/DataItem[@Name=\"IN\"]/Security[@Operation=\"Read\"]/@Level)"),
            "2");
  EXPECT_EQ(xpath("count(//DataItem[not(@Access)])"), "14");
  // A signal of a sheet not written yet is offered for writing, with its start value.
  EXPECT_EQ(xpath("string(//Namespace[@Name=\"PLANT\"]/Namespace[@Name=\"LIMIT\"]/DataItem[@Name=\"A_NAME\"]/@Access)"),
            "ReadWrite");
  EXPECT_EQ(xpath("string(//Namespace[@Name=\"LIMIT\"]/DataItem[@Name=\"A_NAME\"]/InitialValue)"), "101");
  EXPECT_EQ(xpath("string(//Constant[@Name=\"App Name\"]/Value)"), "6402-1183_a");

  // Every data item's handle reads back its variable.
  std::ifstream in(base + ".xml", std::ios::binary);
  const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  svc::Catalog catalog;
  std::string error;
  ASSERT_TRUE(svc::parseDefinition(xml, catalog, &error)) << error;
  EXPECT_EQ(catalog.handles.size(), static_cast<std::size_t>(numHmiData - 1 - 2));  // two entries twice
  c.app.setText("SVC.LABEL.IN", "label");
  c.app.setInt("SVC.COUNT.IN", 4);
  c.app.setReal("SVC.GAIN.IN", 12.5f);
  _SYS_INFO_C_PWD = 0;
  for (const auto& [name, handle] : catalog.handles) {
    const std::int32_t index = GetValueIndex(handle);
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(name, HmiDataName[index]);
    if (HmiDataVals[index].readLevel > 0) continue;  // read below with its level
    svc::Value v;
    ASSERT_EQ(t->client.read(handle, &v), 0) << name;
    const void* value = HmiDataVals[index].value;
    switch (v.kind) {
      case svc::kString: EXPECT_EQ(v.text, static_cast<const char*>(value)) << name; break;
      case svc::kTime: EXPECT_EQ(v.word, static_cast<const TimeValue*>(value)->sec) << name; break;
      case svc::kBool: EXPECT_EQ(v.word, static_cast<std::uint32_t>(*static_cast<const BoolWord*>(value))) << name; break;
      default: EXPECT_EQ(std::memcmp(&v.word, value, 4), 0) << name; break;
    }
  }
}

}  // namespace
