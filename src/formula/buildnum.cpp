#include "formula/buildnum.h"

#include <array>
#include <string>
#include <string_view>

#include "console/error.h"
#include "formula/detjust.h"
#include "shared/decimal.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox {

namespace {

constexpr int16_t kTypeText = 3;
constexpr int16_t kJustifyLeft = 3;
constexpr int kFloating = 14;
constexpr int kScientific = 15;
constexpr int kBarLimit = 76;

// A text of bounded length built without allocating. Appends past the end
// are dropped; no text this routine makes comes near the capacity.
class Buf {
 public:
  static constexpr int kCap = 200;
  void push(char ch) {
    if (n_ < kCap) c_[n_++] = ch;
  }
  void append(std::string_view s) {
    for (char ch : s) push(ch);
  }
  void append_int(int32_t v) {
    char tmp[12];
    int k = 0;
    uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    do {
      tmp[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) push('-');
    while (k > 0) push(tmp[--k]);
  }
  void clear() { n_ = 0; }
  int size() const { return n_; }
  char& operator[](int i) { return c_[i]; }
  char operator[](int i) const { return c_[i]; }
  std::string_view view() const { return {c_.data(), static_cast<size_t>(n_)}; }
  void truncate(int n) {
    if (n < n_) n_ = n < 0 ? 0 : n;
  }
  // Inserts `ch` before position i.
  void insert(int i, char ch) {
    if (n_ >= kCap) return;
    for (int k = n_; k > i; --k) c_[k] = c_[k - 1];
    c_[i] = ch;
    ++n_;
  }
  void erase_front(int count) {
    if (count <= 0) return;
    if (count >= n_) {
      n_ = 0;
      return;
    }
    for (int k = count; k < n_; ++k) c_[k - count] = c_[k];
    n_ -= count;
  }

 private:
  std::array<char, kCap> c_{};
  int n_ = 0;
};

// Half a unit of the d-th decimal place, d = 0 .. 15, and the other fixed
// numbers the formatter compares with.
struct Constants {
  std::array<Decimal, 16> half{};
  Decimal int_limit = Decimal::from_int(32766);
  Decimal bar_cap = Decimal::parse("74.5");
  Constants() {
    for (int d = 0; d < 16; ++d) {
      half[static_cast<size_t>(d)] = Decimal::parse("5E-" + std::to_string(d + 1));
    }
  }
};

const Constants& constants() {
  static const Constants c;
  return c;
}

// A format setting of the cell (0 = not set), else the global one; 2 = yes.
bool setting_on(int16_t cell, int16_t global) {
  return cell == 2 || (cell == 0 && global == 2);
}

// The current-cell fields RETRIEVE overwrites, kept while another cell is
// read.
struct SavedCell {
  explicit SavedCell(State& st)
      : type(st.cell_type),
        value(st.cell_value),
        text(st.cell_text),
        code(st.cell_code),
        xref(st.cell_xref),
        is_external(st.cell_is_external),
        slot(st.cell_slot),
        word1(st.cell_fmt_word1),
        word2(st.cell_fmt_word2),
        commas(st.cell_commas),
        dollar(st.cell_dollar),
        bargraph(st.cell_bargraph),
        hide(st.cell_hide),
        justify(st.cell_justify),
        parens(st.cell_parens),
        percent(st.cell_percent),
        is_protected(st.cell_protected),
        zero_blank(st.cell_zero_blank),
        decimals(st.cell_decimals),
        rec_len(st.rec_len) {}
  void restore(State& st) {
    st.cell_type = type;
    st.cell_value = value;
    st.cell_text = std::move(text);
    st.cell_code = std::move(code);
    st.cell_xref = std::move(xref);
    st.cell_is_external = is_external;
    st.cell_slot = slot;
    st.cell_fmt_word1 = word1;
    st.cell_fmt_word2 = word2;
    st.cell_commas = commas;
    st.cell_dollar = dollar;
    st.cell_bargraph = bargraph;
    st.cell_hide = hide;
    st.cell_justify = justify;
    st.cell_parens = parens;
    st.cell_percent = percent;
    st.cell_protected = is_protected;
    st.cell_zero_blank = zero_blank;
    st.cell_decimals = decimals;
    st.rec_len = rec_len;
  }
  int16_t type;
  Decimal value;
  std::string text, code, xref;
  int16_t is_external;
  int32_t slot;
  int16_t word1, word2, commas, dollar, bargraph, hide, justify, parens, percent, is_protected,
      zero_blank, decimals, rec_len;
};

// The text of a cell whose value is the error marker, from its formula code.
// Returns true when the cell turned into a text cell whose text is already
// in `out_text`.
bool marker_text(State& st, Buf& out) {
  const std::string& code = st.cell_code;
  if (code.size() != 4 || static_cast<uint8_t>(code[0]) != ref_mark_byte) {
    out.append("ERROR");
    return false;
  }
  const int col = item_col(code);
  const int16_t row = item_row(code);
  if (col == 0) {
    if (row >= 0) {
      out.append("ERROR");
      return false;
    }
    const int32_t k = -static_cast<int32_t>(row);
    const int32_t kind = k % 256;
    const int32_t n = k / 256;
    switch (kind) {
      case directive::noprint:
        out.append("[NOPRINT]");
        st.cell_noprint = 1;
        break;
      case directive::nolf:
        out.append("[NOLF]");
        st.cell_nolf = 1;
        break;
      case directive::page:
        if (n > 0) {
          out.append("[PAGE(");
          out.append_int(n);
          out.append(")]");
        } else {
          out.append("[PAGE]");
        }
        break;
      case directive::lpi:
        out.append("[LPI(");
        out.append_int(n);
        out.append(")]");
        break;
      case directive::cpi:
        out.append("[CPI(");
        out.append_int(n);
        out.append(")]");
        break;
      default:
        break;
    }
    return false;
  }
  // A single reference: the referenced cell's text, when it is a text cell.
  SavedCell saved(st);
  RETRIEVE(st, static_cast<int16_t>(col), row);
  const bool is_text = st.cell_type == kTypeText;
  std::string text = is_text ? std::move(st.cell_text) : std::string();
  saved.restore(st);
  if (!is_text) {
    out.append("ERROR");
    return false;
  }
  st.cell_type = kTypeText;
  st.cell_text = text;
  st.out_text = std::move(text);
  DETJUST(st);
  return true;
}

// Rounds the magnitude held in `dig` (the first `ni` digits before the
// point) to `keep` fraction digits, half away from zero, and drops the rest.
// A carry out of the first digit adds a digit in front.
void round_digits(Buf& dig, int& ni, int keep) {
  const int cut = ni + keep;
  if (cut >= dig.size()) return;
  const bool up = dig[cut] >= '5';
  dig.truncate(cut);
  if (!up) return;
  int i = cut - 1;
  while (i >= 0 && dig[i] == '9') {
    dig[i] = '0';
    --i;
  }
  if (i >= 0) {
    ++dig[i];
  } else {
    dig.insert(0, '1');
    ++ni;
  }
}

// Builds the display text in `out`; returns true when it was put straight
// into `out_text` instead (a referenced text).
bool format_number(State& st, Buf& out) {
  const Constants& k = constants();
  const Decimal v = st.cell_value;
  const bool neg = v.is_negative();
  st.fits_int = (v > -k.int_limit && v < k.int_limit) ? 1 : 0;

  if (v.is_error_marker()) return marker_text(st, out);

  int d = st.cell_decimals == -1 ? st.glob_decimals : st.cell_decimals;
  if (d < 0) d = 0;
  if (d > kScientific) d = kScientific;

  int16_t style = 0;
  if (st.cell_bargraph >= 2 && st.cell_bargraph <= 4) {
    style = st.cell_bargraph;
  } else if (st.cell_bargraph == 0 && st.glob_bargraph >= 2 && st.glob_bargraph <= 4) {
    style = st.glob_bargraph;
  }
  if (style != 0) {
    if (neg) {
      out.append("ERROR");
      return false;
    }
    int count = kBarLimit;
    if (!(v > k.bar_cap)) count = dec_int(v + k.half[0]).to_int16();
    for (int i = 0; i < count; ++i) out.push('*');
    st.bar_style = static_cast<int16_t>(style - 1);
    const bool cell_set = st.cell_justify >= 1 && st.cell_justify <= 3;
    const bool glob_set = st.glob_justify >= 1 && st.glob_justify <= 3;
    if (!cell_set && !glob_set) st.show_justify = kJustifyLeft;
    return false;
  }

  const bool commas = setting_on(st.cell_commas, st.glob_commas);
  const bool dollar = setting_on(st.cell_dollar, st.glob_dollar);
  const bool percent = setting_on(st.cell_percent, st.glob_percent);
  const bool parens = setting_on(st.cell_parens, st.glob_parens);
  const bool zero_blank = setting_on(st.cell_zero_blank, st.glob_zero_blank);

  // Split the plain text into its digits (integer digits first, none for a
  // value below 1) and, in exponent form, the exponent after "D".
  const std::string plain = v.to_text();
  const std::string_view t(plain);
  const size_t dpos = t.find('D');
  const std::string_view mant = t.substr(1, dpos == std::string_view::npos ? t.npos : dpos - 1);
  Buf dig;
  int ni = 0;
  bool in_fraction = false;
  for (char ch : mant) {
    if (ch == '.') {
      in_fraction = true;
    } else if (ch >= '0' && ch <= '9') {
      dig.push(ch);
      if (!in_fraction) ++ni;
    }
  }
  if (ni == 1 && dig[0] == '0') {
    dig.erase_front(1);
    ni = 0;
  }

  Buf suffix;
  int dec;
  if (dpos != std::string_view::npos || d == kScientific) {
    if (dpos != std::string_view::npos) {
      suffix.push('E');
      suffix.append(t.substr(dpos + 1));
    } else if (ni >= 2) {
      const int shift = ni - 1;
      ni = 1;
      while (dig.size() > ni && dig[dig.size() - 1] == '0') dig.truncate(dig.size() - 1);
      suffix.append("E+");
      suffix.append_int(shift);
    } else if (ni == 0 && dig.size() > 0) {
      int zeros = 0;
      while (zeros < dig.size() && dig[zeros] == '0') ++zeros;
      dig.erase_front(zeros);
      ni = 1;
      suffix.append("E-");
      suffix.append_int(zeros + 1);
    }
    const int own = dig.size() - ni;
    int room = st.draw_width - (ni + 2) - suffix.size() + 1 - neg - dollar - percent - parens;
    if (room < 0) room = 0;
    dec = own < room ? own : room;
    if (dec < own) round_digits(dig, ni, dec);
  } else if (d == kFloating) {
    const int own = dig.size() - ni;
    int separators = ni >= 10 ? 3 : ni >= 7 ? 2 : ni >= 4 ? 1 : 0;
    int room = st.draw_width - (ni + 2) + 1 - neg - dollar - percent - parens - separators;
    if (room < 0) room = 0;
    dec = own < room ? own : room;
    if (dec < own) round_digits(dig, ni, dec);
  } else {
    dec = d;
  }
  // Cut or pad the fraction to the chosen number of decimals.
  dig.truncate(ni + dec);
  while (dig.size() < ni + dec) dig.push('0');

  if (zero_blank && v >= -k.half[static_cast<size_t>(d)] && v < k.half[static_cast<size_t>(d)]) {
    out.push(' ');
    return false;
  }

  if (neg) out.push(parens ? static_cast<char>(st.bracket_open) : '-');
  if (dollar) out.push('$');
  if (ni == 0 && dec == 0) out.push('0');
  const int groups =
      (commas && suffix.size() == 0 && ni >= 4) ? ((ni - 1) / 3 > 3 ? 3 : (ni - 1) / 3) : 0;
  for (int i = 0; i < ni; ++i) {
    const int left = ni - i;  // digits from here to the point
    if (i > 0 && left % 3 == 0 && left / 3 <= groups) out.push(',');
    out.push(dig[i]);
  }
  if (dec > 0) {
    out.push('.');
    for (int i = ni; i < ni + dec; ++i) out.push(dig[i]);
  }
  out.append(suffix.view());
  if (percent) out.push('%');
  if (parens) out.push(neg ? static_cast<char>(st.bracket_close) : ' ');
  return false;
}

}  // namespace

void BUILDNUM(State& st) {
  st.bar_style = 0;
  Buf out;
  bool text_result = false;
  trapped(st, [&] { text_result = format_number(st, out); });
  if (!text_result) st.out_text.assign(out.view());
}

}  // namespace mox
