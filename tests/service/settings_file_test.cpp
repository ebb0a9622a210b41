// The settings files of `svc apply`, line by line against a small definition: what passes is the
// value the controller is sent, what is refused says its line and why, before anything is written.
#include <gtest/gtest.h>

#include <string>

#include "tests/service/settings_definition.h"
#include "tools/svc/settings.h"

namespace {

svc::Catalog catalog() {
  svc::Catalog c;
  std::string error;
  EXPECT_TRUE(svc::parseDefinition(settings_definition::kText, c, &error)) << error;
  return c;
}

TEST(SettingsFile, TheDefinitionGivesEachItemItsTypeAccessAndLimits) {
  const svc::Catalog c = catalog();
  const svc::Item& gain = c.items.at("S.B.GAIN");
  EXPECT_EQ(gain.handle, 2183135233u);
  EXPECT_EQ(gain.kind, svc::kReal);
  EXPECT_TRUE(gain.writable);
  EXPECT_EQ(gain.minimum, "0.1");
  EXPECT_EQ(gain.maximum, "20000");
  const svc::Item& out = c.items.at("S.B.OUT");
  EXPECT_FALSE(out.writable);
  EXPECT_EQ(out.maximum, "1");
  EXPECT_EQ(c.items.at("S.B.HOURS").kind, svc::kTime);
  // An unsigned integer (an IP address) is an integer on the wire, read and written unsigned.
  EXPECT_FALSE(c.items.at("S.B.COUNT").unsignedWord);
  EXPECT_EQ(c.items.at("S.B.ADDR").kind, svc::kInt);
  EXPECT_TRUE(c.items.at("S.B.ADDR").unsignedWord);
  EXPECT_TRUE(c.items.at("S.B.WIDE").minimum.empty());
  EXPECT_EQ(c.items.count("_APP.App Name"), 0u) << "a constant is no data item";
  // The level a write needs, 0 where the item names none; the save's, of the commands' levels.
  EXPECT_EQ(c.items.at("S.B.MODE").writeLevel, 11);
  EXPECT_EQ(c.items.at("S.B.GAIN").writeLevel, 0);
  EXPECT_EQ(c.saveLevel, 9);

  // A handle that is no number refuses the definition, where it once ended the tool.
  std::string bad = settings_definition::kText, error;
  bad.replace(bad.find("2216689666"), 10, "22166x9666");
  svc::Catalog refused;
  EXPECT_FALSE(svc::parseDefinition(bad, refused, &error));
  EXPECT_EQ(error, "a handle that is no number: \"22166x9666\"");
  // So does a level that is no number: the tool would pass what the controller refuses.
  bad = settings_definition::kText;
  bad.replace(bad.find("Level=\"11\""), 10, "Level=\"hi\"");
  EXPECT_FALSE(svc::parseDefinition(bad, refused, &error));
  EXPECT_EQ(error, "a security level that is no number: \"hi\"");
}

TEST(SettingsFile, EachLineIsCheckedAgainstItsEntry) {
  const svc::Catalog c = catalog();
  const struct {
    const char* line;
    const char* refusal;  // "" when it passes
    const char* sent;     // the value as the tool sends it, when it passes
  } cases[] = {
      // Limits compared in float32, as the controller compares them.
      {"S.B.GAIN 0.1", "", "0.100000001"},
      {"S.B.GAIN 20000", "", "20000"},
      {"S.B.GAIN 20000.01", "S.B.GAIN: 20000.01 is above the maximum 20000", ""},
      {"S.B.GAIN 0.09", "S.B.GAIN: 0.09 is below the minimum 0.1", ""},
      {"S.B.WIDE -3e38", "", "-3.00000001e+38"},
      {"S.B.WIDE 1e39", "S.B.WIDE: \"1e39\" is not a number", ""},
      {"S.B.GAIN nan", "S.B.GAIN: \"nan\" is not a number", ""},
      {"S.B.GAIN fast", "S.B.GAIN: \"fast\" is not a number", ""},
      // Integers are decimal and within 32 bits.
      {"S.B.COUNT -5", "", "-5"},
      {"S.B.COUNT 010", "", "10"},
      {"S.B.COUNT 11", "S.B.COUNT: 11 is above the maximum 10", ""},
      {"S.B.COUNT 0x8", "S.B.COUNT: \"0x8\" is not an integer within 32 bits", ""},
      {"S.B.COUNT 4294967297", "S.B.COUNT: \"4294967297\" is not an integer within 32 bits", ""},
      {"S.B.COUNT 5.0", "S.B.COUNT: \"5.0\" is not an integer within 32 bits", ""},
      // An unsigned integer goes out as the same 32 bits in the integer its handle names.
      {"S.B.ADDR 3232235521", "", "-1062731775"},
      {"S.B.ADDR 4294967295", "", "-1"},
      {"S.B.ADDR -1", "S.B.ADDR: \"-1\" is not an unsigned integer within 32 bits", ""},
      {"S.B.ADDR 4294967296", "S.B.ADDR: \"4294967296\" is not an unsigned integer within 32 bits", ""},
      {"S.B.FLAG 1", "", "1"},
      {"S.B.FLAG true", "S.B.FLAG: \"true\" is not 0 or 1", ""},
      {"S.B.HOURS 3600", "", "3600.000000"},
      {"S.B.HOURS -1", "S.B.HOURS: \"-1\" is not a whole number of seconds", ""},
      // Texts bare or quoted; a quoted one may hold blanks, quotes and backslashes.
      {"S.B.LABEL bare#1", "", "bare#1"},
      {"S.B.LABEL \"two  words\"", "", "two  words"},
      {"S.B.LABEL \"say \\\"hi\\\" \\\\ \"", "", "say \"hi\" \\ "},
      {"S.B.LABEL \"\"", "", ""},
      {"S.B.LABEL 01234567890123456789012345678901234567", "", "01234567890123456789012345678901234567"},
      {"S.B.LABEL 012345678901234567890123456789012345678",
       "S.B.LABEL: \"012345678901234567890123456789012345678\" is longer than 38 characters", ""},
      {"S.B.LABEL 0123456789012345678901234567890123456789",
       "S.B.LABEL: \"0123456789012345678901234567890123456789\" is longer than 38 characters", ""},
      {"S.B.LABEL \"open", "a quote is not closed", ""},
      {"S.B.LABEL \"a\"b", "a quoted word runs on after its closing quote", ""},
      // Names, access and the shape of a line.
      {"S.B.NONE 1", "S.B.NONE: no such name in the service interface definition", ""},
      {"S.B.OUT 1", "S.B.OUT: not writable", ""},
      {"S.B.MODE 2", "", "2"},
      {"S.B.GAIN", "expected a name and a value", ""},
      {"S.B.GAIN 1 2", "expected a name and a value", ""},
      {"  S.B.GAIN\t7   # a comment after the value\r", "", "7"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    const svc::SettingsCheck r = svc::checkSettings(k.line, c, 11);
    if (k.refusal[0] == '\0') {
      ASSERT_EQ(r.settings.size(), 1u);
      EXPECT_TRUE(r.refusals.empty());
      EXPECT_EQ(r.settings[0].value.toText(), k.sent);
      EXPECT_EQ(r.settings[0].value.kind, c.items.at(r.settings[0].name).kind);
      EXPECT_EQ(r.settings[0].handle, c.items.at(r.settings[0].name).handle);
    } else {
      EXPECT_TRUE(r.settings.empty());
      ASSERT_EQ(r.refusals.size(), 1u);
      EXPECT_EQ(r.refusals[0], std::string("1: ") + k.refusal);
    }
  }
}

// Every refusal of a file is told, each by its own line; comments and blank lines count as lines.
TEST(SettingsFile, AFileIsCheckedWholeWithItsLineNumbers) {
  const svc::SettingsCheck r = svc::checkSettings(
      "# speed settings\n\nS.B.GAIN 5\nS.B.COUNT 50\n   # keep\nS.B.LABEL \"x y\"\nS.B.FLAG 2\nS.B.COUNT 3", catalog(),
      11);
  ASSERT_EQ(r.settings.size(), 3u);
  EXPECT_EQ(r.settings[0].line, 3);
  EXPECT_EQ(r.settings[1].line, 6);
  EXPECT_EQ(r.settings[2].line, 8);
  EXPECT_EQ(r.refusals, (std::vector<std::string>{"4: S.B.COUNT: 50 is above the maximum 10",
                                                  "7: S.B.FLAG: \"2\" is not 0 or 1"}));
}

// A line whose item needs a higher level than the tool signed in at is refused with the rest,
// before anything is written; an item that names no level needs none.
TEST(SettingsFile, ALineAboveTheLevelSignedInAtIsRefused) {
  const svc::Catalog c = catalog();
  for (const int level : {0, 10, 11, 15}) {
    SCOPED_TRACE(level);
    const svc::SettingsCheck r = svc::checkSettings("S.B.GAIN 5\nS.B.MODE 2\n", c, level);
    if (level >= 11) {
      EXPECT_EQ(r.settings.size(), 2u);
      EXPECT_TRUE(r.refusals.empty());
    } else {
      ASSERT_EQ(r.settings.size(), 1u);
      EXPECT_EQ(r.settings[0].name, "S.B.GAIN");
      EXPECT_EQ(r.refusals,
                (std::vector<std::string>{"2: S.B.MODE: needs level 11, signed in at " + std::to_string(level)}));
    }
  }
}

}  // namespace
