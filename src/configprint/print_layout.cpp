#include "configprint/print_layout.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "configprint/printer.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/buildnum.h"
#include "formula/detjust.h"
#include "formula/keyword.h"
#include "shared/text.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox {

namespace {

constexpr int16_t msg_clear = 1;
constexpr int16_t msg_page_end = 47;
constexpr int16_t msg_printing = 48;
constexpr int16_t just_centre = 1;
constexpr int16_t just_right = 2;
constexpr int row_number_field = 5;
constexpr int pause_lines = 8;
constexpr size_t line_start = 255;

// Unwinds the printout when the user stopped it. Stopped at the pause
// between sheets, every page sent so far is whole: `whole_pages` says so.
struct Stopped {
  bool whole_pages = false;
};

std::string upper_trimmed(std::string_view s) {
  return ascii_upper(trim_blanks(s));
}

bool keyword_text(std::string_view t) {
  static constexpr std::string_view word = "KEYWORD(";
  return t.size() >= word.size() && upper_trimmed(t.substr(0, word.size())) == word;
}

// The whole-number argument of ".CP n"; false when the rest is no number.
bool page_argument(std::string_view rest, long& n) {
  const size_t a = rest.find_first_not_of(' ');
  if (a == std::string_view::npos) return false;
  rest = rest.substr(a);
  n = 0;
  size_t i = 0;
  for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i)
    n = std::min(n * 10 + (rest[i] - '0'), 1000000L);
  return i > 0 && i == rest.size();
}

// What a cell did to its row.
enum class Cell { next, end_row };

class Printout {
 public:
  Printout(State& st, const PrintJob& job) : st_(st), job_(job) {}

  void start_codes() {
    std::string codes = job_.pitch_code + st_.pr_init;
    STRING(st_, codes);
    send(codes);
    // Printer codes put nothing on the sheet.
    sheet_used_ = false;
  }

  void layout() {
    st_.page_number = 1;
    lines_ = 0;
    body_ = body_lines(st_, job_.footing);
    strip_ = 1;
    for (;;) {
      more_ = false;
      new_page_ = false;
      page_end_top(false);
      for (int r = job_.first_row; r <= job_.last_row; ++r) {
        if (heading_on() && r >= st_.heading_top && r <= st_.heading_bottom) continue;
        if (footing_on() && r >= st_.footing_top && r <= st_.footing_bottom) continue;
        row(r);
        if (r == INT16_MAX) break;
      }
      if (footing_on()) page_end_top(true);
      send("\r\n");
      if (!more_) break;
      strip_ += std::max<int>(st_.print_width, 1);
    }
    if (!job_.pause) form_feed();
  }

  void listing() {
    st_.page_number = 1;
    lines_ = 0;
    listing_ = true;
    page_end_top(false);
    for (int r = job_.first_row; r <= job_.last_row; ++r) {
      for (int16_t c = job_.first_col; c <= job_.last_col; ++c) {
        if (index_entry(st_, c, r) == 0) continue;
        RETRIEVE(st_, c, r);
        if (st_.cell_type == celltype::empty) continue;
        poll();
        listing_line(cell_line(c, r));
        if (st_.cell_is_external == 1)
          listing_line(std::string(static_cast<size_t>(margin()) + 9 + name_width(), ' ') +
                       "(External) " + external_text());
        if (c == INT16_MAX) break;
      }
      if (r == INT16_MAX) break;
    }
    if (!job_.pause) form_feed();
  }

 private:
  // ---- Output ----
  void send(std::string_view text) {
    if (text.empty()) return;
    st_.out_buffer.assign(text);
    PRINTER(st_);
    if (st_.print_aborted == 1) throw Stopped{};
    sheet_used_ = true;
  }

  void form_feed() {
    send("\f");
    sheet_used_ = false;
  }

  // Ctrl-C or Esc typed meanwhile ends the printout at once; other keys
  // are dropped.
  void poll() {
    if (read_cancel_key(st_)) {
      if (!job_.pause) form_feed();
      throw Stopped{};
    }
  }

  int margin() const { return std::max<int>(st_.left_margin, 0); }

  bool heading_on() const {
    return job_.heading && st_.heading_top >= 1 && st_.heading_bottom >= st_.heading_top &&
           st_.heading_bottom <= st_.max_rows;
  }
  bool footing_on() const {
    return job_.footing && st_.footing_top >= 1 && st_.footing_bottom >= st_.footing_top;
  }

