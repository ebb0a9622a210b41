/*
 * Gives each instance name a slot in a vector, slot 0 for number 1: the table's entries are placed
 * first, and the remaining names then fill the empty slots from the front. names must be sorted,
 * as the binary searches and the order of filling depend on it.
 */
#include "tools/diagramc/instance_numbers.h"

#include <algorithm>
#include <map>

namespace diagramc {

std::vector<std::string> numberedInstances(const std::vector<std::string>& names, const std::vector<NumberDecl>& table,
                                           const std::set<std::string>& writtenSheets, std::vector<Diagnostic>& diags) {
  int highest = static_cast<int>(names.size());
  for (const NumberDecl& d : table)
    if (std::binary_search(names.begin(), names.end(), d.instance)) highest = std::max(highest, d.number);
  // A fixed number above the count leaves the numbers nobody takes empty until their instances come.
  std::vector<std::string> byNumber(static_cast<std::size_t>(highest));
  std::map<int, const NumberDecl*> numbers;
  std::map<std::string, const NumberDecl*> named;
  std::set<std::string> fixed;
  bool ok = true;
  auto refuse = [&](const NumberDecl& d, const std::string& message) {
    diags.push_back({d.where, message});
    ok = false;
  };
  auto at = [](const NumberDecl* d) { return d->where.file + ":" + std::to_string(d->where.line); };
  for (const NumberDecl& d : table) {
    if (auto [it, fresh] = numbers.emplace(d.number, &d); !fresh) {
      refuse(d, "_ub" + std::to_string(d.number) + " is also given at " + at(it->second));
      continue;
    }
    if (auto [it, fresh] = named.emplace(d.instance, &d); !fresh) {
      refuse(d, d.instance + " is also numbered at " + at(it->second));
      continue;
    }
    bool exists = std::binary_search(names.begin(), names.end(), d.instance);
    // An entry without its instance neither stretches the range nor holds its number against the
    // names filled in below.
    if (!exists) {
      // An instance of a sheet still to be written keeps its line until the sheet comes.
      if (writtenSheets.count(d.instance.substr(0, d.instance.find('.')))) refuse(d, "no user-block instance " + d.instance);
      continue;
    }
    fixed.insert(d.instance);
    byNumber[d.number - 1] = d.instance;
  }
  if (!ok) return names;
  // With names A, B and C and B fixed at 5, the result is A, C, empty, empty, B. free cannot run
  // off the end, as there are at least as many slots as names.
  std::size_t free = 0;
  for (const std::string& name : names) {
    if (fixed.count(name)) continue;
    while (!byNumber[free].empty()) ++free;
    byNumber[free] = name;
  }
  return byNumber;
}

}  // namespace diagramc
