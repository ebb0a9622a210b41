/*
 * Reads the text of sheets and user blocks, and of the short lists beside them, into declarations.
 * Lines are cut into words by tokenize(), and SheetParser picks a method by the first word; that
 * method fills in the declaration being built, mostly the last block of the sheet, so the order of
 * the lines carries meaning. Two things depart from this: an expression line is taken before it is
 * cut into words, and a named list may run over several lines. An error is added to the
 * diagnostics and reading goes on with the next line. References are checked for their form, not
 * for whether their target exists.
 */
#include "tools/diagramc/parse.h"

#include "tools/diagramc/number.h"
#include "tools/diagramc/placement.h"
#include "tools/diagramc/service_spaces.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace diagramc {
namespace {

// The quoted flag keeps a text apart from a bare word with the same characters: a quoted ","
// separates nothing in a list, and a quoted "pin" is a text to wire().
struct Token {
  std::string text;
  bool quoted = false;
  int line = 0;  // the line it stands on, where a statement goes on over several lines
};

// Splits a line into words; a quoted text is one word, '[', ']', ',', '=' and '/' stand alone.
bool tokenize(const std::string& line, std::vector<Token>& out, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == '#') break;
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    if (c == '"') {
      std::string text;
      ++i;
      while (i < line.size() && line[i] != '"') {
        // \" and \\ put a quote or a backslash into the text.
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
        text += line[i++];
      }
      if (i >= line.size()) {
        error = "unterminated text";
        return false;
      }
      ++i;
      out.push_back({text, true});
      continue;
    }
    if (c == '[' || c == ']' || c == ',' || c == '=' || c == '/') {
      out.push_back({std::string(1, c), false});
      ++i;
      continue;
    }
    std::string word;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) &&
           std::string_view("[],=/#\"").find(line[i]) == std::string_view::npos)
      word += line[i++];
    // The word has at least one character, because each character that stops the loop above was
    // already dealt with before it. This is what moves the outer loop forward; a new stop
    // character needs a branch of its own, or the loop would stand still on it.
    out.push_back({word, false});
  }
  return true;
}