  // ---- Pages ----
  // Finishes the page (footing, count, page number); unless this is the
  // final footing, starts the next: a new sheet, the top margin, and for the
  // layout the column letters and the heading rows.
  void page_end_top(bool final) {
    if (lines_ > 0) {
      if (footing_on() && !listing_) {
        while (lines_ < body_) {
          send("\r\n");
          ++lines_;
        }
        fixed_rows(st_.footing_top, st_.footing_bottom, footing_on());
      }
      lines_ = 0;
      if (st_.page_number < INT16_MAX) ++st_.page_number;
    }
    if (final) return;
    if (sheet_used_) {
      if (!job_.pause) {
        form_feed();
      } else {
        pause_for_sheet();
      }
    }
    for (int i = 0; i < st_.top_margin; ++i) send("\r\n");
    if (listing_) return;
    if (job_.borders) {
      const bool was_fixed = fixed_;
      fixed_ = true;
      emit(border_line(), true);
      fixed_ = was_fixed;
    }
    fixed_rows(st_.heading_top, st_.heading_bottom, heading_on());
  }

  void pause_for_sheet() {
    for (int i = 0; i < pause_lines; ++i) send("\r\n");
    st_.msg_no = msg_page_end;
    GETKEY(st_);
    if (st_.key_code == keys::cancel) throw Stopped{true};
    SHOWMSG(st_, msg_clear);
    sheet_used_ = false;
  }

  // Heading or footing rows: printed like rows, but never starting a page.
  void fixed_rows(int16_t top, int16_t bottom, bool on) {
    if (!on) return;
    const bool was_fixed = fixed_;
    fixed_ = true;
    for (int r = top; r <= bottom; ++r) {
      row(r);
      if (r == INT16_MAX) break;
    }
    fixed_ = was_fixed;
  }

  // The row numbers' field: 5 characters, 6 for the 5-digit rows of a
  // worksheet MEMORY made large, so that a blank still follows the number.
  int row_number_width() const {
    return st_.memory_kb > 0 && st_.max_rows > 9999 ? row_number_field + 1 : row_number_field;
  }

  std::string border_line() {
    std::string line(static_cast<size_t>(margin() + row_number_width()), ' ');
    for (int16_t c = job_.first_col; c <= job_.last_col; ++c) {
      const int w = std::max<int>(st_.col_width[static_cast<size_t>(c)], 0);
      if (w == 0) continue;
      std::string letters = col_letters(c);
      if (static_cast<int>(letters.size()) > w) letters.resize(static_cast<size_t>(w));
      std::string field(static_cast<size_t>((w - static_cast<int>(letters.size())) / 2), ' ');
      field += letters;
      field.resize(static_cast<size_t>(w), ' ');
      line += field;
    }
    return line;
  }

  // Sends the current strip of `line` without its trailing blanks, counts
  // it and notes whether anything lies beyond the strip.
  void emit(const std::string& line, bool line_feed) {
    const size_t from = static_cast<size_t>(strip_ - 1);
    const size_t width = static_cast<size_t>(std::max<int>(st_.print_width, 1));
    std::string part = from < line.size() ? line.substr(from, width) : std::string();
    const size_t last = part.find_last_not_of(' ');
    part.resize(last == std::string::npos ? 0 : last + 1);
    if (from + width < line.size() &&
        line.find_first_not_of(' ', from + width) != std::string::npos)
      more_ = true;
    part += line_feed ? "\r\n" : "\r";
    send(part);
    if (!line_feed) return;
    ++lines_;
    if (job_.double_space) {
      send("\r\n");
      ++lines_;
    }
  }

  // ---- One row ----
  // A full page, or a page requested by the row before, is ended just
  // before the next row of the body, so that the last row never leaves a
  // sheet holding only the heading and the footing.
  void row(int16_t r) {
    if (!fixed_ && ((body_ > 0 && lines_ >= body_) || new_page_)) {
      new_page_ = false;
      page_end_top(false);
    }
    bool noprint = false;
    bool nolf = false;
    const bool printed = build_row(r, noprint, nolf);
    if (printed && !noprint) emit(line_, !nolf);
    if (fixed_) new_page_ = false;
  }

