// The whole application's service interface definition, as the tool gets it, against the figures
// the application is known by: its data items by type and by the flags of their handles, its
// namespaces, enumerations, constants, lists and security elements.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/service/definition.h"
#include "tests/service/rig.h"
#include "tests/support/figures.h"

namespace {

// The handle of every data item, in document order.
std::vector<std::uint32_t> itemHandles(const std::string& xml) {
  // Works on the raw text, apart from the XPath counts, so the test can hold the two readings of
  // the same definition against each other.
  std::vector<std::uint32_t> handles;
  // The blank after the tag name keeps out longer element names with the same beginning; the
  // closing tag has a slash and does not match. Starting again at at + 1 steps past the match just
  // handled.
  for (std::size_t at = xml.find("<DataItem "); at != std::string::npos; at = xml.find("<DataItem ", at + 1)) {
    const std::size_t end = xml.find("</DataItem>", at);
    const std::size_t handle = xml.find("Handle=\"", at);
    // The search for the handle is not bounded by the item, so for an item without one it finds a
    // later item's. The comparison with end drops that, and the list comes out shorter than the
    // item count.
    if (handle == std::string::npos || handle > end) continue;
    // 8 is the length of the text searched for, up to and including the opening quote; the
    // conversion stops by itself at the closing quote.
    handles.push_back(static_cast<std::uint32_t>(std::strtoul(xml.c_str() + handle + 8, nullptr, 10)));
  }
  return handles;
}

constexpr const char* kItems =
    "the items follow the records (the table's own surplus stands in the counts test) and the names each "
    "is shown under: a pin, an alias or a service name shows its variable again, where the application "
    "lists a tunable once; which of its names it keeps is not given";

// An item that changes from read only to writeable leaves one row and enters the other, which is
// why these two rows carry large differences of opposite sign: 24962 and -24135.
constexpr const char* kForcing =
    "which plain outputs the definition marks writeable and which read only is not given; ours marks almost "
    "every output writeable (a write that would change one is refused: the application forces none)";

TEST(DefinitionCounts, ItemsNamespacesListsAndHandlesOfTheWholeApplication) {
  rig::Controller c(0.0, {}, "");
  const auto t = c.tool();
  const rig::Definition d(*t);
  ASSERT_FALSE(d.xml.empty());
  // One query returns all fourteen counts as a single line separated by blanks. Their order must
  // stay that of the extraction below: a swapped pair would still compile and read without an
  // error.
  std::istringstream counted(d.xpath(
      "concat(count(//DataItem), \" \", count(//Boolean), \" \", count(//Float), \" \", count(//Integer), \" \", "
      "count(//String), \" \", count(//QMTime), \" \", count(//Enumeration), \" \", count(//Constant[@Name]), \" \", "
      "count(//EventStatus), \" \", count(//EventStatus/Event), \" \", count(//Security), \" \", "
      "count(/*/Namespace), \" \", count(//Namespace), \" \", count(//MomentaryFunction))"));
  long items = 0, booleans = 0, reals = 0, integers = 0, strings = 0, times = 0, enumerations = 0, constants = 0,
       lists = 0, events = 0, security = 0, topSpaces = 0, spaces = 0, momentary = 0;
  counted >> items >> booleans >> reals >> integers >> strings >> times >> enumerations >> constants >> lists >>
      events >> security >> topSpaces >> spaces >> momentary;
  // Extraction fails when a number is missing or unreadable, which stops the test before zeros are
  // compared as if they were counts.
  ASSERT_TRUE(counted) << "xmllint gave no counts";

  const std::vector<std::uint32_t> handles = itemHandles(d.xml);
  EXPECT_EQ(static_cast<long>(handles.size()), items) << "every data item carries its handle";
  std::map<std::uint32_t, int> uses;
  long byFlags[8] = {};
  for (std::uint32_t h : handles) {
    ++uses[h];
    // The top three bits of the 32-bit handle give an index from 0 to 7, so the array of eight
    // holds every case: 0xA0000000 counts under 5.
    ++byFlags[h >> 29];
  }
  long shared = 0, handlesByFlags[8] = {};
  // Here each distinct handle counts once. A variable shown under three names adds 3 to byFlags,
  // but 1 to handlesByFlags and 1 to shared.
  for (const auto& [handle, n] : uses) {
    shared += n > 1;
    ++handlesByFlags[handle >> 29];
  }

  // Each row gives our count, the application's figure, the difference from it and the reason. The
  // five rows of items by flags add up to the data items row, in the figures (52853) as in the
  // differences (4008), so a change in one of them has to show up in another or in the total.
  figures::expectFigures({
      {"data items", items, 52853, 4008, kItems},
      {"Boolean elements", booleans, 27990, 1702, kItems},
      {"Float elements", reals, 12498, 1226, kItems},
      {"Integer elements", integers, 9166, 583, kItems},
      {"String elements", strings, 1820, 449, kItems},
      {"QMTime elements", times, 1500, 20, kItems},
      {"enumerations", enumerations, 182, -37,
       "each sheet and each instance declares the enumerations of its items once; where the application "
       "declares the other 37 is not given"},
      {"constants", constants, 55, -28, "one per module file with its date; the application's others are not given"},
      {"event lists", lists, 16, 0, ""},
      {"events", events, 1363, 0, ""},
      {"momentary functions", momentary, 2, 0, ""},
      {"security elements", security, 2012, 1458,
       "as the data items, and settings given no level: seven Modbus port settings (port 3's use and write "
       "permission and links 2 and 3 kept on in local take level 2 as their twins do, the stored flags C1, C2 "
       "and S7 the service login); the chassis relays' settings and forcing under each of their names (27 "
       "for each of relays 2 to 8, 9 for relay 1), input 1's function and inversion (4), as their twins; the "
       "remote set points' 23 stored spares, match windows and list resets the service login; the contacts "
       "kept on in local and the extraction demand's stand-in remote-enable contact (2)"},
      {"top-level namespaces", topSpaces, 345, -10, "the application's other 10 are not given"},
      {"namespaces", spaces, 22047, 550, kItems},
      {"handles shown more than once", shared, 2215, 1898, kItems},
      {"items of flags 4 (read and write)", byFlags[4], 5657, 2644, kItems},
      {"items of flags 5 (sampled tunable)", byFlags[5], 512, 310, kItems},
      {"items of flags 1 (side effect)", byFlags[1], 373, 227, kItems},
      // Each tunable has one handle, whatever names show it.
      {"handles of flags 4 (read and write)", handlesByFlags[4], 5657, -7,
       "the 5 boolean and 2 real tunables not located (the variable records' shortfall)"},
      {"handles of flags 5 (sampled tunable)", handlesByFlags[5], 512, 0, ""},
      {"handles of flags 1 (side effect)", handlesByFlags[1], 373, 0, ""},
      {"items of flags 3 (writeable output)", byFlags[3], 20768, 24962, kForcing},
      {"items of flags 6 (read only)", byFlags[6], 25543, -24135, kForcing},
  });
}

}  // namespace
