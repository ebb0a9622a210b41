// What the sheet files say, as read: sheets and user-block types with their blocks and wiring.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace diagramc {

struct Where {
  Where() = default;
  Where(std::string f, int l) : file(std::move(f)), line(l) {}
  std::string file;
  int line = 0;
};

// A value written on a sheet: a number or a quoted text.
struct Literal {
  bool isText = false;
  std::string text;   // the text, or the number as written
  double number = 0;  // the number's value
};

enum class WireKind {
  Ref,      // another block's field: BLOCK.FIELD on the same sheet, SHEET.BLOCK.FIELD elsewhere
  Literal,  // folded into the block's code
  Const,    // a plain variable of the block holding the value from start
  Tune,     // a tunable variable of the block
  Pin,      // inside a user block: fed from the instance's input pin
};

struct Wire {
  WireKind kind = WireKind::Literal;
  std::string ref;  // Ref: the name as written
  Literal value;    // Literal, Const, Tune: the value
  std::optional<Literal> minimum, maximum;  // Tune: the range (reals and integers)
  int readLevel = 0, writeLevel = 0;        // Tune: service access levels
  Where where;
};

struct BlockDecl {
  std::string name;
  std::string type;
  int repeat = 0;          // from TYPE[N]; 0: from the wiring
  std::string group;       // "R10" .. "R160", "None"; empty inside a user block
  int piece = 0;
  int order = 0;           // tie-break inside a piece where data flow leaves the order open
  std::string when;        // enable reference, or empty
  std::vector<std::pair<std::string, Wire>> inputs;  // field name -> wire, as written
  std::vector<std::pair<std::string, Wire>> overrides;  // user-block instances: INNER.FIELD -> wire
  std::map<std::string, Literal> starts;             // start values by field
  std::vector<std::string> retained;                 // outputs kept in the EE file
  std::vector<std::pair<std::string, std::string>> targets;  // chart steps: TRAN_n -> step block
  std::vector<std::string> mapped;  // inputs named in the pin mappings with what feeds them
  struct EntryText {
    std::string entry;  // "SEL_n" as written
    std::string text;
    Where where;
  };
  std::vector<EntryText> texts;  // latched lists: message texts of entries
  struct Expr {
    std::string output;  // empty: the block's own result
    std::string text;
    Where where;
  };
  std::vector<Expr> exprs;  // calculation blocks
  Where where;
};

struct PinDecl {
  std::string name;
  bool input = true;
  std::string inner;  // BLOCK.FIELD inside the user block
  Where where;
};

// A sheet file or a user-block file.
struct SheetDecl {
  bool userBlock = false;
  std::string name;
  std::vector<PinDecl> pins;
  std::vector<BlockDecl> blocks;
  Where where;
};

struct PendingDecl {
  std::string fullName;
  std::string type;   // bool, real, int, uint, time, text
  std::string group;  // R10 .. R160
  Where where;
  std::optional<Literal> start;  // the value until the sheet is written; 0 without
};

struct Diagnostic {
  Diagnostic(Where w, std::string m) : where(std::move(w)), message(std::move(m)) {}
  Where where;
  std::string message;
};

}  // namespace diagramc
