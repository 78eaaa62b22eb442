/*
 * Turns the worksheet into lines of text and puts them on disk under a name the user chooses. The
 * command loops over the name question until something is written or the user leaves it; the
 * answer about an existing file can send it back to the name. The extension then picks an exchange
 * file or the worksheet form. For the latter, text built from the cells goes in pieces to the data
 * file, and the worksheet counts as saved once that file has closed without a trap.
 */
#include "filesort/save.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "console/keyboard.h"
#include "console/screen.h"
#include "filesort/exchange.h"
#include "filesort/filename.h"
#include "filesort/recovery.h"
#include "filesort/sheetfile.h"
#include "shared/files.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/cellstore.h"

namespace mox {

namespace {

using namespace filedlg;

// The output is handed to the file table in pieces of about this size.
constexpr size_t flush_at = 64 * 1024;

enum class Exists { write, backup, back_to_name, restart };

}  // namespace

void worksheet_text(State& st, const std::function<void(const std::string&)>& sink, bool progress) {
  std::string out;
  out.reserve(flush_at + 4096);
  out.append(sheetfile::header);
  out.append("\r\n");
  const int16_t last_col = std::min<int16_t>(st.last_col, st.max_cols);
  const int16_t last_row = std::min<int16_t>(st.last_row, st.max_rows);
  for (int row = 1; row <= last_row; ++row) {
    for (int16_t col = 1; col <= last_col; ++col) {
      // A position without an index entry holds no cell, so the costlier read is skipped.
      if (index_entry(st, col, row) == 0) continue;
      RETRIEVE(st, col, row);
      if (st.cell_type == celltype::empty) continue;
      sheetfile::append_cell_record(st, col, row, out);
    }
    if (out.size() >= flush_at) {
      sink(out);
      out.clear();
    }
    // `row + 1` is capped because 32768 does not fit the 16-bit row.
    if (progress) show_address(st, 1, static_cast<int16_t>(std::min(row + 1, 32767)));
  }
  out.append("END\r\n");
  // Widths run to `last_col` but stop at 255; the reader takes the line's position as the column
  // number, so none may be left out.
  for (int16_t col = 1; col <= st.last_col && col <= 255; ++col) {
    out.append(sheetfile::number_line(st.col_width[static_cast<size_t>(col)]));
    out.append("\r\n");
  }
  out.append("END\r\n");
  sheetfile::append_settings(st, out);
  sink(out);
}

namespace {

// The question for an existing file: Overwrite, Backup, N or Backspace
// (back to the name), Esc (Save again from the start).
Exists ask_overwrite(State& st, const std::string& name) {
  if (!file_exists(st.pc, name)) return Exists::write;
  // A directory of that name is neither replaced nor moved to the backup
  // name.
  if (std::filesystem::is_directory(host_path(st.pc, name))) raise_error(err::permission_denied);
  for (;;) {
    show_path(st, 3);
    const int16_t col = st.out_col;
    const int16_t k = ask_text_key(st, col, "File exists. Overwrite or Backup?");
    if (k == keys::cancel) return Exists::restart;
    if (k == 'N' || k == keys::backspace) return Exists::back_to_name;
    if (k == 'O') {
      print_entry_at(st, col, "Overwrite,");
      return Exists::write;
    }
    if (k == 'B') {
      print_entry_at(st, col, "Backup,");
      return Exists::backup;
    }
  }
}

void write_body(State& st) {
  const int16_t no = st.data_file;
  worksheet_text(
      st, [&](const std::string& piece) { st.files.write(no, piece); }, true);
}

}  // namespace

void write_worksheet(State& st, const std::string& name, bool backup) {
  SHOWMSG(st, "Saving file . . .");
  st.files.open_output(st.data_file, name, backup);
  try {
    write_body(st);
    st.files.close(st.data_file);
  } catch (const Trap&) {
    // The trap leaves here with `sheet_changed` still set, so the work still counts as unsaved.
    st.files.discard(st.data_file);
    throw;
  }
  // Must follow the close: a full disk may show up only there.
  st.sheet_changed = 0;
  // The work is on disk now: a recovery file of this worksheet is stale.
  remove_recovery_file(st, name);
}

void save(State& st) {
  std::string offer = st.sheet_file;
  for (;;) {
    std::string name;
    if (!ask_file_name(st, false, offer, name)) return;
    st.files.close(st.data_file);
    const Exists answer = ask_overwrite(st, name);
    if (answer == Exists::restart) {
      // Esc offers the worksheet's own name again, while N or Backspace below keeps the name just
      // typed.
      offer = st.sheet_file;
      continue;
    }
    if (answer == Exists::back_to_name) {
      offer = name;
      continue;
    }
    const bool backup = answer == Exists::backup;
    ExchangeKind kind{};
    // When the extension names no exchange form, the name falls through to the worksheet form.
    if (exchange_kind_for(name, false, kind)) {
      const ExchangeEnd end = save_exchange(st, kind, backup);
      if (end == ExchangeEnd::done) return;
      offer = end == ExchangeEnd::restart ? st.sheet_file : name;
      continue;
    }
    write_worksheet(st, name, backup);
    return;
  }
}

}  // namespace mox
