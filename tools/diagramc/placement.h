// Placements of blocks in rate groups and pieces: as written, and as they fall for one user-block
// instance (its own placement, the type's defaults, a named cut and the instance's overrides).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "tools/diagramc/ast.h"

namespace diagramc {

inline constexpr int kMaxPiece = 9999;

// The index of a group name ("R10" .. "R160", "None") in kGroupNames, or -1.
int groupIndex(const std::string& g);

// Reads the text after '@': GROUP.PIECE[.ORDER] or None; inside a user block also +N or -N with an
// optional .ORDER (a piece relative to the instance's). The order key may be negative: such a
// block runs before the blocks without a key where the data flow leaves the order open.
bool parsePlacement(const std::string& text, bool inUserBlock, Placement& out, std::string& error);

// A rate group and piece for one block; group is an index of kGroupNames, 5 for None.
struct Placed {
  int group = 0, piece = 0, order = 0;
};

// Places `at` for an instance placed at `instance`; false with a message when the instance cannot
// run the block there.
bool resolvePlacement(const Placement& at, const Placed& instance, Placed& out, std::string& error);

// The placements an instance gives to the inner blocks of its type, by inner name (a name with a
// point reaches into a nested instance): the named cut first, then the instance's own lines, then
// what an enclosing instance passes down. Problems (an unknown cut, a name that is no inner block,
// a block placed twice) go to `diags`.
std::map<std::string, PlaceDecl> innerPlacements(const BlockDecl& instance, const SheetDecl& type,
                                                 const std::map<std::string, const SheetDecl*>& userBlocks,
                                                 const std::map<std::string, PlaceDecl>& fromParent,
                                                 std::vector<Diagnostic>& diags);

}  // namespace diagramc
