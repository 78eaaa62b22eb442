#include "filesort/arrange.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "filesort/filename.h"
#include "filesort/sortkey.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/refadjust.h"

namespace mox {

namespace {

constexpr int16_t msg_arrangement = 74;
constexpr int16_t msg_key_column = 75;
constexpr int16_t msg_key_row = 76;
constexpr int16_t msg_order = 77;
constexpr int16_t msg_second_column = 78;
constexpr int16_t msg_second_row = 79;
constexpr int16_t msg_third_column = 80;
constexpr int16_t msg_third_row = 83;
constexpr int16_t msg_low_memory = 127;

constexpr int key1_width = 11;
constexpr int column_key_width = 2;
constexpr int row_key_width = 4;
constexpr int32_t min_free_string_memory = 1000;

constexpr std::string_view adjusting_note = "Adjusting formulas. Stand by . . .";

// What the dialogue settled: the kind of arrangement, the block of items
// and the keys in their order.
struct Plan {
  bool by_row = false;  // a row arrangement: the items are columns
  int first = 0;
  int last = 0;
  int keys = 0;
  int key_line[3] = {0, 0, 0};  // key column (column arrangement) or key row
  bool descending[3] = {false, false, false};
};

bool is_letter(char c) {
  return c >= 'A' && c <= 'Z';
}

// ---- The dialogue's answers ----

std::string default_key1(const State& st, bool by_row) {
  return by_row ? std::to_string(st.cursor_row) : col_letters(st.cursor_col);
}

bool answers_by_row(const State& st) {
  return !st.cmd_params[2].empty() && st.cmd_params[2][0] == 'R';
}

// Elements 3 to 8 as they start, for the kind of arrangement given.
void reset_keys(State& st, bool by_row) {
  st.cmd_params[3] = default_key1(st, by_row);
  st.cmd_params[4] = "A";
  st.cmd_params[5].clear();
  st.cmd_params[6] = "A";
  st.cmd_params[7].clear();
  st.cmd_params[8] = "A";
}

void initial_answers(State& st) {
  st.cmd_params[1] = "Arrange";
  st.cmd_params[2] = "C";
  reset_keys(st, false);
}

// ---- Reading the answers ----

// Column letters: a first letter, and a second one when there is one.
bool read_column_letters(std::string_view t, int& col, std::string& element) {
  if (t.empty() || !is_letter(t[0])) return false;
  col = t[0] - 'A' + 1;
  if (t.size() > 1 && is_letter(t[1])) col = 26 * col + (t[1] - 'A' + 1);
  element = std::string(t.substr(0, 2));
  return true;
}

// A row number: up to two leading letters dropped (a cell name gives its
// row), the rest read as a number, which must be a row of the worksheet.
bool read_row_number(const State& st, std::string_view t, int& row, std::string& element) {
  for (int k = 0; k < 2 && !t.empty() && is_letter(t[0]); ++k) t.remove_prefix(1);
  Decimal v;
  try {
    v = Decimal::parse(t);
  } catch (const Trap&) {
    return false;
  }
  if (v < Decimal::from_int(1) || v > Decimal::from_int(st.max_rows)) return false;
  row = v.to_int32();
  if (row < 1 || row > st.max_rows) return false;
  element = std::to_string(row);
  return true;
}

// A range of two cell names, ":" or "." between them, in order.
bool read_range(State& st, std::string_view t, int& col1, int& row1, int& col2, int& row2) {
  st.work_text = std::string(t);
  ENCODE(st);
  const std::string& e = st.work_text;
  const char mark = static_cast<char>(ref_mark_byte);
  if (st.value_error != 0 || e.size() != 9 || e[0] != mark || e[5] != mark) return false;
  if (e[4] != ':' && e[4] != '.') return false;
  col1 = item_col(std::string_view(e).substr(0, 4));
  row1 = item_row(std::string_view(e).substr(0, 4));
  col2 = item_col(std::string_view(e).substr(5, 4));
  row2 = item_row(std::string_view(e).substr(5, 4));
  if (col1 < 1 || col2 < 1 || row1 < 1 || row2 < 1) return false;
  return col1 <= col2 && row1 <= row2;
}

// Key 1 and the block of items, from the answer to question 3.
bool read_key1(State& st, Plan& plan, const std::string& typed, std::string& element) {
  const std::string t = trim_blanks(typed);
  if (t.find_first_of(":.") != std::string::npos) {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!read_range(st, t, c1, r1, c2, r2)) return false;
    plan.key_line[0] = plan.by_row ? r1 : c1;
    plan.first = plan.by_row ? c1 : r1;
    plan.last = plan.by_row ? c2 : r2;
    element = t;
    return true;
  }
  if (plan.by_row) {
    if (!read_row_number(st, t, plan.key_line[0], element)) return false;
    plan.first = st.first_free_col;
    plan.last = st.last_col;
  } else {
    if (!read_column_letters(t, plan.key_line[0], element)) return false;
    plan.first = st.first_free_row;
    plan.last = st.last_row;
  }
  return true;
}

// Key 2 or 3 (`k` = 1 or 2); an empty answer is no key.
bool read_later_key(State& st, Plan& plan, int k, const std::string& typed, std::string& element) {
  const std::string t = trim_blanks(typed);
  if (t.empty()) {
    element.clear();
    return true;
  }
  if (plan.by_row) return read_row_number(st, t, plan.key_line[k], element);
  return read_column_letters(t, plan.key_line[k], element);
}

// ---- The questions on the entry line ----

// Shows the path of the answers before `element` and asks one key, the
// current answer's first letter standing in the answer's place.
int16_t ask_key(State& st, int element, int16_t msg) {
  filedlg::show_path(st, static_cast<int16_t>(element));
  const int16_t col = st.edit_col;
  print_entry_at(st, col, st.cmd_params[static_cast<size_t>(element)].substr(0, 1));
  POSCURSR(st, st.entry_line, col);
  st.msg_no = msg;
  GETKEYUP(st);
  return st.key_code;
}

// Shows the path of the answers before `element` and opens a field of
// `width` characters holding `text`; the answer is left in `input_buf`.
int16_t ask_field(State& st, int element, int16_t msg, int width, const std::string& text) {
  filedlg::show_path(st, static_cast<int16_t>(element));
  std::string field = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(width)));
  field.resize(static_cast<size_t>(width), ' ');
  const int16_t col = st.edit_col;
  print_entry_at(st, col, field);
  st.input_buf = field;
  st.msg_no = msg;
  KEYBOARD(st, st.entry_line, col);
  return st.key_code;
}

