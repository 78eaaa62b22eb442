// Format: how the cells of a range look, or for the range "ALL" the
// worksheet-wide defaults; and Width, the column widths.
//
// After the range the command keeps offering options for that range until
// Enter or Ctrl-C; Backspace at the option prompt goes back to the range.
// Each option asks one answer (a key, or for Decimals and Width a short
// field); a key the option does not know sounds the bell and asks again.
// Cells are visited from the last column to the first and, within a
// column, from the last row up; each is stored with its format words packed
// from its format fields.
#include <string>
#include <string_view>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/recalc.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/range_answer.h"
#include "worksheet/cmd_field.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

constexpr int16_t msg_range = 33;
constexpr int16_t msg_option = 34;
constexpr int16_t msg_width = 85;
constexpr int16_t max_width = 75;

enum Option : int16_t {
  opt_justify = 2,
  opt_decimals = 3,
  opt_commas = 4,
  opt_bargraph = 5,
  opt_dollar = 6,
  opt_parens = 7,
  opt_percent = 8,
  opt_hide = 9,
  opt_protect = 10,
  opt_unprotect = 11,
  opt_zero_blank = 12,
};

// The code of a yes/no answer: Y 2, N 1, not set 0.
int16_t yes_no_code(char answer) {
  return answer == 'Y' ? 2 : answer == 'N' ? 1 : 0;
}

int16_t justify_code(char answer) {
  return answer == 'L' ? 3 : answer == 'R' ? 2 : answer == 'C' ? 1 : 0;
}

int16_t bargraph_code(char answer) {
  if (answer == 'N') return 1;
  if (answer >= '1' && answer <= '3') return static_cast<int16_t>(answer - '0' + 1);
  return 0;
}

int16_t hide_code(char answer) {
  return answer == 'B' ? 3 : answer == 'S' ? 2 : answer == 'P' ? 1 : 0;
}

struct OptionKey {
  int16_t key;
  Option option;
  const char* word;
  // The answer keys the option accepts; ' ' stands for "not set" (typed
  // as ",", Enter or a blank).
  const char* answers;
  // For the options that set one field from a key: the cell's field, the
  // worksheet default set by "ALL" (none for Hide) and the answer's code.
  int16_t State::*cell;
  int16_t State::*global;
  int16_t (*code)(char);
};

constexpr OptionKey option_keys[] = {
    {'J', opt_justify, "Justify", "LRC ", &State::cell_justify, &State::glob_justify, justify_code},
    {'D', opt_decimals, "Decimals", "", nullptr, nullptr, nullptr},
    {'C', opt_commas, "Commas", "YN ", &State::cell_commas, &State::glob_commas, yes_no_code},
    {'B', opt_bargraph, "Bargraph", "N123 ", &State::cell_bargraph, &State::glob_bargraph,
     bargraph_code},
    {'$', opt_dollar, "$", "YN ", &State::cell_dollar, &State::glob_dollar, yes_no_code},
    {'(', opt_parens, "(", "YN ", &State::cell_parens, &State::glob_parens, yes_no_code},
    {'%', opt_percent, "%", "YN ", &State::cell_percent, &State::glob_percent, yes_no_code},
    {'H', opt_hide, "Hide", "PSBN", &State::cell_hide, nullptr, hide_code},
    {'P', opt_protect, "Protect", "AFVTN ", nullptr, nullptr, nullptr},
    {'U', opt_unprotect, "Unprotect", "AFVTN ", nullptr, nullptr, nullptr},
    {'Z', opt_zero_blank, "Zero-blank", "YN ", &State::cell_zero_blank, &State::glob_zero_blank,
     yes_no_code},
};

const OptionKey* find_option(int16_t key) {
  for (const OptionKey& o : option_keys)
    if (o.key == key) return &o;
  return nullptr;
}

// The range the command works on: the typed text and its corners.
struct Range {
  // The entry-line column of the answer, just after "/Format,".
  int16_t answer_col = 0;
  std::string text;
  bool all = false;
  int16_t col1 = 1, row1 = 1, col2 = 1, row2 = 1;
};

// How the dialog ended a step.
enum class Next { back, cancel, done };

// Whether a Protect or Unprotect letter applies to a cell of `type`.
bool protect_applies(char answer, int16_t type) {
  switch (answer) {
    case 'A':
      return true;
    case 'F':
      return type == celltype::formula;
    case 'V':
      return type == celltype::number;
    case 'T':
      return type == celltype::text;
    case 'N':
      return type != celltype::empty;
    default:
      return false;
  }
}

