/*
 * Turns placement text such as R20.3.1 into a group, piece and order, then works out where a block
 * inside a user-block instance finally sits. Parsing only records what the text says, so a shift
 * like +2 stays unresolved until it is combined with the instance's own resolved place. A separate
 * step gathers the placements that apply inside one instance, keyed by inner path. Failures come
 * back as false with a message, or as diagnostics.
 */
#include "tools/diagramc/placement.h"

#include <charconv>
#include <sstream>

namespace diagramc {
namespace {

bool wholeNumber(const std::string& s, int& value) {
  if (s.empty()) return false;
  // std::from_chars takes a minus sign but not a plus, so a leading plus is stepped over here.
  const char* first = s.data() + (s[0] == '+' ? 1 : 0);
  auto [end, ec] = std::from_chars(first, s.data() + s.size(), value);
  // The whole string must be consumed, so "3x" fails, as does a number too large for int.
  return ec == std::errc() && end == s.data() + s.size() && first != end;
}

}  // namespace

int groupIndex(const std::string& g) {
  // The position is the group number used in Placed; "None" must stay at 5 to match kNone in
  // resolvePlacement.
  static const char* const kNames[] = {"R10", "R20", "R40", "R80", "R160", "None"};
  for (int i = 0; i < 6; ++i)
    if (g == kNames[i]) return i;
  return -1;
}

bool parsePlacement(const std::string& text, bool inUserBlock, Placement& out, std::string& error) {
  out = {};
  if (text == "None") {
    out.group = "None";
    return true;
  }
  std::stringstream in(text);
  std::string group, piece, order, rest;
  std::getline(in, group, '.');
  std::getline(in, piece, '.');
  std::getline(in, order, '.');
  std::getline(in, rest);
  bool relative = !group.empty() && (group[0] == '+' || group[0] == '-');
  if (relative) {
    // +N[.ORDER]: the parts shift by one.
    rest = order;
    // These moves run from the back so no part is overwritten before it is copied: "+2.1" splits
    // as group "+2", piece "1" and ends as piece "+2", order "1".
    order = piece;
    piece = group;
  }
  int p = 0, o = 0;
  // A relative piece is a shift, so it may be zero or negative; the piece it leads to is
  // range-checked only in resolvePlacement.
  bool ok = rest.empty() && (relative || groupIndex(group) >= 0) && wholeNumber(piece, p) &&
            (relative ? p >= -kMaxPiece && p <= kMaxPiece : p >= 1 && p <= kMaxPiece) &&
            (order.empty() || wholeNumber(order, o));
  if (!ok) {
    error = "bad placement '@" + text + "' (expected @R10.PIECE, @R20 .. @R160, or @None" +
            (inUserBlock ? "; inside a user block also @+N or @-N" : "") + ", and an optional .ORDER)";
    return false;
  }
  if (relative && !inUserBlock) {
    error = "a relative placement '@" + text + "' is only for blocks of a user block";
    return false;
  }
  if (!relative) out.group = group;
  out.piece = p;
  out.order = o;
  out.relative = relative;
  out.ordered = !order.empty();
  return true;
}

// Starts from the instance's place and overrides what the block states. On failure `out` may
// already be partly changed, so use it only when this returns true.
bool resolvePlacement(const Placement& at, const Placed& instance, Placed& out, std::string& error) {
  constexpr int kNone = 5;
  out = instance;
  if (at.ordered) out.order = at.order;
  if (at.relative) {
    if (instance.group == kNone) {
      error = "is placed relative to its instance, which no rate group runs (@None)";
      return false;
    }
    out.piece = instance.piece + at.piece;
    // An instance in piece 1 with a block at @-1 gives piece 0, which is refused rather than
    // wrapped round.
    if (out.piece < 1 || out.piece > kMaxPiece) {
      error = "falls in piece " + std::to_string(out.piece) + ", outside 1 .. " + std::to_string(kMaxPiece);
      return false;
    }
    return true;
  }
  // With neither group nor shift, the block keeps the instance's group and piece, though an order
  // set above still holds.
  if (at.group.empty()) return true;
  out.group = groupIndex(at.group);
  out.piece = at.piece;
  if (!at.ordered) out.order = instance.order;
  if (instance.group == kNone && out.group != kNone) {
    error = "is placed in " + at.group + ", but its instance is placed @None: no rate group runs that instance";
    return false;
  }
  return true;
}

namespace {

// Whether `path` names a block of `type` (through nested instances for a dotted path).
bool innerExists(const std::string& path, const SheetDecl& type, const std::map<std::string, const SheetDecl*>& userBlocks,
                 std::string& problem) {
  std::string head = path.substr(0, path.find('.'));
  for (const BlockDecl& b : type.blocks) {
    if (b.name != head) continue;
    // No dot is left, so this was the last step of the path; otherwise the block must itself be an
    // instance, and the remainder is looked up in its type.
    if (head.size() == path.size()) return true;
    auto nested = userBlocks.find(b.type);
    if (nested == userBlocks.end()) {
      problem = "block " + head + " of user block " + type.name + " is not a user-block instance";
      return false;
    }
    return innerExists(path.substr(head.size() + 1), *nested->second, userBlocks, problem);
  }
  problem = "user block " + type.name + " has no block " + head;
  return false;
}

}  // namespace

std::map<std::string, PlaceDecl> innerPlacements(const BlockDecl& instance, const SheetDecl& type,
                                                 const std::map<std::string, const SheetDecl*>& userBlocks,
                                                 const std::map<std::string, PlaceDecl>& fromParent,
                                                 std::vector<Diagnostic>& diags) {
  // Later writes replace earlier ones for the same path: the cut first, then the instance's own
  // places, then those from the parent.
  std::map<std::string, PlaceDecl> out;
  auto take = [&](const PlaceDecl& p, const Where& where) {
    std::string problem;
    if (!innerExists(p.inner, type, userBlocks, problem)) {
      diags.push_back({p.where, "place " + p.inner + ": " + problem});
      return;
    }
    PlaceDecl kept = p;
    kept.where = where;
    out[p.inner] = kept;
  };
  if (!instance.cut.empty()) {
    const CutDecl* cut = nullptr;
    for (const CutDecl& c : type.cuts)
      if (c.name == instance.cut) cut = &c;
    if (!cut)
      diags.push_back({instance.where, "user block " + type.name + " has no cut " + instance.cut});
    else
      for (const PlaceDecl& p : cut->places) take(p, instance.where);  // a bad fit is the instance's
  }
  for (const PlaceDecl& p : instance.places) take(p, p.where);
  for (const auto& [inner, p] : fromParent) out[inner] = p;
  return out;
}

}  // namespace diagramc
