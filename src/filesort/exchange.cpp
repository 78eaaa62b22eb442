// The block dialogue shared by the exchange forms, and the transfers it
// starts.
#include "filesort/exchange.h"

#include <string>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "filesort/exchange_store.h"
#include "filesort/xlsx.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/encode.h"
#include "store/range_answer.h"

namespace mox {

namespace {

// The range question (element 3 of the command path). Returns `done` with
// the block's corners set, or how the user left the question.
ExchangeEnd ask_range(State& st, ExchangeKind kind, bool loading, ExchangeBlock& block) {
  st.cmd_param_next = 3;
  POSPARM(st);
  st.msg_text = loading ? "Loading a " + std::string(exchange_kind_name(kind)) +
                              ". Enter the starting cell (or cell range)."
                        : "Saving a " + std::string(exchange_kind_name(kind)) +
                              ". Enter the cell range to be saved (or ALL).";
  // Cleared first, so that a number found after CELRANGE can only come from this question.
  st.err_code = 0;
  CELRANGE(st, st.edit_col, st.cmd_params[3]);
  // An error leaves as `done` with `err_code` still set and the corners untouched. The result
  // alone therefore never proves that the block is filled: block_dialogue and its callers test
  // both.
  if (st.err_code != 0) return ExchangeEnd::done;
  if (st.key_code == keys::cancel) return ExchangeEnd::restart;
  if (st.key_code == keys::backspace) return ExchangeEnd::back_to_name;
  std::string answer(trim_blanks_view(st.input_buf));
  // Plain Enter on an emptied field means the cell under the cursor. Its address takes the place
  // of the answer, so the command path and the single-cell test below work on a real address.
  if (answer.empty()) CELCOORD(st, st.cursor_col, st.cursor_row, answer);
  st.cmd_params[3] = answer;
  const RangeAnswer a = decode_range_answer(st.range_spec, loading ? st.whole_range : st.all_range);
  if (!a.found) return ExchangeEnd::done;
  block.c1 = a.c1;
  block.r1 = a.r1;
  block.c2 = a.c2;
  block.r2 = a.r2;
  // A lone address is only the starting corner, and the block grows from there: to the worksheet
  // limits for a load, to the last used column and row for a save. With max_cols 100 and max_rows
  // 500, loading at C5 gives columns 3 to 100 and rows 5 to 500. "ALL" has no separator either, so
  // it is excluded by `a.all`.
  const bool single = !a.all && answer.find_first_of(":.") == std::string::npos;
  if (single) {
    block.c2 = loading ? st.max_cols : st.last_col;
    block.r2 = loading ? st.max_rows : st.last_row;
  }
  return ExchangeEnd::done;
}

// The direction question (element 4). `done` with the direction set, or
// `restart`, or `back_to_name` standing for "back to the range question".
ExchangeEnd ask_direction(State& st, bool loading, ExchangeBlock& block) {
  st.cmd_param_next = 4;
  for (;;) {
    POSPARM(st);
    const int16_t col = st.edit_col;
    st.out_line = st.entry_line;
    st.out_col = col;
    // The R on the entry line is the default that Enter accepts below.
    st.out_text = "R";
    PRTENTRY(st);
    POSCURSR(st, st.entry_line, col);
    st.msg_text = loading ? "Enter R to load by Rows, C to load by columns."
                          : "Enter R to save by Rows, C to save by columns.";
    GETKEYUP(st);
    const int16_t k = st.key_code;
    if (k == keys::cancel) return ExchangeEnd::restart;
    if (k == keys::backspace) return ExchangeEnd::back_to_name;
    if (k == 'R' || k == 'C' || k == keys::enter || (loading && k == ',')) {
      // Everything accepted here except C means rows, so Enter and, for a load, the comma count as
      // R.
      block.by_rows = k != 'C';
      st.cmd_params[4] = block.by_rows ? "Row" : "Column";
      st.cmd_param_next = 5;
      POSPARM(st);
      return ExchangeEnd::done;
    }
    // Any other key changes nothing: the question is drawn again and waits for another.
    beep(st);
  }
}

// Ends a transfer that raised a trap. The data file is discarded before the message comes up, so a
// half-written output does not replace the previous file. The trap is recorded in the state first,
// because ERROR is given nothing else.
void report(State& st, const Trap& trap) {
  st.files.discard(st.data_file);
  record_trap(st, trap);
  ERROR(st);
}

}  // namespace

// The whole block dialogue: range, then direction; Backspace at the
// direction goes back to the range with the answer kept.
ExchangeEnd block_dialogue(State& st, ExchangeKind kind, bool loading, ExchangeBlock& block) {
  // The default is set once, outside the loop. ask_range writes each answer back to element 3, so
  // a return from the direction question offers what was typed and not the default again.
  st.cmd_params[3] = loading ? "A1" : "ALL";
  st.cmd_params[4].clear();
  for (;;) {
    const ExchangeEnd range = ask_range(st, kind, loading, block);
    if (range != ExchangeEnd::done || st.err_code != 0) return range;
    // Workbooks skip the direction, but the path still moves on to element 4, and `by_rows` keeps
    // the value it came with.
    if (kind == ExchangeKind::workbook) {
      st.cmd_param_next = 4;
      POSPARM(st);
      return range;
    }
    const ExchangeEnd direction = ask_direction(st, loading, block);
    // `back_to_name` changes meaning here: from ask_direction it means one question back and stays
    // in this loop, while from ask_range it goes out to the caller and means the file name.
    if (direction != ExchangeEnd::back_to_name) return direction;
    st.cmd_params[4].clear();
  }
}

// The extension starts at the first dot, not the last: "SALES.OLD.DIF" gives "OLD.DIF", which
// matches nothing, so the answer is false. Case does not matter. `kind` is written only when the
// result is true.
bool exchange_kind_for(std::string_view file_name, bool loading, ExchangeKind& kind) {
  const size_t dot = file_name.find('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = ascii_upper(file_name.substr(dot + 1));
  if (ext == "DIF") {
    kind = ExchangeKind::dif;
  } else if (ext == "WS") {
    kind = ExchangeKind::mailmerge;
  } else if (ext == "XLSX") {
    kind = ExchangeKind::workbook;
  } else if (ext == "HDR" && loading) {
    kind = ExchangeKind::database;
  } else {
    return false;
  }
  return true;
}

std::string_view exchange_kind_name(ExchangeKind kind) {
  switch (kind) {
    case ExchangeKind::dif:
      return "DIF file";
    case ExchangeKind::mailmerge:
      return "Mail-merge file";
    case ExchangeKind::database:
      return "MOX-DEX database";
    case ExchangeKind::workbook:
      return "workbook file";
  }
  return {};
}

// Every kind but DIF is written as mail-merge, so callers must keep workbooks and databases away;
// save_exchange sends workbooks to their own dialogue before it gets here.
void save_block(State& st, ExchangeKind kind, std::string_view name, const ExchangeBlock& block,
                bool backup) {
  SHOWMSG(st, kind == ExchangeKind::dif ? "Saving DIF format file . . ."
                                        : "Saving Mail-merge format file . . .");
  st.files.open_output(st.data_file, name, backup);
  if (kind == ExchangeKind::dif) {
    write_dif(st, block);
  } else {
    write_mailmerge(st, block);
  }
  // Reached only when the writer came through. A trap skips the close and leaves the file open for
  // the caller to discard.
  st.files.close(st.data_file);
}

LoadEnd load_block(State& st, ExchangeKind kind, std::string_view name, const ExchangeBlock& block,
                   LoadCounts* counts) {
  LoadCounts local;
  // Without `counts` the readers still need somewhere to count, so a local takes the numbers and
  // is dropped on return.
  LoadCounts& c = counts != nullptr ? *counts : local;
  if (kind == ExchangeKind::database) return read_database(st, name, block, c);
  // The constructor already reads the whole file once, so a run-time error can come from here
  // before any cell is stored.
  ExchangeLines lines(st, name);
  return kind == ExchangeKind::dif ? read_dif(st, lines, block, c)
                                   : read_mailmerge(st, lines, block, c);
}

void report_load_counts(State& st, const LoadCounts& counts) {
  const auto wait_with = [&st](const std::string& text) {
    // The text is set anew before every key read, so any key but Enter brings the same message up
    // again. With 3 cut texts, nothing outside and 1 missing character, two messages come, each
    // with its own Enter.
    do {
      st.msg_text = text;
      GETKEY(st);
    } while (st.key_code != keys::enter);
  };
  if (counts.cut_texts == 1) {
    wait_with("*1 text was longer than a cell holds and was cut. Press ENTER.");
  } else if (counts.cut_texts > 1) {
    wait_with("*" + std::to_string(counts.cut_texts) +
              " texts were longer than a cell holds and were cut. Press ENTER.");
  }
  if (counts.outside == 1) {
    wait_with("*1 cell lies beyond the worksheet and was not loaded. Press ENTER.");
  } else if (counts.outside > 1) {
    wait_with("*" + std::to_string(counts.outside) +
              " cells lie beyond the worksheet and were not loaded. Press ENTER.");
  }
  if (counts.missing_chars == 1) {
    wait_with("*1 character that code page 437 lacks was read as \"?\". Press ENTER.");
  } else if (counts.missing_chars > 1) {
    wait_with("*" + std::to_string(counts.missing_chars) +
              " characters that code page 437 lacks were read as \"?\". Press ENTER.");
  }
}

void end_of_load(State& st, std::string_view name) {
  st.left_col = 0;
  st.border_drawn = 0;
  st.sheet_file.assign(name);
  st.redraw_pending = 1;
}

ExchangeEnd save_exchange(State& st, ExchangeKind kind, bool backup) {
  ExchangeBlock block;
  if (kind == ExchangeKind::workbook) return xlsx::save_dialogue(st, block, backup);
  const ExchangeEnd end = block_dialogue(st, kind, false, block);
  // `done` with an error number means the range question failed, and nothing may be written from
  // such a block.
  if (end != ExchangeEnd::done || st.err_code != 0) return end;
  try {
    save_block(st, kind, st.cmd_params[2], block, backup);
  } catch (const Trap& trap) {
    report(st, trap);
  }
  return ExchangeEnd::done;
}

ExchangeEnd load_exchange(State& st, ExchangeKind kind) {
  ExchangeBlock block;
  if (kind == ExchangeKind::workbook) return xlsx::load_dialogue(st, block);
  const ExchangeEnd end = block_dialogue(st, kind, true, block);
  if (end != ExchangeEnd::done || st.err_code != 0) return end;
  // Starts as `failed`, so a trap that skips the assignment also skips end_of_load, and the
  // worksheet does not take the name of a file that was not loaded to its end.
  LoadEnd loaded = LoadEnd::failed;
  LoadCounts counts;
  try {
    loaded = load_block(st, kind, st.cmd_params[2], block, &counts);
  } catch (const Trap& trap) {
    report(st, trap);
  }
  // The counts live outside the try block, so whatever was added to them before a trap is still
  // reported. This comes after the error report and before the redraw is requested.
  report_load_counts(st, counts);
  if (loaded == LoadEnd::finished) end_of_load(st, st.cmd_params[2]);
  return ExchangeEnd::done;
}

}  // namespace mox