// A name may begin with a digit or consist of digits alone, so a number can pass for a name.
bool isName(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// A block name may also carry ':' and '!' after its first character, as the names of the inverted
// inputs drawn on some diagrams do ("SELFPWRACT_OK:IN_3!").
bool isBlockName(const std::string& s) {
  if (s.empty() || !isName(s.substr(0, 1))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != ':' && c != '!') return false;
  return true;
}

// The number of names joined by points in `s`, or 0 when it is not such a path.
int pathParts(const std::string& s) {
  std::stringstream in(s);
  std::string part;
  int parts = 0;
  while (std::getline(in, part, '.')) {
    if (!isBlockName(part)) return 0;
    ++parts;
  }
  // getline() yields no empty part after a closing point, so "A.B." would count as two parts
  // without the look at the last character. An empty part elsewhere, as in "A..B", is turned down
  // by isBlockName().
  return s.empty() || s.back() == '.' ? 0 : parts;
}

// NAME, or SPACE.NAME for a service name in a namespace of its own.
bool isServiceName(const std::string& s) {
  const ServiceNameParts n = splitServiceName(s);
  return isName(s) || (isName(n.space) && isName(n.name));
}

// Two parts are BLOCK.FIELD, three are SHEET.BLOCK.FIELD. Statements that take just one of these
// forms also compare the first point with the last: the same position means two parts.
bool isRef(const std::string& s) { return pathParts(s) == 2 || pathParts(s) == 3; }

// NAME or NAME.NAME...: an inner block, or one inside a nested instance.
bool isPath(const std::string& s) { return pathParts(s) >= 1; }

// A signed plain decimal (see number.h): a real field's value goes into the code as written.
bool parseNumber(const std::string& s, double& value) {
  const std::size_t sign = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  // The decimal must cover the whole rest of the word, so "5x" fails. The size test comes first
  // because a lone "-" leaves nothing to measure: the length 0 would equal the 0 characters left
  // and the sign would pass as a number.
  if (s.size() == sign || plainDecimalLength(s, sign) != s.size() - sign) return false;
  value = std::strtod(s.c_str(), nullptr);
  return true;
}

// Keeps the spelling beside the value, for the code takes a real as it was written. The literal is
// changed even when the word turns out not to be a number; wire() goes on to try other forms after
// such a failure, so a reader of the wire must go by its kind, not by what the value holds.
bool parseLiteral(const Token& t, Literal& lit) {
  if (t.quoted) {
    lit.isText = true;
    lit.text = t.text;
    return true;
  }
  lit.isText = false;
  lit.text = t.text;
  return parseNumber(t.text, lit.number);
}

// Parser for the text of one file. The scope of a line lives in the members: the last entry of
// sheet_.blocks takes field lines unless openCut_ or afterEnum_ is set, inEnum_ admits element
// lines, and a non-empty openList_ claims the next words whatever they are. run() moves the sheet
// out at its end, so each file needs a parser of its own.
class SheetParser {
 public:
  SheetParser(const std::string& path, std::vector<Diagnostic>& diags) : path_(path), diags_(diags) {}

  SheetDecl run(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      ++lineNo_;
      std::vector<Token> toks;
      std::string error;
      // Expressions must be taken before tokenize() sees them, since it would split the text at
      // signs such as '/' and '[' and the spelling would be lost.
      if (exprLine(line)) continue;
      if (!tokenize(line, toks, error)) {
        fail(error);
        continue;
      }
      if (toks.empty()) continue;
      for (Token& k : toks) k.line = lineNo_;
      // While a list is open, the words of a line go to it without being read as a statement.
      // Blank lines and lines with only a comment were skipped above, so they may stand between
      // its entries.
      if (!openList_.empty()) {
        openList_.insert(openList_.end(), toks.begin(), toks.end());
        if (!endsInComma(toks)) closeList();
        continue;
      }
      statement(toks);
    }
    // The file ended while a list still waited for an entry after its comma. Closing it here makes
    // closeList() report that missing entry; otherwise the list would vanish without a message.
    if (!openList_.empty()) closeList();
    if (sheet_.name.empty()) diags_.push_back({{path_, 1}, "no 'sheet NAME' or 'userblock NAME' line"});
    return std::move(sheet_);
  }

 private:
  // Uses the current value of lineNo_, which closeList() sets to the line of the entry it is
  // reading. Being void, it lets a statement method report and leave in one step with "return
  // fail(...)".
  void fail(const std::string& message) { diags_.push_back({{path_, lineNo_}, message}); }

  // "expr = TEXT" or "expr OUTPUT = TEXT": the text is taken as written, up to a comment.
  bool exprLine(const std::string& line) {
    // White space must follow the word, so a field whose longer name starts with "expr" is still
    // read as an ordinary statement.
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, 4, "expr") != 0 || at + 4 >= line.size() ||
        !std::isspace(static_cast<unsigned char>(line[at + 4])))
      return false;
    BlockDecl* b = lastBlock();
    // lastBlock() has already reported the misplaced line. Returning true marks it as used up, so
    // that run() does not read it a second time as a statement.
    if (!b) return true;
    std::string rest = line.substr(at + 4);
    rest = rest.substr(0, rest.find('#'));
    // The first '=' ends the output name and later ones stay in the expression: "expr OUT = A ==
    // B" gives the name OUT and the text " A == B".
    std::size_t eq = rest.find('=');
    if (eq == std::string::npos) {
      fail("expected 'expr [OUTPUT] = EXPRESSION'");
      return true;
    }
    std::string name = rest.substr(0, eq);
    // In "expr = A" no output is named and the name is a single blank. The first erase then gets
    // npos as its count and empties the string; the second gets npos + 1, which is 0, and has
    // nothing left to remove.
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    if (!name.empty() && !isName(name)) {
      fail("bad output name '" + name + "'");
      return true;
    }
    b->exprs.push_back({name, rest.substr(eq + 1), here()});
    return true;
  }
  Where here() const { return {path_, lineNo_}; }

  void statement(const std::vector<Token>& t) {
    const std::string& head = t[0].text;
    if (head == "sheet" || head == "userblock") {
      if (!sheet_.name.empty()) return fail("a file holds one sheet or user block");
      if (t.size() != 2 || !isName(t[1].text)) return fail("expected '" + head + " NAME'");
      sheet_.userBlock = head == "userblock";
      sheet_.name = t[1].text;
      sheet_.where = here();
      return;
    }
    if (sheet_.name.empty()) return fail("the file must begin with 'sheet NAME' or 'userblock NAME'");
    // Names may begin with a digit, so a line such as 2 = "ON" could also be the wiring of a
    // field. It counts as an element only while the enumeration is open, and the first statement
    // of another kind closes that.
    const bool element = inEnum_ && !t[0].quoted && !t[0].text.empty() &&
                         (std::isdigit(static_cast<unsigned char>(t[0].text[0])) || t[0].text[0] == '-');
    if (element) return enumElementLine(t);
    inEnum_ = false;
    if (head == "enum") return enumLine(t);
    if (head == "list") return listLine(t);
    if (head == "service") return serviceLine(t);
    if (head == "alias") return aliasLine(t);
    if (head == "block") return blockLine(t);
    if (head == "pin") return pinLine(t);
    if (head == "start") return startLine(t);
    if (head == "set") return setLine(t);
    if (head == "retain") return retainLine(t);
    if (head == "idle") return idleLine(t);
    if (head == "live") return liveLine(t);
    if (head == "held") return heldLine(t);
    if (head == "map") return mapLine(t);
    if (head == "cut") return cutLine(t);
    if (head == "place") return placeLine(t);
    if (head == "text") return textLine(t);
    if (head == "logged") {
      if (t.size() != 2 || t[1].quoted) return fail("expected 'logged SHEET.BLOCK.FIELD'");
      sheet_.logged.push_back({t[1].text, here()});
      return;
    }
    // The keywords were tried first, so a field that is called like one of them, say "map", cannot
    // be wired by a line of this form.
    if (t.size() >= 3 && t[1].text == "=") return inputLine(t);
    // The tokenizer does not split at '-' or '>', so the arrow needs a blank on both sides:
    // "TRAN_1 -> S2" is three words, "TRAN_1->S2" only one.
    if (t.size() == 3 && t[1].text == "->") return targetLine(t);
    fail("unknown statement '" + head + "'");
  }

  void blockLine(const std::vector<Token>& t) {
    if (t.size() < 3 || !isBlockName(t[1].text)) return fail("expected 'block NAME TYPE @GROUP.PIECE'");
    BlockDecl b;
    b.name = t[1].text;
    b.where = here();
    std::string type = t[2].text;
    std::size_t i = 3;
    if (i < t.size() && t[i].text == "[") {
      double n = 0;
      // The bounds are tested before the cast, because converting a double that does not fit an
      // int is undefined. The comparison after it turns down fractions: 2.5 becomes 2 and differs.
      if (i + 2 >= t.size() || !parseNumber(t[i + 1].text, n) || t[i + 2].text != "]" || n < 1 || n > 100000 ||
          n != static_cast<int>(n))
        return fail("expected TYPE[COUNT] with a whole count");
      b.repeat = static_cast<int>(n);
      i += 3;
    }
    if (!isName(type)) return fail("bad block type '" + type + "'");
    b.type = type;
    // The options may come in any order. When the argument of "when" or "cut" is missing or
    // malformed, its branch is not taken and the word itself is reported as unexpected.
    for (; i < t.size(); ++i) {
      const std::string& w = t[i].text;
      if (!w.empty() && w[0] == '@') {
        std::string error;
        if (!parsePlacement(w.substr(1), sheet_.userBlock, b.at, error)) return fail(error);
      } else if (w == "when" && i + 1 < t.size() && isRef(t[i + 1].text)) {
        b.when = t[++i].text;
      } else if (w == "cut" && i + 1 < t.size() && isName(t[i + 1].text)) {
        b.cut = t[++i].text;
      } else {
        return fail("unexpected '" + w + "' on the block line");
      }
    }
    afterEnum_ = false;
    // A block in a user block may leave its group open, while one that stands on a sheet has to
    // name it.
    if (!sheet_.userBlock && b.at.group.empty()) return fail("block " + b.name + " has no '@GROUP.PIECE'");
    openCut_ = nullptr;
    sheet_.blocks.push_back(std::move(b));
  }

  // "cut NAME" in a user block opens a named cut; the "place" lines that follow belong to it.
  void cutLine(const std::vector<Token>& t) {
    if (!sheet_.userBlock) return fail("cuts belong to user blocks; an instance picks one with 'cut NAME' on its block line");
    if (t.size() != 2 || !isName(t[1].text)) return fail("expected 'cut NAME'");
    for (const CutDecl& c : sheet_.cuts)
      if (c.name == t[1].text) return fail("cut " + c.name + " declared twice");
    sheet_.cuts.push_back({t[1].text, {}, here()});
    // Points into the vector, whose elements may move when it grows, so it is set anew after each
    // push_back. Code that adds cuts elsewhere must do the same.
    openCut_ = &sheet_.cuts.back();
  }

  // "place INNER @PLACEMENT": under a cut, or under an instance's block line.
  void placeLine(const std::vector<Token>& t) {
    // An open cut takes the line before any block does. Without one the line belongs to the
    // instance above it, and an inner block can be placed once in each of these collections.
    std::vector<PlaceDecl>* places = openCut_ ? &openCut_->places : nullptr;
    if (!places) {
      BlockDecl* b = lastBlock();
      if (!b) return;
      places = &b->places;
    }
    PlaceDecl p;
    std::string error;
    if (t.size() != 3 || !isPath(t[1].text) || t[2].text.empty() || t[2].text[0] != '@')
      return fail("expected 'place INNER_BLOCK @PLACEMENT'");
    if (!parsePlacement(t[2].text.substr(1), true, p.at, error)) return fail(error);
    for (const PlaceDecl& other : *places)
      if (other.inner == t[1].text) return fail(other.inner + " is placed twice");
    p.inner = t[1].text;
    p.where = here();
    places->push_back(std::move(p));
  }

  // The block that a field line belongs to, or null after reporting that there is none; callers
  // just return on null. The pointer goes into sheet_.blocks and holds only until the next block
  // line adds to that vector, so it must not be kept between lines.
  BlockDecl* lastBlock() {
    if (sheet_.blocks.empty() || openCut_ || afterEnum_) {
      fail("a field line must follow a block line");
      return nullptr;
    }
    return &sheet_.blocks.back();
  }

  // Reads one wiring from word i to the end of the words. The start is a parameter because the
  // callers differ: an input line begins at 2, after "FIELD =", an override at 3 and a list entry
  // at 0. A false result has already been reported. Success needs each word to be used, which
  // end() checks, so anything left over is an error.
  bool wire(const std::vector<Token>& t, std::size_t i, Wire& w) {
    w.where = here();
    if (i >= t.size()) {
      fail("nothing wired");
      return false;
    }
    const Token& first = t[i];
    if (!first.quoted && first.text == "pin") {
      if (!sheet_.userBlock) {
        fail("'pin' wiring is only for blocks of a user block");
        return false;
      }
      w.kind = WireKind::Pin;
      return end(t, i + 1);
    }
    if (!first.quoted && (first.text == "const" || first.text == "stored" || first.text == "tune")) {
      // "stored" is a constant like "const" and differs only in the unnamed flag.
      w.kind = first.text == "tune" ? WireKind::Tune : WireKind::Const;
      w.unnamed = first.text == "stored";
      if (i + 1 >= t.size() || !parseLiteral(t[i + 1], w.value)) {
        fail("expected a number or a quoted text after '" + first.text + "'");
        return false;
      }
      i += 2;
      // The range and the levels follow a tunable in this order, and both are optional. In "GAIN =
      // tune 5 [0, 10] levels 2/3" there are 13 words: i goes from 2 to 4 after the value, to 9
      // after the range and to 13 after the levels, which is the end. After a constant the '[' is
      // left over and end() reports it.
      if (w.kind == WireKind::Tune && i < t.size() && t[i].text == "[") {
        Literal lo, hi;
        if (i + 4 >= t.size() || !parseLiteral(t[i + 1], lo) || lo.isText || t[i + 2].text != "," ||
            !parseLiteral(t[i + 3], hi) || hi.isText || t[i + 4].text != "]") {
          fail("expected a range [MIN, MAX]");
          return false;
        }
        w.minimum = lo;
        w.maximum = hi;
        i += 5;
      }
      if (w.kind == WireKind::Tune && i < t.size() && t[i].text == "levels") {
        double r = 0, wl = 0;
        // The index test must stay first, as it guards the reads that follow it. The limits on the
        // values keep the casts to int below in range.
        if (i + 3 >= t.size() || !parseNumber(t[i + 1].text, r) || t[i + 2].text != "/" ||
            !parseNumber(t[i + 3].text, wl) || r < 0 || wl < 0 || r > 32767 || wl > 32767) {
          fail("expected 'levels READ/WRITE'");
          return false;
        }
        w.readLevel = static_cast<int>(r);
        w.writeLevel = static_cast<int>(wl);
        i += 4;
      }
      return end(t, i);
    }
    // Numbers must be tried before references: "1.5" is also a path of two names, "1" and "5", and
    // would be taken for BLOCK.FIELD. A quoted text ends here too, whatever it contains.
    if (parseLiteral(first, w.value)) {
      w.kind = WireKind::Literal;
      return end(t, i + 1);
    }
    if (isRef(first.text)) {
      w.kind = WireKind::Ref;
      w.ref = first.text;
      return end(t, i + 1);
    }
    if (!first.quoted && first.text == "last" && i + 1 < t.size() && isRef(t[i + 1].text)) {
      w.kind = WireKind::Ref;
      w.ref = t[i + 1].text;
      w.previousPass = true;
      return end(t, i + 2);
    }
    fail("cannot read the wiring '" + first.text + "'");
    return false;
  }

  bool end(const std::vector<Token>& t, std::size_t i) {
    if (i == t.size()) return true;
    fail("unexpected '" + t[i].text + "'");
    return false;
  }

  void inputLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    const std::string& field = t[0].text;
    if (field.size() > 2 && field.compare(field.size() - 2, 2, "_*") == 0) return listUseLine(*b, t);
    if (!isName(t[0].text)) return fail("bad field name '" + t[0].text + "'");
    Wire w;
    if (!wire(t, 2, w)) return;
    for (auto& [field, other] : b->inputs)
      if (field == t[0].text) return fail("field " + field + " of block " + b->name + " is wired twice");
    // Inputs stay in the order they are written. The positions that listUseLine() records count on
    // that order, so nothing may be sorted or removed before the lists are expanded.
    b->inputs.emplace_back(t[0].text, std::move(w));
  }

  // "PREFIX_* = list NAME": the list's entries wire PREFIX_1, PREFIX_2, ... once every file is read.
  void listUseLine(BlockDecl& b, const std::vector<Token>& t) {
    // Drops the closing "_*", so "SEL_*" leaves "SEL". inputLine() has made sure that at least one
    // character remains.
    const std::string prefix = t[0].text.substr(0, t[0].text.size() - 2);
    if (!isName(prefix) || t.size() != 4 || t[2].quoted || t[2].text != "list" || !isName(t[3].text))
      return fail("expected 'FIELD_* = list NAME'");
    for (const ListUse& u : b.listUses)
      if (u.prefix == prefix) return fail("fields " + prefix + "_* of block " + b.name + " are wired from two lists");
    // Only the use is recorded, since the list may be declared in a file not yet read. The number
    // of inputs so far marks the place where the fields are to go.
    b.listUses.push_back({prefix, t[3].text, b.inputs.size(), here()});
  }

  static bool endsInComma(const std::vector<Token>& t) { return !t.back().quoted && t.back().text == ","; }

  // "list NAME = ENTRY, ENTRY, ...": a line that ends in a comma goes on on the next line.
  void listLine(const std::vector<Token>& t) {
    if (t.size() < 4 || !isName(t[1].text) || t[2].text != "=") return fail("expected 'list NAME = ENTRY, ...'");
    afterEnum_ = true;  // a field line after it has no block
    openCut_ = nullptr;
    openList_ = t;
    if (!endsInComma(t)) closeList();
  }

  // Cuts the gathered words into entries at the commas and stores the list if each entry is good.
  // The words before index 3 are "list NAME =". With "list L = tune 1 [0, 5], 7" the depth is 1 at
  // the first comma, so it does not separate, and the entries are "tune 1 [0, 5]" and "7".
  void closeList() {
    std::vector<Token> t = std::move(openList_);
    openList_.clear();
    const int lastLine = lineNo_;
    ListDecl list{t[1].text, {}, {path_, t[0].line}};
    bool good = true;
    std::size_t from = 3;
    int depth = 0;  // inside the brackets of a tunable's range, a comma separates its ends
    // The loop runs one step past the last word, because no comma follows the last entry and the
    // end has to close it.
    for (std::size_t i = 3; i <= t.size(); ++i) {
      const bool last = i == t.size();
      if (!last && !t[i].quoted) depth += t[i].text == "[" ? 1 : t[i].text == "]" ? -1 : 0;
      if (!last && (t[i].quoted || t[i].text != "," || depth > 0)) continue;
      // Moves the line counter to where the entry begins, so that messages and the wire's place
      // name that line rather than the list's last one. For an empty entry t[from] is the
      // separator or lies past the end, so the word before it gives the line. The counter is put
      // back after the loop.
      lineNo_ = i > from ? t[from].line : t[i - 1].line;
      if (i == from) {
        fail("list " + list.name + ": expected an entry " + (last ? "after the last comma" : "between two commas"));
        good = false;
      } else {
        // The call stands left of "&& good" on purpose: the other way round, entries after the
        // first bad one would be skipped and their errors not reported.
        good = listEntry(std::vector<Token>(t.begin() + from, t.begin() + i), list.entries) && good;
      }
      from = i + 1;
    }
    lineNo_ = lastLine;
    if (good) sheet_.lists.push_back(std::move(list));
  }

  // One entry: a wire, FIRST..LAST (the whole numbers from FIRST up to LAST), either followed by
  // "x COUNT" for COUNT copies in a row.
  bool listEntry(std::vector<Token> e, std::vector<Wire>& out) {
    // The count is cut off first, so that the rest has the same form with or without it: "1..3 x
    // 2" gives 1, 2, 3, 1, 2, 3. Three words are the least, which leaves at least one word for the
    // entry itself.
    long count = 1;
    if (e.size() >= 3 && !e[e.size() - 2].quoted && e[e.size() - 2].text == "x") {
      double n = 0;
      if (!parseNumber(e.back().text, n) || n < 1 || n > 100000 || n != static_cast<long>(n)) {
        fail("expected 'ENTRY x COUNT' with a whole count from 1 to 100000");
        return false;
      }
      count = static_cast<long>(n);
      e.resize(e.size() - 2);
    }
    std::vector<Wire> one;
    const std::size_t dots = e[0].quoted ? std::string::npos : e[0].text.find("..");
    if (dots != std::string::npos) {
      long first = 0, last = 0;
      // The range must be a single word, so blanks around the points are refused. The limit on the
      // difference holds one range to 100000 numbers, 0..99999 for example.
      if (e.size() != 1 || !wholeNumber(e[0].text.substr(0, dots), first) ||
          !wholeNumber(e[0].text.substr(dots + 2), last) || first > last || last - first >= 100000) {
        fail("malformed range '" + e[0].text + "': expected FIRST..LAST, whole numbers with FIRST <= LAST");
        return false;
      }
      for (long k = first; k <= last; ++k) {
        Wire w;
        w.value.text = std::to_string(k);
        w.value.number = static_cast<double>(k);
        w.where = here();
        one.push_back(std::move(w));
      }
    } else {
      Wire w;
      if (!wire(e, 0, w)) return false;
      one.push_back(std::move(w));
    }
    for (long k = 0; k < count; ++k) out.insert(out.end(), one.begin(), one.end());
    return true;
  }

  static bool wholeNumber(const std::string& s, long& value) {
    const std::size_t digits = s.size() > 1 && s[0] == '-' ? 1 : 0;
    // Nine characters at most keep the value within a long even where that has 32 bits, so stol()
    // cannot overflow. A lone "-" is not counted as a sign and fails as a character that is no
    // digit.
    if (s.size() == digits || s.size() > 9 || s.find_first_not_of("0123456789", digits) != std::string::npos) return false;
    value = std::stol(s);
    return true;
  }

  void setLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (t.size() < 4 || !isRef(t[1].text) || t[2].text != "=") return fail("expected 'set BLOCK.FIELD = VALUE'");
    Wire w;
    if (!wire(t, 3, w)) return;
    // A wire to another sheet's signal is allowed: the inner input reads it directly, so an
    // instance can take a signal of its own without an input pin (and the pin's variable).
    if (w.kind == WireKind::Pin || (w.kind == WireKind::Ref && pathParts(w.ref) != 3))
      return fail("an override sets a value or wires SHEET.BLOCK.FIELD");
    b->overrides.emplace_back(t[1].text, std::move(w));
  }

  void startLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    Literal lit;
    if (t.size() != 4 || !isName(t[1].text) || t[2].text != "=" || !parseLiteral(t[3], lit))
      return fail("expected 'start FIELD = VALUE'");
    // emplace() leaves an existing entry as it is, so when a field is named again the first start
    // value stays.
    if (!b->starts.emplace(t[1].text, lit).second) return fail("start value of " + t[1].text + " given twice");
  }

  void targetLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (!isName(t[0].text) || !isName(t[2].text)) return fail("expected 'TRAN_n -> STEP'");
    for (const auto& [tran, step] : b->targets)
      if (tran == t[0].text) return fail(tran + " of block " + b->name + " has two targets");
    b->targets.emplace_back(t[0].text, t[2].text);
  }

  // As with retain, idle and live, only the field's name is noted on the block; whether the
  // block's type has such a field is not tested here.
  void mapLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (t.size() != 2 || !isName(t[1].text)) return fail("expected 'map FIELD'");
    b->mapped.push_back(t[1].text);
  }

  void textLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    // The form without '=' sets the last member, which tells an entry to be shown by its name
    // alone from one that is given a message.
    if (t.size() == 2 && isName(t[1].text)) return b->texts.push_back({t[1].text, "", here(), true});
    if (t.size() != 4 || !isName(t[1].text) || t[2].text != "=" || !t[3].quoted)
      return fail("expected 'text SEL_n = \"MESSAGE\"' or 'text SEL_n'");
    b->texts.push_back({t[1].text, t[3].text, here()});
  }

  void retainLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (t.size() != 2 || !isName(t[1].text)) return fail("expected 'retain FIELD'");
    b->retained.push_back(t[1].text);
  }

  void idleLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (t.size() != 2 || !isName(t[1].text)) return fail("expected 'idle FIELD'");
    b->idle.push_back(t[1].text);
  }

  void liveLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (t.size() != 2 || !isName(t[1].text)) return fail("expected 'live FIELD'");
    b->live.push_back(t[1].text);
  }

  // "held FIELD @GROUP": the runtime reads the output as copied for that group.
  void heldLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    if (t.size() != 3 || !isName(t[1].text) || t[2].text.size() < 2 || t[2].text[0] != '@')
      return fail("expected 'held FIELD @GROUP'");
    // The group is kept as written, without its '@'. Unlike the placement on a block line, it does
    // not pass through parsePlacement().
    b->held.push_back({t[1].text, t[2].text.substr(1), here()});
  }

  void pinLine(const std::vector<Token>& t) {
    if (!sheet_.userBlock) return fail("pins belong to user blocks");
    if (t.size() != 4 || !isName(t[1].text) || (t[2].text != "in" && t[2].text != "out") || !isRef(t[3].text) ||
        t[3].text.find('.') != t[3].text.rfind('.'))
      return fail("expected 'pin NAME in|out BLOCK.FIELD'");
    for (const PinDecl& p : sheet_.pins)
      if (p.name == t[1].text) return fail("pin " + p.name + " declared twice");
    // Pins and aliases of a user block share this vector, told apart by the third member, so a
    // name used by one is refused for the other.
    sheet_.pins.push_back({t[1].text, t[2].text == "in", false, t[3].text, here()});
  }

  // "enum NAME [else "TEXT"]", then one "VALUE = "TEXT"" line per element.
  void enumLine(const std::vector<Token>& t) {
    const bool otherwise = t.size() == 4 && t[2].text == "else" && t[3].quoted;
    if ((t.size() != 2 && !otherwise) || !isName(t[1].text)) return fail("expected 'enum NAME [else \"TEXT\"]'");
    EnumDecl e;
    e.name = t[1].text;
    if (otherwise) e.otherwise = t[3].text;
    e.where = here();
    sheet_.enums.push_back(std::move(e));
    inEnum_ = afterEnum_ = true;
  }

  void enumElementLine(const std::vector<Token>& t) {
    Literal value;
    if (t.size() != 3 || !parseLiteral(t[0], value) || t[1].text != "=" || !t[2].quoted)
      return fail("expected 'VALUE = \"TEXT\"' in enumeration " + sheet_.enums.back().name);
    // back() is valid here because inEnum_, which leads to this method, is set only after an
    // enumeration has been added.
    sheet_.enums.back().elements.push_back({value, t[2].text, here()});
  }

  void serviceLine(const std::vector<Token>& t) {
    BlockDecl* b = lastBlock();
    if (!b) return;
    BlockDecl::ServiceName s;
    s.where = here();
    std::size_t i = 2;
    if (t.size() >= 2 && isName(t[1].text)) s.field = t[1].text;
    // "as" and "enum" come in pairs with their argument, in either order and each at most once.
    // "service OUT as SPEED enum MODES" has 6 words and takes i from 2 to 4 to 6. An unknown word,
    // a repeated one or a bad argument breaks off with i short of the end, and the test below
    // reports the line.
    for (; i + 1 < t.size(); i += 2) {
      std::string* to = t[i].text == "as" ? &s.name : t[i].text == "enum" ? &s.enumeration : nullptr;
      if (to == nullptr || !to->empty() || !(to == &s.name ? isServiceName : isName)(t[i + 1].text)) break;
      *to = t[i + 1].text;
    }
    if (s.field.empty() || i != t.size() || (s.name.empty() && s.enumeration.empty()))
      return fail("expected 'service FIELD [as [SPACE.]NAME] [enum ENUMERATION]'");
    b->service.push_back(std::move(s));
  }

  // In a user block, a name of every instance; on a sheet, under an instance's block line, a
  // name of that instance alone.
  void aliasLine(const std::vector<Token>& t) {
    // The same check and the same push then serve both cases; only the vector differs. On a sheet
    // the names of one instance do not collide with those of another.
    std::vector<PinDecl>* names = &sheet_.pins;
    if (!sheet_.userBlock) {
      BlockDecl* b = lastBlock();
      if (!b) return;
      names = &b->aliases;
    }
    if (t.size() != 3 || !isName(t[1].text) || !isRef(t[2].text) || t[2].text.find('.') != t[2].text.rfind('.'))
      return fail("expected 'alias NAME BLOCK.FIELD'");
    for (const PinDecl& p : *names)
      if (p.name == t[1].text) return fail("pin " + p.name + " declared twice");
    names->push_back({t[1].text, false, true, t[2].text, here()});
  }

  std::string path_;
  std::vector<Diagnostic>& diags_;
  int lineNo_ = 0;
  bool inEnum_ = false;    // element lines follow an enum line
  bool afterEnum_ = false;  // and no field line, until the next block line (after a list too)
  SheetDecl sheet_;
  CutDecl* openCut_ = nullptr;  // the cut that "place" lines belong to, until the next block line
  std::vector<Token> openList_;  // a list whose lines so far ended in a comma
};

}  // namespace

