/*
 * Turns the text of an expression into C++ in three steps that must run in order. parseExpr builds
 * a tree by recursive descent, one Parser method for each level of precedence. checkExpr then
 * walks the tree from the leaves up, binds names through the caller's NameBinder and writes a type
 * into each node. exprCode reads those types and frame numbers to produce the source, converting
 * where a node's type differs from the one wanted. It hands the inside of wide(...) to wideCode,
 * which calls back into exprCode for whatever it does not form in double precision.
 */
#include "tools/diagramc/expr.h"

#include "tools/diagramc/number.h"

#include <cctype>
#include <cstdlib>

namespace diagramc {
namespace {

// The methods from conditional() down to primary() go from the loosest level to the tightest, each
// calling the next for its operands. A null node means a failure whose message is already in
// error_, and it is passed up to run().
class Parser {
 public:
  explicit Parser(const std::string& text) : s_(text) {}

  // Text left over after a whole expression is an error too: "a b" parses as the name a and then
  // fails on "b". error_ decides the result, not the node, since a missing ')' is recorded while
  // the node is still returned.
  std::unique_ptr<ExprNode> run(std::string& error) {
    auto e = conditional();
    skip();
    if (e && pos_ != s_.size()) fail("unexpected '" + s_.substr(pos_, 10) + "'");
    if (!error_.empty()) {
      error = error_;
      return nullptr;
    }
    return e;
  }

 private:
  using Node = std::unique_ptr<ExprNode>;

  // Keeps the first message: after a failure the callers go on for a while and may fail again,
  // further from the cause.
  void fail(const std::string& m) {
    if (error_.empty()) error_ = m;
  }
  void skip() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  bool take(const char* op) {
    skip();
    std::string o = op;
    if (s_.compare(pos_, o.size(), o) != 0) return false;
    // "<" must not take the first half of "<=", and "!" not that of "!=".
    if ((o == "<" || o == ">" || o == "!" || o == "=") && pos_ + 1 < s_.size() && s_[pos_ + 1] == '=') return false;
    pos_ += o.size();
    return true;
  }
  static Node make(ExprNode::Kind k, std::string text) {
    auto n = std::make_unique<ExprNode>();
    n->kind = k;
    n->text = std::move(text);
    return n;
  }
  Node binary(std::string op, Node a, Node b) {
    if (!a || !b) return nullptr;
    auto n = make(ExprNode::Binary, std::move(op));
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }

  // Both branches are read by conditional() itself, so the operator groups to the right: a ? b : c
  // ? d : e is a ? b : (c ? d : e).
  Node conditional() {
    Node c = orExpr();
    if (!take("?")) return c;
    Node a = conditional();
    if (!take(":")) {
      fail("expected ':'");
      return nullptr;
    }
    Node b = conditional();
    if (!c || !a || !b) return nullptr;
    auto n = make(ExprNode::Conditional, "?");
    n->args.push_back(std::move(c));
    n->args.push_back(std::move(a));
    n->args.push_back(std::move(b));
    return n;
  }
  Node orExpr() {
    Node a = andExpr();
    while (take("||")) a = binary("||", std::move(a), andExpr());
    return a;
  }
  Node andExpr() {
    Node a = compare();
    while (take("&&")) a = binary("&&", std::move(a), compare());
    return a;
  }
  // Takes at most one comparison, so a < b < c is refused: the second "<" is left over and run()
  // reports it. Written as (a < b) < c it is accepted.
  Node compare() {
    Node a = sum();
    for (const char* op : {"<=", ">=", "==", "!=", "<", ">"})
      if (take(op)) return binary(op, std::move(a), sum());
    return a;
  }
  // Folding into a at each turn groups the operators to the left: 10 - 3 - 2 becomes (10 - 3) - 2,
  // which is 5, not 9.
  Node sum() {
    Node a = product();
    for (;;) {
      if (take("+"))
        a = binary("+", std::move(a), product());
      else if (take("-"))
        a = binary("-", std::move(a), product());
      else
        return a;
    }
  }
  Node product() {
    Node a = unary();
    for (;;) {
      if (take("*"))
        a = binary("*", std::move(a), unary());
      else if (take("/"))
        a = binary("/", std::move(a), unary());
      else
        return a;
    }
  }
  // Calls itself for the operand, so signs can be stacked, and binds tighter than * and /: -a * b
  // is (-a) * b. The minus of a number is a node of its own, never part of the number's text.
  Node unary() {
    for (const char* op : {"-", "!"}) {
      if (!take(op)) continue;
      Node a = unary();
      if (!a) return nullptr;
      auto n = make(ExprNode::Unary, op);
      n->args.push_back(std::move(a));
      return n;
    }
    return primary();
  }
  Node primary() {
    skip();
    if (take("(")) {
      Node e = conditional();
      if (!take(")")) fail("expected ')'");
      return e;
    }
    if (pos_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.')) {
      std::string text = decimalNumber();
      if (text.empty()) return nullptr;
      return make(ExprNode::Number, text);
    }
    std::string name;
    while (pos_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' || s_[pos_] == '.'))
      name += s_[pos_++];
    if (name.empty() || name.front() == '.' || name.back() == '.') {
      fail(pos_ < s_.size() ? "unexpected '" + std::string(1, s_[pos_]) + "'" : "expression ends too early");
      return nullptr;
    }
    if (!take("(")) return make(ExprNode::Name, name);
    auto call = make(ExprNode::Call, name);
    if (!take(")")) {
      do {
        Node a = conditional();
        if (!a) return nullptr;
        call->args.push_back(std::move(a));
      } while (take(","));
      if (!take(")")) fail("expected ')'");
    }
    return call;
  }

  // A real is held to a float's range, as every real of the sheets is: outside wide() the code
  // holds it as a float literal. A whole number's range is checked with its type.
  std::string decimalNumber() {
    const std::size_t start = pos_;
    const std::size_t length = plainDecimalLength(s_, start);
    if (length == 0) {
      // This wider scan serves the message alone: it gathers what looks like one number, including
      // a sign right after e or E, so that all of it is quoted.
      std::size_t end = start;
      while (end < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '_' ||
                                 s_[end] == '.' || ((s_[end] == '+' || s_[end] == '-') && end > start &&
                                                    (s_[end - 1] == 'e' || s_[end - 1] == 'E'))))
        ++end;
      fail("bad number " + s_.substr(start, end - start));
      return {};
    }
    pos_ += length;
    const std::string text = s_.substr(start, length);
    // A point or an exponent makes the literal real: 2 is whole, 2.0 and 2e0 are real. checkExpr
    // applies the same test to the stored text, so the two must stay alike.
    const bool real = text.find_first_of(".eE") != std::string::npos;
    if (real && !fitsFloat(text)) {
      fail("number " + text + " out of range");
      return {};
    }
    return text;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
  std::string error_;
};

bool isBool(ValueType t) { return t == ValueType::Bool; }
bool isInt(ValueType t) { return t == ValueType::Int || t == ValueType::Unsigned; }
bool numeric(ValueType t) { return t == ValueType::Real || isInt(t) || isBool(t); }

// The type two operands of an arithmetic operation meet in.
ValueType meet(ValueType a, ValueType b) {
  return a == ValueType::Real || b == ValueType::Real ? ValueType::Real : ValueType::Int;
}

const char* cppType(ValueType t) {
  switch (t) {
    case ValueType::Real: return "float";
    case ValueType::Bool: return "BoolWord";
    default: return "std::int32_t";
  }
}

}  // namespace

std::unique_ptr<ExprNode> parseExpr(const std::string& text, std::string& error) { return Parser(text).run(error); }

// Arguments come first because a node's type follows from theirs. Checking stops at the first
// error and leaves later nodes without their types, so exprCode may only be given a tree for which
// this returned true.
bool checkExpr(ExprNode& n, const NameBinder& bind, std::string& error) {
  for (auto& a : n.args)
    if (!checkExpr(*a, bind, error)) return false;
  auto argType = [&](int i) { return n.args[i]->type; };
  switch (n.kind) {
    case ExprNode::Number:
      n.type = n.text.find_first_of(".eE") == std::string::npos ? ValueType::Int : ValueType::Real;
      // Compared as a double, since a long row of digits would fit no integer type. The text has
      // no sign, so 2147483648 is refused in -2147483648 as well.
      if (n.type == ValueType::Int && std::strtod(n.text.c_str(), nullptr) > 2147483647.0) {
        error = "integer " + n.text + " out of range";
        return false;
      }
      return true;
    case ExprNode::Name:
      if (!bind(n.text, n.frame, n.type, error)) return false;
      if (!numeric(n.type)) {
        error = n.text + " is not a number or a boolean";
        return false;
      }
      return true;
    case ExprNode::Unary:
      n.type = n.text == "!" ? ValueType::Bool : meet(argType(0), argType(0));
      return true;
    case ExprNode::Binary:
      if (n.text == "&&" || n.text == "||" || n.text == "<" || n.text == ">" || n.text == "<=" || n.text == ">=" ||
          n.text == "==" || n.text == "!=")
        n.type = ValueType::Bool;
      else
        n.type = meet(argType(0), argType(1));
      return true;
    case ExprNode::Conditional:
      n.type = isBool(argType(1)) && isBool(argType(2)) ? ValueType::Bool : meet(argType(1), argType(2));
      return true;
    case ExprNode::Call: {
      struct Fn {
        const char* name;
        std::size_t args;
      };
      // A new function needs an entry here, its result type below and its code in exprCode, where
      // the last branch takes a call not named before it for min or max.
      static const Fn kFns[] = {{"abs", 1}, {"min", 2}, {"max", 2}, {"int", 1}, {"real", 1}, {"s16", 1}, {"wide", 1}};
      for (const Fn& f : kFns) {
        if (n.text != f.name) continue;
        if (n.args.size() != f.args) {
          error = n.text + " takes " + std::to_string(f.args) + " argument" + (f.args == 1 ? "" : "s");
          return false;
        }
        if (n.text == "int" || n.text == "s16")
          n.type = ValueType::Int;
        else if (n.text == "real" || n.text == "wide")
          n.type = ValueType::Real;
        else
          n.type = n.args.size() == 1 ? meet(argType(0), argType(0)) : meet(argType(0), argType(1));
        return true;
      }
      error = "unknown function " + n.text + " (abs, min, max, int, real, s16, wide)";
      return false;
    }
  }
  return false;
}

namespace {

// The value of a node inside `wide(...)`, as a C++ double: names and numbers exactly, the four
// operations in double precision; anything else (comparisons, calls) in its own type, widened.
std::string wideCode(const ExprNode& n) {
  // Operands go through wideCode again, so precision lasts through nested operations: in wide(a *
  // b + c) the product is not rounded to float before the sum. Integers are divided as doubles
  // too, so wide(1 / 2) is 0.5.
  auto arg = [&](int i) { return wideCode(*n.args[i]); };
  switch (n.kind) {
    case ExprNode::Number: return "static_cast<double>(" + n.text + ")";
    case ExprNode::Name:
      return std::string("static_cast<double>(f.at<") +
             (n.type == ValueType::Real ? "float" : n.type == ValueType::Bool ? "BoolWord" : "std::int32_t") + ">(" +
             std::to_string(n.frame) + "))";
    case ExprNode::Unary:
      if (n.text != "!") return "(-" + arg(0) + ")";
      break;
    case ExprNode::Binary:
      if (n.text == "+" || n.text == "-" || n.text == "*" || n.text == "/") return "(" + arg(0) + " " + n.text + " " + arg(1) + ")";
      break;
    // The condition stays outside the double arithmetic: exprCode forms it in its usual types, and
    // just the two branches are widened.
    case ExprNode::Conditional: return "(" + exprCode(*n.args[0], ValueType::Bool) + " != 0 ? " + arg(1) + " : " + arg(2) + ")";
    case ExprNode::Call:
      if (n.text == "wide") return arg(0);
      break;
  }
  // Reached by "!", comparisons, "&&", "||" and calls other than wide. Their arguments are formed
  // at normal precision: wide(abs(a * b)) multiplies in float if a or b is real.
  ValueType t = n.type == ValueType::Unsigned ? ValueType::Int : n.type;
  return "static_cast<double>(" + exprCode(n, t) + ")";
}

}  // namespace

std::string exprCode(const ExprNode& n, ValueType want) {
  // wide(x): x formed in double precision and rounded once into the wanted type (an integer by
  // truncation toward zero, saturated).
  if (n.kind == ExprNode::Call && n.text == "wide") {
    std::string d = wideCode(*n.args[0]);
    if (want == ValueType::Real) return "static_cast<float>(" + d + ")";
    if (want == ValueType::Bool) return "((" + d + ") != 0.0 ? 1 : 0)";
    return "wideToInt(" + d + ")";
  }
  // The node's own value in its own type, then converted.
  std::string own;
  auto arg = [&](int i, ValueType t) { return exprCode(*n.args[i], t); };
  ValueType t = n.type == ValueType::Unsigned ? ValueType::Int : n.type;
  switch (n.kind) {
    case ExprNode::Number:
      own = t == ValueType::Real ? n.text + (n.text.find_first_of(".eE") == std::string::npos ? ".0f" : "f")
                                 : "static_cast<std::int32_t>(" + n.text + ")";
      break;
    case ExprNode::Name:
      own = std::string("f.at<") + (n.type == ValueType::Real ? "float" : n.type == ValueType::Bool ? "BoolWord" : "std::int32_t") +
            ">(" + std::to_string(n.frame) + ")";
      break;
    case ExprNode::Unary:
      if (n.text == "!")
        own = "(" + arg(0, ValueType::Bool) + " == 0 ? 1 : 0)";
      else
        own = t == ValueType::Real ? "(-" + arg(0, ValueType::Real) + ")" : "exprNeg(" + arg(0, ValueType::Int) + ")";
      break;
    case ExprNode::Binary: {
      const std::string& op = n.text;
      if (op == "&&" || op == "||") {
        own = "((" + arg(0, ValueType::Bool) + " != 0 " + op + " " + arg(1, ValueType::Bool) + " != 0) ? 1 : 0)";
      } else if (t == ValueType::Bool) {
        // The node's own type is Bool, which does not tell how to compare, so the operands' common
        // type is worked out again: an integer against a real is compared as two floats.
        ValueType m = meet(n.args[0]->type, n.args[1]->type);
        own = "((" + arg(0, m) + " " + op + " " + arg(1, m) + ") ? 1 : 0)";
      } else if (t == ValueType::Real) {
        own = "(" + arg(0, ValueType::Real) + " " + op + " " + arg(1, ValueType::Real) + ")";
      } else {
        // C++ leaves signed overflow and division by zero undefined, so integers go through helper
        // functions instead of bare operators. sum() and product() yield no other operators, so
        // what remains at the end is "/".
        const char* fn = op == "+" ? "exprAdd" : op == "-" ? "exprSub" : op == "*" ? "exprMul" : "exprDiv";
        own = std::string(fn) + "(" + arg(0, ValueType::Int) + ", " + arg(1, ValueType::Int) + ")";
      }
      break;
    }
    case ExprNode::Conditional:
      own = "(" + arg(0, ValueType::Bool) + " != 0 ? " + arg(1, t) + " : " + arg(2, t) + ")";
      break;
    case ExprNode::Call:
      // int(wide(x)) rounds x once, from double straight to the integer.
      if (n.text == "int" && n.args[0]->kind == ExprNode::Call && n.args[0]->text == "wide")
        own = arg(0, ValueType::Int);
      else if (n.text == "int")
        own = n.args[0]->type == ValueType::Real ? "realToInt(" + arg(0, ValueType::Real) + ")" : arg(0, ValueType::Int);
      else if (n.text == "real")
        own = arg(0, ValueType::Real);
      else if (n.text == "s16")
        own = "exprS16(" + arg(0, ValueType::Int) + ")";
      else if (n.text == "abs")
        own = "exprAbs(" + arg(0, t) + ")";
      else  // min, max: ties give the second, as the blocks do
        own = "[&] { " + std::string(cppType(t)) + " a = " + arg(0, t) + ", b = " + arg(1, t) + "; return a " +
              (n.text == "min" ? "<" : ">") + " b ? a : b; }()";
      break;
  }
  // own is in type t at this point. A Real 0.25 wanted as Bool becomes 1 by the test against zero,
  // and wanted as Int goes through realToInt; a Bool wanted as Int passes unchanged.
  if (want == t || (want == ValueType::Unsigned && t == ValueType::Int)) return own;
  if (want == ValueType::Real) return "intToReal(" + own + ")";
  if (want == ValueType::Bool) return "((" + own + ") != 0 ? 1 : 0)";
  // To an integer.
  return t == ValueType::Real ? "realToInt(" + own + ")" : own;
}

}  // namespace diagramc