// Asks for the range (message 33, an empty default just after "/Format,",
// at column 15 behind a short cell name). False when the user gave up.
bool ask_range(State& st, Range& range) {
  show_command_path(st, {"Format"});
  range.answer_col = st.out_col;
  st.msg_no = msg_range;
  CELRANGE(st, range.answer_col, "");
  if (st.key_code == keys::cancel || st.key_code == keys::backspace) return false;
  range.text = trim_blanks(st.input_buf);
  if (range.text.empty()) CELCOORD(st, st.cursor_col, st.cursor_row, range.text);
  const RangeAnswer a = decode_range_answer(st.range_spec, st.all_range);
  range.all = a.all;
  range.col1 = a.c1;
  range.row1 = a.r1;
  range.col2 = a.c2;
  range.row2 = a.r2;
  return true;
}

// The entry-line column just after the range answer and its comma.
int16_t option_col(const Range& range) {
  return static_cast<int16_t>(range.text.size() + range.answer_col + 1);
}

// Reads the answer of Decimals: n in `places` (-1 for not set, 14 floating,
// 15 scientific).
Next ask_decimals(State& st, int16_t& places) {
  const int16_t col = st.out_col;
  std::string shown = "  ";
  for (;;) {
    st.msg_no = static_cast<int16_t>(msg_range + opt_decimals);
    open_field(st, col, shown, 2);
    EDITFLD(st, st.entry_line, col, {.comma_ends = true});
    if (st.key_code == keys::cancel) return Next::cancel;
    if (st.key_code == keys::backspace) return Next::back;
    const std::string answer = st.input_buf;
    shown = answer;
    const int16_t n = answer_number(answer);
    bool ok = n >= 0 && n <= 12;
    if (ok) {
      const char first = answer.empty() ? ' ' : answer[0];
      const char second = answer.size() > 1 ? answer[1] : ' ';
      if (first == 'F') {
        places = 14;
      } else if (first == 'S') {
        places = 15;
      } else if (trim_blanks(answer).empty()) {
        places = -1;
      } else if (n >= 10) {
        places = n;
      } else if (first >= '0' && first <= '9' && second == ' ') {
        places = static_cast<int16_t>(first - '0');
      } else {
        ok = false;
      }
    }
    if (ok) return Next::done;
    beep(st);
  }
}

// Reads the one-key answer of an option; ' ' for "not set".
Next ask_answer_key(State& st, const OptionKey& option, char& answer) {
  const int16_t col = st.out_col;
  for (;;) {
    POSCURSR(st, st.entry_line, col);
    CURSON(st);
    const int16_t key = ask_key(st, col, static_cast<int16_t>(msg_range + option.option));
    if (key == keys::cancel) return Next::cancel;
    if (key == keys::backspace) return Next::back;
    const int16_t k = key == ',' || key == keys::enter ? ' ' : key;
    if (k > 0 && k < 128 &&
        std::string_view(option.answers).find(static_cast<char>(k)) != std::string_view::npos) {
      answer = static_cast<char>(k);
      print_entry_at(st, col, std::string(1, answer));
      return Next::done;
    }
    beep(st);
  }
}

// An answer given for "ALL": the worksheet-wide default.
void set_global(State& st, const OptionKey& option, char answer, int16_t places) {
  if (option.option == opt_decimals) {
    set_sheet_setting(st, st.glob_decimals, places == -1 ? 2 : places);
    st.recalc_values = 1;
  } else if (option.global != nullptr) {
    set_sheet_setting(st, st.*option.global, option.code(answer));
  }
}

// Sets the option's field of the current cell.
void set_cell_field(State& st, const OptionKey& option, char answer, int16_t places) {
  if (option.option == opt_decimals) {
    st.cell_decimals = places;
    st.recalc_values = 1;
  } else if (option.option == opt_protect || option.option == opt_unprotect) {
    if (protect_applies(answer, st.cell_type)) st.cell_protected = option.option == opt_protect;
  } else if (option.cell != nullptr) {
    st.*option.cell = option.code(answer);
  }
}