SheetDecl parseSheetFile(const std::string& path, const std::string& text, std::vector<Diagnostic>& diags) {
  return SheetParser(path, diags).run(text);
}

namespace {

// Calls `use` with the words of every line of a list file that holds any.
template <typename Use>
void eachListLine(const std::string& path, const std::string& text, std::vector<Diagnostic>& diags, Use use) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::vector<Token> t;
    std::string error;
    if (!tokenize(line, t, error)) {
      diags.push_back({{path, n}, error});
      continue;
    }
    // The callback is not called for a line without words, so it may read t[0] without a test.
    if (!t.empty()) use(n, t);
  }
}

}  // namespace

std::vector<PendingDecl> parsePendingList(const std::string& path, const std::string& text,
                                          std::vector<Diagnostic>& diags) {
  std::vector<PendingDecl> out;
  eachListLine(path, text, diags, [&](int n, const std::vector<Token>& t) {
    static const char* const kTypes[] = {"bool", "real", "int", "uint", "time", "text"};
    static const char* const kGroups[] = {"R10", "R20", "R40", "R80", "R160"};
    bool typeOk = false, groupOk = false;
    // An optional start value follows "=": the value the signal has until its sheet is written.
    const bool started = t.size() == 5 && t[3].text == "=" && !t[3].quoted;
    Literal start;
    // Words 1 and 2 are read only when the count is right. Otherwise both flags stay false and the
    // line is refused below, as is a type or group that is not in its table.
    if (t.size() == 3 || started) {
      for (const char* k : kTypes) typeOk = typeOk || t[1].text == k;
      for (const char* g : kGroups) groupOk = groupOk || t[2].text == g;
    }
    if ((t.size() != 3 && !started) || !isRef(t[0].text) || t[0].text.find('.') == t[0].text.rfind('.') || !typeOk ||
        !groupOk || (started && !parseLiteral(t[4], start))) {
      diags.push_back({{path, n}, "expected 'SHEET.BLOCK.FIELD TYPE GROUP [= VALUE]' (TYPE bool, real, int, uint, "
                                  "time or text; GROUP R10 .. R160)"});
      return;
    }
    // A line without "= VALUE" keeps nullopt, so having no start value stays distinct from a start
    // value of 0.
    out.push_back({t[0].text, t[1].text, t[2].text, {path, n}, std::nullopt});
    if (started) out.back().start = start;
  });
  return out;
}

