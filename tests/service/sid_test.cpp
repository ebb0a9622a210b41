// The service interface definition as a tool gets it: the served bytes unpack with gzip, parse
// with xmllint, carry the application identifier, and every data item's handle reads its variable.
#include "tests/service/definition.h"

namespace {

using rig::Controller;

TEST(Definition, ServedBytesUnpackWithGzipAndParseWithXmllint) {
  Controller c;
  auto t = c.tool();
  c.app.setText("SVC.LABEL.IN", "label");
  c.app.setInt("SVC.COUNT.IN", 4);
  c.app.setReal("SVC.GAIN.IN", 12.5f);
  _SYS_INFO_C_PWD = 0;
  const rig::Definition d(*t);
  ASSERT_FALSE(d.xml.empty());

  std::string application;
  ASSERT_EQ(t->client.identifier(0x54, &application), 0);
  EXPECT_EQ(d.xpath("string(/ServiceInterfaceDefinition/@Identifier)"), application);
  EXPECT_EQ(d.xpath("string(/ServiceInterfaceDefinition/@ApplicationDescription)"), application);
  EXPECT_EQ(d.xpath("string(/ServiceInterfaceDefinition/@IsMostSignificantByteFirst)"), "true");
  EXPECT_EQ(d.xpath("string(/ServiceInterfaceDefinition/@IdentifierAddress)"), "974848");
  EXPECT_EQ(d.xpath("string(/ServiceInterfaceDefinition/@*[local-name()=\"noNamespaceSchemaLocation\"])"),
            "Sid21.xsd");
  EXPECT_EQ(d.xpath("string(/ServiceInterfaceDefinition/*[1]/@Type)"), "QuenportSaveValues");
  EXPECT_EQ(d.xpath("string(//Command[@Name=\"Set Control Identifier\"]/@Level)"), "11");
  EXPECT_EQ(d.xpath("string(//Namespace[@Name=\"SVC\"]/Namespace[@Name=\"GAIN\"]/DataItem[@Name=\"IN\"]/@Access)"),
            "ReadWrite");
  EXPECT_EQ(d.xpath("string(//Namespace[@Name=\"GAIN\"]/DataItem[@Name=\"IN\"]/Maximum/Constant)"), "1000");
  EXPECT_EQ(
      d.xpath("string(//Namespace[@Name=\"SECRET\"]/DataItem[@Name=\"IN\"]/Security[@Operation=\"Read\"]/@Level)"),
      "2");
  // The plain values: 15 (two of them listed in the first group as well), and the 14 words of the
  // latched list EVENTS (its four outputs, STATE_CNT and SEL_n, ALM_NO_n and EV_TM_n of three entries).
  EXPECT_EQ(d.xpath("count(//DataItem[not(@Access)])"), "29");
  EXPECT_EQ(d.xpath("count(//EventStatus[@Name=\"EVENTS\"]/Event)"), "6");
  // A signal of a sheet not written yet is offered for writing, with its start value.
  EXPECT_EQ(
      d.xpath("string(//Namespace[@Name=\"PLANT\"]/Namespace[@Name=\"LIMIT\"]/DataItem[@Name=\"A_NAME\"]/@Access)"),
      "ReadWrite");
  EXPECT_EQ(d.xpath("string(//Namespace[@Name=\"LIMIT\"]/DataItem[@Name=\"A_NAME\"]/InitialValue)"), "101");
  EXPECT_EQ(d.xpath("string(//Constant[@Name=\"App Name\"]/Value)"), "6402-1183_a");

  const svc::Catalog catalog = d.expectEveryHandleReadsBack(*t);
  EXPECT_EQ(catalog.handles.size(), static_cast<std::size_t>(numHmiData - 1 - 2));  // two entries twice
}

}  // namespace
