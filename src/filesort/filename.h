// The file-name dialogue of Load and Save, and the small entry-line pieces
// the file program's questions share.
//
// `ask_file_name` asks for a file name in a 14-character field after the
// command path ("/Load," or "/Save,"), completes it with the default
// extension, lists the directory for an empty name or a drive alone, and
// (for Load) refuses a name with no file. It returns only a usable name, or
// that the user left the dialogue. The naming rules (completion here, the
// backup name in shared/files.h) are plain functions of the text so they
// can be tested alone.
//
// None of these installs the error trap: they run inside the command that
// calls them, and MOXTAB4's trap covers them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/state.h"

namespace mox::filedlg {

inline constexpr int file_name_width = 14;

// The part of a name after its drive and directories ("B:DATA/X.TAB" gives
// "X.TAB"); the extension rules look only at this part.
std::string_view name_leaf(std::string_view name);

// True when `name` is a drive alone ("B:").
bool is_drive_only(std::string_view name);

// The name as typed, trimmed and completed: the default extension appended
// when the name has none (and is neither empty nor a drive alone), a final
// "." dropped.
std::string complete_file_name(std::string_view typed, std::string_view default_ext);

// Shows the command path for answers 1 .. `next` - 1 of `cmd_params` and
// makes `next` the answer being asked for.
void show_path(State& st, int16_t next);

// Shows the free text `text` and reads one key folded to upper case with
// the cursor at column `col` of the entry line; returns `key_code` (Esc and
// Ctrl-C both come back as the cancel code).
int16_t ask_text_key(State& st, int16_t col, std::string_view text);

// Polls the keyboard once without waiting (`poll_for_cancel`). True for Esc
// or Ctrl-C (taken); any other key is put back in front of the keys to
// come. With a keyboard, `key_code` is 0 afterwards.
bool cancel_requested(State& st);

// The file-name dialogue. `cmd_params[1]` becomes "Load" or "Save"; the
// field offers `offer` (with the default drive when it is empty). On true
// the completed name is in `name` and in `cmd_params[2]`, the path shows
// it, and for Save it is `sheet_file` already; false when the user pressed
// Esc or Backspace.
bool ask_file_name(State& st, bool loading, const std::string& offer, std::string& name);

}  // namespace mox::filedlg
