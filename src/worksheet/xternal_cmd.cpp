// Xternal: the dialog that makes the cursor cell an external cell, whose
// value comes from a cell of another worksheet file or from a field of a
// MOX-DEX database record.
//
// The answers are kept in `cmd_params` (1 "Xternal", 2 the kind word, 3 the
// file or database, 4 the cell or key field, 5 the key value, 6 the
// occurrence, 7 the data field) so that the command path can be shown again
// whenever Backspace steps back a question. A cell that is already
// external offers its reference as the defaults. Ctrl-C at any question
// leaves the cell as it was; only the last step stores it. The reference
// text is built in the fixed columns the external-cell reader expects.
#include <algorithm>
#include <string>
#include <string_view>

#include "console/diskdir.h"
#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/recalc.h"
#include "formula/xternal.h"
#include "shared/files.h"
#include "shared/text.h"
#include "shared/trap.h"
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

constexpr int16_t msg_not_worksheet = 6;
constexpr int16_t msg_kind = 105;
constexpr int16_t msg_file = 106;
constexpr int16_t msg_cell = 107;
constexpr int16_t msg_sheet_failed = 108;
constexpr int16_t msg_reading = 109;
constexpr int16_t msg_database = 110;
constexpr int16_t msg_db_missing = 111;
constexpr int16_t msg_key_field = 112;
constexpr int16_t msg_no_key_field = 113;
constexpr int16_t msg_key_value = 114;
constexpr int16_t msg_occurrence = 115;
constexpr int16_t msg_data_field = 116;
constexpr int16_t msg_no_data_field = 117;
constexpr int16_t msg_all_not_numeric = 118;
constexpr int16_t msg_db_failed = 119;

constexpr const char* no_such_file = "There is no file with this name.";

// Widths of the parts of a reference text.
constexpr size_t name_width = 14;
constexpr size_t field_width = 12;
constexpr size_t key_width = 25;
constexpr size_t occurrence_width = 3;
constexpr int file_field = 14;
constexpr int database_field = 10;

// The answers by their place in `cmd_params`.
enum Param { p_command = 1, p_kind, p_file, p_cell, p_key_value, p_occurrence, p_data_field };
constexpr int p_key_field = p_cell;

enum class Step {
  kind,
  file,
  cell,
  database,
  key_field,
  key_value,
  occurrence,
  data_field,
  store,
  cancel
};

std::string padded(std::string_view s, size_t n) {
  std::string out(s.substr(0, n));
  out.resize(n, ' ');
  return out;
}

// Bytes first .. first + count - 1 (from 1) of `s`, trailing blanks removed.
std::string part(std::string_view s, size_t first, size_t count) {
  if (s.size() < first) return {};
  return without_trailing_blanks(s.substr(first - 1, count));
}

// Shows the command path up to answer `next` - 1; the next field starts at
// `edit_col`.
void path_to(State& st, int next) {
  st.cmd_param_next = static_cast<int16_t>(next);
  POSPARM(st);
  st.out_line = st.entry_line;
  st.out_col = st.edit_col;
}

// An empty answer or a drive alone ("B:") asks for the directory listing.
bool asks_listing(const std::string& name) {
  return name.empty() || (name.size() == 2 && name[1] == ':');
}

void list_directory(State& st, const std::string& drive) {
  st.input_buf = drive;
  DISKDIR(st);
}

// Whether `name` names an existing file; a name that cannot be a file name
// counts as missing.
bool exists(State& st, const std::string& name) {
  try {
    return file_exists(st.pc, name);
  } catch (const Trap&) {
    return false;
  }
}

// The first line of the file, or "" when it has none or cannot be read
// (a directory, a file without read permission): such a name is refused
// like any file that is not a worksheet.
std::string first_line(State& st, const std::string& name) {
  std::string line;
  st.files.close(st.file_ext);
  try {
    st.files.open_input(st.file_ext, name);
    if (!st.files.read_line(st.file_ext, line)) line.clear();
  } catch (const Trap&) {
    line.clear();
  }
  st.files.close(st.file_ext);
  return line;
}

