/*
 * Draws text, blanks and the cursor into the platform's video memory from shared fields:
 * `out_line`, `out_col`, `out_attr` and `out_text`. The colour entries set `out_attr` and pass on
 * to `PRTATTR`, which writes the text and moves `out_col` past it, so consecutive prints join up.
 * `ERASEOL` and `CLRSCRN` send runs of blanks down the same path and therefore overwrite
 * `out_text` and `out_attr`. Releasing frozen titles and turning bracketed codes into key bytes
 * are also done here.
 */
#include "console/screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "console/error.h"

namespace mox {

namespace {

pc::VideoMemory& video(State& st) {
  return st.pc->video;
}

// Keeps the low 8 bits, so 256 becomes 0, a colour that `PRTATTR` writes one character at a time.
uint8_t attr_byte(int16_t attr) {
  return static_cast<uint8_t>(attr & 0xFF);
}

// The numeric value of a bracket's contents, read the way a decimal number
// is read from text: blanks are ignored, then an optional sign, digits, an
// optional point with digits and an optional exponent; reading stops at the
// first character that does not fit, and a text without digits is 0.
double bracket_value(const std::string& text) {
  // Blanks go first, so "1 3" reads as 13; "-1.5E2" gives -150.
  std::string s;
  for (char c : text)
    if (c != ' ' && c != '\t') s += c;
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  double v = 0;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i++] - '0');
    digits = true;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      v += (s[i++] - '0') * scale;
      scale /= 10;
      digits = true;
    }
  }
  if (!digits) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    bool exp_negative = false;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp_negative = s[j++] == '-';
    int e = 0;
    bool exp_digits = false;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      // Growth stops once `e` reaches 1000, so 9999 is the largest value and a long run of digits
      // cannot overflow the int.
      if (e < 1000) e = e * 10 + (s[j] - '0');
      ++j;
      exp_digits = true;
    }
    // Zero stays zero whatever the exponent: 0 times the infinity a huge
    // exponent gives would not be a number at all.
    if (exp_digits && v != 0) v *= std::pow(10.0, exp_negative ? -e : e);
  }
  return negative ? -v : v;
}

// Blanks on the current line from column 1 in the given colour.
void blanks(State& st, int count, int16_t attr) {
  // Printing starts at `out_col`; a count of 0 occurs when the border already fills the line.
  if (count <= 0) return;
  st.out_attr = attr;
  st.out_text.assign(static_cast<size_t>(count), ' ');
  PRTATTR(st);
}

// The colour entries share one body: set the colour, then print.
void print_in(State& st, int16_t colour) {
  st.out_attr = colour;
  PRTATTR(st);
}

}  // namespace

void POSCURSR(State& st, int16_t at_line, int16_t at_col) {
  st.out_line = at_line;
  st.out_col = at_col;
  int line = at_line;
  int col = at_col;
  // Column 260 becomes column 180 of the next line for the hardware cursor only; `out_line` and
  // `out_col` keep the values passed in.
  if (col > 256) {
    col -= 80;
    ++line;
  }
  video(st).set_cursor(line, col);
}

void CURSOFF(State& st) {
  // A start line of 32 sets the bit that hides the cursor on PC video hardware.
  video(st).set_cursor_shape(32, 32);
}

void CURSON(State& st) {
  video(st).set_cursor_shape(st.insert_mode == 1 ? 2 : st.cursor_start, st.cursor_end);
}

void PRTATTR(State& st) {
  trapped(st, [&] {
    const std::string& text = st.out_text;
    if (text.empty()) return;
    pc::VideoMemory& v = video(st);
    const uint8_t attr = attr_byte(st.out_attr);
    const int line = st.out_line;
    const int col = st.out_col;
    if (st.display_method == 1 && st.recolour_only == 0 && attr != 0) {
      if (st.screen_width > 40)
        v.write_string_direct(text, line, col, attr);
      else
        v.write_string_bios(text, line, col, attr, 40);
    } else if (st.display_method == 2 && st.recolour_only == 0 && attr != 0) {
      v.write_string_bios(text, line, col, attr, st.screen_width > 40 ? 80 : 40);
    } else if (st.recolour_only == 1) {
      // Passes character 0 instead of the text, whose length alone decides how many cells are
      // visited.
      for (size_t i = 0; i < text.size(); ++i) {
        v.set_cursor(line, col + static_cast<int>(i));
        v.write_char(0, attr);
      }
    } else {
      for (size_t i = 0; i < text.size(); ++i) {
        v.set_cursor(line, col + static_cast<int>(i));
        v.write_char(static_cast<uint8_t>(text[i]), attr);
      }
    }
    // Five characters printed at column 7 leave `out_col` at 12. `CLRSCRN` and `show_answer_path`
    // rely on this step to continue behind the text.
    st.out_col = static_cast<int16_t>(st.out_col + static_cast<int>(text.size()));
  });
}

void PRTSCRN(State& st, int16_t line, int16_t col, std::string_view text) {
  st.out_line = line;
  st.out_col = col;
  st.out_text = std::string(text);
  print_in(st, st.display_color);
}
void PRTMSG(State& st) {
  print_in(st, st.message_color);
}
void PRTENTRY(State& st) {
  print_in(st, st.entry_color);
}
void print_entry_at(State& st, int16_t col, std::string_view text) {
  st.out_line = st.entry_line;
  st.out_col = col;
  st.out_text = std::string(text);
  PRTENTRY(st);
  st.entry_dirty = 1;
}

// Counts the characters of the cell name, one or two for the column plus the digits of the row,
// and returns how many exceed five. Column 28, row 1234 makes 2 + 4 = 6, so the shift is 1; a row
// below 1 counts as one digit.
int16_t entry_shift(const State& st) {
  int length = st.cursor_col > 26 ? 2 : 1;
  for (int row = std::max<int>(st.cursor_row, 1); row > 0; row /= 10) ++length;
  return static_cast<int16_t>(std::max(0, length - 5));
}

