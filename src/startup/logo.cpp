/*
 * Builds the start-up logo as lines of text and puts it on the screen. All 25 lines are made from
 * one of two fixed layouts, lines are then dropped until the rest fit the screen's height, and
 * those are printed from the top. Showing and holding are separate steps: the hold draws nothing
 * itself, so the logo has to be shown first.
 */
#include "startup/logo.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "console/screen.h"

namespace mox {

namespace {

// Code page 437 double-line box characters.
constexpr char top_left = static_cast<char>(201);
constexpr char top_right = static_cast<char>(187);
constexpr char bottom_left = static_cast<char>(200);
constexpr char bottom_right = static_cast<char>(188);
constexpr char horizontal = static_cast<char>(205);
constexpr char vertical = static_cast<char>(186);

// One version of the logo: its line width, the inside width of each box,
// and its texts.
struct Layout {
  // A box needs its inside width plus two edge characters within `width`, and a text longer than
  // its space is cut by `centred`. The wide main box takes 53 + 2 = 55 of 56.
  size_t width;
  size_t main_inside;
  size_t small_inside;
  std::array<const char*, 4> notices;
  std::array<const char*, 3> small_box;
};

constexpr std::array<const char*, 4> main_box = {"MOX-TAB  (tm)", "", "Version 3.0",
                                                 "October 1, 1985"};

constexpr Layout wide = {
    56,
    53,
    45,
    {"Copyright (c) The MOX-TAB developers.", "Free software, rebuilt for modern Linux terminals.",
     "It comes with no warranty of any kind.", "Settings are read from the profile MOXTAB.PRO."},
    {"Type / for the command menu.", "/Q quits; Esc or Ctrl-C leaves a command.",
     "Arrow keys move; type a number or text."},
};

constexpr Layout narrow = {
    40,
    38,
    30,
    {"Copyright (c) The MOX-TAB developers.", "Free software, rebuilt for modern",
     "Linux terminals. No warranty.", "Settings: the profile MOXTAB.PRO."},
    {"Type / for the command menu.", "/Q quits. Esc cancels.", "Arrow keys move the cursor."},
};

// The result is exactly `width` characters. An odd blank goes to the left: 11 characters in 38 get
// 14 blanks before and 13 after.
std::string centred(std::string_view text, size_t width) {
  if (text.size() >= width) return std::string(text.substr(0, width));
  const size_t left = (width - text.size() + 1) / 2;
  std::string out(left, ' ');
  out += text;
  out.append(width - out.size(), ' ');
  return out;
}

std::string box_edge(size_t inside, char left, char right) {
  std::string out(1, left);
  out.append(inside, horizontal);
  out += right;
  return out;
}

std::string box_line(std::string_view text, size_t inside) {
  return vertical + centred(text, inside) + vertical;
}

}  // namespace

std::array<std::string, logo_lines_count> logo_lines(int screen_width) {
  const Layout& l = screen_width >= 80 ? wide : narrow;
  std::array<std::string, logo_lines_count> lines;
  // Lines that get no text below stay full-width blanks.
  lines.fill(std::string(l.width, ' '));
  auto put = [&](int line, const std::string& text) { lines[line - 1] = centred(text, l.width); };

  put(4, box_edge(l.main_inside, top_left, top_right));
  for (int i = 0; i < 4; ++i) put(5 + i, box_line(main_box[i], l.main_inside));
  put(9, box_edge(l.main_inside, bottom_left, bottom_right));
  for (int i = 0; i < 4; ++i) put(11 + i, l.notices[i]);
  put(17, box_edge(l.small_inside, top_left, top_right));
  for (int i = 0; i < 3; ++i) put(18 + i, box_line(l.small_box[i], l.small_inside));
  put(21, box_edge(l.small_inside, bottom_left, bottom_right));
  return lines;
}

// Tries first with the small box, then without it, and each try starts again with all its blank
// lines. For 15 lines the first try drops all ten blanks and fits. For 14 it fails, so the second
// starts from 20 lines and drops only six blanks, keeping 3, 10, 15 and 16.
std::vector<std::string> fitted_logo_lines(int screen_width, int screen_lines) {
  const auto all = logo_lines(screen_width);
  // Blank lines in the order they are given up.
  static constexpr int blanks[] = {25, 24, 23, 22, 1, 2, 3, 16, 15, 10};
  constexpr int small_box_first = 17, small_box_last = 21;
  const int room = std::max(screen_lines, 0);
  for (bool small_box : {true, false}) {
    // Indexed by line number from 1, so element 0 goes unused.
    std::array<bool, logo_lines_count + 1> kept;
    kept.fill(true);
    if (!small_box)
      for (int n = small_box_first; n <= small_box_last; ++n) kept[n] = false;
    // The 5 is the number of lines from `small_box_first` to `small_box_last` and must change with
    // them.
    int count = small_box ? logo_lines_count : logo_lines_count - 5;
    for (int n : blanks) {
      if (count <= room) break;
      kept[n] = false;
      --count;
    }
    if (count > room && small_box) continue;
    std::vector<std::string> out;
    // The size test matters when fewer than ten lines fit: the main box and notices are then cut
    // from the bottom.
    for (int n = 1; n <= logo_lines_count; ++n)
      if (kept[n] && static_cast<int>(out.size()) < room) out.push_back(all[n - 1]);
    return out;
  }
  return {};
}

int logo_column(int screen_width) {
  if (screen_width >= 80) return 10;
  // 60 columns give 20 / 2 = 10, while 41 give 1 / 2 = 0, which is raised to column 1.
  const int col = std::abs(screen_width - 40) / 2;
  return col == 0 ? 1 : col;
}

void show_logo(State& st) {
  // The colour and the full-clear request go into the state before CLRSCRN, which is passed
  // nothing else.
  st.out_attr = st.display_color;
  st.clear_full = 1;
  CLRSCRN(st);
  CURSOFF(st);
  // The height comes from the video memory and the width from the state, so the display mode has
  // to be set before this runs.
  const auto lines = fitted_logo_lines(st.screen_width, st.pc->video.lines());
  for (size_t i = 0; i < lines.size(); ++i) {
    PRTSCRN(st, static_cast<int16_t>(i + 1), static_cast<int16_t>(logo_column(st.screen_width)),
            lines[i]);
  }
  st.pc->present();
}

void hold_logo(State& st, int ms) {
  pc::Clock* clock = st.pc->clock;
  // Without a clock the time cannot be measured, and without a key source the wait is skipped too.
  if (clock == nullptr || st.pc->keys == nullptr) return;
  // The logo is shown now, and stays until a key is typed or the time is up.
  st.pc->present();
  constexpr int step_ms = 20;
  // With `ms` at 0 or below the loop ends at its first test. Otherwise the hold can run over by
  // about one step, since the time is checked only between sleeps.
  const int64_t end = clock->monotonic_ms() + ms;
  while (!st.pc->key_waiting() && clock->monotonic_ms() < end) clock->sleep_ms(step_ms);
}

}  // namespace mox
