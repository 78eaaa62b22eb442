/*
 * Picks the SAV files that really are worksheets out of the directory listing, testing the name
 * first so that only candidates are opened, and prints one sentence about them on the logo screen.
 * With none found, nothing is drawn.
 */
#include "startup/recovery_note.h"

#include <algorithm>

#include "console/screen.h"
#include "shared/files.h"
#include "shared/trap.h"
#include "startup/logo.h"

namespace mox {

namespace {

constexpr int16_t note_line = 23;

// The length test keeps the subtraction from wrapping and rejects a bare ".SAV".
bool is_sav(const std::string& name) {
  return name.size() > 4 && same_file_name(std::string_view(name).substr(name.size() - 4), ".SAV");
}

// A worksheet file starts with a line whose first 7 characters are
// "MOX-TAB".
bool is_worksheet_file(State& st, const std::string& name) {
  FileTable f;
  f.set_platform(st.pc);
  try {
    f.open_input(1, name);
    std::string first;
    return f.read_line(1, first) && first.compare(0, 7, "MOX-TAB") == 0;
  } catch (const Trap&) {
    // A file that cannot be opened or read is passed over, so the search goes on with the next
    // name.
    return false;
  }
}

}  // namespace

std::vector<std::string> recovery_files(State& st) {
  std::vector<std::string> found;
  std::vector<std::string> names;
  try {
    names = list_files(st.pc, "");
  } catch (const Trap&) {
    return found;
  }
  for (const std::string& n : names)
    if (is_sav(n) && is_worksheet_file(st, n)) found.push_back(n);
  return found;
}

std::string recovery_note(const std::vector<std::string>& files, int width) {
  std::string text = "Unsaved work was kept in " + files.front();
  if (files.size() > 1) text += " and " + std::to_string(files.size() - 1) + " more";
  text += files.size() > 1 ? ". Load them with /L." : ". Load it with /L.";
  if (width > 0 && text.size() > static_cast<size_t>(width))
    text.resize(static_cast<size_t>(width));
  return text;
}

bool show_recovery_note(State& st) {
  const std::vector<std::string> files = recovery_files(st);
  if (files.empty()) return false;
  // The width passed is kept at 1 or more, because recovery_note takes 0 as no limit.
  const int col = logo_column(st.screen_width);
  PRTSCRN(st, note_line, static_cast<int16_t>(col),
          recovery_note(files, std::max(st.screen_width - col, 1)));
  st.pc->present();
  return true;
}

}  // namespace mox
