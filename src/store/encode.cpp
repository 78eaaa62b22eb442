#include "store/encode.h"

#include <array>

#include "shared/state.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/screenio.h"

namespace mox {

namespace {

bool is_upper(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}
bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}
bool is_row_start(uint8_t c) {
  return c >= '1' && c <= '9';
}

uint8_t at(const std::string& t, size_t i) {
  return i < t.size() ? static_cast<uint8_t>(t[i]) : 0;
}

bool starts_with_at(const std::string& t, size_t i, std::string_view word) {
  return t.size() >= i + word.size() && std::string_view(t).substr(i, word.size()) == word;
}

// The special item of a directive: column 0, row -(argument x 256 + kind).
std::string directive_item(int kind, int argument) {
  return ref_item(0, static_cast<int16_t>(-(argument * 256 + kind)));
}

struct Directive {
  std::string_view word;
  int kind;
  int argument;
};

// The fixed words, in the order they are compared; "PAGE" with an argument
// in parentheses is handled on its own.
constexpr std::array<Directive, 8> kDirectives{{
    {"NOPRINT", directive::noprint, 0},
    {"NOLF", directive::nolf, 0},
    {"PAGE", directive::page, 0},
    {"LPI(6)", directive::lpi, 6},
    {"LPI(8)", directive::lpi, 8},
    {"CPI(10)", directive::cpi, 10},
    {"CPI(12)", directive::cpi, 12},
    {"CPI(17)", directive::cpi, 17},
}};

// The largest PAGE argument whose code still fits the 16-bit row.
constexpr int kMaxPageArgument = (32767 - directive::page) / 256;

// The decimal value of the argument text of PAGE(n): leading blanks, then
// digits; -1 when that is not a number the code can hold.
int page_argument(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  int v = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(static_cast<uint8_t>(text[i]))) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return v <= kMaxPageArgument ? v : -1;
}

// Tries the directive words at i; on a match replaces the word by its item
// and returns true.
bool replace_directive(std::string& t, size_t i) {
  for (const Directive& d : kDirectives) {
    if (!starts_with_at(t, i, d.word)) continue;
    size_t len = d.word.size();
    int argument = d.argument;
    if (d.kind == directive::page && at(t, i + 4) == '(') {
      size_t close = 0;
      for (size_t c = i + 6; c <= i + 8; ++c) {
        if (at(t, c) == ')') {
          close = c;
          break;
        }
      }
      if (close == 0) return false;
      argument = page_argument(std::string_view(t).substr(i + 5, close - i - 5));
      if (argument < 0) return false;
      len = close - i + 1;
    }
    t.replace(i, len, directive_item(d.kind, argument));
    return true;
  }
  return false;
}

void encode_text(State& st) {
  std::string& t = st.work_text;
  st.value_error = 0;
  st.is_constant = 1;
  size_t i = 0;
  while (i + 1 < t.size()) {
    uint8_t c1 = at(t, i);
    uint8_t c2 = at(t, i + 1);
    if (!is_upper(c1)) {
      // A digit followed by E is an exponent: 1E5 is not the cell E5.
      i += (is_digit(c1) && c2 == 'E') ? 2 : 1;
      continue;
    }
    int col = 0;
    size_t digits_at = 0;
    bool two_letters = false;
    if (is_upper(c2)) {
      if (!is_row_start(at(t, i + 2))) {
        st.is_constant = 0;
        i += replace_directive(t, i) ? 4 : 3;
        continue;
      }
      col = 26 * (c1 - 64) + (c2 - 64);
      if (col > 255) {
        col = 255;
        st.value_error = 1;
      }
      digits_at = i + 2;
      two_letters = true;
    } else if (is_row_start(c2)) {
      col = c1 - 64;
      digits_at = i + 1;
    } else {
      ++i;
      continue;
    }
    // Names have at most 4 row digits; a worksheet of more than 9999 rows
    // (MEMORY) also has 5-digit names, up to row 32767.
    const size_t most_digits = st.memory_kb > 0 && st.max_rows > 9999 ? 5 : 4;
    size_t digits = 0;
    int row = 0;
    while (digits <= most_digits && is_digit(at(t, digits_at + digits))) {
      row = row * 10 + (at(t, digits_at + digits) - '0');
      ++digits;
    }
    if (digits > most_digits || row > 32767) {
      ++i;
      continue;
    }
    if (col > st.max_cols || row > st.max_rows) st.value_error = 1;
    // Within 16384 cells a two-letter name cannot have a 4-digit row.
    if (two_letters && digits == 4 && st.memory_kb == 0) st.value_error = 1;
    size_t name_len = digits_at - i + digits;
    t.replace(i, name_len, ref_item(col, static_cast<int16_t>(row)));
    st.is_constant = 0;
    i += 4;
  }
}

}  // namespace

void append_ref(std::string& out, int col, int16_t row) {
  auto r = static_cast<uint16_t>(row);
  out.push_back(static_cast<char>(ref_mark_byte));
  out.push_back(static_cast<char>(static_cast<uint8_t>(col)));
  out.push_back(static_cast<char>(r & 0xFF));
  out.push_back(static_cast<char>(r >> 8));
}

std::string ref_item(int col, int16_t row) {
  std::string s;
  append_ref(s, col, row);
  return s;
}

std::string item_text(int col, int16_t row) {
  if (col == 0 && row < 0) {
    int code = -static_cast<int>(row);
    int kind = code % 256;
    int n = code / 256;
    switch (kind) {
      case directive::noprint:
        return "NOPRINT";
      case directive::nolf:
        return "NOLF";
      case directive::page:
        return n == 0 ? "PAGE" : "PAGE(" + std::to_string(n) + ")";
      case directive::lpi:
        return "LPI(" + std::to_string(n) + ")";
      case directive::cpi:
        return "CPI(" + std::to_string(n) + ")";
      default:
        return "";
    }
  }
  return col_letters(col) + std::to_string(row);
}

void ENCODE(State& st) {
  store_io::trapped(st, [&] { encode_text(st); });
}

void encode_file_entry(State& st) {
  if (st.work_text.size() > 100) st.work_text.resize(100);
  ENCODE(st);
}

void DECODE(State& st) {
  store_io::trapped(st, [&] {
    const std::string& t = st.work_text;
    size_t mark = t.find(static_cast<char>(ref_mark_byte));
    if (mark == std::string::npos) return;
    std::string out;
    out.reserve(t.size() + 16);
    size_t from = 0;
    while (mark != std::string::npos && mark + 4 <= t.size()) {
      out.append(t, from, mark - from);
      std::string_view item = std::string_view(t).substr(mark, 4);
      out += item_text(item_col(item), item_row(item));
      from = mark + 4;
      mark = t.find(static_cast<char>(ref_mark_byte), from);
    }
    out.append(t, from, std::string::npos);
    st.work_text = std::move(out);
  });
}

}  // namespace mox