// The answer to an order question, or 0 when the key is none of them.
char order_answer(const State& st, int16_t key, int element) {
  if (key == 'A' || key == 'D') return static_cast<char>(key);
  if (key == keys::enter || key == ',') {
    const std::string& now = st.cmd_params[static_cast<size_t>(element)];
    return now.empty() ? 'A' : now[0];
  }
  return 0;
}

// Runs the dialogue; false when the user left the command.
bool ask_plan(State& st, Plan& plan) {
  initial_answers(st);
  int q = 2;
  // The text a field question shows: the element, or the refused answer
  // as typed when it is asked again.
  std::string retry;
  bool retrying = false;
  for (;;) {
    int16_t key = 0;
    if (q == 2) {
      key = ask_key(st, 2, msg_arrangement);
      if (key == keys::cancel || key == keys::backspace) return false;
      const bool was_row = answers_by_row(st);
      bool row = was_row;
      if (key == 'R')
        row = true;
      else if (key == 'C')
        row = false;
      else if (key != keys::enter && key != ',')
        continue;
      if (row != was_row) reset_keys(st, row);
      st.cmd_params[2] = row ? "Row" : "Column";
      st.cmd_params[3] = default_key1(st, row);
      plan = Plan{};
      plan.by_row = row;
      q = 3;
      continue;
    }
    if (q == 4 || q == 6 || q == 8) {
      key = ask_key(st, q, msg_order);
      if (key == keys::cancel) {
        initial_answers(st);
        q = 2;
        continue;
      }
      if (key == keys::backspace) {
        --q;
        continue;
      }
      const char answer = order_answer(st, key, q);
      if (answer == 0) continue;
      st.cmd_params[static_cast<size_t>(q)] = answer == 'D' ? "Descending" : "Ascending";
      plan.descending[q / 2 - 2] = answer == 'D';
      if (q == 8) {
        plan.keys = 3;
        st.cmd_param_next = 9;
        return true;
      }
      ++q;
      continue;
    }
    // Questions 3, 5 and 7: the key fields.
    int16_t msg = 0;
    int width = key1_width;
    if (q == 3) {
      msg = plan.by_row ? msg_key_row : msg_key_column;
    } else {
      msg = q == 5 ? (plan.by_row ? msg_second_row : msg_second_column)
                   : (plan.by_row ? msg_third_row : msg_third_column);
      // A key row of a worksheet MEMORY made large may have 5 digits.
      const int row_width =
          st.memory_kb > 0 && st.max_rows > 9999 ? row_key_width + 1 : row_key_width;
      width = plan.by_row ? row_width : column_key_width;
    }
    const std::string shown = retrying ? retry : st.cmd_params[static_cast<size_t>(q)];
    retrying = false;
    key = ask_field(st, q, msg, width, shown);
    if (key == keys::cancel) {
      initial_answers(st);
      q = 2;
      continue;
    }
    if (key == keys::backspace) {
      --q;
      continue;
    }
    const std::string typed = st.input_buf;
    std::string element;
    const bool ok = q == 3 ? read_key1(st, plan, typed, element)
                           : read_later_key(st, plan, q / 2 - 1, typed, element);
    if (!ok) {
      beep(st);
      retry = typed;
      retrying = true;
      continue;
    }
    st.cmd_params[static_cast<size_t>(q)] = element;
    if (q > 3 && element.empty()) {
      plan.keys = q == 5 ? 1 : 2;
      st.cmd_param_next = static_cast<int16_t>(q);
      return true;
    }
    ++q;
  }
}

