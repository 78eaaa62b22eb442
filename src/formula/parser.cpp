// PARSER: encoded formula text to formula code.
//
// The translation rewrites the work string in place, as the formula's own
// scan does: literals become slot items as they are met, a closed pair of
// parentheses becomes a group (its flat content turned into postfix) that
// is replaced by a group item 1000 + k, and the words (functions, IF,
// RANDOM, ROUND) are first rewritten into parenthesised forms followed by
// their operator code. The scan restarts from the front after every group,
// so constants are numbered in the order the text shows them, a zero for a
// leading sign being added when its group is translated. At the end the
// group items are expanded into the one postfix string.

#include <array>
#include <string_view>
#include <vector>

#include "formula/formula.h"
#include "shared/state.h"
#include "shared/trap.h"

namespace mox {
namespace {

constexpr uint8_t kMark = 255;
constexpr int kGroupBase = 1000;
constexpr size_t npos = std::string::npos;

// Ends the translation with a formula error and its message.
struct SyntaxError {
  int16_t msg;
};
// Ends the translation with a value error (a literal beyond the range).
struct LiteralOverflow {};

[[noreturn]] void fail(int16_t msg = formula_msg::syntax) {
  throw SyntaxError{msg};
}

uint8_t at(const std::string& s, size_t i) {
  return static_cast<uint8_t>(s[i]);
}

bool item_at(const std::string& s, size_t i) {
  return i + 4 <= s.size() && at(s, i) == kMark;
}

int item_col(const std::string& s, size_t i) {
  return at(s, i + 1);
}

int item_row(const std::string& s, size_t i) {
  return static_cast<int16_t>(at(s, i + 2) | (at(s, i + 3) << 8));
}

// A reference to a cell (column byte 1 to 255) at position i.
bool ref_at(const std::string& s, size_t i) {
  return item_at(s, i) && item_col(s, i) >= 1;
}

std::string make_item(int col, int row) {
  std::string s(4, '\0');
  s[0] = static_cast<char>(kMark);
  s[1] = static_cast<char>(col);
  s[2] = static_cast<char>(row & 0xFF);
  s[3] = static_cast<char>((row >> 8) & 0xFF);
  return s;
}

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool is_upper(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}
bool is_blank(uint8_t c) {
  return c == ' ' || c == '@';
}

// Binding strength of an operator code in a flat expression, 1 binding
// strongest; 0 for a byte that is no operator.
int level(uint8_t c) {
  switch (c) {
    case op::pow:
      return 1;
    case op::mul:
    case op::div:
      return 2;
    case op::mod:
      return 3;
    case op::add:
    case op::sub:
      return 4;
    case op::eq:
    case op::lt:
    case op::gt:
    case op::ne:
    case op::ge:
    case op::le:
      return 5;
    case op::not_:
      return 6;
    case op::and_:
      return 7;
    case op::or_:
      return 8;
    default:
      return 0;
  }
}

// The operator characters the scan steps over unchanged.
bool scan_operator(uint8_t c) {
  return c == '+' || c == '*' || c == '-' || c == '/' || c == '^' || c == op::mod ||
         c == op::and_ || c == op::or_ || c == op::not_ || c == op::ne || c == op::ge ||
         c == op::le;
}

struct Named {
  std::string_view name;
  uint8_t code;
};

constexpr std::array<Named, 6> kRangeFunctions{{{"MIN(", op::min},
                                                {"MAX(", op::max},
                                                {"SUM(", op::sum},
                                                {"COUNT(", op::count},
                                                {"AVERAGE(", op::average},
                                                {"STDEV(", op::stdev}}};

constexpr std::array<Named, 11> kOneArgument{{{"ABS", op::abs_},
                                              {"ATN", op::atn},
                                              {"COS", op::cos_},
                                              {"EXP", op::exp_},
                                              {"FIX", op::fix},
                                              {"INT", op::int_},
                                              {"LOG", op::log_},
                                              {"SGN", op::sgn},
                                              {"SIN", op::sin_},
                                              {"SQR", op::sqr},
                                              {"TAN", op::tan_}}};

constexpr std::array<Named, 7> kFinancial{{{"RATE(", op::rate},
                                           {"INTEREST(", op::rate},
                                           {"PRINCIPAL(", op::principal},
                                           {"PRINCIPLE(", op::principal},
                                           {"TERM(", op::term},
                                           {"PERIODS(", op::term},
                                           {"PAYMENT(", op::payment}}};

// The commas at parenthesis level 0 from `from` up to the ")" that closes
// the level (items are stepped over whole).
struct Arguments {
  std::vector<size_t> commas;
  size_t close = npos;
};

Arguments arguments(const std::string& w, size_t from) {
  Arguments a;
  int depth = 0;
  for (size_t j = from; j < w.size();) {
    const uint8_t c = at(w, j);
    if (c == kMark) {
      j += 4;
      continue;
    }
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) {
        a.close = j;
        return a;
      }
      --depth;
    } else if (c == ',' && depth == 0) {
      a.commas.push_back(j);
    }
    ++j;
  }
  return a;
}

