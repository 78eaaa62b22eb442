// Both translations go through one expression tree whose operators and
// functions are this system's: code to tree to workbook text on Save,
// workbook text to tree to this system's text on Load.
#include "filesort/xlsx_formula.h"

#include <cctype>
#include <memory>
#include <vector>

#include "formula/formula.h"
#include "shared/decimal.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/encode.h"

namespace mox::xlsx {

namespace {

// One node. Operators of two operands are `bin` with the operator in `op`
// ("+", "<=", "MOD", "AND" ...); functions are `call` with this system's
// name; LOOKUP keeps its offset as a number node.
struct Expr {
  // The kind decides which fields count: ref uses col and row, range all four coordinates, neg and
  // not_ one node in `a`, bin two, call its arguments in order. The default is num, so num() has
  // only the text to set.
  enum class K { num, ref, range, neg, not_, bin, call } k = K::num;
  std::string text;  // num: the number's text; bin: the operator; call: the name
  int col = 0, row = 0, col2 = 0, row2 = 0;
  // Set by WorkbookParser::cell alone. Neither writer prints a $ mark and same() does not compare
  // them, so $A$1 and A1 are one cell once they are in the tree.
  bool abs_col = false, abs_row = false, abs_col2 = false, abs_row2 = false;
  std::vector<Expr> a;
};

// Both writers copy the text to their output unchanged, so it must already be in the form
// number_text gives: a digit before the point and E for the exponent.
Expr num(std::string text) {
  Expr e;
  e.text = std::move(text);
  return e;
}

Expr bin(std::string op, Expr l, Expr r) {
  Expr e;
  e.k = Expr::K::bin;
  e.text = std::move(op);
  e.a.push_back(std::move(l));
  e.a.push_back(std::move(r));
  return e;
}

Expr call(std::string name, std::vector<Expr> args) {
  Expr e;
  e.k = Expr::K::call;
  e.text = std::move(name);
  e.a = std::move(args);
  return e;
}

Expr unary(Expr::K k, Expr x) {
  Expr e;
  e.k = k;
  e.a.push_back(std::move(x));
  return e;
}

// Compares trees by shape and by the spelling of their texts, not by value. find_mod depends on it
// to tell that two copies of an operand are one operand.
bool same(const Expr& x, const Expr& y) {
  if (x.k != y.k || x.text != y.text || x.a.size() != y.a.size()) return false;
  if (x.k == Expr::K::ref || x.k == Expr::K::range) {
    if (x.col != y.col || x.row != y.row || x.col2 != y.col2 || x.row2 != y.row2) return false;
  }
  for (size_t i = 0; i < x.a.size(); ++i) {
    if (!same(x.a[i], y.a[i])) return false;
  }
  return true;
}

bool is_comparison(std::string_view op) {
  return op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

// True for the nodes whose value is a truth value (1 or 0 here, TRUE or
// FALSE in a workbook).
bool is_truth(const Expr& e) {
  if (e.k == Expr::K::not_) return true;
  // A call is never a truth value here, not even an IF with comparisons in its branches: the
  // writer turns those branches into 1 or 0, so the IF gives a number already.
  return e.k == Expr::K::bin && (is_comparison(e.text) || e.text == "AND" || e.text == "OR");
}

bool is_number(const Expr& e, std::string_view text) {
  return e.k == Expr::K::num && e.text == text;
}

// ---- Formula code to tree ----

struct CodeReader {
  std::string_view code;
  std::vector<std::string> constants;
  size_t pos = 0;

  // Reads the four-byte item at pos, whose first byte is the mark the caller has seen but not
  // passed. Column 0 means a constant, with the row as its slot counted from 1: row 2 takes
  // constants[1]. Any other column is a cell, which needs a row of at least 1.
  bool item(Expr& out) {
    if (pos + 4 > code.size()) return false;
    const int col = item_col(code.substr(pos));
    const int row = item_row(code.substr(pos));
    pos += 4;
    if (col == 0) {
      // A constant slot; a print directive (negative) has no equal.
      if (row < 1 || static_cast<size_t>(row) > constants.size()) return false;
      out = num(constants[static_cast<size_t>(row) - 1]);
      return true;
    }
    out = Expr();
    out.k = Expr::K::ref;
    out.col = col;
    out.row = row;
    return row >= 1;
  }

  // Joins two corner cells popped from the stack into one range, in the order given and without
  // sorting them. A corner that is a constant or an expression makes the translation fail.
  static bool range_of(const Expr& first, const Expr& last, Expr& out) {
    if (first.k != Expr::K::ref || last.k != Expr::K::ref) return false;
    out = Expr();
    out.k = Expr::K::range;
    out.col = first.col;
    out.row = first.row;
    out.col2 = last.col;
    out.row2 = last.row;
    return true;
  }

  // The expression up to the operator code `stop` (0: the end of the code).
  bool sequence(uint8_t stop, Expr& out, int depth) {
    // Each nested IF comes back here for both of its branches, so this bounds the recursion. A
    // formula nested deeper counts as having no equal.
    if (depth > 64) return false;
    // The code is postfix: operands are pushed, operators pop them and push the node they make.
    // A1+B1*2 is stored as A1, B1, 2, *, +; the stack grows to three nodes, then shrinks to A1 and
    // B1*2, then to the one tree. Each branch of an IF gets a stack of its own, so it cannot take
    // operands from outside.
    std::vector<Expr> stack;
    auto pop = [&](Expr& e) {
      if (stack.empty()) return false;
      e = std::move(stack.back());
      stack.pop_back();
      return true;
    };
    while (pos < code.size()) {
      const auto c = static_cast<uint8_t>(code[pos]);
      if (c == ref_mark_byte) {
        Expr e;
        if (!item(e)) return false;
        stack.push_back(std::move(e));
        continue;
      }
      ++pos;
      // The end of a branch is good only if it is the one the caller waits for and exactly one
      // value has been built. A stray end in the outermost sequence, or an else end where the then
      // end is due, fails.
      if (c == op::then_end || c == op::else_end) {
        if (c != stop || stack.size() != 1) return false;
        out = std::move(stack.back());
        return true;
      }
      if (!apply(c, stack, pop, depth)) return false;
    }
    // Running out of code inside a branch is a failure; only the outermost sequence, with stop 0,
    // may end here. Nodes left over mean operands that no operator took.
    if (stop != 0 || stack.size() != 1) return false;
    out = std::move(stack.back());
    return true;
  }

  template <class Pop>
  bool apply(uint8_t c, std::vector<Expr>& stack, Pop& pop, int depth) {
    // The operator code is the index, so the names must stand in the order of the codes from
    // op::abs_ to op::random. The empty entry only fills place 0.
    static const char* const one[] = {"",    "ABS", "ATN", "COS", "EXP", "FIX",   "INT",
                                      "LOG", "SGN", "SIN", "SQR", "TAN", "RANDOM"};
    Expr a, b, x, y;
    if (c >= op::abs_ && c <= op::random) {
      // RANDOM has an operand on the stack as well. It must be popped, or two nodes would be left
      // at the end and the formula refused, but the node is made without it because the workbook's
      // RAND takes none.
      if (!pop(a)) return false;
      stack.push_back(call(one[c], c == op::random ? std::vector<Expr>{} : std::vector<Expr>{a}));
      return true;
    }
    if (c == op::if_) {
      Expr then_part, else_part;
      // The condition is already on the stack, while the branches follow the operator in the code,
      // the then part first. The order of these calls matters, since each one moves pos past its
      // branch.
      if (!pop(a) || !sequence(op::then_end, then_part, depth + 1) ||
          !sequence(op::else_end, else_part, depth + 1))
        return false;
      stack.push_back(call("IF", {std::move(a), std::move(then_part), std::move(else_part)}));
      return true;
    }
    switch (c) {
      case op::add:
      case op::sub:
      case op::mul:
      case op::div:
      case op::pow:
      case op::lt:
      case op::eq:
      case op::gt:
      case op::ne:
      case op::ge:
      case op::le:
      case op::mod:
      case op::and_:
      case op::or_: {
        // The right operand was pushed last and so comes off first. For A1-B1, b is B1 and a is
        // A1; changing the order would turn every difference, quotient and power round.
        if (!pop(b) || !pop(a)) return false;
        static const struct {
          uint8_t c;
          const char* text;
        } names[] = {{op::add, "+"},    {op::sub, "-"}, {op::mul, "*"}, {op::div, "/"},
                     {op::pow, "^"},    {op::lt, "<"},  {op::eq, "="},  {op::gt, ">"},
                     {op::ne, "<>"},    {op::ge, ">="}, {op::le, "<="}, {op::mod, "MOD"},
                     {op::and_, "AND"}, {op::or_, "OR"}};
        for (const auto& n : names) {
          if (n.c == c) {
            // A leading minus is stored as a subtraction from 0. Making it a neg node here gives
            // -A1 in the workbook instead of 0-A1, and the value is the same either way.
            if (c == op::sub && is_number(a, "0")) {
              stack.push_back(unary(Expr::K::neg, std::move(b)));
            } else {
              stack.push_back(bin(n.text, std::move(a), std::move(b)));
            }
          }
        }
        return true;
      }
      case op::not_:
        // NOT is stored with two operands, like the operators above. The lower one has no part in
        // the result, but it has to leave the stack.
        if (!pop(b) || !pop(a)) return false;
        stack.push_back(unary(Expr::K::not_, std::move(b)));
        return true;
      case op::round:
        if (!pop(b) || !pop(a)) return false;
        stack.push_back(call("ROUND", {std::move(a), std::move(b)}));
        return true;
      case op::min:
      case op::max:
      case op::sum:
      case op::count:
      case op::average:
      case op::stdev: {
        // Indexed by the distance from op::min, so this order must follow the codes from op::min
        // to op::stdev. The two operands are the corners of the range, not separate values.
        static const char* const names[] = {"MIN", "MAX", "SUM", "COUNT", "AVERAGE", "STDEV"};
        Expr r;
        if (!pop(b) || !pop(a) || !range_of(a, b, r)) return false;
        stack.push_back(call(names[c - op::min], {std::move(r)}));
        return true;
      }
      case op::npv: {
        Expr rate, r;
        if (!pop(rate) || !pop(b) || !pop(a) || !range_of(a, b, r)) return false;
        stack.push_back(call("NPV", {std::move(rate), std::move(r)}));
        return true;
      }
      case op::lookup: {
        Expr value, offset, r;
        // The stack holds, from the bottom, offset, first corner, last corner and value. The node
        // puts them as value, range, offset, the order that write_lookup reads and
        // WorkbookParser::lookup builds.
        if (!pop(value) || !pop(b) || !pop(a) || !pop(offset) || !range_of(a, b, r)) return false;
        stack.push_back(call("LOOKUP", {std::move(value), std::move(r), std::move(offset)}));
        return true;
      }
      case op::principal:
      case op::term:
      case op::payment: {
        Expr p3;
        if (!pop(p3) || !pop(b) || !pop(a)) return false;
        stack.push_back(financial(c, std::move(a), std::move(b), std::move(p3)));
        return true;
      }
      default:
        // RATE is found by halving to a tolerance, so no expression gives
        // its value; codes no formula holds end the translation too.
        return false;
    }
  }

  // The financial functions as the expressions they compute. (1 + r) ^ -n
  // is written as the power of a negated operand.
  static Expr financial(uint8_t c, Expr a, Expr b, Expr p3) {
    // The operands change their meaning with the function. For op::payment they are principal,
    // rate, periods; for op::principal payment, rate, periods; for op::term principal, payment,
    // rate. A payment with 1000, 0.01 and 12 becomes 1000*0.01/(1-(1+0.01)^-12)+0.004, about
    // 88.853.
    auto power = [](const Expr& rate, const Expr& n) {
      return bin("^", bin("+", num("1"), rate), unary(Expr::K::neg, n));
    };
    if (c == op::payment) {
      // principal * rate / (1 - (1 + rate) ^ -periods) + 0.004
      return bin("+", bin("/", bin("*", a, b), bin("-", num("1"), power(b, p3))), num("0.004"));
    }
    if (c == op::principal) {
      // payment * (1 - (1 + rate) ^ -periods) / rate
      return bin("/", bin("*", a, bin("-", num("1"), power(b, p3))), b);
    }
    // TERM: ln(1 - principal * rate / payment) / ln(1 / (1 + rate))
    return bin("/", call("LOG", {bin("-", num("1"), bin("/", bin("*", a, p3), b))}),
               call("LOG", {bin("/", num("1"), bin("+", num("1"), p3))}));
  }
};

// ---- Tree to workbook text ----

std::string ref_text(int col, int row, bool abs_col, bool abs_row) {
  return std::string(abs_col ? "$" : "") + col_letters(col) + (abs_row ? "$" : "") +
         std::to_string(row);
}

// How loosely an operator binds in a workbook: 1 is the tightest, and 0 stands for what never
// needs parentheses. The minus sign binds tighter than ^ here, while own_level puts it with + and
// -, so the two tables cannot be shared.
int workbook_level(const Expr& e) {
  switch (e.k) {
    case Expr::K::neg:
      return 1;
    case Expr::K::bin:
      if (e.text == "^") return 2;
      if (e.text == "*" || e.text == "/") return 3;
      if (e.text == "+" || e.text == "-") return 4;
      if (is_comparison(e.text)) return 6;
      return 0;  // the functions AND, OR and MOD
    default:
      return 0;
  }
}

struct WorkbookWriter {
  std::string out;
  // Cleared when some part has no workbook equal. Writing goes on after that, so `out` means
  // nothing until the caller has found ok still true.
  bool ok = true;

  // `truth_ok`: a truth value may stand here as it is (an operand of
  // arithmetic, a condition, an operand of AND, OR, NOT); elsewhere it is
  // turned into 1 or 0, as this system's comparisons give.
  void write(const Expr& e, bool truth_ok) {
    // A formula A1>B1 is written as IF(A1>B1,1,0). The inner call passes true, which keeps it from
    // coming back here for the same node. WorkbookParser::function folds this form into the bare
    // comparison again on Load.
    if (!truth_ok && is_truth(e)) {
      out += "IF(";
      write(e, true);
      out += ",1,0)";
      return;
    }
    switch (e.k) {
      case Expr::K::num:
        out += e.text;
        return;
      case Expr::K::ref:
        out += ref_text(e.col, e.row, false, false);
        return;
      case Expr::K::range:
        out += ref_text(e.col, e.row, false, false) + ":" + ref_text(e.col2, e.row2, false, false);
        return;
      case Expr::K::neg:
        out += "-";
        // Any operator under the sign gets parentheses. Without them the negative of A1^2 would be
        // written -A1^2, which a workbook reads as (-A1)^2.
        operand(e.a[0], 1, true);
        return;
      case Expr::K::not_:
        out += "NOT(";
        write(e.a[0], true);
        out += ")";
        return;
      case Expr::K::bin:
        write_bin(e);
        return;
      case Expr::K::call:
        write_call(e);
        return;
    }
  }

  void operand(const Expr& e, int level, bool right) {
    const int l = workbook_level(e);
    // Readers differ on whether a power of a power groups from the left
    // (as here and in most) or from the right, so that one is always
    // written in parentheses.
    const bool power = level == 2 && l == 2;
    // On the left only a looser operator needs parentheses, because equal ones group from the
    // left. On the right an equal one needs them too: A1-(B1-C1) would otherwise become
    // (A1-B1)-C1. Cells, numbers and calls have level 0 and stay bare.
    const bool paren = right ? (l >= level && l > 0) : (l > level || power);
    if (paren) out += "(";
    write(e, true);
    if (paren) out += ")";
  }

  void args(std::string_view name, const std::vector<const Expr*>& list, bool truth_ok) {
    out += name;
    out += "(";
    for (size_t i = 0; i < list.size(); ++i) {
      if (i > 0) out += ",";
      write(*list[i], truth_ok);
    }
    out += ")";
  }

  void write_bin(const Expr& e) {
    if (e.text == "AND" || e.text == "OR") {
      // A chain of the same word becomes one call.
      std::vector<const Expr*> list;
      const Expr* x = &e;
      // The chain hangs on the left operand, so (A1 AND B1) AND C1 is walked downwards, each right
      // operand going to the front, and comes out as AND(A1,B1,C1). An AND on the right side stays
      // a call within the call.
      while (x->k == Expr::K::bin && x->text == e.text) {
        list.insert(list.begin(), &x->a[1]);
        x = &x->a[0];
      }
      list.insert(list.begin(), x);
      args(e.text, list, true);
      return;
    }
    if (e.text == "MOD") {
      // The remainder of the operands rounded to whole numbers, with the
      // sign of the first.
      const Expr ra = call("ROUND", {e.a[0], num("0")});
      const Expr rb = call("ROUND", {e.a[1], num("0")});
      out += "(";
      // For -7 MOD 3 this gives -7-3*TRUNC(-7/3) = -7+6 = -1. find_mod looks for exactly this
      // shape on Load, so the two must change together. The outer parentheses are needed because
      // workbook_level counts MOD as a function, and no operand() call would add them.
      write(bin("-", ra, bin("*", rb, call("FIX", {bin("/", ra, rb)}))), true);
      out += ")";
      return;
    }
    const int level = workbook_level(e);
    const bool cmp = is_comparison(e.text);
    // A comparison must not get a truth value as an operand: in a workbook TRUE=1 is false, but
    // here both sides are 1. So (A1>B1)=1 is written IF(A1>B1,1,0)=1. Arithmetic takes TRUE as 1
    // by itself, so there the operand stays as it is.
    operand_checked(e.a[0], level, false, !cmp);
    out += e.text;
    operand_checked(e.a[1], level, true, !cmp);
  }

  void operand_checked(const Expr& e, int level, bool right, bool truth_ok) {
    if (!truth_ok && is_truth(e)) {
      write(e, false);
      return;
    }
    operand(e, level, right);
  }

  void write_call(const Expr& e) {
    const std::string& n = e.text;
    // Equal names do not mean equal functions. LOG here is the natural logarithm, the workbook's
    // LN, and STDEV divides by the count, which is STDEVP there; the workbook's own STDEV divides
    // by one less. A name missing from the table clears ok.
    static const struct {
      const char* ours;
      const char* theirs;
    } renamed[] = {{"ABS", "ABS"},      {"ATN", "ATAN"}, {"COS", "COS"},     {"EXP", "EXP"},
                   {"FIX", "TRUNC"},    {"INT", "INT"},  {"LOG", "LN"},      {"SGN", "SIGN"},
                   {"SIN", "SIN"},      {"SQR", "SQRT"}, {"TAN", "TAN"},     {"MIN", "MIN"},
                   {"MAX", "MAX"},      {"SUM", "SUM"},  {"COUNT", "COUNT"}, {"AVERAGE", "AVERAGE"},
                   {"STDEV", "STDEVP"}, {"NPV", "NPV"},  {"RANDOM", "RAND"}};
    if (n == "IF") {
      out += "IF(";
      write(e.a[0], true);
      out += ",";
      write(e.a[1], false);
      out += ",";
      write(e.a[2], false);
      out += ")";
      return;
    }
    if (n == "ROUND") {
      // Equal only for a place count that is a whole number from 0 up:
      // below 0 this system reports an error where others round to tens.
      const Expr& places = e.a[1];
      // A place count read from a cell or computed is refused as well, since its value cannot be
      // known when the file is written. Digits alone pass, so -1 and 1.5 do not.
      if (places.k != Expr::K::num ||
          places.text.find_first_not_of("0123456789") != std::string::npos) {
        ok = false;
        return;
      }
      args("ROUND", {&e.a[0], &places}, false);
      return;
    }
    if (n == "LOOKUP") {
      write_lookup(e);
      return;
    }
    for (const auto& r : renamed) {
      if (n == r.ours) {
        std::vector<const Expr*> list;
        for (const Expr& x : e.a) list.push_back(&x);
        args(r.theirs, list, false);
        return;
      }
    }
    ok = false;
  }

  // LOOKUP(x, range, m): the cell m columns right of the match (a range in
  // one column) or m rows below it (a range in one row). The workbook's
  // LOOKUP takes that second range itself, so m must be a whole constant.
  void write_lookup(const Expr& e) {
    const Expr& offset = e.a[2];
    const Expr& r = e.a[1];
    if (offset.k != Expr::K::num) {
      ok = false;
      return;
    }
    const Decimal m = Decimal::parse(offset.text);
    // The range is tested before the conversion, so to_int32 gets only values that fit. The
    // comparison after it then catches fractions: 1.5 differs from any whole number it could be
    // turned into.
    if (m < Decimal::from_int(-255) || Decimal::from_int(32767) < m) {
      ok = false;
      return;
    }
    const int shift = m.to_int32();
    if (!(Decimal::from_int(shift) == m) || shift < -255 || shift > 32767) {
      ok = false;
      return;
    }
    Expr result = r;
    // A range in one column, a single cell included, moves sideways, and a range along a row moves
    // down. An offset of 2 on A1:A9 gives the result range C1:C9.
    if (r.col == r.col2) {
      result.col += shift;
      result.col2 += shift;
    } else {
      result.row += shift;
      result.row2 += shift;
    }
    // An offset may be negative, so the moved range can leave the worksheet on the left or at the
    // top as well as beyond column 255 or row 32767.
    if (result.col < 1 || result.col2 > 255 || result.row < 1 || result.row2 > 32767) {
      ok = false;
      return;
    }
    args("LOOKUP", {&e.a[0], &r, &result}, false);
  }
};

// ---- Workbook text to tree ----

struct WorkbookParser {
  std::string_view s;
  size_t pos = 0;
  Placement at;
  // A second offset, for the parts of a reference without a $ mark only. The offset in `at` moves
  // every reference; cell() adds the two.
  int rel_dcol = 0, rel_drow = 0;
  // Shared by expr() and signed_operand(), so parentheses, arguments and runs of signs count
  // together towards the limit of 64. The text comes from a file, and without the limit a long run
  // of brackets could use up the program's stack. A failure ends the whole parse, so the count
  // need not be restored then.
  int depth = 0;

  void blanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
  }
  bool eat(char c) {
    blanks();
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool eat2(std::string_view t) {
    blanks();
    if (s.substr(pos, t.size()) == t) {
      pos += t.size();
      return true;
    }
    return false;
  }

  bool expr(Expr& out) {
    if (++depth > 64) return false;
    const bool ok = comparison(out);
    --depth;
    return ok;
  }

  bool comparison(Expr& out) {
    if (!additive(out)) return false;
    for (;;) {
      std::string op;
      // The operators of two characters must be tried first. Otherwise <= would be taken as <, and
      // the = left over would make the next operand fail.
      for (const char* t : {"<>", "<=", ">=", "=", "<", ">"}) {
        if (eat2(t)) {
          op = t;
          break;
        }
      }
      if (op.empty()) return true;
      Expr r;
      if (!additive(r)) return false;
      out = bin(op, std::move(out), std::move(r));
    }
  }

  // Collects operands in a loop, so equal operators group from the left: A1-B1-C1 becomes
  // (A1-B1)-C1. multiplicative() and power() do the same one level down.
  bool additive(Expr& out) {
    if (!multiplicative(out)) return false;
    for (;;) {
      blanks();
      if (pos < s.size() && s[pos] == '&') return false;  // joined texts
      char op = 0;
      if (eat('+'))
        op = '+';
      else if (eat('-'))
        op = '-';
      if (op == 0) return true;
      Expr r;
      if (!multiplicative(r)) return false;
      out = bin(std::string(1, op), std::move(out), std::move(r));
    }
  }

  bool multiplicative(Expr& out) {
    if (!power(out)) return false;
    for (;;) {
      char op = 0;
      if (eat('*'))
        op = '*';
      else if (eat('/'))
        op = '/';
      if (op == 0) return true;
      Expr r;
      if (!power(r)) return false;
      out = bin(std::string(1, op), std::move(out), std::move(r));
    }
  }

  bool power(Expr& out) {
    // Signs are read below the power, as a workbook has it: -A1^2 is the square of -A1, and 2^-3
    // needs no parentheses. 2^3^2 groups from the left and gives 64.
    if (!signed_operand(out)) return false;
    while (eat('^')) {
      Expr r;
      if (!signed_operand(r)) return false;
      out = bin("^", std::move(out), std::move(r));
    }
    return true;
  }

  bool signed_operand(Expr& out) {
    // Counted here as well as in expr(), because a row of signs such as ----A1 calls this method
    // again without passing through expr().
    if (++depth > 64) return false;
    bool ok;
    if (eat('-')) {
      ok = signed_operand(out);
      if (ok) out = unary(Expr::K::neg, std::move(out));
    } else if (eat('+')) {
      ok = signed_operand(out);
    } else {
      ok = percent(out);
    }
    --depth;
    return ok;
  }

  // Each % divides by 100 once more, so 50% becomes 50/100. It is read before the sign is applied:
  // -5% is the negative of 5/100.
  bool percent(Expr& out) {
    if (!primary(out)) return false;
    while (eat('%')) out = bin("/", std::move(out), num("100"));
    return true;
  }

  bool number(Expr& out) {
    const size_t start = pos;
    while (pos < s.size() && (std::isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '.'))
      ++pos;
    // The E belongs to the number only when a digit follows it, with or without a sign between.
    // 1.5E+3 is read whole; in 2E the number stops at 2, and the letter left over makes the
    // formula fail later.
    if (pos < s.size() && (s[pos] == 'E' || s[pos] == 'e')) {
      size_t p = pos + 1;
      if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
      if (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
        pos = p;
        while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) ++pos;
      }
    }
    std::string_view text = s.substr(start, pos - start);
    if (text.find_first_of("0123456789") == std::string_view::npos) return false;
    size_t used = 0;
    Decimal d;
    try {
      d = Decimal::parse(text, &used);
    } catch (const Trap&) {
      return false;  // beyond the range of numbers here
    }
    // The scan above takes any mix of digits and points, so 1.2.3 gets this far. It is refused
    // because the number ends before the text does.
    if (used != text.size()) return false;
    out = num(number_text(trim_blanks(d.to_text())));
    return true;
  }

  // A cell name ($ marks kept) moved where it lands; false beyond the
  // worksheet.
  bool cell(std::string_view word, Expr& out, bool second) {
    size_t p = 0;
    const bool ac = p < word.size() && word[p] == '$';
    if (ac) ++p;
    int col = 0, letters = 0;
    while (p < word.size() && std::isalpha(static_cast<unsigned char>(word[p]))) {
      // Letters count in base 26 with A as 1, so AB is 1*26+2 = 28. The limit of three letters
      // keeps the sum small and refuses longer names.
      col = col * 26 + (std::toupper(static_cast<unsigned char>(word[p])) - 'A' + 1);
      ++p;
      if (++letters > 3) return false;
    }
    const bool ar = p < word.size() && word[p] == '$';
    if (ar) ++p;
    // A word of letters alone, such as a defined name, is not a cell. The test also makes sure
    // that at least one character is left for the row.
    if (letters == 0 || p >= word.size()) return false;
    long row = 0;
    for (; p < word.size(); ++p) {
      if (!std::isdigit(static_cast<unsigned char>(word[p]))) return false;
      row = row * 10 + (word[p] - '0');
      // Tested at each digit, so a long run of digits stops here before the row can overflow.
      if (row > 1048576) return false;
    }
    // With rel_dcol 2 and at.dcol 1, column B lands at 2+2+1 = 5, which is E, while $B lands at
    // 2+1 = 3, which is C. The limits are tested on the final place only, so the offsets may
    // cancel each other.
    long c = col + (ac ? 0 : rel_dcol) + at.dcol;
    long r = row + (ar ? 0 : rel_drow) + at.drow;
    if (c < 1 || r < 1 || c > at.max_col || r > at.max_row) return false;
    int& oc = second ? out.col2 : out.col;
    int& orow = second ? out.row2 : out.row;
    oc = static_cast<int>(c);
    orow = static_cast<int>(r);
    (second ? out.abs_col2 : out.abs_col) = ac;
    (second ? out.abs_row2 : out.abs_row) = ar;
    return true;
  }

  std::string word() {
    blanks();
    const size_t start = pos;
    // Points, underscores and backslashes are taken in, so _XLFN.STDEV.P is one word, and a
    // defined name is refused whole instead of being cut to something that looks like a cell.
    while (pos < s.size() && (std::isalnum(static_cast<unsigned char>(s[pos])) || s[pos] == '$' ||
                              s[pos] == '_' || s[pos] == '.' || s[pos] == '\\'))
      ++pos;
    return std::string(s.substr(start, pos - start));
  }

  bool primary(Expr& out) {
    blanks();
    if (pos >= s.size()) return false;
    const char c = s[pos];
    if (c == '(') {
      ++pos;
      if (!expr(out) || !eat(')')) return false;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.') return number(out);
    // Texts, arrays, error values and references to other sheets have no
    // equal.
    if (!(std::isalpha(static_cast<unsigned char>(c)) || c == '$' || c == '_')) return false;
    const std::string w = word();
    if (pos < s.size() && s[pos] == '!') return false;
    blanks();
    // The bracket is looked for before the word is tried as a cell. LOG10( would otherwise pass
    // for column LOG, row 10.
    if (pos < s.size() && s[pos] == '(') {
      ++pos;
      return function(ascii_upper(w), out);
    }
    const std::string up = ascii_upper(w);
    if (up == "TRUE" || up == "FALSE") {
      out = num(up == "TRUE" ? "1" : "0");
      return true;
    }
    out = Expr();
    out.k = Expr::K::ref;
    if (!cell(w, out, false)) return false;
    if (eat(':')) {
      const std::string w2 = word();
      if (!cell(w2, out, true)) return false;
      out.k = Expr::K::range;
      // Two corners in order in the file can change sides when only one of them has a $ mark and
      // the other moves. Such a range is refused, not turned round.
      if (out.col2 < out.col || out.row2 < out.row) return false;
    }
    return true;
  }

  bool arguments(std::vector<Expr>& list) {
    if (eat(')')) return true;
    for (;;) {
      Expr e;
      if (!expr(e)) return false;
      list.push_back(std::move(e));
      if (eat(')')) return true;
      if (!eat(',')) return false;
    }
  }

  // Functions that need a range also accept a single cell, which becomes a range of one: SUM(A1)
  // is kept as SUM(A1:A1). The node is changed in place.
  static bool as_range(Expr& e) {
    if (e.k == Expr::K::ref) {
      e.k = Expr::K::range;
      e.col2 = e.col;
      e.row2 = e.row;
    }
    return e.k == Expr::K::range;
  }

  // Accepts only a constant from 0 to 32767 without a fraction. The range is tested before the
  // conversion, as in write_lookup.
  static bool whole(const Expr& e, int& v) {
    if (e.k != Expr::K::num) return false;
    const Decimal d = Decimal::parse(e.text);
    if (d.is_negative() || Decimal::from_int(32767) < d) return false;
    v = d.to_int32();
    return Decimal::from_int(v) == d;
  }

  bool function(const std::string& name, Expr& out) {
    std::vector<Expr> a;
    if (!arguments(a)) return false;
    // The workbook's LOG is left out on purpose of meaning: its base is 10 unless another is
    // given, so only LN is the LOG of this system. A formula with LOG falls through to the end and
    // is refused.
    static const struct {
      const char* theirs;
      const char* ours;
    } one[] = {{"ABS", "ABS"}, {"ATAN", "ATN"}, {"COS", "COS"}, {"EXP", "EXP"},  {"INT", "INT"},
               {"LN", "LOG"},  {"SIGN", "SGN"}, {"SIN", "SIN"}, {"SQRT", "SQR"}, {"TAN", "TAN"}};
    for (const auto& f : one) {
      if (name == f.theirs) {
        if (a.size() != 1) return false;
        out = call(f.ours, std::move(a));
        return true;
      }
    }
    if (name == "TRUNC") {
      int places = 0;
      if (a.empty() || a.size() > 2 || (a.size() == 2 && (!whole(a[1], places) || places != 0)))
        return false;
      a.resize(1);
      out = call("FIX", std::move(a));
      return true;
    }
    if (name == "RAND") {
      if (!a.empty()) return false;
      out = call("RANDOM", {});
      return true;
    }
    if (name == "ROUND") {
      int places = 0;
      if (a.size() != 2 || !whole(a[1], places)) return false;
      out = call("ROUND", std::move(a));
      return true;
    }
    // These take exactly one range here, so SUM(A1,B1) has no equal. STDEV is missing because it
    // divides by one less than the count; the three spellings listed all name the form that
    // divides by the count.
    static const struct {
      const char* theirs;
      const char* ours;
    } ranges[] = {{"MIN", "MIN"},         {"MAX", "MAX"},
                  {"SUM", "SUM"},         {"COUNT", "COUNT"},
                  {"AVERAGE", "AVERAGE"}, {"STDEVP", "STDEV"},
                  {"STDEV.P", "STDEV"},   {"_XLFN.STDEV.P", "STDEV"}};
    for (const auto& f : ranges) {
      if (name == f.theirs) {
        if (a.size() != 1 || !as_range(a[0])) return false;
        out = call(f.ours, std::move(a));
        return true;
      }
    }
    if (name == "NPV") {
      if (a.size() != 2 || !as_range(a[1])) return false;
      out = call("NPV", std::move(a));
      return true;
    }
    if (name == "AND" || name == "OR") {
      if (a.empty()) return false;
      for (const Expr& x : a) {
        if (x.k == Expr::K::range) return false;
      }
      out = std::move(a[0]);
      // AND(A1,B1,C1) becomes (A1 AND B1) AND C1, the left-hanging chain that write_bin flattens
      // again on Save.
      for (size_t i = 1; i < a.size(); ++i) out = bin(name, std::move(out), std::move(a[i]));
      return true;
    }
    if (name == "NOT") {
      if (a.size() != 1) return false;
      out = unary(Expr::K::not_, std::move(a[0]));
      return true;
    }
    if (name == "IF") {
      if (a.size() < 2 || a.size() > 3) return false;
      // Without a third argument a workbook gives FALSE when the condition fails, which is 0 here.
      if (a.size() == 2) a.push_back(num("0"));
      // A truth value turned into 1 or 0 is the truth value itself here.
      if (is_truth(a[0]) && is_number(a[1], "1") && is_number(a[2], "0")) {
        out = std::move(a[0]);
        return true;
      }
      out = call("IF", std::move(a));
      return true;
    }
    if (name == "MOD") {
      // a - b * INT(a / b): the remainder with the sign of the divisor.
      if (a.size() != 2) return false;
      // For MOD(-7,3) this is -7-3*INT(-7/3) = -7+9 = 2, where this system's own MOD gives -1.
      // That is why the word MOD cannot be used. Both operands appear twice, so they are copied,
      // not moved.
      out = bin("-", a[0], bin("*", a[1], call("INT", {bin("/", a[0], a[1])})));
      return true;
    }
    if (name == "LOOKUP") return lookup(a, out);
    if (name == "VLOOKUP" || name == "HLOOKUP") return table_lookup(name == "VLOOKUP", a, out);
    return false;
  }

  // LOOKUP(x, range) and LOOKUP(x, range, result): the result range must
  // be the first moved along the other direction.
  static bool lookup(std::vector<Expr>& a, Expr& out) {
    if (a.size() < 2 || a.size() > 3 || !as_range(a[1])) return false;
    const Expr& r = a[1];
    // A single cell counts as a column. That does no harm without a result range, where the shift
    // stays 0; with one, the test further down refuses it.
    const bool column = r.col == r.col2;
    if (!column && r.row != r.row2) return false;
    int shift = 0;
    if (a.size() == 3) {
      if (!as_range(a[2])) return false;
      const Expr& q = a[2];
      if (column) {
        // LOOKUP(D1,A1:A9,C1:C9) gives a shift of 3-1 = 2. The result range must cover the same
        // rows, since an offset can say only how far to go sideways.
        shift = q.col - r.col;
        if (q.col2 != q.col || q.row != r.row || q.row2 != r.row2) return false;
      } else {
        shift = q.row - r.row;
        if (q.row2 != q.row || q.col != r.col || q.col2 != r.col2) return false;
      }
      if (r.col == r.col2 && r.row == r.row2) return false;  // direction unknown
    }
    out = call("LOOKUP", {std::move(a[0]), std::move(a[1]), num(std::to_string(shift))});
    return true;
  }

  // VLOOKUP(x, table, k[, TRUE]) looks x up in the table's first column
  // and gives the cell k - 1 columns to the right (HLOOKUP: rows below).
  // Only the approximate match of a sorted table is this system's LOOKUP.
  static bool table_lookup(bool vertical, std::vector<Expr>& a, Expr& out) {
    if (a.size() < 3 || a.size() > 4 || !as_range(a[1])) return false;
    int k = 0;
    if (!whole(a[2], k) || k < 1) return false;
    // TRUE has already been parsed to 1, so this lets through a missing or true fourth argument.
    // FALSE asks for an exact match, which LOOKUP does not do.
    if (a.size() == 4 && !is_number(a[3], "1")) return false;
    Expr r = a[1];
    if (vertical) {
      // k must lie within the table: for A1:C9 it can be 1 to 3. VLOOKUP(D1,A1:C9,3) then becomes
      // a LOOKUP in A1:A9 with the offset 2.
      if (k > r.col2 - r.col + 1) return false;
      r.col2 = r.col;
    } else {
      if (k > r.row2 - r.row + 1) return false;
      r.row2 = r.row;
    }
    // A table with one row, or one column for HLOOKUP, leaves a single cell to search. LOOKUP
    // tells its direction from the shape of the range, so the offset could go the wrong way.
    if (r.col == r.col2 && r.row == r.row2) return false;
    out = call("LOOKUP", {std::move(a[0]), std::move(r), num(std::to_string(k - 1))});
    return true;
  }
};

// The workbook form of this system's MOD, found again so that a formula
// saved and loaded keeps its word:
// ROUND(a,0) - ROUND(b,0) * TRUNC(ROUND(a,0) / ROUND(b,0)).
void find_mod(Expr& e) {
  // Operands are done first. A MOD within a MOD occurs in both copies of the operand, and both are
  // folded alike before they are compared.
  for (Expr& x : e.a) find_mod(x);
  if (e.k != Expr::K::bin || e.text != "-") return;
  const Expr& ra = e.a[0];
  const Expr& m = e.a[1];
  auto rounded = [](const Expr& x) {
    return x.k == Expr::K::call && x.text == "ROUND" && is_number(x.a[1], "0");
  };
  if (!rounded(ra) || m.k != Expr::K::bin || m.text != "*" || !rounded(m.a[0])) return;
  const Expr& t = m.a[1];
  if (t.k != Expr::K::call || t.text != "FIX" || t.a[0].k != Expr::K::bin || t.a[0].text != "/")
    return;
  if (!same(t.a[0].a[0], ra) || !same(t.a[0].a[1], m.a[0])) return;
  // Taken out before the assignment, because ra and m refer to nodes inside e, which the
  // assignment replaces.
  Expr a = ra.a[0];
  Expr b = m.a[0].a[0];
  e = bin("MOD", std::move(a), std::move(b));
}

// ---- Tree to this system's text ----

int own_level(const Expr& e) {
  switch (e.k) {
    case Expr::K::neg:
      return 4;
    case Expr::K::not_:
      return 6;
    case Expr::K::bin:
      if (e.text == "^") return 1;
      if (e.text == "*" || e.text == "/") return 2;
      if (e.text == "MOD") return 3;
      if (e.text == "+" || e.text == "-") return 4;
      if (is_comparison(e.text)) return 5;
      if (e.text == "AND") return 7;
      return 8;
    default:
      return 0;
  }
}

struct OwnWriter {
  std::string out;

  // `group_start`: the text begins a formula or a parenthesised group,
  // where a leading sign or NOT is allowed.
  void write(const Expr& e, bool group_start) {
    switch (e.k) {
      case Expr::K::num:
        out += e.text;
        return;
      case Expr::K::ref:
        out += col_letters(e.col) + std::to_string(e.row);
        return;
      case Expr::K::range:
        out += col_letters(e.col) + std::to_string(e.row) + ":" + col_letters(e.col2) +
               std::to_string(e.row2);
        return;
      case Expr::K::neg:
      case Expr::K::not_: {
        // A sign in the middle of an expression needs a group of its own, so a product with a
        // negated cell becomes A1*(-B1).
        if (!group_start) out += "(";
        out += e.k == Expr::K::neg ? "-" : "NOT ";
        const int l = own_level(e.a[0]);
        // The sign takes in all that binds tighter, so -A1*B1 needs no parentheses inside, but the
        // negative of A1+B1 must be -(A1+B1). NOT does the same one step further out and takes in
        // a whole comparison.
        const bool paren = e.k == Expr::K::neg ? l >= 4 : l >= 6;
        operand(e.a[0], paren);
        if (!group_start) out += ")";
        return;
      }
      case Expr::K::bin: {
        const int level = own_level(e);
        const int ll = own_level(e.a[0]);
        const int rl = own_level(e.a[1]);
        const bool lsign = e.a[0].k == Expr::K::neg || e.a[0].k == Expr::K::not_;
        const bool rsign = e.a[1].k == Expr::K::neg || e.a[1].k == Expr::K::not_;
        // A signed operand is a group of its own, except first in a group
        // where the sign still takes in all that binds tighter than it:
        // -A1*B1 is -(A1*B1), which is the same, but -A1^2 is -(A1^2).
        if (lsign) {
          const bool keeps = e.a[0].k == Expr::K::neg ? level != 1 : level > 6;
          // At the start of a group, (-A1)^2 gets its parentheses from operand(), while -A1*B1
          // stays bare. Away from the start both flags are false, and write() adds the parentheses
          // itself, so there is never a double pair.
          operand(e.a[0], group_start && !keeps, group_start && keeps);
        } else {
          operand(e.a[0], ll > level, group_start);
        }
        const bool word = e.text == "MOD" || e.text == "AND" || e.text == "OR";
        out += word ? " " + e.text + " " : e.text;
        // Equal levels need parentheses on the right, as in A1-(B1-C1). A signed operand is left
        // out of this because write() already puts it in a group.
        operand(e.a[1], !rsign && rl >= level && rl > 0);
        return;
      }
      case Expr::K::call:
        // A conditional is ended by the close of its group.
        if (e.text == "IF" && !group_start) {
          out += "(";
          write_call(e);
          out += ")";
        } else {
          write_call(e);
        }
        return;
    }
  }

  void operand(const Expr& e, bool paren, bool group_start = false) {
    if (paren) out += "(";
    write(e, paren || group_start);
    if (paren) out += ")";
  }

  void write_call(const Expr& e) {
    if (e.text == "RANDOM") {
      out += "RANDOM";
      return;
    }
    out += e.text + "(";
    for (size_t i = 0; i < e.a.size(); ++i) {
      if (i > 0) out += ",";
      // Each argument starts a group, so a leading sign needs no parentheses: ROUND(-A1,2).
      write(e.a[i], true);
    }
    out += ")";
  }
};

}  // namespace

std::string number_text(std::string_view plain) {
  std::string t(trim_blanks_view(plain));
  for (char& c : t) {
    // The decimal text may mark its exponent with D; both the workbook and the parser here read E.
    if (c == 'D' || c == 'd') c = 'E';
  }
  // .5 becomes 0.5, and the line after it turns -.5 into -0.5.
  if (!t.empty() && t[0] == '.') t.insert(0, "0");
  if (t.size() > 1 && t[0] == '-' && t[1] == '.') t.insert(1, "0");
  return t;
}

std::optional<std::string> formula_to_workbook(std::string_view code) {
  CodeReader reader;
  if (code.empty()) return std::nullopt;
  size_t start = 0;
  // The code starts either with an item at once or with a count of constants, followed by that
  // many numbers of eight bytes. With two constants the formula itself begins at byte 1+8*2 = 17.
  // The length is tested before any number is read.
  if (static_cast<uint8_t>(code[0]) != ref_mark_byte) {
    const size_t n = static_cast<uint8_t>(code[0]);
    if (code.size() < 1 + 8 * n) return std::nullopt;
    for (size_t k = 0; k < n; ++k) {
      const Decimal d = Decimal::from_image(code.substr(1 + 8 * k, 8));
      reader.constants.push_back(number_text(trim_blanks(d.to_text())));
    }
    start = 1 + 8 * n;
  }
  reader.code = code.substr(start);
  Expr tree;
  if (!reader.sequence(0, tree, 0)) return std::nullopt;
  WorkbookWriter w;
  // The outermost value is a cell's value, so a truth value must become 1 or 0 here.
  w.write(tree, false);
  if (!w.ok) return std::nullopt;
  return w.out;
}

std::optional<std::string> formula_from_workbook(std::string_view text, const Placement& at,
                                                 int rel_dcol, int rel_drow) {
  WorkbookParser p;
  p.s = text;
  if (!p.s.empty() && p.s[0] == '=') p.s.remove_prefix(1);
  p.at = at;
  p.rel_dcol = rel_dcol;
  p.rel_drow = rel_drow;
  Expr tree;
  if (!p.expr(tree)) return std::nullopt;
  p.blanks();
  // Text left over means something the grammar does not know, such as a list of ranges joined by
  // commas or blanks. The formula is refused whole, never cut at that point.
  if (p.pos != p.s.size()) return std::nullopt;
  find_mod(tree);
  OwnWriter w;
  // The whole formula counts as the start of a group, so a leading sign, NOT or IF stands without
  // parentheses.
  w.write(tree, true);
  return w.out;
}

}  // namespace mox::xlsx