// ---- The work ----

void show_note(State& st, std::string_view text) {
  SHOWMSG(st, text);
}

// The block of items, kept inside the cell index.
void clamp_block(const State& st, Plan& plan) {
  const int limit = plan.by_row ? st.index_cols : st.index_rows;
  plan.first = std::max(plan.first, 1);
  plan.last = std::min(plan.last, limit);
}

// The key of every item; false when string memory ran short.
bool build_keys(State& st, const Plan& plan, int n, SortKeys& keys) {
  keys.reserve(static_cast<size_t>(n), static_cast<size_t>(n) * 12);
  std::string key;
  for (int i = 1; i <= n; ++i) {
    const int p = plan.first + i - 1;
    key.clear();
    for (int k = 0; k < plan.keys; ++k) {
      if (k > 0) key.append(3, ' ');
      const int line = plan.key_line[k];
      if (plan.by_row)
        RETRIEVE(st, static_cast<int16_t>(p), static_cast<int16_t>(std::min(line, 32767)));
      else
        RETRIEVE(st, static_cast<int16_t>(std::min(line, 32767)), static_cast<int16_t>(p));
      append_key_part(st, key, k == 0, plan.descending[k]);
    }
    const int64_t used = static_cast<int64_t>(keys.bytes() + key.size());
    if (st.sort_key_memory - used < min_free_string_memory) return false;
    append_item_number(key, i);
    keys.add(key);
  }
  return true;
}

// Exchanges the index entries of two whole items.
void exchange_items(State& st, const Plan& plan, int a, int b) {
  if (a == b) return;
  const size_t width = static_cast<size_t>(st.index_cols);
  if (plan.by_row) {
    const int rows = std::min<int>(st.last_row, st.index_rows);
    for (int r = 1; r <= rows; ++r) {
      const size_t base = static_cast<size_t>(r - 1) * width;
      exchange_entries(st, base + static_cast<size_t>(a - 1), base + static_cast<size_t>(b - 1), 1);
    }
  } else {
    const size_t cols = static_cast<size_t>(std::clamp<int>(st.last_col, 0, st.index_cols));
    exchange_entries(st, static_cast<size_t>(a - 1) * width, static_cast<size_t>(b - 1) * width,
                     cols);
  }
}

