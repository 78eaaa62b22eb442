#include "startup/display_setup.h"

#include <algorithm>

#include "console/screen.h"
#include "display/scrlines.h"

namespace mox {

namespace {

// Paragraphs of the two adapters' display memory (0xB000 and 0xB800) as
// the signed 16-bit numbers the state keeps.
constexpr int32_t monochrome_memory = -20480;
constexpr int32_t colour_memory = -18432;

}  // namespace

int current_video_mode(const State& st) {
  const pc::Terminal* terminal = st.pc->terminal;
  if (terminal == nullptr) return video_mode::monochrome;
  const bool narrow = terminal->columns() < 80;
  if (!terminal->has_colour()) return narrow ? video_mode::mono40 : video_mode::monochrome;
  return narrow ? video_mode::colour40 : video_mode::colour80;
}

int set_display_mode(State& st) {
  pc::VideoMemory& video = st.pc->video;
  st.screen_width = 80;
  st.cursor_start = static_cast<int16_t>(video.cursor_start());
  st.cursor_end = static_cast<int16_t>(video.cursor_end());
  st.cursor_quirk = (st.cursor_start == 0 && st.cursor_end == 103) ? 1 : 0;
  const int mode = current_video_mode(st);
  if (mode == video_mode::monochrome) {
    st.video_base = Decimal4::from(Decimal::from_int(monochrome_memory));
    st.color_adapter = 0;
    st.cursor_start = 11;
    st.cursor_end = 12;
    st.black_and_white = 1;
  } else {
    st.color_adapter = 1;
    st.video_base = Decimal4::from(Decimal::from_int(colour_memory));
    // The monochrome adapter has no 40-column mode: a narrow terminal
    // without colours is a colour adapter's 40-column mode that shows none.
    if (mode == video_mode::mono40) st.black_and_white = 1;
    const bool narrow = mode == video_mode::mono40 || mode == video_mode::colour40;
    st.screen_width = narrow ? 40 : 80;
    if (st.cursor_quirk == 1) {
      st.cursor_start = narrow ? 6 : 11;
      st.cursor_end = narrow ? 7 : 12;
    }
  }
  if (st.width_setting != 0) st.screen_width = st.width_setting;
  fit_screen_to_terminal(st, st.lines_setting, st.width_setting);

  const bool forty = st.screen_width == 40;
  const bool mono = st.black_and_white == 1;
  const int chosen = forty ? (mono ? video_mode::mono40 : video_mode::colour40)
                           : (mono ? video_mode::mono80 : video_mode::colour80);
  // A wider logical width widens the 80-column mode; the mode has as many
  // lines as the screen.
  const int columns = forty ? 40 : std::max<int>(80, st.screen_width);
  video.set_mode(columns, st.screen_lines);
  video.set_cursor_shape(st.cursor_start, st.cursor_end);
  return chosen;
}

int16_t startup_column_width(const State& st) {
  if (st.default_width != 0) return st.default_width;
  return st.screen_width == 40 ? 9 : 11;
}

bool take_startup_key(State& st) {
  if (!st.pc->key_waiting()) return false;
  const pc::BiosKey k = st.pc->read_key();
  if (k.ch == 0) {
    st.key_queue += '\0';
    st.key_queue += static_cast<char>(k.scan);
  } else {
    st.key_queue += static_cast<char>(k.ch);
  }
  return true;
}

void queue_keyin_text(State& st) {
  if (st.keyin_text.empty()) return;
  std::string keys = st.keyin_text;
  STRING(st, keys);
  st.key_queue += keys;
}

}  // namespace mox
