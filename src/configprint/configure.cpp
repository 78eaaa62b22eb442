#include "configprint/configure.h"

#include <algorithm>
#include <array>
#include <string>

#include "configprint/config_parts.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "display/display.h"
#include "display/scrlines.h"
#include "shared/printers.h"
#include "store/cellstore.h"

namespace mox {

namespace config {

namespace {

constexpr int16_t msg_menu = 58;
constexpr int16_t msg_width = 59;
constexpr int16_t msg_height = 60;
constexpr int16_t msg_layout = 61;
constexpr int16_t msg_printer = 89;
constexpr int16_t msg_erase_sheet = 122;
constexpr int16_t msg_columns = 123;
constexpr int16_t msg_rows = 124;
constexpr int16_t msg_rows_large = 125;

// The number in a digit field: its digits, blanks ignored; an empty field
// reads as 0 and a number too long for any field as far above every limit.
int field_number(const std::string& text) {
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') continue;
    v = v * 10 + (c - '0');
    if (v > 1000000) return 1000000;
  }
  return static_cast<int>(v);
}

// The window and the border drawn again after the screen has been cleared.
void redraw_window(State& st) {
  CLRSCRN(st);
  st.border_drawn = 0;
  st.redraw_pending = 1;
  SCREEN(st);
}

void width(State& st) {
  entry_text(st, word_col, "Width,");
  st.msg_no = msg_width;
  const auto v = digit_field(st, 24, 3, st.screen_width, 40, 132);
  if (!v) return;
  st.screen_width = *v;
  fit_screen_to_terminal(st, 0, *v);
  // Modes 0 and 1 are the 40-column modes, 2 and 3 the wider ones; on this
  // display the choice is the width of the video memory: 40 columns, or the
  // width itself but at least the 80 of the wider modes.
  const bool narrow = st.screen_width <= 40;
  pc::VideoMemory& video = st.pc->video;
  video.set_mode(narrow ? 40 : std::max<int>(80, st.screen_width), st.screen_lines);
  if (st.cursor_quirk == 1) {
    st.cursor_start = narrow ? 6 : 11;
    st.cursor_end = narrow ? 7 : 12;
  }
  video.set_cursor_shape(st.cursor_start, st.cursor_end);
  redraw_window(st);
}

void height(State& st) {
  entry_text(st, word_col, "Height,");
  st.msg_no = msg_height;
  const auto v = digit_field(st, 25, 2, st.screen_lines, 7, 32);
  if (!v) return;
  st.screen_lines = *v;
  st.lines_setting = *v;
  fit_screen_to_terminal(st, *v, 0);
  pc::VideoMemory& video = st.pc->video;
  const int lines = st.screen_lines;
  if (video.lines() != lines) {
    const int shape_start = video.cursor_start(), shape_end = video.cursor_end();
    video.set_mode(video.columns(), lines);
    video.set_cursor_shape(shape_start, shape_end);
  }
  SCRLINES(st);
  st.left_col = st.top_row = 1;
  st.cursor_col = st.cursor_row = 1;
  st.lit_col = st.lit_row = 1;
  redraw_window(st);
}

void layout(State& st) {
  static constexpr std::array<const char*, 6> layouts = {"DME", "DEM", "MDE", "MED", "EDM", "EMD"};
  entry_text(st, word_col, "Layout,");
  st.input_buf = st.layout;
  st.input_buf.resize(3, ' ');
  for (;;) {
    st.msg_no = msg_layout;
    entry_text(st, 25, st.input_buf);
    KEYBOARD(st, st.entry_line, entry_col(st, 25));
    if (leaves_question(st.key_code)) return;
    if (std::find(layouts.begin(), layouts.end(), st.input_buf) != layouts.end()) break;
    beep(st);
  }
  st.layout = st.input_buf;
  SCRLINES(st);
  redraw_window(st);
}

// Asks whether the worksheet may be erased: true for Y.
bool may_erase_worksheet(State& st) {
  for (;;) {
    st.msg_no = msg_erase_sheet;
    erase_entry_from(st, 25);
    GETKEYUP(st);
    if (st.key_code == 'Y') return true;
    if (st.key_code == 'N' || leaves_question(st.key_code) || st.key_code == keys::enter)
      return false;
  }
}

// Leaving the lines question puts the old size back, so the worksheet size
// always matches the cell index: Esc or Ctrl-C returns to the menu,
// Backspace to the columns question.
void matrix(State& st, Moxtab3Vars& vars) {
  entry_text(st, word_col, "Matrix,");
  erase_entry_from(st, 25);
  if ((st.last_col > 1 || st.last_row > 1) && !may_erase_worksheet(st)) return;
  const int16_t old_cols = st.max_cols, old_rows = st.max_rows;
  for (;;) {
    st.msg_no = msg_columns;
    erase_entry_from(st, 25);
    const auto cols = digit_field(st, 25, 3, st.max_cols, 1, 255);
    if (!cols) return;
    st.max_cols = *cols;
    const std::string echo = std::to_string(*cols) + ",";
    entry_text(st, 25, echo);
    // The written worksheet offers the lines its 16384 cells allow (at most
    // 9999, the field's 4 digits) and takes no more; with MEMORY the field
    // has 5 digits and takes any number up to the most a worksheet has.
    const bool sized = st.memory_kb > 0;
    st.max_rows = static_cast<int16_t>(std::min(16384 / *cols, sized ? 16384 : 9999));
    st.msg_no = sized ? msg_rows_large : msg_rows;
    const auto rows = digit_field(st, static_cast<int16_t>(25 + echo.size()), sized ? 5 : 4,
                                  st.max_rows, 1, sized ? most_rows(st, *cols) : st.max_rows);
    if (rows) {
      st.max_rows = *rows;
      break;
    }
    st.max_cols = old_cols;
    st.max_rows = old_rows;
    if (st.key_code != keys::backspace) return;
  }
  vars.size_changed = 1;
  st.cursor_col = st.cursor_row = 1;
  st.left_col = st.top_row = 1;
  SCRLINES(st);
  st.border_drawn = 0;
  st.redraw_pending = 1;
  SCREEN(st);
}

struct PrinterModel {
  char key;
  const char* name;   // as the menu sets it
  const char* model;  // the name its codes are known by
};

// The printers the menu offers.
constexpr PrinterModel printer_models[] = {
    {'E', "Epson  ", "EPSON"},
    {'O', "Okidata", "OKIDATA"},
    {'M', "MPI    ", "MPI"},
    {'T', "Toshiba", "TOSHIBA"},
};

void printer(State& st) {
  entry_text(st, word_col, "Printer,");
  for (;;) {
    st.msg_no = msg_printer;
    erase_entry_from(st, 26);
    GETKEYUP(st);
    if (leaves_question(st.key_code) || st.key_code == keys::enter) return;
    for (const PrinterModel& p : printer_models) {
      if (st.key_code != p.key) continue;
      st.printer_name = p.name;
      set_printer_codes(st, *printer_codes(p.model));
      return;
    }
  }
}

}  // namespace

void entry_text(State& st, int16_t col, std::string_view text) {
  st.out_line = st.entry_line;
  st.out_col = entry_col(st, col);
  st.out_text = std::string(text);
  PRTENTRY(st);
}

void erase_entry_from(State& st, int16_t col) {
  st.out_line = st.entry_line;
  st.out_col = entry_col(st, col);
  ERASEOL(st);
}

std::optional<int16_t> digit_field(State& st, int16_t col, int width, int value, int lo, int hi) {
  std::string text = std::to_string(value);
  text.resize(static_cast<size_t>(width), ' ');
  st.input_buf = text;
  const int16_t message = st.msg_no;
  for (;;) {
    st.msg_no = message;
    entry_text(st, col, st.input_buf);
    EDITFLD(st, st.entry_line, entry_col(st, col), {.comma_ends = true, .digits_only = true});
    if (leaves_question(st.key_code)) return std::nullopt;
    const int v = field_number(st.input_buf);
    if (v >= lo && v <= hi) return static_cast<int16_t>(v);
    beep(st);
  }
}

}  // namespace config

void configure(State& st, Moxtab3Vars& vars) {
  for (;;) {
    // The prompt character again: Matrix puts the cursor on A1, whose
    // shorter name leaves what stood after a longer one.
    config::entry_text(st, config::path_col - 1, ">");
    config::entry_text(st, config::path_col, "/Configure,");
    st.msg_no = config::msg_menu;
    config::erase_entry_from(st, config::word_col);
    GETKEYUP(st);
    st.msg_no = 0;
    const int16_t key = st.key_code;
    if (key == keys::cancel || key == keys::backspace || key == keys::enter) return;
    switch (key) {
      case 'W':
        config::width(st);
        break;
      case 'H':
        config::height(st);
        break;
      case 'L':
        config::layout(st);
        break;
      case 'C':
        config::color(st);
        break;
      case 'M':
        config::matrix(st, vars);
        break;
      case 'K':
        config::smart_keys(st);
        break;
      case 'P':
        config::printer(st);
        break;
      case 'S':
        config::save(st);
        break;
      default:
        break;
    }
  }
}

}  // namespace mox