  void put(int pos, std::string_view s) {
    if (pos < 1 || s.empty()) return;
    const size_t end = static_cast<size_t>(pos - 1) + s.size();
    if (line_.size() < end) line_.resize(end, ' ');
    line_.replace(static_cast<size_t>(pos - 1), s.size(), s);
  }

  // Builds row r into `line_`; false when a dot command ended it unprinted.
  bool build_row(int16_t r, bool& noprint, bool& nolf) {
    line_.assign(line_start, ' ');
    int pos = margin() + 1;
    if (job_.borders) {
      put(pos, std::to_string(r));
      pos += row_number_width();
    }
    poll();
    for (int16_t c = job_.first_col; c <= job_.last_col; ++c) {
      const int w = std::max<int>(st_.col_width[static_cast<size_t>(c)], 0);
      if (index_entry(st_, c, r) != 0) {
        if (cell(c, r, pos, w, noprint, nolf) == Cell::end_row) return false;
      }
      pos += w;
      if (c == INT16_MAX) break;
    }
    return true;
  }

  // A text cell beginning with '.': the printer codes and page requests.
  // True when it was a dot command; `end` tells whether it ends the row.
  bool dot_command(std::string_view text, bool& end) {
    end = false;
    if (text.empty() || text[0] != '.') return false;
    const std::string u = upper_trimmed(text);
    struct Code {
      const char* spaced;
      const char* joined;
      const std::string* code;
    };
    const Code codes[] = {
        {".CPI 10", ".CPI10", &st_.pr_10cpi}, {".CPI 12", ".CPI12", &st_.pr_12cpi},
        {".CPI 17", ".CPI17", &st_.pr_17cpi}, {".LPI 6", ".LPI6", &st_.pr_6lpi},
        {".LPI 8", ".LPI8", &st_.pr_8lpi},
    };
    for (const Code& k : codes) {
      if (u != k.spaced && u != k.joined) continue;
      std::string bytes = *k.code;
      STRING(st_, bytes);
      send(bytes);
      return true;
    }
    if (u == ".PA") {
      new_page_ = true;
      end = true;
      return true;
    }
    if (u.rfind(".CP", 0) == 0) {
      long n = 0;
      if (page_argument(std::string_view(u).substr(3), n) && body_ > 0 && n > body_ - lines_ - 1)
        new_page_ = true;
      end = true;
      return true;
    }
    return false;
  }

  // Places cell (c, r), already known to have an index entry, at `pos`.
  Cell cell(int16_t c, int16_t r, int pos, int w, bool& noprint, bool& nolf) {
    RETRIEVE(st_, c, r);
    DETJUST(st_);
    // A directive is taken again as the dot command it stands for, and a
    // formula that shows a text cell's text as that text: one more round.
    for (int round = 0; round < 2; ++round) {
      if (st_.cell_type == celltype::text) {
        bool end = false;
        if (dot_command(st_.cell_text, end)) return end ? Cell::end_row : Cell::next;
      }
      if (round == 0) {
        if (w == 0) return Cell::next;
        if (st_.global_formulas == 1) {
          place_left(formula_view(), c, r, pos, w);
          return Cell::next;
        }
        if (st_.cell_hide == 1 || st_.cell_hide == 3) return Cell::next;
      }
      if (st_.cell_type == celltype::text) {
        if (keyword_text(st_.cell_text)) KEYWORD(st_);
        place_text(st_.cell_text, c, r, pos, w);
        return Cell::next;
      }
      if (st_.cell_type == celltype::empty) return Cell::next;
      st_.draw_width = static_cast<int16_t>(w);
      st_.cell_noprint = 0;
      st_.cell_nolf = 0;
      BUILDNUM(st_);
      if (st_.cell_noprint == 1) {
        noprint = true;
        return Cell::next;
      }
      if (st_.cell_nolf == 1) {
        nolf = true;
        return Cell::next;
      }
      if (st_.cell_type == celltype::text) {
        DETJUST(st_);
        continue;
      }
      if (directive_text(st_.out_text)) continue;
      place_number(st_.out_text, pos, w);
      return Cell::next;
    }
    return Cell::next;
  }

