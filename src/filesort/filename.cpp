/*
 * Asks for the file name of a Load or Save and completes what was typed. ask_file_name loops until
 * it has a usable name or the user leaves; an empty name or a bare drive lists the disk, and a
 * Load also insists that the file exists. The result is left in element 2 of the command path as
 * well as in `name`.
 */
#include "filesort/filename.h"

#include <algorithm>

#include "console/diskdir.h"
#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/files.h"
#include "shared/text.h"
#include "store/celcoord.h"

namespace mox::filedlg {

namespace {

constexpr int16_t load_name_msg = 5;
constexpr int16_t save_name_msg = 12;

}  // namespace

std::string_view name_leaf(std::string_view name) {
  size_t cut = name.find_last_of("/\\:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

bool is_drive_only(std::string_view name) {
  return name.size() == 2 && name[1] == ':';
}

std::string complete_file_name(std::string_view typed, std::string_view default_ext) {
  std::string name = trim_blanks(typed);
  if (name.empty() || is_drive_only(name)) return name;
  // Only the last part of the path is searched for a dot. With the default "CAL",
  // "DATA.OLD/BUDGET" becomes "DATA.OLD/BUDGET.CAL".
  if (!default_ext.empty() && name_leaf(name).find('.') == std::string_view::npos) {
    name += '.';
    name += default_ext;
  }
  // A closing dot is the way to ask for no extension: "BUDGET." gets no default above and ends as
  // "BUDGET".
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

void show_path(State& st, int16_t next) {
  st.cmd_param_next = next;
  POSPARM(st);
  st.out_line = st.entry_line;
  st.out_col = st.edit_col;
}

int16_t ask_text_key(State& st, int16_t col, std::string_view text) {
  st.msg_text = std::string(text);
  POSCURSR(st, st.entry_line, col);
  GETKEYUP(st);
  return st.key_code;
}

bool cancel_requested(State& st) {
  if (st.pc == nullptr || st.pc->keys == nullptr) return false;
  const bool cancel = poll_for_cancel(st);
  // Cleared so that a key taken by the poll is not mistaken for an answer later.
  st.key_code = 0;
  return cancel;
}

bool ask_file_name(State& st, bool loading, const std::string& offer, std::string& name) {
  st.cmd_params[1] = loading ? "Load" : "Save";
  std::string field_text = offer;
  for (;;) {
    show_path(st, 2);
    int16_t start_pos = 1;
    if (field_text.empty() && !st.default_drive.empty()) {
      field_text = st.default_drive.substr(0, 1) + ":";
      // The drive fills positions 1 and 2, so typing starts behind it.
      start_pos = 3;
    }
    std::string field = field_text.substr(0, std::min<size_t>(field_text.size(), file_name_width));
    field.resize(file_name_width, ' ');
    const int16_t col = st.edit_col;
    print_entry_at(st, col, field);
    st.input_buf = field;
    // A message left by the previous pass, such as the one for a missing file, goes before the
    // standing prompt.
    if (st.msg_text.empty()) st.msg_no = loading ? load_name_msg : save_name_msg;
    EDITFLD(st, st.entry_line, col, {.start_pos = start_pos});
    if (st.key_code == keys::cancel || st.key_code == keys::backspace) return false;
    const std::string typed = trim_blanks(st.input_buf);
    name = complete_file_name(typed, st.default_ext);
    if (name.empty() || is_drive_only(name)) {
      // DISKDIR receives only the state, so the drive to list travels in `input_buf`.
      st.input_buf = name;
      st.out_attr = st.display_color;
      DISKDIR(st);
      field_text = name;
      continue;
    }
    // A name asked for only to list the disk does not replace the name of
    // the worksheet's file.
    if (!loading) st.sheet_file = name;
    if (loading) {
      bool exists = false;
      if (!trapped(st, [&] { exists = file_exists(st.pc, name); })) {
        // The text as typed is offered again, without the added extension.
        field_text = typed;
        continue;
      }
      if (!exists) {
        st.msg_text = "*There is no file with this name.";
        field_text = typed;
        continue;
      }
    }
    st.cmd_params[2] = name;
    show_path(st, 3);
    return true;
  }
}

}  // namespace mox::filedlg
