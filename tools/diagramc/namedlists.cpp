/*
 * Writes out the lists that blocks are wired from. A first pass over the files gathers the lists
 * by name, and only then does a second pass rewrite the blocks, so a list may stand in a file
 * after the block that uses it. A use of an unknown list, or of one with the wrong length, is
 * reported and adds no inputs.
 */
#include "tools/diagramc/namedlists.h"

#include <map>
#include <string>

namespace diagramc {

void expandNamedLists(std::vector<SheetDecl>& files, std::vector<Diagnostic>& diags) {
  std::map<std::string, const ListDecl*> lists;
  for (const SheetDecl& f : files)
    for (const ListDecl& l : f.lists) {
      auto [it, fresh] = lists.try_emplace(l.name, &l);
      if (!fresh)
        diags.push_back({l.where, "list " + l.name + " defined twice (first at " + it->second->where.file + ":" +
                                      std::to_string(it->second->where.line) + ")"});
    }
  for (SheetDecl& f : files)
    for (BlockDecl& b : f.blocks) {
      // From the last use back, so that each use's position still counts the inputs written before it.
      for (auto u = b.listUses.rbegin(); u != b.listUses.rend(); ++u) {
        auto it = lists.find(u->list);
        if (it == lists.end()) {
          diags.push_back({u->where, "unknown list " + u->list});
          continue;
        }
        const std::vector<Wire>& entries = it->second->entries;
        if (b.repeat != 0 && entries.size() != static_cast<std::size_t>(b.repeat)) {
          diags.push_back({u->where, "list " + u->list + " has " + std::to_string(entries.size()) + " entries; block " +
                                         b.name + " declares " + std::to_string(b.repeat) + " (" + b.type + "[" +
                                         std::to_string(b.repeat) + "])"});
          continue;
        }
        std::vector<std::pair<std::string, Wire>> wired;
        for (std::size_t k = 0; k < entries.size(); ++k) {
          const std::string field = u->prefix + "_" + std::to_string(k + 1);
          for (const auto& [other, w] : b.inputs)
            if (other == field)
              diags.push_back({w.where, "field " + field + " of block " + b.name + " is wired twice (also by list " + u->list + ")"});
          Wire w = entries[k];
          w.where = u->where;
          wired.emplace_back(field, std::move(w));
        }
        // The position is the number of inputs written above the use: with A before it and B after
        // it, position 1 gives A, P_1, P_2, B. Two uses with equal positions keep their written
        // order, since the later one goes in first and is then pushed back.
        b.inputs.insert(b.inputs.begin() + static_cast<std::ptrdiff_t>(u->position), wired.begin(), wired.end());
      }
      b.listUses.clear();
    }
}

}  // namespace diagramc