bool only_blanks(std::string_view s) {
  for (char c : s)
    if (!is_blank(static_cast<uint8_t>(c))) return false;
  return true;
}

class Translator {
 public:
  explicit Translator(State& st) : st_(st) {}

  // Translates `w` in place into the complete postfix string (group items
  // expanded) and returns the formula code.
  std::string translate(std::string& w) {
    refuse_codes(w);
    scan(w, false);
    std::string flat = single_item(w) ? w : postfix(w);
    std::string post;
    expand(flat, static_cast<int>(groups_.size()) + 1, post, 0);
    std::string code;
    if (nconst_ > 0) {
      code.reserve(1 + 8 * nconst_ + post.size());
      code.push_back(static_cast<char>(nconst_));
      for (int k = 0; k < nconst_; ++k) code += consts_[k].image_string();
    }
    code += post;
    if (code.size() > max_code_length) fail();
    return code;
  }

  // Control characters and bytes above 127 outside the items: the scan
  // takes operator codes in that range as the product of its own rewrites
  // (a function code after its group, the parts of a conditional), so a
  // text that already holds them is refused.
  static void refuse_codes(const std::string& w) {
    for (size_t j = 0; j < w.size();) {
      const uint8_t c = at(w, j);
      if (c == kMark) {
        j += 4;
        continue;
      }
      if (c < ' ' || c > 127) fail();
      ++j;
    }
  }

  int constants() const { return nconst_; }
  const Decimal& constant(int k) const { return consts_[k]; }

 private:
  static bool single_item(const std::string& s) { return s.size() == 4 && at(s, 0) == kMark; }

  std::string add_constant(const Decimal& d) {
    if (nconst_ >= max_constants) fail();
    consts_[nconst_++] = d;
    return make_item(0, nconst_);
  }

  std::string add_group(std::string code) {
    if (static_cast<int>(groups_.size()) >= max_groups) fail();
    if (code.size() > max_code_length) fail();
    groups_.push_back(std::move(code));
    return make_item(0, kGroupBase + static_cast<int>(groups_.size()));
  }

  // An item the text may hold: a cell reference, a print directive, a slot
  // item of a constant already read, or a group item of a group already
  // made. Anything else (bytes no encoder writes) is refused.
  void check_item(const std::string& w, size_t i) const {
    if (i + 4 > w.size()) fail();
    if (item_col(w, i) != 0) return;
    const int row = item_row(w, i);
    if (row < 0) return;
    if (row >= 1 && row <= nconst_) return;
    if (row > kGroupBase && row <= kGroupBase + static_cast<int>(groups_.size())) return;
    fail();
  }

  // Flat expression (items and operator codes, no parentheses) to postfix.
  std::string postfix(const std::string& f) {
    if (f.empty()) fail();
    std::string out;
    out.reserve(f.size() + 8);
    std::vector<uint8_t> pending;
    size_t j = 0;
    bool want_item = true;
    if (at(f, 0) != kMark) {
      const uint8_t c = at(f, 0);
      if (c != op::sub && c != op::add && c != op::not_) fail();
      out += add_constant(Decimal());
      want_item = false;
    }
    while (j < f.size()) {
      const uint8_t c = at(f, j);
      if (want_item) {
        if (c != kMark || j + 4 > f.size()) fail();
        out.append(f, j, 4);
        j += 4;
        want_item = false;
        continue;
      }
      const int lv = level(c);
      if (lv == 0) fail();
      while (!pending.empty() && level(pending.back()) <= lv) {
        out.push_back(static_cast<char>(pending.back()));
        pending.pop_back();
      }
      pending.push_back(c);
      ++j;
      want_item = true;
    }
    if (want_item) fail();
    while (!pending.empty()) {
      out.push_back(static_cast<char>(pending.back()));
      pending.pop_back();
    }
    return out;
  }