// Gives every cell of the range the answer, last column first and, within
// a column, last row first. False when the cell store filled up or a store
// failed (the store has reported it; the command ends).
bool format_cells(State& st, const Range& range, const OptionKey& option, char answer,
                  int16_t places) {
  for (int16_t c = range.col2; c >= range.col1; --c) {
    for (int16_t r = range.row2; r >= range.row1; --r) {
      RETRIEVE(st, c, r);
      const int16_t word1 = st.cell_fmt_word1, word2 = st.cell_fmt_word2;
      set_cell_field(st, option, answer, places);
      pack_format_words(st);
      UPDATE(st, c, r);
      if (st.err_code != 0) return false;
      // The store does not count an empty cell whose last format went as a
      // change; for the worksheet file it is one.
      if (st.cell_fmt_word1 != word1 || st.cell_fmt_word2 != word2) st.sheet_changed = 1;
      show_address(st, c, r);
      draw_cell(st, c, r, false);
      if (st.memory_full == 1) return false;
    }
  }
  return true;
}

// With manual recalculation the cells of a range whose decimals changed are
// evaluated again one by one, in the visiting order: formulas, and numbers
// (rounded again to their places). Text and empty cells have no value to
// evaluate and are only drawn.
void recalc_range(State& st, const Range& range) {
  for (int16_t c = range.col2; c >= range.col1; --c) {
    for (int16_t r = range.row2; r >= range.row1; --r) {
      RETRIEVE(st, c, r);
      if (st.cell_type == celltype::formula || st.cell_type == celltype::number) {
        st.cell_code.clear();
        RECALC(st, c, r);
      }
      show_address(st, c, r);
      draw_cell(st, c, r, false);
    }
  }
}

// One option other than Width, from its word to the redraw. Returns how the
// option prompt goes on.
Next run_option(State& st, const Range& range, const OptionKey& option) {
  add_to_path(st, option.word);
  char answer = ' ';
  int16_t places = -1;
  Next got =
      option.option == opt_decimals ? ask_decimals(st, places) : ask_answer_key(st, option, answer);
  if (got != Next::done) return got;

  const bool cell_only =
      option.option == opt_hide || option.option == opt_protect || option.option == opt_unprotect;
  if (range.all && !cell_only) {
    set_global(st, option, answer, places);
    draw_window(st);
  } else {
    if (!format_cells(st, range, option, answer, places)) return Next::cancel;
    if (option.option == opt_decimals && st.manual_recalc == 1) recalc_range(st, range);
  }
  if (option.option == opt_decimals && st.manual_recalc == 0) RECALC(st);
  // The walk over the cells showed their names; the option question
  // follows the cursor cell's name and the path again.
  show_cursor_prompt(st);
  show_command_path(st, {"Format", range.text});
  draw_cell(st, st.cursor_col, st.cursor_row, true);
  return Next::done;
}

// Width of the range's columns (every column for "ALL").
Next run_width(State& st, const Range& range) {
  add_to_path(st, "Width");
  const int16_t first = range.all ? 1 : range.col1;
  const int16_t last = range.all ? 255 : range.col2;
  const auto col = static_cast<int16_t>(range.text.size() + range.answer_col + 7);
  std::string shown = std::to_string(st.col_width[first]);
  for (;;) {
    st.msg_no = msg_width;
    open_field(st, col, shown, 2);
    EDITFLD(st, st.entry_line, col, {.comma_ends = true, .digits_only = true});
    if (st.key_code == keys::cancel) return Next::cancel;
    if (st.key_code == keys::backspace) return Next::back;
    shown = st.input_buf;
    const int16_t w = answer_number(st.input_buf);
    if (w >= 0 && w <= max_width) {
      draw_cell(st, st.cursor_col, st.cursor_row, false);
      for (int16_t c = first; c <= last; ++c) st.col_width[c] = w;
      if (range.all) st.default_width = w;
      st.sheet_changed = 1;
      st.border_drawn = 0;
      draw_window(st);
      return Next::done;
    }
  }
}

void format_command(State& st) {
  if (st.free_slots <= 0) {
    st.memory_full = 1;
    return;
  }
  Range range;
  if (!ask_range(st, range)) return;
  for (;;) {
    st.out_line = st.entry_line;
    st.out_col = option_col(range);
    ERASEOL(st);
    CURSON(st);
    const int16_t key = ask_key(st, option_col(range), msg_option);
    if (key == keys::cancel || key == keys::enter) return;
    if (key == keys::backspace) {
      if (!ask_range(st, range)) return;
      continue;
    }
    st.out_col = option_col(range);
    Next next = Next::done;
    if (key == 'W') {
      next = run_width(st, range);
    } else if (const OptionKey* option = find_option(key)) {
      next = run_option(st, range, *option);
    } else {
      continue;
    }
    if (next == Next::cancel) return;
  }
}

}  // namespace

void cmd_format(State& st) {
  trapped(st, [&] { format_command(st); });
}

}  // namespace mox
