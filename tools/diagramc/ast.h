// What the sheet files say, as read: sheets and user-block types with their blocks and wiring.
#pragma once
#include <cstddef>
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
  bool previousPass = false;  // Ref written `last REF`: read as the previous pass left it
  bool unnamed = false;       // Const written `stored VALUE`: kept in the block's record, no name
  Literal value;    // Literal, Const, Tune: the value
  std::optional<Literal> minimum, maximum;  // Tune: the range (reals and integers)
  int readLevel = 0, writeLevel = 0;        // Tune: service access levels
  Where where;
};

// Where a block runs. Inside a user block a placement may be left out (the instance's group and
// piece) or be relative (the instance's group, `piece` added to the instance's piece).
struct Placement {
  std::string group;       // "R10" .. "R160", "None"; empty: the instance's group
  int piece = 0;
  int order = 0;           // tie-break inside a piece where data flow leaves the order open
  bool relative = false;
  bool ordered = false;    // an order key was written
};

// A placement given to an inner block by an instance or a named cut: INNER is a block of the user
// block, or INSTANCE.INNER... reaching into a nested instance.
struct PlaceDecl {
  std::string inner;
  Placement at;
  Where where;
};

// `PREFIX_* = list NAME` on a block: the fields PREFIX_1 .. PREFIX_n wired from the entries of the
// named list, in the place of the line among the block's inputs.
struct ListUse {
  std::string prefix;
  std::string list;
  std::size_t position = 0;  // the count of inputs written before the line
  Where where;
};

struct PinDecl {
  std::string name;
  bool input = true;
  bool alias = false;  // a second name of an inner variable, wired by nobody
  std::string inner;  // BLOCK.FIELD inside the user block
  Where where;
};

struct BlockDecl {
  std::string name;
  std::string type;
  int repeat = 0;          // from TYPE[N]; 0: from the wiring
  Placement at;            // group empty inside a user block without placement
  std::string cut;         // user-block instances: the named cut of the type that places the blocks
  std::vector<PlaceDecl> places;  // user-block instances: placements of inner blocks
  std::string when;        // enable reference, or empty
  std::vector<std::pair<std::string, Wire>> inputs;  // field name -> wire, as written
  std::vector<std::pair<std::string, Wire>> overrides;  // user-block instances: INNER.FIELD -> wire
  std::vector<ListUse> listUses;                     // inputs wired from named lists
  std::map<std::string, Literal> starts;             // start values by field
  std::vector<std::string> retained;                 // outputs kept in the EE file
  std::vector<std::string> live;  // outputs other groups read from the value arrays, not an exchange slot
  // Outputs the runtime reads as the value movers hold them for another group: field, group, line.
  struct Held {
    std::string field;
    std::string group;
    Where where;
  };
  std::vector<Held> held;
  std::vector<std::string> idle;  // outputs that read their start value while the `when` gate is off
  std::vector<std::pair<std::string, std::string>> targets;  // chart steps: TRAN_n -> step block
  std::vector<std::string> mapped;  // inputs named in the pin mappings with what feeds them
  std::vector<PinDecl> aliases;     // user-block instances: further outer names of this instance alone
  struct ServiceName {
    std::string field;
    std::string name;         // the item's own name in the service tool ([SPACE.]NAME), or empty
    std::string enumeration;  // the enumeration of its values, or empty
    Where where;
  };
  std::vector<ServiceName> service;  // "service FIELD [as [SPACE.]NAME] [enum ENUM]"
  struct EntryText {
    std::string entry;  // "SEL_n" as written
    std::string text;
    Where where;
    bool bare = false;  // `text SEL_n` alone: the entry's descriptor is its name, without a message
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

// A named set of placements of a user block's inner blocks, which an instance may pick.
struct CutDecl {
  std::string name;
  std::vector<PlaceDecl> places;
  Where where;
};

// A named list of an integer's values and their texts, for the service tool.
struct EnumDecl {
  std::string name;
  std::string otherwise;  // the text of a value that has no element
  struct Element {
    Literal value;
    std::string text;
    Where where;
  };
  std::vector<Element> elements;
  Where where;
};

// `list NAME = ENTRY, ...`: wires named once for the inputs of several blocks, its ranges and
// repeats written out; names are unique across the application.
struct ListDecl {
  std::string name;
  std::vector<Wire> entries;
  Where where;
};

// `logged SHEET.BLOCK.FIELD`: a variable a runtime log records by name; it must exist, and a
// pending one gets its storage as if a block read it.
struct LoggedRef {
  std::string ref;
  Where where;
};

// A sheet file or a user-block file.
struct SheetDecl {
  bool userBlock = false;
  std::string name;
  std::vector<PinDecl> pins;
  std::vector<CutDecl> cuts;
  std::vector<EnumDecl> enums;
  std::vector<ListDecl> lists;
  std::vector<BlockDecl> blocks;
  std::vector<LoggedRef> logged;
  Where where;
};

struct PendingDecl {
  std::string fullName;
  std::string type;   // bool, real, int, uint, time, text
  std::string group;  // R10 .. R160
  Where where;
  std::optional<Literal> start;  // the value until the sheet is written; 0 without
};

// A line of a service list: a full name and how many entries it has there (`NAME [TIMES]`); in
// the closing list, the name of the momentary function the entry invokes (`NAME momentary "TEXT"`).
struct ServiceListDecl {
  std::string name;
  int times = 1;
  Where where;
  std::string momentary;
};

// A fixed user-block instance number: `_ubN SHEET.BLOCK[.INNER]`.
struct NumberDecl {
  int number = 0;
  std::string instance;
  Where where;
};

// A fixed latched-list number: `N SHEET.BLOCK [unlogged]`.
struct LatchListDecl {
  int number = 0;
  std::string instance;
  bool logged = true;
  Where where;
};

struct Diagnostic {
  Diagnostic(Where w, std::string m) : where(std::move(w)), message(std::move(m)) {}
  Where where;
  std::string message;
};

}  // namespace diagramc