  // Appends `code` to `out` with every group item below `limit` replaced
  // by the code of its group.
  void expand(const std::string& code, int limit, std::string& out, int depth) const {
    if (depth > max_groups + 1) fail();
    for (size_t j = 0; j < code.size();) {
      if (at(code, j) == kMark && j + 4 <= code.size() && item_col(code, j) == 0 &&
          item_row(code, j) > kGroupBase) {
        const int k = item_row(code, j) - kGroupBase;
        if (k >= limit || k > static_cast<int>(groups_.size())) fail();
        expand(groups_[k - 1], k, out, depth + 1);
        j += 4;
      } else if (at(code, j) == kMark) {
        if (j + 4 > code.size()) fail();
        out.append(code, j, 4);
        j += 4;
      } else {
        out.push_back(code[j]);
        ++j;
      }
      if (out.size() > max_code_length) fail();
    }
  }

  // The number literal at i: digits and points, and "E" followed by a sign
  // or a digit; replaced by the item of its constant slot. "D" is read as
  // "E", so that number texts in the older exponent form ("1.5D+20") keep
  // their values.
  void literal(std::string& w, size_t i) {
    size_t j = i;
    while (j < w.size()) {
      const uint8_t c = at(w, j);
      if (is_digit(c) || c == '.') {
        ++j;
      } else if ((c == 'E' || c == 'D') && j + 1 < w.size() &&
                 (w[j + 1] == '+' || w[j + 1] == '-' || is_digit(at(w, j + 1)))) {
        j += 2;
      } else {
        break;
      }
    }
    const std::string_view text(w.data() + i, j - i);
    Decimal d;
    size_t used = 0;
    try {
      d = Decimal::parse(text, &used);
    } catch (const Trap&) {
      throw LiteralOverflow{};
    }
    if (used != text.size()) fail();
    w.replace(i, j - i, add_constant(d));
  }

  // Translates the argument text `arg` of NPV or LOOKUP as a group, with
  // the reduced scan (no words, no blanks); returns the group item.
  std::string argument_group(const std::string& arg) {
    if (arg.empty()) fail(formula_msg::argument_shape);
    std::string sub = arg;
    scan(sub, true);
    return add_group(single_item(sub) ? sub : postfix(sub));
  }

  // The scan of the translation: rewrites `w` until it is one flat
  // expression of items and operator codes. With `reduced` only numbers,
  // items, operators, comparisons and parentheses are understood.
  void scan(std::string& w, bool reduced) {
  restart:
    size_t i = 0;
    size_t open = npos;
    size_t run_start = 0;
    size_t run_end = npos;
    if (!w.empty() && (w[0] == '+' || w[0] == '-')) i = 1;
    while (i < w.size()) {
      const uint8_t c = at(w, i);
      if (c == kMark) {
        check_item(w, i);
        if (run_end != i) run_start = i;
        i += 4;
        run_end = i;
        continue;
      }
      if (scan_operator(c)) {
        st_.is_constant = 0;
        ++i;
        continue;
      }
      if (is_digit(c) || c == '.') {
        literal(w, i);
        if (run_end != i) run_start = i;
        i += 4;
        run_end = i;
        continue;
      }
      if (c == '=' || c == '<' || c == '>') {
        st_.is_constant = 0;
        if (i + 1 < w.size()) {
          const uint8_t d = at(w, i + 1);
          uint8_t folded = 0;
          if ((c == '<' && d == '>') || (c == '>' && d == '<')) folded = op::ne;
          if ((c == '>' && d == '=') || (c == '=' && d == '>')) folded = op::ge;
          if ((c == '<' && d == '=') || (c == '=' && d == '<')) folded = op::le;
          if (folded != 0) w.replace(i, 2, 1, static_cast<char>(folded));
        }
        ++i;
        continue;
      }
      if (c == '(') {
        st_.is_constant = 0;
        open = i;
        ++i;
        continue;
      }
      if (c == ')') {
        st_.is_constant = 0;
        if (open == npos) fail(formula_msg::parentheses);
        const std::string flat = w.substr(open + 1, i - open - 1);
        w.replace(open, i - open + 1, add_group(single_item(flat) ? flat : postfix(flat)));
        goto restart;
      }
      if ((c >= op::abs_ && c <= op::random) || c == op::if_ || c == op::then_end) {
        // A function or IF code right after its group joins that group.
        if (run_end != i || i < run_start + 4) fail();
        const size_t g = i - 4;
        const int row = item_row(w, g);
        if (item_col(w, g) != 0 || row <= kGroupBase) fail();
        groups_[row - kGroupBase - 1].push_back(static_cast<char>(c));
        w.erase(i, 1);
        continue;
      }
      if (c == op::else_end || c == op::round || (c >= op::rate && c <= op::payment)) {
        // The items of a conditional, ROUND or a financial function and
        // the code become one group.
        const size_t n = c == op::round ? 2 : 3;
        if (run_end != i || i < run_start + 4 * n) fail();
        const size_t from = i - 4 * n;
        std::string code = w.substr(from, 4 * n);
        code.push_back(static_cast<char>(c));
        w.replace(from, 4 * n + 1, add_group(std::move(code)));
        i = from + 4;
        run_end = i;
        continue;
      }
      if (c == '%') {
        st_.is_constant = 0;
        w.replace(i, 1, "*100/");
        continue;
      }
      if (is_blank(c)) {
        if (reduced) fail(formula_msg::argument_shape);
        const std::string_view rest(w.data() + i + 1, w.size() - i - 1);
        if (rest.substr(0, 3) == "OR ") {
          w.replace(i, 4, 1, static_cast<char>(op::or_));
        } else if (rest.substr(0, 4) == "AND ") {
          w.replace(i, 5, 1, static_cast<char>(op::and_));
        } else if (rest.substr(0, 4) == "NOT ") {
          w.replace(i, 5, 1, static_cast<char>(op::not_));
        } else if (rest.substr(0, 4) == "MOD ") {
          w.replace(i, 5, 1, static_cast<char>(op::mod));
        } else {
          w.erase(i, 1);
        }
        continue;
      }
      if (is_upper(c)) {
        if (reduced) fail(formula_msg::argument_shape);
        st_.is_constant = 0;
        word(w, i);
        // The word's rewrite is scanned again from its position; items
        // before it are still a run of items.
        continue;
      }
      fail();
    }
    if (open != npos) fail(formula_msg::parentheses);
  }

