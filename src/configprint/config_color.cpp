// Configure's Color sub-command: one screen area at a time, the user steps
// its background (B) and foreground (F) through the colours while a sample
// shows the result and the whole screen is repainted in the new colours.

#include "configprint/config_parts.h"
#include "configprint/profile_writer.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "display/display.h"

namespace mox::config {

namespace {

constexpr int16_t msg_which_area = 62;
constexpr int16_t msg_step = 63;
constexpr int16_t area_col = 24;

struct Area {
  int16_t key;
  const char* word;
  int16_t State::*colour;
  int16_t sample_col;
};

constexpr Area areas[] = {
    {'B', "Border,", &State::border_color, 31},    {'D', "Display,", &State::display_color, 32},
    {'M', "Message,", &State::message_color, 32},  {'E', "Entry,", &State::entry_color, 30},
    {'C', "Cursor,", &State::cursor_color, 31},    {'H', "Help,", &State::help_color, 29},
    {'P', "Protect,", &State::protect_color, 32},  {'1', "1Bargraph,", &State::graph1_color, 34},
    {'2', "2Bargraph,", &State::graph2_color, 34}, {'3', "3Bargraph,", &State::graph3_color, 34},
};

// One step of the background (B) or the foreground (F). The background
// runs 0 to 7 and then starts again with none; the foreground 0 to 15 and
// then starts again with none. Black on black is never the result: it
// becomes black on blue after B and blue on black after F.
int16_t stepped(int16_t colour, int16_t key) {
  const int bg = (colour >> 4) & 0x07, fg = colour & 0x0F;
  int v;
  if (key == 'B') {
    v = bg == 7 ? fg : colour + 16;
    if (v == 0) v = 0x10;
  } else {
    v = fg == 15 ? bg * 16 : colour + 1;
    if (v == 0) v = 0x01;
  }
  return static_cast<int16_t>(v & 0x7F);
}

// Every area shown in its new colour: with output through the display
// services the colours are repainted over the characters on screen; with
// direct video memory the areas are repainted the same way and the window
// drawn again, so that its cells take their own colours.
void repaint(State& st) {
  st.recolour_only = 1;
  CLRSCRN(st);
  if (st.display_method == 1) {
    st.redraw_pending = 1;
    st.border_drawn = 0;
    st.pc->video.set_border(st.display_color / 16);
    SCREEN(st);
  }
}

// Shows the sample and steps the colour until Esc or Ctrl-C (false: back to
// the menu) or Enter or Backspace (true: another area).
bool edit_area(State& st, const Area& area) {
  int16_t& colour = st.*area.colour;
  for (;;) {
    SHOWMSG(st, msg_step);
    st.out_line = st.entry_line;
    st.out_col = entry_col(st, area.sample_col);
    st.out_attr = colour;
    st.out_text = colour_words(colour, " on ");
    PRTATTR(st);
    ERASEOL(st);
    GETKEYUP(st);
    const int16_t key = st.key_code;
    if (key == keys::cancel) return false;
    if (key == keys::backspace || key == keys::enter) return true;
    if (key != 'B' && key != 'F') {
      beep(st);
      continue;
    }
    // A colour on itself is stepped once more; two steps always part them.
    for (int i = 0; i < 3; ++i) {
      colour = stepped(colour, key);
      repaint(st);
      if (((colour >> 4) & 0x0F) != (colour & 0x0F)) break;
    }
    DISPCELL(st, st.cursor_col, st.cursor_row, 1);
  }
}

}  // namespace

void color(State& st) {
  entry_text(st, word_col, "Color,");
  for (;;) {
    st.msg_no = msg_which_area;
    erase_entry_from(st, area_col);
    GETKEYUP(st);
    const int16_t key = st.key_code;
    if (key == keys::cancel || key == keys::backspace || key == keys::enter) return;
    const Area* chosen = nullptr;
    for (const Area& a : areas)
      if (a.key == key) chosen = &a;
    if (chosen == nullptr) {
      beep(st);
      continue;
    }
    entry_text(st, area_col, chosen->word);
    if (!edit_area(st, *chosen)) return;
    // The menu's words are printed again in the entry colour, which may
    // have changed.
    entry_text(st, path_col, "/Configure,");
    entry_text(st, word_col, "Color,");
  }
}

}  // namespace mox::config