struct Dialog {
  State& st;
  char kind = ' ';
  // The chosen fields of the database, by number.
  int key_field = 1;
  int data_field = 1;

  // ---- The kind ----
  Step ask_kind() {
    for (;;) {
      path_to(st, p_kind);
      const int16_t col = st.out_col;
      print_entry_at(st, col, std::string(1, kind));
      POSCURSR(st, st.entry_line, col);
      CURSON(st);
      const int16_t key = ask_key(st, col, msg_kind);
      if (key == keys::cancel || key == keys::backspace) return Step::cancel;
      if (key != ',' && key != keys::enter)
        kind = key > 0 && key < 256 ? static_cast<char>(key) : ' ';
      if (kind == 'C') {
        st.cmd_params[p_kind] = "TABX";
        return Step::file;
      }
      if (kind == 'F') {
        st.cmd_params[p_kind] = "DEXO";
        return Step::database;
      }
      beep(st);
    }
  }

  // ---- Worksheet reference ----
  // Asks answer 3, a file or database name, in a field of `width` with
  // its default. An empty name or a drive alone lists that disk and asks
  // again. `judge` takes the name: 0 accepts it, -1 rings the bell, any
  // other number is the message to show at the question again.
  template <class Judge>
  Step ask_name(int16_t msg, int width, Step next, Judge judge) {
    std::string shown = st.cmd_params[p_file];
    int16_t ask = msg;
    for (;;) {
      path_to(st, p_file);
      st.msg_no = ask;
      ask = msg;
      const int16_t col = st.out_col;
      open_field(st, col, shown, width);
      KEYBOARD(st, st.entry_line, col);
      if (st.key_code == keys::cancel) return Step::cancel;
      if (st.key_code == keys::backspace) return Step::kind;
      const std::string name = trim_blanks(st.input_buf);
      shown = name;
      if (asks_listing(name)) {
        list_directory(st, name);
        continue;
      }
      const int16_t refusal = judge(name);
      if (refusal == 0) {
        st.cmd_params[p_file] = name;
        return next;
      }
      if (refusal < 0)
        beep(st);
      else
        ask = refusal;
    }
  }

  Step ask_file() {
    return ask_name(msg_file, file_field, Step::cell, [&](const std::string& name) -> int16_t {
      if (!exists(st, name)) {
        st.msg_text = no_such_file;
        return msg_file;
      }
      const std::string line = first_line(st, name);
      if (line == "MOX-TAB.MSG" || line.compare(0, 7, "MOX-TAB") != 0) return msg_not_worksheet;
      return 0;
    });
  }

  Step ask_cell() {
    std::string shown = st.cmd_params[p_cell];
    for (;;) {
      path_to(st, p_cell);
      st.msg_no = msg_cell;
      CELRANGE(st, st.out_col, shown);
      if (st.key_code == keys::cancel) return Step::cancel;
      if (st.key_code == keys::backspace) return Step::file;
      shown = trim_blanks(st.input_buf);
      const RangeAnswer a = decode_range_answer(st.range_spec, st.all_range);
      if (a.all || !a.found || a.c1 != a.c2 || a.r1 != a.r2) {
        beep(st);
        continue;
      }
      CELCOORD(st, a.c1, a.r1, st.cmd_params[p_cell]);
      return Step::store;
    }
  }

  void store_sheet_reference() {
    SHOWMSG(st, msg_reading);
    st.cell_xref = "C" + padded(st.cmd_params[p_file], name_width) + st.cmd_params[p_cell];
    XTERNAL(st);
    if (st.value_error == 1) {
      wait_for_enter(st, msg_sheet_failed);
      st.value_error = 0;
    }
    st.cell_code.clear();
    UPDATE(st, st.cursor_col, st.cursor_row);
  }

  // ---- Database reference ----
  Step ask_database() {
    if (st.cmd_params[p_file].empty()) st.cmd_params[p_file] = st.xdb_open;
    return ask_name(msg_database, database_field, Step::key_field,
                    [&](const std::string& name) -> int16_t {
                      if (name.find('.') != std::string::npos) return -1;
                      if (name != st.xdb_open && !open(name)) return msg_db_missing;
                      return 0;
                    });
  }