  bool starts(const std::string& w, size_t i, std::string_view s) const {
    return w.compare(i, s.size(), s) == 0;
  }

  // The ten characters at p: reference, ":" or ".", reference, ")".
  bool range_at(const std::string& w, size_t p) const {
    return p + 10 <= w.size() && ref_at(w, p) && (w[p + 4] == ':' || w[p + 4] == '.') &&
           ref_at(w, p + 5) && w[p + 9] == ')';
  }

  bool reversed(const std::string& w, size_t p) const {
    return item_col(w, p) > item_col(w, p + 5) || item_row(w, p) > item_row(w, p + 5);
  }

  // A word at the capital letter at i: rewritten in place.
  void word(std::string& w, size_t i) {
    if (starts(w, i, "NOT ")) {
      w.replace(i, 4, 1, static_cast<char>(op::not_));
      return;
    }
    for (const Named& f : kRangeFunctions) {
      if (!starts(w, i, f.name)) continue;
      const size_t p = i + f.name.size();
      if (!range_at(w, p)) fail(formula_msg::range_form);
      if (reversed(w, p)) fail(formula_msg::range_reversed);
      std::string code = w.substr(p, 4) + w.substr(p + 5, 4);
      code.push_back(static_cast<char>(f.code));
      w.replace(i, p + 10 - i, add_group(std::move(code)));
      return;
    }
    if (starts(w, i, "NPV(")) {
      npv(w, i);
      return;
    }
    if (i + 3 < w.size() && is_upper(at(w, i + 1)) && is_upper(at(w, i + 2)) && w[i + 3] == '(') {
      one_argument(w, i);
      return;
    }
    if (starts(w, i, "LOOKUP(")) {
      lookup(w, i);
      return;
    }
    for (const Named& f : kFinancial) {
      if (!starts(w, i, f.name)) continue;
      const size_t p = i + f.name.size();
      const Arguments a = arguments(w, p);
      if (a.close == npos || a.commas.size() < 2) fail();
      std::string r = "(";
      r.append(w, p, a.commas[0] - p);
      r += ")(";
      r.append(w, a.commas[0] + 1, a.commas[1] - a.commas[0] - 1);
      r += ")(";
      r.append(w, a.commas[1] + 1, a.close - a.commas[1] - 1);
      r += ")";
      r.push_back(static_cast<char>(f.code));
      w.replace(i, a.close + 1 - i, r);
      return;
    }
    if (starts(w, i, "IF")) {
      conditional(w, i);
      return;
    }
    if (starts(w, i, "RANDOM")) {
      std::string r = "(0)";
      r.push_back(static_cast<char>(op::random));
      w.replace(i, 6, r);
      return;
    }
    if (starts(w, i, "ROUND(")) {
      const size_t p = i + 6;
      const Arguments a = arguments(w, p);
      if (a.close == npos || a.commas.empty()) fail();
      std::string r = "(";
      r.append(w, p, a.commas[0] - p);
      r += ")(";
      r.append(w, a.commas[0] + 1, a.close - a.commas[0] - 1);
      r += ")";
      r.push_back(static_cast<char>(op::round));
      w.replace(i, a.close + 1 - i, r);
      return;
    }
    fail();
  }

