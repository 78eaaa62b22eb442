/*
 * Draws the worksheet window: the column labels, the rows with their numbers, single cells with or
 * without the cursor highlight, and the shifting of a band of lines. Drawing a cell is a chain
 * through shared `State`: RETRIEVE makes it the current cell, `draw_fetched` chooses how it is
 * shown, and the `show_` helpers print it through PRTATTR. The border comes before the rows,
 * because it works out `right_col`, the last column the rows and cells may use. A full redraw can
 * stop for a waiting key and pick up later from `redraw_pending`. The drawer at the end skips
 * numbers whose picture on the screen is still current.
 */
#include "display/display.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/buildnum.h"
#include "formula/detjust.h"
#include "formula/keyword.h"
#include "platform/video.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox {

namespace {

// The values `show_justify` is tested against once DETJUST has run for the fetched cell.
constexpr int16_t kCentre = 1;
constexpr int16_t kRight = 2;
constexpr int16_t kLeft = 3;

// The longest text one cell puts on a line: a screen width and a little.
constexpr int kLineMax = pc::VideoMemory::kMaxColumns + 8;

// A shown text of at most kLineMax characters, built on the stack.
class Text {
 public:
  // Characters past `kLineMax` are dropped silently, so `n_` stays within the buffer and a long
  // cell text can be appended unchecked.
  void push(char c) {
    if (n_ < kLineMax) c_[n_++] = c;
  }
  void append(std::string_view s) {
    for (char c : s) push(c);
  }
  void blanks(int count) {
    for (int i = 0; i < count; ++i) push(' ');
  }
  // Pads with blanks or cuts to exactly `count` characters.
  void fit(int count) {
    // The limits come before the loop because it writes to the buffer directly, without the bound
    // that `push` applies.
    if (count > kLineMax) count = kLineMax;
    if (count < 0) count = 0;
    while (n_ < count) c_[n_++] = ' ';
    n_ = count;
  }
  int size() const { return n_; }
  const char* data() const { return c_; }
  char& operator[](int i) { return c_[i]; }
  std::string_view view() const { return {c_, static_cast<size_t>(n_)}; }

