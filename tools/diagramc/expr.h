// Expressions of calculation blocks: parsed from the sheet's text, their names resolved by the
// caller, and turned into C++ over the block's frame.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/catalogue.h"

namespace diagramc {

struct ExprNode {
  enum Kind { Number, Name, Unary, Binary, Conditional, Call } kind = Number;
  std::string text;  // number as written, name, operator or function
  std::vector<std::unique_ptr<ExprNode>> args;
  ValueType type = ValueType::Real;  // set by the checker
  int frame = -1;                    // Name: the frame field it reads
};

// Parses an expression; on error returns null and a message.
std::unique_ptr<ExprNode> parseExpr(const std::string& text, std::string& error);

// Checks types and binds names: `bind` gives, for a name, its frame field and value type, or
// false when the name is unknown (with the message set).
using NameBinder = std::function<bool(const std::string& name, int& frame, ValueType& type, std::string& error)>;
bool checkExpr(ExprNode& node, const NameBinder& bind, std::string& error);

// C++ for the value of the expression converted to `want`.
std::string exprCode(const ExprNode& node, ValueType want);

}  // namespace diagramc