  // Makes `name` the open database; false when one of its files is missing
  // or its description cannot be used.
  bool open(const std::string& name) {
    close_database(st);
    for (const char* ext : {".HDR", ".DTA", ".INX"})
      if (!exists(st, name + ext)) return false;
    return open_database(st, name);
  }

  std::string field_name(int j) const {
    if (j < 1 || j >= static_cast<int>(st.xdb_field_name.size())) return {};
    return st.xdb_field_name[static_cast<size_t>(j)];
  }

  // The field for a typed name (in capitals, blanks at the ends removed):
  // the field of exactly that name, else the first field whose name (in
  // capitals, padded or cut to 12) begins with it; 0 when none does. The
  // exact name comes first so that a field shown by Tab and confirmed with
  // Enter is the one chosen even when an earlier name begins with it.
  int field_for(const std::string& typed) const {
    if (!typed.empty())
      for (int j = 1; j <= st.xdb_fields; ++j)
        if (ascii_upper(trim_blanks(field_name(j))) == typed) return j;
    for (int j = 1; j <= st.xdb_fields; ++j)
      if (padded(ascii_upper(field_name(j)), field_width).compare(0, typed.size(), typed) == 0)
        return j;
    return 0;
  }

  // The field named exactly `name` (blanks removed, case ignored), else 1.
  int field_named(const std::string& name) const {
    const std::string want = ascii_upper(trim_blanks(name));
    for (int j = 1; j <= st.xdb_fields; ++j)
      if (ascii_upper(trim_blanks(field_name(j))) == want) return j;
    return 1;
  }

  // Chooses a field of the open database: Tab and Shift-Tab step through
  // the names, or a typed beginning picks the first field it matches.
  Step ask_field(int param, int16_t msg, int16_t msg_none, int& chosen, Step back, Step next) {
    int shown = field_named(st.cmd_params[static_cast<size_t>(param)]);
    std::string text = field_name(shown);
    int16_t ask = msg;
    for (;;) {
      path_to(st, param);
      st.msg_no = ask;
      ask = msg;
      const int16_t col = st.out_col;
      open_field(st, col, text, static_cast<int>(field_width));
      st.tab_raw = 1;
      EDITLINE(st, st.entry_line, col, {.comma_ends = true});
      st.tab_raw = 0;
      const int16_t key = st.key_code;
      if (key == keys::cancel) return Step::cancel;
      if (key == keys::backspace) return back;
      const int fields = std::max<int>(st.xdb_fields, 1);
      if (key == keys::tab || key == keys::shift_tab) {
        shown = key == keys::tab ? shown % fields + 1 : (shown <= 1 ? fields : shown - 1);
        text = field_name(shown);
        continue;
      }
      const std::string typed = ascii_upper(trim_blanks(st.input_buf));
      const int j = field_for(typed);
      if (j == 0) {
        ask = msg_none;
        text = st.input_buf;
        continue;
      }
      chosen = j;
      st.cmd_params[static_cast<size_t>(param)] = field_name(j);
      return next;
    }
  }

  Step ask_key_value() {
    const int16_t len = key_field < static_cast<int>(st.xdb_field_len.size())
                            ? st.xdb_field_len[static_cast<size_t>(key_field)]
                            : 0;
    std::string shown = st.cmd_params[p_key_value];
    path_to(st, p_key_value);
    // The reference holds 25 characters of key value: a wider field would
    // take characters that are then cut off.
    const int width = std::clamp<int>(len + 2, 1, static_cast<int>(key_width));
    st.msg_no = msg_key_value;
    const int16_t col = st.out_col;
    open_field(st, col, shown, width);
    EDITLINE(st, st.entry_line, col, {.comma_ends = true, .key_upper = true});
    if (st.key_code == keys::cancel) return Step::cancel;
    if (st.key_code == keys::backspace) return Step::key_field;
    st.cmd_params[p_key_value] = without_trailing_blanks(st.input_buf);
    return Step::occurrence;
  }