  // Turns a directive's display text into its dot command in `cell_text`.
  bool directive_text(const std::string& t) {
    std::string dot;
    auto arg = [&](std::string_view head) {
      return t.substr(head.size(), t.size() - head.size() - 2);
    };
    auto framed = [&](std::string_view head) {
      return t.size() > head.size() + 2 && t.compare(0, head.size(), head) == 0 &&
             t.compare(t.size() - 2, 2, ")]") == 0;
    };
    if (t == "[PAGE]") {
      dot = ".PA";
    } else if (framed("[PAGE(")) {
      dot = ".CP " + arg("[PAGE(");
    } else if (framed("[CPI(")) {
      dot = ".CPI " + arg("[CPI(");
    } else if (framed("[LPI(")) {
      dot = ".LPI " + arg("[LPI(");
    } else {
      return false;
    }
    st_.cell_type = celltype::text;
    st_.cell_text = dot;
    return true;
  }

  // What a cell shows in show-formulas mode.
  std::string formula_view() {
    std::string shown = st_.cell_protected == 1 ? "[P]" : "";
    if (st_.cell_type == celltype::formula) {
      st_.work_text = st_.cell_text;
      DECODE(st_);
      shown += st_.work_text;
    } else {
      if (st_.cell_type == celltype::text) shown += '"';
      shown += st_.cell_text;
    }
    return shown;
  }

  void place_text(const std::string& text, int16_t c, int16_t r, int pos, int w) {
    if (st_.show_justify == just_right) {
      place_right(text, pos, w);
    } else if (st_.show_justify == just_centre) {
      const int n = static_cast<int>(text.size());
      std::string field(static_cast<size_t>(std::abs(n - w) / 2), ' ');
      field += text;
      field.resize(static_cast<size_t>(w), ' ');
      put(pos, field);
    } else {
      place_left(text, c, r, pos, w);
    }
  }

  // Left-justified text runs on into the following empty columns of the
  // range, then is cut.
  void place_left(const std::string& text, int16_t c, int16_t r, int pos, int w) {
    long room = w;
    for (int k = c + 1; static_cast<long>(text.size()) > room && k <= job_.last_col; ++k) {
      if (index_entry(st_, static_cast<int16_t>(k), r) != 0) break;
      room += std::max<int>(st_.col_width[static_cast<size_t>(k)], 0);
    }
    std::string field = text;
    field.resize(static_cast<size_t>(room), ' ');
    put(pos, field);
  }

  // Right-justified text: its last w characters in the field, the rest
  // written leftwards into the blanks in front of it.
  void place_right(const std::string& text, int pos, int w) {
    const size_t n = text.size();
    const size_t uw = static_cast<size_t>(w);
    if (n <= uw) {
      put(pos, std::string(uw - n, ' ') + text);
      return;
    }
    put(pos, std::string_view(text).substr(n - uw));
    size_t k = n - uw;
    for (int p = pos - 1; k > 0 && p >= 1; --p) {
      if (static_cast<size_t>(p) > line_.size() || line_[static_cast<size_t>(p - 1)] != ' ') break;
      line_[static_cast<size_t>(p - 1)] = text[--k];
    }
  }

  void place_number(std::string t, int pos, int w) {
    if (st_.bar_style >= 1 && st_.bar_style <= 3) {
      const int16_t code = st_.bar_style == 1   ? st_.graph1_print
                           : st_.bar_style == 2 ? st_.graph2_print
                                                : st_.graph3_print;
      t.assign(t.size(), static_cast<char>(code & 0xFF));
    }
    if (static_cast<int>(t.size()) > w) {
      std::string cut = t.substr(0, static_cast<size_t>(w - 1));
      t = st_.show_justify == just_right ? "<" + cut : cut + ">";
    }
    const int n = static_cast<int>(t.size());
    const int lead = st_.show_justify == just_right    ? w - n
                     : st_.show_justify == just_centre ? (w - n) / 2
                                                       : 0;
    std::string field(static_cast<size_t>(lead), ' ');
    field += t;
    field.resize(static_cast<size_t>(w), ' ');
    put(pos, field);
  }

  // ---- The cell listing ----
  // A full page is ended just before the next line, so that the listing
  // never ends with an empty sheet.
  void listing_line(const std::string& line) {
    if (st_.page_lines > 0 && lines_ >= st_.page_lines) page_end_top(false);
    send(line + "\r\n");
    ++lines_;
    if (job_.double_space) {
      send("\r\n");
      ++lines_;
    }
  }