int16_t entry_col(const State& st, int col) {
  return static_cast<int16_t>(col + entry_shift(st));
}

void show_answer_path(State& st) {
  std::string path = "/";
  // Parameters are read from index 1 up to the one before `cmd_param_next`, limited to the array's
  // last index.
  const int last = std::min<int>(st.cmd_param_next - 1, static_cast<int>(st.cmd_params.size()) - 1);
  for (int i = 1; i <= last; ++i) {
    if (!st.cmd_params[i].empty()) path += st.cmd_params[i] + ",";
  }
  print_entry_at(st, entry_col(st, 7), path);
  ERASEOL(st);
  // `ERASEOL` puts `out_col` back where it began, so the edit starts right behind the last comma.
  st.edit_col = st.out_col;
}

void PRTBORDR(State& st) {
  print_in(st, st.border_color);
}
void PRTPROT(State& st) {
  print_in(st, st.protect_color);
}

void ERASEOL(State& st) {
  // The count includes the current column: width 80 at column 7 gives 74 blanks.
  const int n = st.screen_width - st.out_col + 1;
  if (n < 1) return;
  CURSOFF(st);
  if (st.out_line == st.sheet_top_line) st.out_attr = st.display_color;
  if (st.out_line == st.status_line || st.out_line == st.status_line + 1)
    st.out_attr = st.message_color;
  // Tested last, so the entry colour wins should the line numbers coincide; the caller's
  // `out_attr` survives only on lines none of these tests match.
  if (st.out_line == st.entry_line) st.out_attr = st.entry_color;
  const int16_t start = st.out_col;
  st.out_text.assign(static_cast<size_t>(n), ' ');
  PRTATTR(st);
  // `PRTATTR` has moved `out_col` past the edge; this returns it and the cursor to the start of
  // the erased part.
  POSCURSR(st, st.out_line, start);
}

void CLRSCRN(State& st) {
  trapped(st, [&] {
    // Dividing by 16 takes the background half of the colour byte: 23 gives 1.
    video(st).set_border(st.display_color / 16);
    const int physical = st.screen_width == 40 ? 40 : 80;
    const int16_t edge = st.border_on == 0 ? st.display_color : st.border_color;
    for (int line = 1; line <= 25; ++line) {
      POSCURSR(st, static_cast<int16_t>(line), 1);
      if (st.clear_full == 1) {
        blanks(st, physical, st.out_attr);
      } else if (line == st.status_line || line == st.status_line + 1) {
        blanks(st, physical, st.message_color);
      } else if (line == st.entry_line) {
        blanks(st, physical, st.entry_color);
      } else if (line == st.sheet_top_line) {
        // A logical width beyond the physical one paints the border to the
        // physical edge and no further.
        const int border = st.screen_width < physical ? st.screen_width : physical;
        blanks(st, border, edge);
        blanks(st, physical - border, st.display_color);
      } else {
        // The first run leaves `out_col` at 4, where the second one continues to the physical
        // edge.
        blanks(st, 3, edge);
        blanks(st, physical - 3, st.display_color);
      }
    }
  });
  // These one-time switches are reset outside the trap, so they are cleared even after a trapped
  // error.
  st.recolour_only = 0;
  st.clear_full = 0;
}

void CLRTITLE(State& st) {
  trapped(st, [&] {
    // "V" releases only the columns and "H" only the rows; any other `input_buf` releases both.
    const bool columns_only = st.input_buf == "V";
    const bool rows_only = st.input_buf == "H";
    if (!columns_only) {
      if (st.title_row1 != 0) {
        st.top_row = st.title_row1;
        st.title_row1 = 0;
        // Must come before `title_rows` is zeroed: a window of 17 rows with 3 title rows grows
        // back to 20.
        st.window_rows = static_cast<int16_t>(st.window_rows + st.title_rows);
      }
      st.first_free_row = 1;
      st.title_rows = 0;
      st.redraw_pending = 1;
    }
    if (!rows_only) {
      if (st.title_col1 != 0) {
        st.left_col = st.title_col1;
        st.title_col1 = 0;
      }
      st.first_free_col = 1;
      st.title_cols = 0;
      st.redraw_pending = 1;
      st.border_drawn = 0;
    }
  });
}

// Replaces each bracketed number in place: "[13]" becomes the Enter character, and "[315]" becomes
// byte 0 followed by 59, the two-byte form in which the key queue holds extended keys. Without a
// closing bracket the rest stays as it is.
void STRING(State& st, std::string& text) {
  trapped(st, [&] {
    size_t p = 0;
    for (;;) {
      const size_t open = text.find('[', p);
      if (open == std::string::npos) return;
      const size_t close = text.find(']', open);
      if (close == std::string::npos) return;
      const double v = std::round(bracket_value(text.substr(open + 1, close - open - 1)));
      // Numbers above 511 stay in the text as typed, and the search goes on from their closing
      // bracket.
      if (v > 511) {
        p = close;
        continue;
      }
      // The trap around the loop reports this error, and replacements made before it remain in
      // `text`.
      if (v < 0) raise_error(err::illegal_function);
      const int code = static_cast<int>(v);
      std::string produced;
      if (code >= 256) {
        produced += '\0';
        produced += static_cast<char>(code - 256);
      } else {
        produced += static_cast<char>(code);
      }
      text = text.substr(0, open) + produced + text.substr(close + 1);
      p = open + 1;
    }
  });
}

void beep(State& st) {
  st.pc->bell();
}

}  // namespace mox
