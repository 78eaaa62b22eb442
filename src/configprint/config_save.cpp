// Configure's Save sub-command: asks for the profile name (offering the one
// named at start-up), lists the disk for an empty name or a bare drive, and
// writes the profile. A file that cannot be written raises the system's
// error number to MOXTAB3's trap, which reports it and drops the unfinished
// file; the previous profile of that name is kept.

#include <string>

#include "configprint/config_parts.h"
#include "configprint/profile_writer.h"
#include "console/diskdir.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/text.h"

namespace mox::config {

namespace {

constexpr int16_t msg_profile_name = 69;
constexpr int16_t name_col = 23;
constexpr size_t name_width = 16;

// The name first offered: the profile named at start-up. Statements given
// on the command line instead of a name offer an empty field.
std::string offered_name(const State& st) {
  if (!st.profile_arg.empty() && st.profile_arg[0] == '/') return {};
  return st.profile_arg;
}

}  // namespace

void save(State& st) {
  entry_text(st, word_col, "Save,");
  std::string name;
  for (;;) {
    st.input_buf = offered_name(st);
    st.input_buf.resize(name_width, ' ');
    st.msg_no = msg_profile_name;
    entry_text(st, name_col, st.input_buf);
    KEYBOARD(st, st.entry_line, entry_col(st, name_col));
    if (st.key_code == keys::cancel || st.key_code == keys::backspace) return;
    name = trim_blanks(st.input_buf);
    if (!name.empty() && !(name.size() == 2 && name[1] == ':')) break;
    st.input_buf = name;
    st.out_attr = st.display_color;
    DISKDIR(st);
  }
  st.files.close(st.data_file);
  entry_text(st, name_col, name + ",");
  POSCURSR(st, st.sheet_top_line, 1);
  CURSON(st);
  write_profile(st, profile_file_for(name));
}

}  // namespace mox::config