 private:
  // Not initialised; just the first `n_` characters have a meaning.
  char c_[kLineMax];
  int n_ = 0;
};

// Columns outside 1 to 255 and negative widths count as 0, so callers can add up widths without
// testing each column.
int width_of(const State& st, int c) {
  if (c < 1 || c > 255) return 0;
  return std::max<int>(0, st.col_width[static_cast<size_t>(c)]);
}

// Sized from `top_row` alone, so the cells of every line, frozen title rows included, start at the
// same screen column.
int border_width(const State& st) {
  return row_border_width(st.top_row);
}

// `title_col1` 0 means no frozen columns; otherwise the range covers `title_cols` columns from
// there.
bool is_title_col(const State& st, int c) {
  return st.title_col1 != 0 && c >= st.title_col1 && c < st.title_col1 + st.title_cols;
}

bool is_title_row(const State& st, int r) {
  return st.title_row1 != 0 && r >= st.title_row1 && r < st.title_row1 + st.title_rows;
}

// The screen line of row r, 0 when it is not in the window. A row above
// `top_row` is shown only when it is one of the frozen title rows.
int row_line(const State& st, int r) {
  int line;
  if (st.title_row1 != 0 && r < st.top_row) {
    if (!is_title_row(st, r)) return 0;
    line = r - st.title_row1 + st.sheet_top_line + 1;
  } else {
    line = r - st.top_row + st.sheet_top_line + st.title_rows + 1;
  }
  if (line < st.sheet_top_line + 1 || line > st.sheet_top_line + st.title_rows + st.window_rows)
    return 0;
  return line;
}

// The screen column where cell c starts, 0 when its column is not shown.
int cell_x(const State& st, int c) {
  int x = border_width(st) + 1;
  // A frozen column keeps its place at the left edge whatever `left_col` is. With a border of 5
  // and frozen columns 1 and 2, each 9 wide, column 2 starts at 6 + 9 = 15 and the column at
  // `left_col` at 6 + 18 = 24.
  if (is_title_col(st, c)) {
    for (int k = st.title_col1; k < c; ++k) x += width_of(st, k);
    return x;
  }
  if (c < st.left_col || c > st.right_col) return 0;
  if (st.title_col1 != 0)
    for (int k = st.title_col1; k < st.title_col1 + st.title_cols; ++k) x += width_of(st, k);
  for (int k = st.left_col; k < c; ++k) x += width_of(st, k);
  return x;
}

// Prints n characters at (line, col) in `attr`, cut at the last screen
// column.
void print(State& st, int line, int col, const char* p, int n, int16_t attr) {
  if (n <= 0 || col < 1 || col > st.screen_width) return;
  // On an 80-column screen, 10 characters from column 75 are cut to 80 - 75 + 1 = 6. Without the
  // cut the print position could run on past the line.
  if (col + n - 1 > st.screen_width) n = st.screen_width - col + 1;
  st.out_line = static_cast<int16_t>(line);
  st.out_col = static_cast<int16_t>(col);
  st.out_attr = attr;
  st.out_text.assign(p, static_cast<size_t>(n));
  PRTATTR(st);
}

// A count of 0 or less prints nothing, so callers pass computed differences such as `w - n`
// without testing them.
void print_blanks(State& st, int line, int col, int n, int16_t attr) {
  if (n <= 0 || col < 1 || col > st.screen_width) return;
  if (col + n - 1 > st.screen_width) n = st.screen_width - col + 1;
  st.out_line = static_cast<int16_t>(line);
  st.out_col = static_cast<int16_t>(col);
  st.out_attr = attr;
  st.out_text.assign(static_cast<size_t>(n), ' ');
  PRTATTR(st);
}

// Erases from (line, col) to the end of the line in the display colour.
void erase_rest(State& st, int line, int col) {
  // Cells that fill the line exactly leave the column one past the edge, 81 on an 80-column
  // screen, and then there is nothing to erase.
  if (col < 1 || col > st.screen_width) return;
  st.out_line = static_cast<int16_t>(line);
  st.out_col = static_cast<int16_t>(col);
  st.out_attr = st.display_color;
  ERASEOL(st);
}

// Matches at the start of the text and ignores the case of the letters a to z, so "keyword("
// counts too.
bool keyword_text(const std::string& t) {
  static constexpr std::string_view word = "KEYWORD(";
  if (t.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = t[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

// A style other than 1 or 2 gets the third colour; `show_number` has checked the range 1 to 3
// before it calls this.
int16_t graph_colour(const State& st, int style) {
  return style == 1 ? st.graph1_color : style == 2 ? st.graph2_color : st.graph3_color;
}

char graph_char(const State& st, int style) {
  const int16_t code = style == 1   ? st.graph1_screen
                       : style == 2 ? st.graph2_screen
                                    : st.graph3_screen;
  return static_cast<char>(code & 0xFF);
}

// Left-justified text with spill-over into the empty cells to the right.
void show_left(State& st, int16_t c, int16_t r, bool lit, int line, int x, int w, const Text& shown,
               bool formulas) {
  int room = w;
  // With frozen columns on the screen a text stays within its own width.
  if (st.title_col1 == 0) {
    // Takes in whole empty columns until the text fits. A text of 20 characters in a column 9
    // wide, with empty neighbours also 9 wide, gets a room of 18 and then 27, and `overflow_used`
    // ends at 18. Any index entry stops it, even that of a cell that shows nothing.
    for (int k = c + 1; shown.size() > room && k <= st.right_col && k <= 255; ++k) {
      if (index_entry(st, static_cast<int16_t>(k), r) != 0) break;
      const int wk = width_of(st, k);
      // Keeps `room` within the capacity of `Text`; the prints below read `room` characters from
      // the buffer.
      if (room + wk > kLineMax) break;
      room += wk;
      st.overflow_used = static_cast<int16_t>(st.overflow_used + wk);
    }
  }
  Text t = shown;
  t.fit(room);
  const bool prot = st.cell_protected == 1;
  const bool cursor_cell = lit || (c == st.cursor_col && r == st.cursor_row);
  // The cursor's cell is printed apart from its spill-over, so the highlight or the protected
  // colour covers its own `w` columns while the spilled part keeps the display colour.
  if (cursor_cell) {
    if (formulas && prot) {
      // The first character here is the "P" that marks a protected cell. It takes the opposite
      // colour to the highlight, so it stands out whether the cell is lit or not.
      print(st, line, x, t.data(), 1, lit ? st.display_color : st.cursor_color);
      print(st, line, x + 1, t.data() + 1, w - 1, lit ? st.cursor_color : st.protect_color);
    } else {
      print(st, line, x, t.data(), w,
            lit    ? st.cursor_color
            : prot ? st.protect_color
                   : st.display_color);
    }
    // Without a spill-over the count is 0 and `print` does nothing.
    print(st, line, x + w, t.data() + w, room - w, st.display_color);
  } else if (formulas && prot) {
    print(st, line, x, t.data(), 1, st.cursor_color);
    print(st, line, x + 1, t.data() + 1, room - 1, st.display_color);
  } else {
    print(st, line, x, t.data(), room, prot ? st.protect_color : st.display_color);
  }
}

// A text cell right-justified or centred: its last w characters, no
// spill-over.
void show_placed_text(State& st, int line, int x, int w, std::string_view s, int16_t colour) {
  if (static_cast<int>(s.size()) > w) s = s.substr(s.size() - static_cast<size_t>(w));
  const int n = static_cast<int>(s.size());
  Text t;
  // When the blanks cannot be shared evenly the extra one goes to the right: 4 characters in a
  // width of 9 get 2 blanks before them, and `fit` adds 3 after.
  t.blanks(st.show_justify == kCentre ? (w - n) / 2 : w - n);
  t.append(s);
  t.fit(w);
  print(st, line, x, t.data(), w, colour);
}

// A formatted number (or bar) in `out_text`.
void show_number(State& st, bool lit, int line, int x, int w) {
  Text t;
  // Copied first because `print` and `print_blanks` reuse `out_text` for what they print.
  t.append(st.out_text);
  int n = t.size();
  const bool prot = st.cell_protected == 1;
  int16_t colour = prot ? st.protect_color : st.display_color;
  const int style = st.bar_style;
  // Styles 1 to 3 mean the text is a bar: its length is kept and each character is replaced by the
  // style's graph character.
  if (style >= 1 && style <= 3) {
    colour = graph_colour(st, style);
    const char bar = graph_char(st, style);
    for (int i = 0; i < n; ++i) t[i] = bar;
    // A bar too long for the cell keeps w - 1 characters and an arrow at the cut end: in a width
    // of 5, "<" and 4 bar characters when right-justified, otherwise 4 bar characters and ">".
    // Setting `n` to `w` then keeps it out of the overflow case below.
    if (n > w) {
      Text cut;
      if (st.show_justify == kRight) {
        cut.push('<');
        cut.append(t.view().substr(0, static_cast<size_t>(w - 1)));
      } else {
        cut.append(t.view().substr(0, static_cast<size_t>(w - 1)));
        cut.push('>');
      }
      t = cut;
      // An unlit bar is printed apart from its blanks, so that the graph colour does not run over
      // the empty part of the cell. Lit and centred bars take the common path below and are
      // printed in one colour.
      n = w;
    } else if (!lit && st.show_justify == kLeft) {
      print(st, line, x, t.data(), n, colour);
      print_blanks(st, line, x + n, w - n, st.display_color);
      return;
    } else if (!lit && st.show_justify == kRight) {
      print_blanks(st, line, x, w - n, st.display_color);
      print(st, line, x + w - n, t.data(), n, colour);
      return;
    }
  }
  if (lit) colour = st.cursor_color;
  Text placed;
  // A number that does not fit fills the cell with "<", since cut digits would read as a different
  // number. "ERROR" is cut instead: a width of 3 shows "ERR".
  if (n > w && t.view() != "ERROR") {
    for (int i = 0; i < w; ++i) placed.push('<');
  } else {
    if (n > w) n = w;
    const int lead = st.show_justify == kLeft     ? 0
                     : st.show_justify == kCentre ? (w - n) / 2
                                                  : w - n;
    placed.blanks(lead);
    placed.append(t.view().substr(0, static_cast<size_t>(n)));
    placed.fit(w);
  }
  print(st, line, x, placed.data(), w, colour);
}

// Draws the current cell, already fetched as (c, r), at (line, x).
void draw_fetched(State& st, int16_t c, int16_t r, bool lit, int line, int x) {
  // Has to run before anything is placed, since the helpers below read `show_justify`.
  DETJUST(st);
  int w = std::min(width_of(st, c), st.screen_width - 6);
  if (w < 0) w = 0;
  // `draw_width` and `overflow_used` tell `displine_body` how far the cell reached, so both are
  // set before the first return, also for a column of width 0.
  st.draw_width = static_cast<int16_t>(w);
  st.overflow_used = 0;
  if (w == 0) return;
  const bool prot = st.cell_protected == 1;
  const int16_t blank_colour = lit ? st.cursor_color : prot ? st.protect_color : st.display_color;

  if (st.global_formulas == 1) {
    Text shown;
    // The prefix characters count towards the length, and `spills` has to measure the same text:
    // "P" for a protected cell, a quote before a text, the decoded form of a formula.
    if (prot) shown.push('P');
    if (st.cell_type == celltype::formula) {
      // DECODE works on `work_text`, so the cell's own text is left as it was fetched.
      st.work_text = st.cell_text;
      DECODE(st);
      shown.append(st.work_text);
    } else {
      if (st.cell_type == celltype::text) shown.push('"');
      shown.append(st.cell_text);
    }
    show_left(st, c, r, lit, line, x, w, shown, true);
    return;
  }
  // Hidden cells and types outside the range are blanked in the cell's colour, so the cursor can
  // still be seen on them.
  if (st.cell_hide == 2 || st.cell_hide == 3 || st.cell_type < celltype::formula ||
      st.cell_type > celltype::text) {
    print_blanks(st, line, x, w, blank_colour);
    return;
  }
  if (st.cell_type != celltype::text) {
    BUILDNUM(st);
    // The type is tested again because BUILDNUM can turn the current cell into a text, which is
    // then drawn by the text code below.
    if (st.cell_type != celltype::text) {
      show_number(st, lit, line, x, w);
      return;
    }
  }
  // Done before the text is measured, so that length and placing follow what KEYWORD leaves in
  // `cell_text`.
  if (keyword_text(st.cell_text)) KEYWORD(st);
  if (st.show_justify == kLeft) {
    Text shown;
    shown.append(st.cell_text);
    show_left(st, c, r, lit, line, x, w, shown, false);
  } else {
    show_placed_text(st, line, x, w, st.cell_text, blank_colour);
  }
}

void inplace_body(State& st, int16_t c, int16_t r, bool lit) {
  // The lit cell is recorded even when it turns out not to be on the screen; `draw_cell` compares
  // these fields with the cursor to decide on the highlight.
  if (lit) {
    st.lit_col = c;
    st.lit_row = r;
  }
  st.overflow_used = 0;
  const int line = row_line(st, r);
  const int x = cell_x(st, c);
  if (line == 0 || x == 0) return;
  RETRIEVE(st, c, r);
  draw_fetched(st, c, r, lit, line, x);
}

// True when the fetched cell k shows more than its width, so that its text
// may cover the cells to its right.
bool spills(State& st, int k) {
  // Measures the text the way `draw_fetched` builds it, without printing. It works on the current
  // cell, so RETRIEVE must come first, and it may change `work_text` and `show_justify`.
  const int w = width_of(st, k);
  if (st.global_formulas == 1) {
    int n;
    if (st.cell_type == celltype::formula) {
      st.work_text = st.cell_text;
      DECODE(st);
      n = static_cast<int>(st.work_text.size());
    } else {
      n = static_cast<int>(st.cell_text.size()) + (st.cell_type == celltype::text ? 1 : 0);
    }
    if (st.cell_protected == 1) ++n;
    return n > w;
  }
  if (st.cell_type != celltype::text) return false;
  DETJUST(st);
  return st.show_justify == kLeft && static_cast<int>(st.cell_text.size()) > w;
}

void dispcell_body(State& st, int16_t c, int16_t r, bool lit) {
  // Covers the scrolling part of the window; frozen title cells outside it are reached through
  // `inplace_body`.
  if (c < st.left_col || c > st.right_col || r < st.top_row || r > st.top_row + st.window_rows - 1)
    return;
  inplace_body(st, c, r, lit);
  // An unlit cell in the cursor's row is finished here; the search for a covering text is made for
  // a lit cell or for another row.
  if (!lit && st.cursor_row == r) return;
  // A spill-over stops before any cell with an index entry, so only an
  // empty cell can have been covered.
  if (index_entry(st, c, r) != 0) return;
  // Drawing an empty cell blanks any text that ran across it, so the cell that text belongs to is
  // looked for to the left and drawn again. If column 2 spills over 3 and 4, drawing column 4 ends
  // with a redraw of column 2.
  for (int k = c - 1; k >= st.left_col && k >= 1; --k) {
    const CellEntry e = index_entry(st, static_cast<int16_t>(k), r);
    if (e == 0) continue;
    // Outside show-formulas mode only text cells spill, and text cells have
    // negative index entries.
    if (st.global_formulas != 1 && e > 0) continue;
    RETRIEVE(st, static_cast<int16_t>(k), r);
    if (!spills(st, k)) continue;
    inplace_body(st, static_cast<int16_t>(k), r, false);
    // The redrawn text has just covered the highlight, so the lit cell is drawn a second time, on
    // top.
    if (lit) inplace_body(st, c, r, true);
    return;
  }
}

void row_label(State& st, int line, int16_t r) {
  const int bw = border_width(st);
  if (st.border_on == 0) {
    print_blanks(st, line, 1, bw, st.display_color);
    return;
  }
  char digits[8];
  int n = 0;
  int v = r;
  // The digits come out last first: 120 is stored as "021" and turned round when it is pushed into
  // `t`. The loop runs at least once, so 0 would still give a digit.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0 && n < 8);
  Text t;
  while (n > 0) t.push(digits[--n]);
  t.fit(bw);
  print(st, line, 1, t.data(), bw, st.border_color);
}

void displine_body(State& st, int16_t r) {
  const int line = row_line(st, r);
  if (line == 0) return;
  if (st.redraw_pending != 0 && r != st.cursor_row) {
    if (line < st.redraw_pending) return;
    if (line == st.redraw_pending + 1) st.redraw_pending = static_cast<int16_t>(line);
  }
  CURSOFF(st);
  // Window lines past the last row of the sheet are blanked from column 1, row number included.
  if (r < 1 || r > st.max_rows) {
    erase_rest(st, line, 1);
    return;
  }
  row_label(st, line, r);
  // `x` is the screen column reached by printing and `gap` the blanks still owed before the next
  // cell, so a run of empty columns goes out in one print.
  int x = border_width(st) + 1;
  int gap = 0;
  auto visit = [&](int c) {
    const int wc = width_of(st, c);
    const int16_t col = static_cast<int16_t>(c);
    if (index_entry(st, col, r) != 0) {
      RETRIEVE(st, col, r);
      if (st.cell_type != celltype::empty || st.cell_protected == 1) {
        // Keeps `x` from moving back into text already printed.
        if (gap < 0) gap = 0;
        print_blanks(st, line, x, gap, st.display_color);
        x += gap;
        draw_fetched(st, col, r, false, line, x);
        // The screen column reached is the end of what was printed; the
        // gap runs to the next column's start (negative while a spill-over
        // covers it). A cell drawn narrower than its column leaves the
        // rest of the column to the gap, so it is blanked too.
        const int printed_end = x + st.draw_width + st.overflow_used;
        gap = x + wc - printed_end;
        x = printed_end;
        return;
      }
    }
    // Empty columns under a spill-over pay off the negative gap. A text at x 6, 9 wide with 18
    // columns of overflow, leaves x at 33 and the gap at 15 - 33 = -18; the two covered columns of
    // 9 bring it to 0, so the next cell starts at 33.
    gap += wc;
  };
  if (st.title_col1 != 0)
    for (int c = st.title_col1; c < st.title_col1 + st.title_cols && c <= 255; ++c) visit(c);
  for (int c = std::max<int>(st.left_col, 1); c <= st.right_col && c <= 255; ++c) visit(c);
  // The last gap is not printed on its own; erasing from `x` blanks it together with the rest of
  // the line.
  erase_rest(st, line, x);
}

// The column's label centred in its width, at screen column x.
void column_label(State& st, int c, int x) {
  const int w = width_of(st, c);
  if (w == 0) return;
  char label[2];
  int len;
  // Columns past 26 get two letters: 28 gives 28 / 26 = 1 and remainder 2, "AB". A remainder of 0
  // has no letter, so 52 first gives "B" and "@" and is corrected to "AZ".
  if (c <= 26) {
    label[0] = static_cast<char>(64 + c);
    len = 1;
  } else {
    label[0] = static_cast<char>(64 + c / 26);
    label[1] = static_cast<char>(64 + c % 26);
    if (c % 26 == 0) {
      --label[0];
      label[1] = 'Z';
    }
    len = 2;
  }
  // A column one character wide has room for just the last letter.
  if (w == 1 && len == 2) {
    label[0] = label[1];
    len = 1;
  }
  int lead;
  int trail;
  // A column wider than the rest of the line is centred in what can be seen of it. At x 6 on an
  // 80-column screen the lead is (80 - 6) / 2 = 37 and the trail 80 - 37 - 6 = 37.
  if (w > st.screen_width - 5) {
    lead = (st.screen_width - x) / 2;
    trail = st.screen_width - lead - x;
  } else {
    lead = (w - len) / 2;
    trail = w - lead - len;
  }
  lead = std::max(lead, 0);
  trail = std::max(trail, 0);
  Text t;
  t.blanks(lead);
  // With the border off, blanks of the same length still overwrite a label printed earlier.
  if (st.border_on == 1)
    t.append(std::string_view(label, static_cast<size_t>(len)));
  else
    t.blanks(len);
  t.blanks(trail);
  print(st, st.sheet_top_line, x, t.data(), t.size(),
        st.border_on == 1 ? st.border_color : st.display_color);
}

// Besides printing the labels this sets `right_col`, so it has to run again after a change of
// `left_col` or of a column width, before rows or cells are drawn.
void border_body(State& st) {
  CURSOFF(st);
  const int bw = border_width(st);
  print_blanks(st, st.sheet_top_line, 1, bw,
               st.border_on == 1 ? st.border_color : st.display_color);
  int x = bw + 1;
  if (st.title_col1 != 0) {
    for (int c = st.title_col1; c < st.title_col1 + st.title_cols && c <= 255; ++c) {
      column_label(st, c, x);
      x += width_of(st, c);
    }
  }
  const int first = std::max<int>(st.left_col, 1);
  for (int c = first;; ++c) {
    // The first column is accepted at any width, so the window holds at least one. After that a
    // column must fit whole: with a border of 5, 80 screen columns and widths of 9, the starts run
    // 6, 15 and so on to 69, and 78 + 9 = 87 is over 81, so 8 columns are shown.
    if (c > first && (c > st.max_cols || c > 255 || x + width_of(st, c) > st.screen_width + 1)) {
      erase_rest(st, st.sheet_top_line, x);
      st.right_col = static_cast<int16_t>(c - 1);
      st.border_drawn = 1;
      return;
    }
    column_label(st, c, x);
    x += width_of(st, c);
  }
}

// Polls the keyboard between lines; true when the drawing must stop.
bool interrupted(State& st) {
  // A pending error stops the drawing without polling the keyboard.
  if (st.err_code != 0) return true;
  KEYPOLL(st);
  return st.key_waiting == 1;
}

void screen_body(State& st) {
  // A redraw starts at 1 when none is pending. A stopped one is resumed, unless the window has
  // moved since: the lines already drawn would then show the wrong rows, and the mark goes back to
  // 1.
  if (st.redraw_pending == 0) {
    st.redraw_pending = 1;
  } else if (st.redraw_pending > 1 &&
             (st.redraw_from_top_row != st.top_row || st.redraw_from_left_col != st.left_col)) {
    st.redraw_pending = 1;
  }
  st.redraw_from_top_row = st.top_row;
  st.redraw_from_left_col = st.left_col;
  if (st.border_drawn == 0) border_body(st);
  // The cursor's row goes first, so it is current even if a key stops the rest.
  displine_body(st, st.cursor_row);
  if (interrupted(st)) return;
  // Has to follow the row, because `displine_body` draws each of its cells unlit.
  dispcell_body(st, st.cursor_col, st.cursor_row, true);
  if (st.title_row1 != 0) {
    for (int r = st.title_row1; r < st.title_row1 + st.title_rows; ++r) {
      displine_body(st, static_cast<int16_t>(r));
      if (interrupted(st)) return;
    }
  }
  for (int r = st.top_row; r < st.top_row + st.window_rows; ++r) {
    if (r == st.cursor_row) continue;
    displine_body(st, static_cast<int16_t>(r));
    if (interrupted(st)) return;
  }
  // Reached when no line was interrupted. The early returns above leave `redraw_pending` set,
  // which lets the next call carry on.
  show_address(st, st.cursor_col, st.cursor_row);
  st.redraw_pending = 0;
}

void move_band(State& st, bool down) {
  pc::VideoMemory& v = st.pc->video;
  // The band runs from `out_line` to `scroll_bottom`, limited to the screen; a band of a single
  // line has nothing to move.
  const int top = std::max<int>(st.out_line, 1);
  const int bottom = std::min<int>(st.scroll_bottom, v.lines());
  if (top >= bottom) return;
  if (st.display_method == 1) {
    const int cols = std::min<int>(st.screen_width, v.columns());
    if (down) {
      // Goes from the bottom up so that each line is read before it is overwritten; the other
      // direction would repeat the top line all the way down. The top line keeps its old contents
      // for the caller to redraw.
      for (int l = bottom; l > top; --l)
        for (int c = 1; c <= cols; ++c) v.put(l, c, v.at(l - 1, c));
    } else {
      // The mirror case: moving up has to start at the top for the same reason, and leaves the
      // bottom line as it was.
      for (int l = top; l < bottom; ++l)
        for (int c = 1; c <= cols; ++c) v.put(l, c, v.at(l + 1, c));
    }
    return;
  }
  // The display services get a right edge of 40 on a narrow screen and of at least 80 otherwise.
  const int right = st.screen_width <= 40 ? 40 : std::max<int>(80, st.screen_width);
  const auto attr = static_cast<uint8_t>(st.display_color & 0xFF);
  if (down)
    v.scroll_down(top, bottom, 1, right, attr);
  else
    v.scroll_up(top, bottom, 1, right, attr);
}

}  // namespace

// The bodies call one another directly, not through these entry points, so a single trap covers a
// whole drawing.
void SCREEN(State& st) {
  trapped(st, [&] { screen_body(st); });
}

void BORDER(State& st) {
  trapped(st, [&] { border_body(st); });
}

// A pending redraw applies here too: a row above the line it has reached is skipped, unless it is
// the cursor's.
void DISPLINE(State& st, int16_t row) {
  trapped(st, [&] { displine_body(st, row); });
}

void DISPCELL(State& st, int16_t col, int16_t row, int16_t lit) {
  trapped(st, [&] { dispcell_body(st, col, row, lit == 1); });
}

// Also draws frozen title cells, but does not restore a text from the left that ran across the
// cell.
void DISPCELL_INPLACE(State& st, int16_t col, int16_t row, int16_t lit) {
  trapped(st, [&] { inplace_body(st, col, row, lit == 1); });
}

void DELLINE(State& st) {
  trapped(st, [&] { move_band(st, false); });
}

void INSLINE(State& st) {
  trapped(st, [&] { move_band(st, true); });
}

namespace display {

namespace {

// The screen cells a drawing wrote are compared as bytes.
static_assert(std::has_unique_object_representations_v<pc::VideoCell>);

// The settings a number's drawing depends on, besides its record and its
// place.
WorksheetCellDrawer::Settings drawing_settings(const State& st, int width) {
  // Every setting that changes how a number looks must be listed, or `draw_cell` would take an
  // outdated picture for a current one.
  return {st.glob_commas,     st.glob_decimals,
          st.glob_dollar,     st.glob_bargraph,
          st.glob_justify,    st.glob_parens,
          st.glob_percent,    st.glob_zero_blank,
          st.bracket_open,    st.bracket_close,
          st.screen_width,    st.display_color,
          st.cursor_color,    st.protect_color,
          st.graph1_screen,   st.graph2_screen,
          st.graph3_screen,   st.graph1_color,
          st.graph2_color,    st.graph3_color,
          st.cursor_col,      st.cursor_row,
          st.global_formulas, st.display_method,
          st.recolour_only,   static_cast<int16_t>(width)};
}

}  // namespace

void WorksheetCellDrawer::draw_cell(State& st, int16_t col, int16_t row) {
  if (st.pc == nullptr) return;
  // Highlighted when the cursor is on the cell and it was also the last one drawn lit; a cell in
  // the frozen titles is drawn plain.
  const bool lit = col == st.cursor_col && row == st.cursor_row && col == st.lit_col &&
                   row == st.lit_row && !is_title_col(st, col) && !is_title_row(st, row);
  pc::VideoMemory& v = st.pc->video;
  const int line = row_line(st, row);
  const int x = line != 0 ? cell_x(st, col) : 0;
  const int width = std::min(width_of(st, col), st.screen_width - 6);
  // Cells are numbered row by row: with `index_cols` 10, row 3 and column 4 give 2 * 10 + 3 = 23.
  // A row or column below 1 would wrap round here, so `pos` is used after `known` has checked
  // both.
  const size_t pos = static_cast<size_t>(row - 1) * static_cast<size_t>(st.index_cols) +
                     static_cast<size_t>(col - 1);
  // The record of earlier drawings is used just where the result can be read back and compared: a
  // cell fully on the screen, with a nonzero change count, written straight into video memory in
  // full colour and not showing formulas.
  const bool known = line >= 1 && x >= 1 && width > 0 && v.span(line, x, width) != nullptr &&
                     col >= 1 && row >= 1 && col <= st.index_cols && pos < st.cell_index.size() &&
                     pos < st.cell_changes.size() && st.cell_changes[pos] != 0 &&
                     st.display_method == 1 && st.screen_width > 40 && st.recolour_only == 0 &&
                     st.global_formulas != 1;
  const size_t slot = known ? static_cast<size_t>(line - 1) * pc::VideoMemory::kMaxColumns +
                                  static_cast<size_t>(x - 1)
                            : 0;
  if (known) {
    const Settings now = drawing_settings(st, width);
    // A new id makes all the stored drawings outdated at once, without a pass over them.
    if (now != settings_) {
      settings_ = now;
      ++settings_id_;
    }
    if (drawn_.empty()) {
      drawn_.resize(static_cast<size_t>(pc::VideoMemory::kMaxLines) * pc::VideoMemory::kMaxColumns);
      wrote_.resize(drawn_.size());
    }
    // Drawing is skipped when the cell, its change count, the epoch and the settings all agree and
    // the screen still holds the cells written last time. The byte comparison catches anything
    // printed over the place since.
    const Drawn& d = drawn_[slot];
    if (d.col == col && d.row == row && d.lit == lit && d.width == width &&
        d.change == st.cell_changes[pos] && d.epoch == st.change_epoch &&
        d.settings == settings_id_ &&
        std::memcmp(wrote_.data() + slot, v.span(line, x, width),
                    static_cast<size_t>(width) * sizeof(pc::VideoCell)) == 0)
      return;
  }
  DISPCELL_INPLACE(st, col, row, lit ? 1 : 0);
  if (!known) return;
  Drawn& d = drawn_[slot];
  // Only a number drawn within its own column is kept: a text may spill
  // over its neighbours, a keyword shows the clock, and the error may show
  // the text of the cell its code names, which can change while its own
  // record does not.
  const bool number = st.cell_type == celltype::formula || st.cell_type == celltype::number;
  if (!number || st.cell_value.is_error_marker() || st.overflow_used != 0 ||
      st.draw_width != width) {
    // The old record is dropped, since the screen no longer shows what it describes.
    d = Drawn{};
    return;
  }
  d = Drawn{
      col,         row, static_cast<int16_t>(width), lit, st.cell_changes[pos], st.change_epoch,
      settings_id_};
  // Kept as read back from the screen, so the next comparison is made against what the drawing
  // really left there.
  const pc::VideoCell* shown = v.span(line, x, width);
  std::copy(shown, shown + width, wrote_.begin() + static_cast<std::ptrdiff_t>(slot));
}

ShownCells WorksheetCellDrawer::shown(const State& st) const {
  if (st.pc == nullptr) return ShownCells::none();
  ShownCells s;
  s.col1 = st.left_col;
  s.col2 = st.right_col;
  s.row1 = st.top_row;
  // The ends are inclusive: `top_row` 10 with 20 window rows gives 29. The title ranges are filled
  // in just when titles are frozen.
  s.row2 = static_cast<int16_t>(st.top_row + st.window_rows - 1);
  if (st.title_col1 != 0) {
    s.title_col1 = st.title_col1;
    s.title_col2 = static_cast<int16_t>(st.title_col1 + st.title_cols - 1);
  }
  if (st.title_row1 != 0) {
    s.title_row1 = st.title_row1;
    s.title_row2 = static_cast<int16_t>(st.title_row1 + st.title_rows - 1);
  }
  return s;
}

}  // namespace display

}  // namespace mox
