// The relays' function and level-switch texts as the service tool gets them: every relay, the
// controller's and the remote ones, declares both lists in its own namespace, and its two settings
// refer to those declarations by the relay's path.
#include <string>
#include <vector>

#include "tests/service/definition.h"
#include "tests/service/rig.h"

namespace {

// The parts of `text` that begin with `mark`, each up to the next one.
std::vector<std::string> pieces(const std::string& text, const std::string& mark) {
  std::vector<std::string> out;
  for (std::size_t at = text.find(mark); at != std::string::npos;) {
    const std::size_t next = text.find(mark, at + 1);
    std::string piece = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    while (!piece.empty() && (piece.back() == '\n' || piece.back() == ' ')) piece.pop_back();
    out.push_back(piece);
    at = next;
  }
  return out;
}

TEST(RelayTextsService, EveryRelayDeclaresItsTwoListsAndItsSettingsUseThem) {
  rig::Controller c(1.0, {}, "");
  const auto t = c.tool();
  const rig::Definition d(*t);
  ASSERT_FALSE(d.xml.empty());
  std::vector<std::string> relays;  // in the document's order
  for (int n = 2; n <= 8; ++n) relays.push_back("CNFG_BO.RELAY_0" + std::to_string(n));
  for (int n = 1; n <= 16; ++n) relays.push_back(std::string(n < 10 ? "ZN5_BO.RELAY_0" : "ZN5_BO.RELAY_") + std::to_string(n));
  const std::string relaySpaces =
      "/ServiceInterfaceDefinition/Namespace[@Name=\"CNFG_BO\" or @Name=\"ZN5_BO\"]/Namespace[starts-with(@Name, \"RELAY_\")]";
  struct List {
    const char* setting;
    const char* enumeration;
    std::size_t elements;
  };
  for (const List& l : {List{"QT_RLY_FUNCT", "QT_RLY_FUNCT_Enum", 80}, List{"QT_RLY_LSWFUN", "QT_RLY_LSWFUN_Enum", 35}}) {
    SCOPED_TRACE(l.enumeration);
    // One declaration a relay, each the same to the letter as the first one.
    const std::vector<std::string> lists =
        pieces(d.xpath(relaySpaces + "/Enumeration[@Name=\"" + l.enumeration + "\"]"), "<Enumeration ");
    ASSERT_EQ(lists.size(), relays.size());
    EXPECT_NE(lists[0].find("Else=\"Not Used\""), std::string::npos) << lists[0].substr(0, 80);
    EXPECT_EQ(pieces(lists[0], "<Element ").size(), l.elements);
    for (std::size_t r = 1; r < lists.size(); ++r) EXPECT_EQ(lists[r], lists[0]) << relays[r];
    // Each relay's setting refers to the declaration in the relay's own namespace.
    const std::vector<std::string> uses =
        pieces(d.xpath(relaySpaces + "/DataItem[@Name=\"" + l.setting + "\"]/Integer/@Enumeration"), "Enumeration=");
    ASSERT_EQ(uses.size(), relays.size());
    for (std::size_t r = 0; r < relays.size(); ++r)
      EXPECT_EQ(uses[r], "Enumeration=\"" + relays[r] + "." + l.enumeration + "\"");
  }
}

}  // namespace
