// The application as the generator sees it after reading every file: block instances (user blocks
// expanded into their instance sheets), variables with their slots, the wiring resolved to
// variables, exchange slots and the order of every piece.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "blocks/catalogue.h"
#include "tools/diagramc/ast.h"
#include "tools/diagramc/expr.h"

namespace diagramc {

inline constexpr int kGroupCount = 5;  // R10, R20, R40, R80, R160
inline constexpr int kGroupNone = 5;   // values no group computes
extern const char* const kGroupNames[6];  // "_R10" .. "_R160", "_RNone"
extern const char* const kGroupPeriods[5];  // "0.01f" .. "0.16f"

enum class VarKind { Plain, Tunable, TunableSideEffect, Hidden, Pending };

struct Var {
  std::string sheet, block, field;  // field empty for hidden words
  ValueType type;
  VarKind kind = VarKind::Plain;
  int group = 0;
  int slot = -1;        // element of the value array of its type (pending: of the pending array)
  int record = -1;      // index in _dbug_var, -1 for hidden and pending
  bool hasInit = false;
  Literal init;         // initial value (constants, tunables, start values)
  Literal minimum, maximum;
  bool ranged = false;
  int readLevel = 0, writeLevel = 0;
  int tuneIndex = -1;   // index in _an_tune / _int_tune
  bool retained = false;  // kept in the EE file although not a tunable (a retained output, a stored constant)
  bool own = false;       // hidden: kept in the blocks' own table (_own_b ...), not the value arrays
  bool live = false;      // read by other groups from its own element, as it stands, with no exchange slot
  std::string fullName() const { return sheet + "." + block + "." + field; }
  bool persistent() const { return kind == VarKind::Tunable || kind == VarKind::TunableSideEffect || retained; }
};

// Where a block's field finds its value.
struct Source {
  enum Kind { None, Var, Exchange, Literal } kind = None;
  int var = -1;          // Var: the variable; Exchange: the variable the slot copies
  int exchange = -1;     // Exchange: index into Model::exchanges
  int literal = -1;      // Literal: index into Model::literals
};

struct FrameField {
  std::string name;
  FieldRole role;
  ValueType type;
  int var = -1;     // the block's own variable or hidden word, if any
  Source source = {};  // for inputs: what the step reads
  bool previousPass = false;  // reads what the previous pass left: orders nothing
  int rangeVar = -1;   // a field bound to the range record of this tunable variable
};

// An output of a calculation block and the expression that computes it.
struct OutputExpr {
  int frame;
  std::shared_ptr<ExprNode> node;
  Where where;
};

struct Instance {
  std::string sheet, name;
  const BlockTypeDef* type = nullptr;
  bool pinCopy = false;  // a copy from an outer wire into an instance's input pin
  ValueType copyType = ValueType::Bool;
  int repeat = 0;
  int group = 0, piece = 0, order = 0;
  Source enable;
  std::vector<int> idle;  // variables set to their start value while the enable is off
  std::vector<FrameField> frame;
  Where where;
  int sheetIndex = 0, declIndex = 0;  // tie-break order
  std::vector<OutputExpr> exprs;      // calculation blocks, in the order they are computed
  int alarmFrame = -1;
  bool latchAlarm = false;            // MULTI_CALC keeps ALM once raised
};

struct Exchange {
  int var;        // the source variable
  int toGroup;    // the reading group
  bool down;      // the reader is slower: a dn_ slot, else up_
  int slot;       // element of the exchange array of the variable's type
};

// An output the runtime reads as the value movers hold it for another group.
struct HeldCopy {
  int var;
  int group;     // the reading group
  int exchange;  // index into Model::exchanges
};

struct LiteralValue {
  ValueType type;
  Literal value;
  int slot;  // element of the literal array of its type
};

struct UnitDelay {
  int instance;
  int staging;  // element of _zblock, _zblockb or _zblocki
};

// A step of a chart: its flag, its remain word, and the transitions that enter it.
struct ChartStepInfo {
  int flag;
  int remain;
  std::vector<int> entering;  // TRAN_n variables of the steps whose transition leads here
};

struct SheetInfo {
  std::string name;
  int first = 0, last = -1;  // records
};

// An enumeration as the service interface definition lists it.
struct Enumeration {
  std::string name, otherwise;
  std::vector<std::pair<std::int32_t, std::string>> elements;  // value, text
};

// A further name under which the service tool shows a variable: in the namespace of its sheet,
// or of the user-block instance it belongs to (a service name, a pin or an alias), or in a
// top-level namespace a sheet's service name gives.
struct ServiceItem {
  std::vector<std::string> path;  // namespaces from the top ("SHEET", "INSTANCE", ...)
  std::string name;
  int var;
};

// The message texts of a latched list's entries (texts[n - 1] of entry n; empty: none given), and
// the entries whose descriptor is their name alone (bare[n - 1]).
struct ListTexts {
  std::string sheet, block;
  std::vector<std::string> texts;
  std::vector<bool> bare;
};

// A command the service tool gives by writing InvokeValue to a closing entry of the service table;
// the block withdraws it after `timeout` seconds.
struct MomentaryFunction {
  std::string name;
  int last;        // position in serviceLast
  double timeout;  // the command block's LIMIT
};

// A latched list that the service tool reads by its number.
struct LatchListInfo {
  int number;
  int instance;
  bool logged;
};

struct Model {
  std::vector<Var> vars;
  std::vector<Instance> instances;
  std::vector<Exchange> exchanges;
  std::vector<HeldCopy> heldCopies;  // in the order the sheets name them
  std::vector<LiteralValue> literals;
  std::vector<SheetInfo> sheets;           // in table order
  std::vector<int> records;                // _dbug_var order (1..): variable indexes
  std::vector<int> persistent;             // the EE table's variables, in the variable list's order
  std::vector<std::string> userBlockNames; // instance n is entry n-1
  std::vector<std::string> userBlockMappings;
  std::vector<std::string> serviceFirst;   // plain values of the first group of the service table, by name, repeats kept
  std::vector<std::string> serviceLast;    // the entries that close the service table, in order
  std::vector<MomentaryFunction> momentaryFunctions;
  std::vector<Enumeration> enumerations;   // by name
  std::map<int, int> varEnumeration;       // variable -> its enumeration
  std::vector<ServiceItem> serviceItems;
  std::map<int, std::pair<int, int>> pieceRange[kGroupCount];  // piece -> [begin, end) in pieceOrder
  int piecesInGroup[kGroupCount] = {};
  std::vector<int> pieceOrder[kGroupCount];     // instances of each group in run order
  std::vector<UnitDelay> delays[kGroupCount];
  std::vector<ChartStepInfo> chartSteps[kGroupCount];
  int arraySize[6] = {};     // value arrays by ValueType
  int upSize[6] = {}, dnSize[6] = {};
  int literalSize[6] = {};
  int pendingSize[6] = {};
  int ownSize[6] = {};       // the blocks' own tables beside the value arrays
  int stagingSize[3] = {};   // real, bool, int
  std::vector<int> pendings;  // pending variables
  std::vector<std::pair<int, int>> sampTunes;  // real sampled tunables: TUNE and EN_ENT_OUT variables
  std::set<int> sampledTunables;               // the tunables of every sampled tunable block, integers too
  int realTunes = 0, intTunes = 0;
  std::vector<ListTexts> listTexts;  // lists with entry texts, in placement order
  std::vector<LatchListInfo> latchLists;  // by number
};

struct Inputs {
  std::vector<SheetDecl> files;
  std::vector<PendingDecl> pending;
  std::vector<ServiceListDecl> serviceFirst;
  std::vector<ServiceListDecl> serviceLast;
  std::vector<NumberDecl> numbers;  // fixed user-block instance numbers
  // The latched lists' numbers; without the file no list is numbered (nor refused for it).
  std::optional<std::vector<LatchListDecl>> latchLists;
};

// Builds the model; every problem found goes to `diags` (the model is unusable when any is).
Model buildModel(const Inputs& in, std::vector<Diagnostic>& diags);

}  // namespace diagramc