// Puts item order[i] at position i for every i, by exchanges of whole
// items. `order` is used up.
void move_items(State& st, const Plan& plan, std::vector<int16_t>& order) {
  const int n = static_cast<int>(order.size()) - 1;
  // where[v]: the position whose entry is v, so the search for it is one
  // look-up.
  std::vector<int> where(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) where[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;
  for (int i = 1; i <= n; ++i) {
    const int p = order[static_cast<size_t>(i)];
    exchange_items(st, plan, plan.first + i - 1, plan.first + p - 1);
    // The item that stood at position i is now at position p: whoever was
    // waiting for position i waits for p.
    const int j = where[static_cast<size_t>(i)];
    order[static_cast<size_t>(j)] = static_cast<int16_t>(p);
    where[static_cast<size_t>(p)] = j;
    order[static_cast<size_t>(i)] = 0;
  }
}

// A block reaching past the last used row (column) may have carried cells
// there; the extent grows to cover them, so nothing moved is lost to the
// rest of the system.
void extend_extent(State& st, const Plan& plan) {
  if (plan.by_row) {
    if (plan.last <= st.last_col) return;
    const int rows = std::min<int>(st.last_row, st.index_rows);
    for (int c = plan.last; c > st.last_col; --c)
      for (int r = 1; r <= rows; ++r)
        if (index_entry(st, static_cast<int16_t>(c), static_cast<int16_t>(r)) != 0) {
          st.last_col = static_cast<int16_t>(c);
          return;
        }
  } else {
    if (plan.last <= st.last_row) return;
    const int cols = std::min<int>(st.last_col, st.index_cols);
    for (int r = plan.last; r > st.last_row; --r)
      for (int c = 1; c <= cols; ++c)
        if (index_entry(st, static_cast<int16_t>(c), static_cast<int16_t>(r)) != 0) {
          st.last_row = static_cast<int16_t>(r);
          return;
        }
  }
}

// Redirects every formula reference into the block to its item's new
// place. `new_place[p]` is the position that item p went to.
void adjust_formulas(State& st, const Plan& plan, const std::vector<int>& new_place) {
  const RefMap map = [&](int& col, int& row) {
    int& line = plan.by_row ? col : row;
    if (line >= plan.first && line <= plan.last)
      line = plan.first + new_place[static_cast<size_t>(line - plan.first + 1)] - 1;
  };
  const int rows = std::min<int>(st.last_row, st.index_rows);
  const int cols = std::min<int>(st.last_col, st.index_cols);
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const auto col = static_cast<int16_t>(c);
      const auto row = static_cast<int16_t>(r);
      // Number and text cells hold no references.
      if (index_entry(st, col, row) <= 0) continue;
      RETRIEVE(st, col, row);
      const bool text_changed = map_text_refs(st.cell_text, map);
      const bool code_changed = map_code_refs(st.cell_code, map);
      if (!text_changed && !code_changed) continue;
      st.marker_code = st.cell_code;
      st.value_only = 0;
      UPDATE(st, col, row);
    }
  }
}

}  // namespace

void arrange(State& st) {
  Plan plan;
  if (!ask_plan(st, plan)) return;

  POSPARM(st);
  CURSOFF(st);
  show_note(st, sorting_note);
  clamp_block(st, plan);
  const int n = std::max(plan.last - plan.first + 1, 0);

  SortKeys keys;
  if (!build_keys(st, plan, n, keys)) {
    beep(st);
    st.msg_no = msg_low_memory;
    GETKEY(st);
    return;
  }
  std::vector<int16_t> order(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) order[static_cast<size_t>(i)] = static_cast<int16_t>(i);
  sort_items(keys, order, [&](int pass) { show_note(st, sort_pass_note(pass)); });
  std::vector<int> new_place(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) new_place[static_cast<size_t>(order[static_cast<size_t>(i)])] = i;

  move_items(st, plan, order);
  extend_extent(st, plan);

  show_note(st, adjusting_note);
  CURSOFF(st);
  adjust_formulas(st, plan, new_place);

  st.redraw_pending = 1;
  st.sheet_changed = 1;
}

}  // namespace mox
