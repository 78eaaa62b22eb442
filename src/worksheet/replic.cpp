// Replicate: one cell, or one row or column of cells, copied over a target
// range.
//
// A source of several rows (one column) is copied across: its cells, top to
// bottom, fill the target columns of successive target rows. A source of
// several columns (one row) is copied down: its cells, left to right, fill
// the target rows of successive target columns. A single cell goes down a
// target of one column (or one sharing the source's column) and across
// otherwise, so a block target fills only its first row.
//
// For each reference of a source formula the user says once whether it is
// relative (adjusted by the distance from the source to each copy) or left
// as it is; "A" makes it and every later reference of the command relative
// without asking. The answers live in `replic_answers`, one group of three
// per reference: its byte position in the source text, and the column and
// row it refers to, column 0 for a reference left unchanged; a group with
// position -1 ends the list.
//
// Copies that would land outside the worksheet, or a reference that would,
// stop the command with message 30, shown until a key is pressed; a full
// cell store stops it after the cell that filled it. Copies made so far
// stay and are recalculated as after a complete run. Esc or Ctrl-C between two
// copies ends the command without recalculation.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/recalc.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/range_answer.h"
#include "store/refadjust.h"
#include "worksheet/cmd_field.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

constexpr int16_t msg_source = 8;
constexpr int16_t msg_target = 9;
constexpr int16_t msg_replicating = 10;
constexpr int16_t msg_not_one_line = 21;
constexpr int16_t msg_outside = 30;

constexpr int16_t answers_end = -1;

struct Range {
  int c1 = 1, r1 = 1, c2 = 1, r2 = 1;
};

// The corners of the range prompt's answer; "ALL" is the used part of the
// worksheet.
Range answered_range(const State& st) {
  const RangeAnswer a = decode_range_answer(st.range_spec, st.all_range);
  return Range{a.c1, a.r1, a.c2, a.r2};
}

// The answer the range prompt accepted, as the user sees it in the path.
std::string accepted_answer(State& st) {
  std::string answer = trim_blanks(st.input_buf);
  if (answer.empty()) CELCOORD(st, st.cursor_col, st.cursor_row, answer);
  return answer;
}

// How the command ended: normally; stopped (message 30, memory full);
// cancelled by the user; or failed on an error the store reported.
enum class End { finished, stopped, cancelled, failed };

// The dialogue's answers: the source and target ranges, and the entry-line
// column after them where the cursor waits for the questions.
struct Plan {
  Range source;
  Range target;
  int16_t answer_col = 0;
};

// Asks for the source and the target; false when the user gave up.
bool ask_ranges(State& st, Plan& plan) {
  std::string source_typed;
  int16_t source_msg = msg_source;
  for (;;) {
    show_command_path(st, {"Replicate"});
    st.msg_no = source_msg;
    CELRANGE(st, st.out_col, source_typed);
    if (st.key_code == keys::cancel || st.key_code == keys::backspace) return false;
    source_typed = accepted_answer(st);
    source_msg = msg_source;
    plan.source = answered_range(st);
    const Range& s = plan.source;
    if (s.c1 != s.c2 && s.r1 != s.r2) {
      source_msg = msg_not_one_line;
      continue;
    }
    std::string target_typed;
    for (;;) {
      show_command_path(st, {"Replicate", source_typed});
      st.msg_no = msg_target;
      CELRANGE(st, st.out_col, target_typed);
      if (st.key_code == keys::cancel) return false;
      if (st.key_code == keys::backspace) break;
      target_typed = accepted_answer(st);
      if (st.range_spec == "ALL") {
        beep(st);
        continue;
      }
      plan.target = answered_range(st);
      plan.answer_col = static_cast<int16_t>(st.edit_col + target_typed.size() + 1);
      return true;
    }
  }
}

// Asks whether the reference to (col, row) in the formula of the source
// cell `source_name` is to be adjusted. Returns 'Y', 'N', 'A', or 0 when the
// user ended the command.
int16_t ask_adjust(State& st, int16_t at, const std::string& source_name, int col, int row) {
  const std::string question = "Replicating cell " + source_name + ". Adjust " +
                               item_text(col, static_cast<int16_t>(row)) +
                               "    Yes or No? (or A to adjust all)";
  for (;;) {
    st.msg_text = question;
    POSCURSR(st, st.entry_line, at);
    GETKEYUP(st);
    st.msg_text.clear();
    const int16_t key = st.key_code;
    if (is_cancel_key(key)) return 0;
    if (key == 'Y' || key == 'N' || key == 'A') return key;
  }
}

// Fills `replic_answers` for the formula text `text` of the source cell.
// False when the user ended the command.
bool build_answers(State& st, int16_t at, const std::string& text, const std::string& source_name,
                   bool& adjust_all) {
  st.replic_answers.clear();
  for (const RefItem& ref : find_refs(text)) {
    bool adjust = ref.col != 0 && adjust_all;
    if (ref.col != 0 && !adjust_all) {
      const int16_t key = ask_adjust(st, at, source_name, ref.col, ref.row);
      if (key == 0) return false;
      adjust = key != 'N';
      if (key == 'A') adjust_all = true;
    }
    st.replic_answers.push_back(static_cast<int16_t>(ref.pos));
    st.replic_answers.push_back(static_cast<int16_t>(adjust ? ref.col : 0));
    st.replic_answers.push_back(ref.row);
  }
  st.replic_answers.push_back(answers_end);
  st.replic_answers.push_back(0);
  st.replic_answers.push_back(0);
  return true;
}