  // The cell names of the listing stand in 6 characters, or in one more
  // than the longest name of the range when that is longer (8 for the
  // 7-character names at the far corner of a large worksheet), so that
  // every name stays whole and the settings after it stay in line.
  size_t name_width() const {
    std::string longest;
    CELCOORD(st_, job_.last_col, static_cast<int16_t>(job_.last_row), longest);
    return std::max<size_t>(6, longest.size() + 1);
  }

  static char yes_no(int16_t v) { return v == 1 ? 'N' : v == 2 ? 'Y' : ' '; }

  std::string cell_line(int16_t c, int16_t r) {
    std::string line(static_cast<size_t>(margin()), ' ');
    std::string name;
    CELCOORD(st_, c, r, name);
    name.resize(name_width(), ' ');
    line += name;
    line += st_.cell_type == celltype::text ? 'T' : st_.cell_type == celltype::formula ? 'F' : 'V';
    line += st_.cell_decimals < 0 ? ' ' : static_cast<char>('0' + st_.cell_decimals % 10);
    line += st_.cell_justify == 1   ? 'C'
            : st_.cell_justify == 2 ? 'R'
            : st_.cell_justify == 3 ? 'L'
                                    : ' ';
    line += yes_no(st_.cell_commas);
    line += st_.cell_bargraph == 1 ? 'N'
            : st_.cell_bargraph >= 2 && st_.cell_bargraph <= 4
                ? static_cast<char>('0' + st_.cell_bargraph - 1)
                : ' ';
    line += yes_no(st_.cell_dollar);
    line += yes_no(st_.cell_parens);
    line += yes_no(st_.cell_percent);
    line += st_.cell_is_external == 1 ? 'Y' : ' ';
    line += st_.cell_hide == 1 ? 'P' : st_.cell_hide == 2 ? 'S' : st_.cell_hide == 3 ? 'B' : ' ';
    line += st_.cell_protected == 1 ? 'Y' : ' ';
    line += yes_no(st_.cell_zero_blank);
    line += ' ';
    if (st_.cell_type == celltype::text) {
      line += st_.cell_text;
    } else {
      st_.work_text = st_.cell_text;
      DECODE(st_);
      line += st_.work_text;
    }
    return line;
  }

  std::string external_text() {
    const std::string& x = st_.cell_xref;
    if (!x.empty() && x[0] == 'F') {
      return "MOX-DEX," + trimmed_columns(x, 2, 15) + "," + trimmed_columns(x, 16, 27) + "," +
             trimmed_columns(x, 28, 52) + "," + trimmed_columns(x, 53, 55) + "," +
             trimmed_columns(x, 56, 67);
    }
    std::string cell;
    if (x.size() >= 19 && static_cast<uint8_t>(x[15]) == ref_mark_byte) {
      cell = item_text(item_col(std::string_view(x).substr(15)),
                       item_row(std::string_view(x).substr(15)));
    } else {
      cell = trimmed_columns(x, 16, x.size());
    }
    return "MOX-TAB," + trimmed_columns(x, 2, 15) + "," + cell;
  }

  State& st_;
  const PrintJob& job_;
  std::string line_;
  int strip_ = 1;
  int lines_ = 0;
  int body_ = 0;
  bool more_ = false;
  bool new_page_ = false;
  // Rows of the page top or the footing are being printed: they never
  // start a page.
  bool fixed_ = false;
  bool listing_ = false;
  // Something has been sent since the last form feed or pause.
  bool sheet_used_ = false;
};

}  // namespace

int body_lines(const State& st, bool footing) {
  if (!footing || st.footing_top < 1 || st.footing_bottom < st.footing_top) return st.page_lines;
  return st.page_lines - (st.footing_bottom - st.footing_top + 1) - 1;
}

bool print_output(State& st, const PrintJob& job) {
  Printout out(st, job);
  try {
    out.start_codes();
    if (job.listing) {
      SHOWMSG(st, msg_printing);
      out.listing();
      return true;
    }
    const int copies = std::max<int>(st.copies, 1);
    for (int k = 0; k < copies; ++k) {
      SHOWMSG(st, msg_printing);
      out.layout();
    }
  } catch (const Stopped& stop) {
    return stop.whole_pages;
  }
  return true;
}

}  // namespace mox
