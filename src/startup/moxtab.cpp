#include "startup/moxtab.h"

#include <algorithm>

#include "console/keyboard.h"
#include "display/scrlines.h"
#include "shared/msgfile.h"
#include "startup/display_setup.h"
#include "startup/logo.h"
#include "startup/profile.h"
#include "startup/recovery_note.h"
#include "store/cellstore.h"

namespace mox {

namespace {

// Exit status of a run the start-up program had to stop.
constexpr int stopped_status = 1;

// Memory the cell pool needs at start-up, in paragraphs of 16 bytes.
constexpr int32_t min_startup_paragraphs = 6336;

// Index size made before the profile can change the worksheet size.
constexpr int16_t initial_index_cols = 64;
constexpr int16_t initial_index_rows = 256;

void stop_run(State& st, const char* text) {
  st.exit_note = text;
  st.exit_status = stopped_status;
}

// A fatal message on a cleared screen, at line 12, column 1; the cursor
// ends on the line below, as after a printed line.
void stop_on_cleared_screen(State& st, const char* text) {
  pc::VideoMemory& video = st.pc->video;
  video.set_mode(video.columns(), video.lines());
  video.write_string_bios(text, 12, 1, 0x07, video.columns());
  video.set_cursor(13, 1);
  stop_run(st, text);
}

bool message_file_usable(State& st) {
  switch (open_message_file(st)) {
    case MsgCheck::ok:
      return true;
    case MsgCheck::missing_or_damaged:
      stop_on_cleared_screen(st, msg_file_damaged);
      return false;
    case MsgCheck::wrong_version:
      stop_on_cleared_screen(st, msg_file_version);
      return false;
  }
  return false;
}

void create_cell_index(State& st) {
  create_index(st, initial_index_cols, initial_index_rows);
}

// The cell pool needs 6336 paragraphs (99 K) between the program and its
// data; with less the run stops here, after an empty line.
bool enough_memory(State& st) {
  pool_bounds(st);
  int32_t first = static_cast<uint16_t>(st.pool_base);
  int32_t last = static_cast<uint16_t>(st.pool_end);
  if (last - first >= min_startup_paragraphs) return true;
  pc::VideoMemory& video = st.pc->video;
  int line = std::min(video.cursor_line() + 1, video.lines());
  video.write_string_bios(not_enough_memory, line, 1, 0x07, video.columns());
  video.set_cursor(std::min(line + 1, video.lines()), 1);
  stop_run(st, not_enough_memory);
  return false;
}

bool worksheet_program_present(State& st) {
  if (st.pc->programs != nullptr && st.pc->programs->exists("MOXTAB2")) return true;
  SHOWMSG(st, worksheet_missing);
  stop_run(st, worksheet_missing);
  return false;
}

}  // namespace

void set_colours(State& st) {
  if (st.black_and_white == 1) {
    st.border_color = 0x70;
    st.display_color = 0x07;
    st.message_color = 0x07;
    st.entry_color = 0x07;
    st.cursor_color = 0x70;
    for (int16_t* c : {&st.graph1_color, &st.graph2_color, &st.graph3_color})
      if (*c == 0) *c = 0x07;
  } else {
    auto fill = [](int16_t& colour, int16_t preset) {
      if (colour == 0) colour = preset;
    };
    fill(st.border_color, 0x1F);
    fill(st.display_color, 0x3E);
    fill(st.message_color, 0x3E);
    fill(st.entry_color, 0x3E);
    fill(st.cursor_color, 0x0C);
    fill(st.graph1_color, 0x74);
    fill(st.graph2_color, 0x0E);
    fill(st.graph3_color, 0x2A);
  }
  if (st.help_color == 0) st.help_color = st.cursor_color;
  if (st.protect_color == 0) st.protect_color = st.display_color;
}

bool start_up(State& st) {
  set_constants(st);
  if (!message_file_usable(st)) return false;
  create_cell_index(st);
  set_defaults(st);
  SCRLINES(st);
  if (!enough_memory(st)) return false;
  if (!read_startup_profiles(st)) return false;
  set_display_mode(st);
  // The display step may have fitted the screen lines to the terminal.
  SCRLINES(st);
  set_colours(st);
  // A key held during start-up skips the logo and reaches the worksheet
  // first; the logo stays up briefly (until a key) so it can be seen. A key
  // that ends the hold is typed during start-up as well, so it too goes
  // ahead of the KEYIN text.
  if (!take_startup_key(st)) {
    show_logo(st);
    hold_logo(st, show_recovery_note(st) ? recovery_note_hold_ms : logo_hold_ms);
    take_startup_key(st);
  }
  std::fill(st.col_width.begin() + 1, st.col_width.end(), startup_column_width(st));
  queue_keyin_text(st);
  return worksheet_program_present(st);
}

void MOXTAB(State& st) {
  if (!start_up(st)) return;
  st.started_ok = 1;
  st.pc->programs->start("MOXTAB2");
}

}  // namespace mox