  void one_argument(std::string& w, size_t i) {
    const Arguments a = arguments(w, i + 4);
    if (a.close == npos) fail(formula_msg::parentheses);
    uint8_t code = 0;
    for (const Named& f : kOneArgument)
      if (starts(w, i, f.name)) code = f.code;
    if (code == 0) fail();
    w.insert(a.close + 1, 1, static_cast<char>(code));
    w.erase(i, 3);
  }

  void npv(std::string& w, size_t i) {
    const size_t p = i + 4;
    const Arguments a = arguments(w, p);
    if (a.commas.empty()) fail();
    const size_t comma = a.commas[0];
    const std::string rate = argument_group(w.substr(p, comma - p));
    w.replace(p, comma - p, rate);
    const size_t r = p + 5;
    if (!range_at(w, r)) fail(formula_msg::argument_shape);
    if (reversed(w, r)) fail(formula_msg::range_reversed);
    std::string code = w.substr(r, 4) + w.substr(r + 5, 4) + rate;
    code.push_back(static_cast<char>(op::npv));
    w.replace(i, r + 10 - i, add_group(std::move(code)));
  }

  void lookup(std::string& w, size_t i) {
    const size_t p = i + 7;
    const Arguments a = arguments(w, p);
    if (a.commas.empty()) fail(formula_msg::argument_shape);
    const size_t comma = a.commas[0];
    const std::string value = argument_group(w.substr(p, comma - p));
    w.replace(p, comma - p, value);
    // p: value item, p + 4: ",", p + 5: the range, p + 14: "," or ")".
    const size_t r = p + 5;
    if (!(r + 10 <= w.size() && ref_at(w, r) && (w[r + 4] == ':' || w[r + 4] == '.') &&
          ref_at(w, r + 5)))
      fail(formula_msg::argument_shape);
    if (w[r + 9] == ')') w.insert(r + 9, ",1");
    if (w[r + 9] != ',') fail(formula_msg::argument_shape);
    const Arguments b = arguments(w, r + 10);
    if (b.close == npos) fail(formula_msg::parentheses);
    if (!b.commas.empty()) fail(formula_msg::argument_shape);
    const std::string offset = argument_group(w.substr(r + 10, b.close - r - 10));
    w.replace(r + 10, b.close - r - 10, offset);
    if (w.size() < r + 15 || w[r + 14] != ')') fail(formula_msg::argument_shape);
    const int c1 = item_col(w, r), r1 = item_row(w, r);
    const int c2 = item_col(w, r + 5), r2 = item_row(w, r + 5);
    const bool column = c1 == c2 && r1 <= r2;
    const bool row = r1 == r2 && c1 <= c2;
    if (!column && !row) fail(formula_msg::range_reversed);
    std::string code = offset + w.substr(r, 4) + w.substr(r + 5, 4) + value;
    code.push_back(static_cast<char>(op::lookup));
    w.replace(i, r + 15 - i, add_group(std::move(code)));
  }

  // Whether the "IF(" at i is the function form: a comma directly inside
  // its parentheses.
  bool function_form(const std::string& w, size_t i) const {
    if (i + 2 >= w.size() || w[i + 2] != '(') return false;
    const Arguments a = arguments(w, i + 3);
    return a.close != npos && !a.commas.empty();
  }

  // " word" at j, followed by a blank or by `end`.
  bool blank_word(const std::string& w, size_t j, size_t end, std::string_view word) const {
    if (!is_blank(at(w, j)) || j + 1 + word.size() > end) return false;
    if (w.compare(j + 1, word.size(), word) != 0) return false;
    const size_t after = j + 1 + word.size();
    return after == end || is_blank(at(w, after));
  }