std::vector<ServiceListDecl> parseNameList(const std::string& path, const std::string& text,
                                           std::vector<Diagnostic>& diags, bool counted) {
  std::vector<ServiceListDecl> out;
  eachListLine(path, text, diags, [&](int n, const std::vector<Token>& t) {
    const std::string times = t.size() == 2 && counted ? t[1].text : "1";
    // Accepts 1 to 99: one or two digits, the first of them not 0. That also keeps the stoi()
    // below from throwing. A line that gives no count is checked with "1".
    const bool timesOk = !times.empty() && times.size() <= 2 && times[0] != '0' &&
                         times.find_first_not_of("0123456789") == std::string::npos;
    // The two kinds of list exclude each other's extra words: a counted list takes a number after
    // the name, the other takes "momentary" with a quoted name. In a list that is not counted, a
    // second word alone is therefore refused by the size test below.
    const bool momentary = !counted && t.size() == 3 && t[1].text == "momentary" && !t[1].quoted && t[2].quoted &&
                           !t[2].text.empty();
    if ((t.size() > (counted ? 2u : 1u) && !momentary) || !timesOk || !isRef(t[0].text) ||
        t[0].text.find('.') == t[0].text.rfind('.')) {
      diags.push_back({{path, n}, counted ? "expected one full name SHEET.BLOCK.FIELD a line, and how many entries it "
                                            "has (1 to 99) where more than one"
                                          : "expected one full name SHEET.BLOCK.FIELD a line, and momentary \"NAME\" "
                                            "where its entry invokes a momentary function"});
      return;
    }
    out.push_back({t[0].text, std::stoi(times), Where{path, n}, momentary ? t[2].text : ""});
  });
  return out;
}

std::vector<NumberDecl> parseNumberList(const std::string& path, const std::string& text, std::vector<Diagnostic>& diags) {
  std::vector<NumberDecl> out;
  eachListLine(path, text, diags, [&](int n, const std::vector<Token>& t) {
    const std::string& sheet = t[0].text;
    // The size test leaves one to six digits after "_ub", which stoi() can hold, and it must come
    // before sheet[3] is read. Without leading zeros the numbers start at 1 and each has one
    // spelling: "_ub12" gives 12, "_ub012" is refused.
    bool digits = sheet.size() > 3 && sheet.size() < 10 && sheet.compare(0, 3, "_ub") == 0 && sheet[3] != '0' &&
                  sheet.find_first_not_of("0123456789", 3) == std::string::npos;
    if (t.size() != 2 || !digits || !isPath(t[1].text) || t[1].text.find('.') == std::string::npos) {
      diags.push_back({{path, n}, "expected '_ubNUMBER SHEET.BLOCK' (the instance's full name)"});
      return;
    }
    out.push_back({std::stoi(sheet.substr(3)), t[1].text, {path, n}});
  });
  return out;
}

}  // namespace diagramc