  Step ask_occurrence() {
    std::string shown = st.cmd_params[p_occurrence];
    if (trim_blanks(shown).empty()) shown = "1";
    for (;;) {
      path_to(st, p_occurrence);
      st.msg_no = msg_occurrence;
      const int16_t col = st.out_col;
      open_field(st, col, shown, static_cast<int>(occurrence_width));
      KEYBOARD(st, st.entry_line, col);
      if (st.key_code == keys::cancel) return Step::cancel;
      if (st.key_code == keys::backspace) return Step::key_value;
      const std::string answer = trim_blanks(st.input_buf);
      shown = answer;
      const bool digits =
          !answer.empty() && answer.find_first_not_of("0123456789") == std::string::npos;
      if (answer == "ALL" || (digits && answer_number(answer) > 0)) {
        st.cmd_params[p_occurrence] = answer;
        return Step::data_field;
      }
      beep(st);
    }
  }

  Step ask_data_field() {
    Step next = ask_field(p_data_field, msg_data_field, msg_no_data_field, data_field,
                          Step::occurrence, Step::store);
    if (next != Step::store) return next;
    const std::string name = trim_blanks(field_name(data_field));
    if (st.cmd_params[p_occurrence] == "ALL" && (name.empty() || name.back() != '#')) {
      wait_for_enter(st, msg_all_not_numeric);
      st.cmd_params[p_occurrence] = "1";
    }
    return Step::store;
  }

  void store_database_reference() {
    SHOWMSG(st, msg_reading);
    st.cell_xref = "F" + padded(st.cmd_params[p_file], name_width) +
                   padded(st.cmd_params[p_key_field], field_width) +
                   padded(st.cmd_params[p_key_value], key_width) +
                   padded(st.cmd_params[p_occurrence], occurrence_width) +
                   padded(st.cmd_params[p_data_field], field_width);
    XTERNAL(st);
    if (st.value_error == 1) {
      wait_for_enter(st, msg_db_failed);
      st.value_error = 0;
    }
    st.cell_code.clear();
    UPDATE(st, st.cursor_col, st.cursor_row);
    if (st.manual_recalc == 0) RECALC(st);
  }

  // Fills the answers and their defaults from the cursor cell.
  void start() {
    for (size_t i = 1; i <= 10; ++i) st.cmd_params[i].clear();
    st.cmd_params[p_command] = "Xternal";
    RETRIEVE(st, st.cursor_col, st.cursor_row);
    if (st.cell_is_external == 1 && !st.cell_xref.empty()) {
      const std::string_view x = st.cell_xref;
      kind = x[0];
      st.cmd_params[p_file] = part(x, 2, 14);
      st.cmd_params[p_cell] = part(x, 16, 12);
      st.cmd_params[p_key_value] = part(x, 28, 25);
      st.cmd_params[p_occurrence] = part(x, 53, 3);
      st.cmd_params[p_data_field] = part(x, 56, x.size());
    }
  }

  void run() {
    start();
    Step step = Step::kind;
    for (;;) {
      switch (step) {
        case Step::kind:
          step = ask_kind();
          break;
        case Step::file:
          step = ask_file();
          break;
        case Step::cell:
          step = ask_cell();
          break;
        case Step::database:
          step = ask_database();
          break;
        case Step::key_field:
          step = ask_field(p_key_field, msg_key_field, msg_no_key_field, key_field, Step::database,
                           Step::key_value);
          break;
        case Step::key_value:
          step = ask_key_value();
          break;
        case Step::occurrence:
          step = ask_occurrence();
          break;
        case Step::data_field:
          step = ask_data_field();
          break;
        case Step::store:
          if (kind == 'F')
            store_database_reference();
          else
            store_sheet_reference();
          draw_row(st, st.cursor_row);
          draw_cell(st, st.cursor_col, st.cursor_row, true);
          return;
        case Step::cancel:
          return;
      }
    }
  }
};

}  // namespace

void cmd_xternal(State& st) {
  trapped(st, [&] {
    Dialog dialog{st};
    struct TabReset {
      State& st;
      ~TabReset() { st.tab_raw = 0; }
    } reset{st};
    dialog.run();
  });
}

}  // namespace mox