// The source text with the chosen references moved from the source cell to
// the target cell; false when one would fall outside the worksheet.
bool relocated_text(const State& st, std::string text, int src_col, int src_row, int tgt_col,
                    int tgt_row, std::string& out) {
  const std::vector<int16_t>& a = st.replic_answers;
  for (size_t i = 0; i + 2 < a.size() && a[i] != answers_end; i += 3) {
    if (a[i + 1] == 0) continue;
    int new_col = 0, new_row = 0;
    if (!relocate_ref(a[i + 1], a[i + 2], src_col, src_row, tgt_col, tgt_row, st.max_cols,
                      st.max_rows, new_col, new_row))
      return false;
    write_ref(text, static_cast<size_t>(a[i]), new_col, new_row);
  }
  out = std::move(text);
  return true;
}

// Between two copies: Esc or Ctrl-C ends the command; any other key typed
// meanwhile is kept for the worksheet.
bool cancel_polled(State& st) {
  READKEY(st);
  const int16_t key = st.key_code;
  st.key_code = 0;
  if (key == 0) return false;
  if (is_cancel_key(key)) return true;
  if (key > 255)
    st.key_queue.insert(0, std::string{'\0', static_cast<char>(key - 256)});
  else
    st.key_queue.insert(0, 1, static_cast<char>(key));
  return false;
}

// The source cell as read, kept while its copies are stored (each copy is
// read back for its evaluation, which replaces the current-cell fields).
struct Source {
  int col = 0, row = 0;
  int16_t type = celltype::empty;
  int16_t word1 = 0, word2 = 0;
  Decimal value;
  std::string text;
};

End copy_cell(State& st, const Source& src, int col, int row) {
  if (col < 1 || col > st.max_cols || row < 1 || row > st.max_rows) return End::stopped;
  std::string text;
  if (!relocated_text(st, src.text, src.col, src.row, col, row, text)) return End::stopped;
  st.cell_type = src.type;
  st.cell_text = std::move(text);
  st.cell_code.clear();
  st.cell_xref.clear();
  st.cell_is_external = 0;
  st.cell_value = src.value;
  st.cell_fmt_word1 = src.word1;
  st.cell_fmt_word2 = src.word2;
  const int16_t c = static_cast<int16_t>(col);
  const int16_t r = static_cast<int16_t>(row);
  UPDATE(st, c, r);
  if (st.err_code != 0) return End::failed;
  st.sheet_changed = 1;
  if (src.type == celltype::formula) {
    RETRIEVE(st, c, r);
    RECALC(st, c, r);
  }
  if (st.memory_full == 1) return End::stopped;
  draw_cell(st, c, r, false);
  show_address(st, c, r);
  return End::finished;
}

End replicate(State& st, const Plan& plan) {
  const Range& s = plan.source;
  const Range& t = plan.target;
  const bool several_rows = s.r2 > s.r1;
  const bool several_cols = s.c2 > s.c1;
  bool down = several_cols;
  if (!several_rows && !several_cols) down = (t.c1 == t.c2 && t.r2 > t.r1) || t.c1 == s.c1;
  const int sources = several_rows ? s.r2 - s.r1 + 1 : s.c2 - s.c1 + 1;
  bool adjust_all = false;
  bool first = true;
  for (int i = 0; i < sources; ++i) {
    Source src;
    src.col = several_rows ? s.c1 : s.c1 + i;
    src.row = several_rows ? s.r1 + i : s.r1;
    RETRIEVE(st, static_cast<int16_t>(src.col), static_cast<int16_t>(src.row));
    src.type = st.cell_type;
    src.word1 = st.cell_fmt_word1;
    src.word2 = st.cell_fmt_word2;
    src.value = st.cell_value;
    src.text = st.cell_text;
    SHOWMSG(st, msg_replicating);
    st.replic_answers.assign({answers_end, 0, 0});
    if (src.type == celltype::formula) {
      std::string name;
      CELCOORD(st, static_cast<int16_t>(src.col), static_cast<int16_t>(src.row), name);
      if (!build_answers(st, plan.answer_col, src.text, name, adjust_all)) return End::cancelled;
    }
    const int from = down ? t.r1 : t.c1;
    const int to = down ? t.r2 : t.c2;
    for (int k = from; k <= to; ++k) {
      if (!first && cancel_polled(st)) return End::cancelled;
      first = false;
      const int col = down ? t.c1 + i : k;
      const int row = down ? k : t.r1 + i;
      const End e = copy_cell(st, src, col, row);
      if (e == End::stopped && st.memory_full != 1) {
        st.msg_no = msg_outside;
        GETKEY(st);
      }
      if (e != End::finished) return e;
    }
  }
  return End::finished;
}

}  // namespace

void REPLIC(State& st) {
  trapped(st, [&] {
    st.err_code = 0;
    if (st.free_slots <= 0) {
      st.memory_full = 1;
      return;
    }
    Plan plan;
    if (!ask_ranges(st, plan)) return;
    const End e = replicate(st, plan);
    if ((e == End::finished || e == End::stopped) && st.manual_recalc == 0) RECALC(st);
    draw_cell(st, st.cursor_col, st.cursor_row, true);
  });
}

}  // namespace mox