  // The conditional at i, in either form, rewritten as
  // "(" c ")" 20 "(" a ")" 21 "(" b ")" 22.
  void conditional(std::string& w, size_t i) {
    const size_t p = i + 2;
    std::string c, a, b;
    size_t end;
    if (function_form(w, i)) {
      const Arguments args = arguments(w, p + 1);
      if (args.commas.size() > 2) fail();
      c = w.substr(p + 1, args.commas[0] - p - 1);
      const size_t a_end = args.commas.size() == 2 ? args.commas[1] : args.close;
      a = w.substr(args.commas[0] + 1, a_end - args.commas[0] - 1);
      if (args.commas.size() == 2)
        b = w.substr(args.commas[1] + 1, args.close - args.commas[1] - 1);
      end = args.close + 1;
    } else {
      if (p < w.size() && !is_blank(at(w, p)) && w[p] != '(' && at(w, p) != kMark) fail();
      if (p < w.size() && w[p] == '(' && arguments(w, p + 1).close == npos)
        fail(formula_msg::parentheses);
      // The conditional runs to the ")" closing its group, or to the end.
      end = arguments(w, p).close;
      if (end == npos) end = w.size();
      size_t then_at = npos;
      for (size_t j = p; j < end;) {
        const uint8_t ch = at(w, j);
        if (ch == kMark) {
          j += 4;
        } else if (ch == '(') {
          j = skip_parentheses(w, j, end);
        } else if (blank_word(w, j, end, "THEN")) {
          then_at = j;
          break;
        } else {
          ++j;
        }
      }
      if (then_at == npos) fail();
      c = w.substr(p, then_at - p);
      const size_t a_from = then_at + 5;
      size_t else_at = npos;
      int nested = 0;
      for (size_t j = a_from; j < end;) {
        const uint8_t ch = at(w, j);
        if (ch == kMark) {
          j += 4;
        } else if (ch == '(') {
          j = skip_parentheses(w, j, end);
        } else if (ch == 'I' && j + 1 < end && w[j + 1] == 'F' &&
                   (j == a_from || !is_upper(at(w, j - 1))) && !function_form(w, j)) {
          ++nested;
          j += 2;
        } else if (blank_word(w, j, end, "ELSE")) {
          if (nested == 0) {
            else_at = j;
            break;
          }
          --nested;
          j += 5;
        } else {
          ++j;
        }
      }
      if (else_at == npos) {
        a = w.substr(a_from, end - a_from);
      } else {
        a = w.substr(a_from, else_at - a_from);
        if (else_at + 5 < end) b = w.substr(else_at + 5, end - else_at - 5);
      }
    }
    std::string r = "(" + c + ")";
    r.push_back(static_cast<char>(op::if_));
    r += "(" + (only_blanks(a) ? std::string("0") : a) + ")";
    r.push_back(static_cast<char>(op::then_end));
    r += "(" + (only_blanks(b) ? std::string("0") : b) + ")";
    r.push_back(static_cast<char>(op::else_end));
    w.replace(i, end - i, r);
  }

  // The position after the ")" matching the "(" at j (or `end`).
  static size_t skip_parentheses(const std::string& w, size_t j, size_t end) {
    const Arguments a = arguments(w, j + 1);
    return a.close == npos || a.close >= end ? end : a.close + 1;
  }

  State& st_;
  int nconst_ = 0;
  std::array<Decimal, max_constants> consts_{};
  std::vector<std::string> groups_;
};

}  // namespace

void PARSER(State& st, const std::string& text, std::string& code) {
  st.formula_error = 0;
  st.value_error = 0;
  if (text.empty()) {
    st.formula_work.clear();
    return;
  }
  if (!code.empty()) {
    st.formula_work = code;
    return;
  }
  st.formula_work = text;
  Translator t(st);
  try {
    std::string result = t.translate(st.formula_work);
    if (st.keep_values == 0 && st.is_constant == 1) {
      size_t used = 0;
      const Decimal v = dec_abs(Decimal::parse(text, &used));
      if (t.constants() == 0 || !(v == t.constant(0))) st.is_constant = 0;
    }
    code = std::move(result);
  } catch (const SyntaxError& e) {
    st.formula_error = 1;
    st.msg_no = e.msg;
  } catch (const LiteralOverflow&) {
    st.value_error = 1;
  } catch (const Trap&) {
    st.formula_error = 1;
    st.msg_no = formula_msg::syntax;
  }
}

}  // namespace mox
