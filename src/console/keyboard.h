// The keyboard module: key reader, message display and line editor.
//
// Every keystroke of the system passes through here. `READKEY` takes keys
// from `key_queue` (slowed by `key_delay`) before the keyboard, expands
// Smart Keys and folds the many ways of saying left or next field onto a few
// codes. `GETKEY` shows the pending message (`msg_text` or `msg_no`) on the
// two message lines, then waits for a key; waiting blocks, so an idle
// program uses no CPU. `EDITLINE` is the fixed-width line editor on
// `input_buf` that every prompt uses; the field never changes its width.
// The editor takes the field's place and its switches as arguments: no
// switch of one edit carries over to the next.
// The key reader, the message display and the editor catch a trapped error,
// report it and return.
//
// Choices of this implementation:
// - Slow playback: one unit of `key_delay` holds each queued key back for
//   `key_delay_unit_ms` of real time, measured with the platform clock from
//   the first poll that finds the key (the first poll never releases it).
//   While `redraw_pending` = 1 polls release no queued key; a program that
//   waits in `GETKEY` is not drawing, so the wait itself releases them.
// - Smart Keys: an expansion whose first key is again a Smart Key is
//   expanded in turn, at most `smart_key_depth` times for one key read; the
//   key reached then is delivered as it is, so a text that begins with its
//   own key cannot loop. A text that holds its own key further on would
//   refill the queue for ever: after `smart_key_run_limit` expansions
//   without the queue running dry, queued keys are delivered unexpanded
//   until it does, and the keyboard is read again.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/state.h"

namespace mox {

// Key codes used by name: every module names a key from here.
namespace keys {
inline constexpr int16_t cancel = 3;
// The same code as `cancel`, for the places where Ctrl-C typed has a
// meaning of its own (the go-to and movement keys: the last cell).
inline constexpr int16_t ctrl_c = 3;
inline constexpr int16_t ctrl_d = 4;
inline constexpr int16_t ctrl_e = 5;
inline constexpr int16_t ctrl_g = 7;
inline constexpr int16_t backspace = 8;
inline constexpr int16_t tab = 9;
inline constexpr int16_t ctrl_k = 11;
inline constexpr int16_t enter = 13;
inline constexpr int16_t ctrl_n = 14;
inline constexpr int16_t ctrl_q = 17;
inline constexpr int16_t ctrl_r = 18;
inline constexpr int16_t ctrl_s = 19;
inline constexpr int16_t ctrl_t = 20;
inline constexpr int16_t ctrl_v = 22;
inline constexpr int16_t ctrl_w = 23;
inline constexpr int16_t ctrl_x = 24;
inline constexpr int16_t ctrl_y = 25;
inline constexpr int16_t ctrl_z = 26;
inline constexpr int16_t escape = 27;
inline constexpr int16_t del_char = 127;
inline constexpr int16_t shift_tab = 271;
inline constexpr int16_t alt_z = 300;
inline constexpr int16_t f1 = 315;
inline constexpr int16_t home = 327;
inline constexpr int16_t up = 328;
inline constexpr int16_t pgup = 329;
inline constexpr int16_t left = 331;
inline constexpr int16_t right = 333;
inline constexpr int16_t end = 335;
inline constexpr int16_t down = 336;
inline constexpr int16_t pgdn = 337;
inline constexpr int16_t ins = 338;
inline constexpr int16_t del = 339;
}  // namespace keys

// Esc or Ctrl-C: the keys that stop long work.
inline bool is_cancel_key(int16_t key) {
  return key == keys::cancel || key == keys::escape;
}
// Ctrl-C (what GETKEY makes of Esc) or Backspace: the keys that leave a
// question.
inline bool leaves_question(int16_t key) {
  return key == keys::cancel || key == keys::backspace;
}

inline constexpr int key_delay_unit_ms = 50;
inline constexpr int smart_key_depth = 10;
inline constexpr int smart_key_run_limit = 1000;

// Polls once: a key in `key_code`, or 0. Polls keep the terminal up to date
// during long work (at least every 50 ms while they come).
void READKEY(State& st);
// Shows the pending message, then (unless `show_only`) waits for a key,
// folded to upper case with `key_upper`; Esc becomes the cancel code unless
// `double_escape` = 1.
void GETKEY(State& st);
// GETKEY with `key_upper` on for this one call.
void GETKEYUP(State& st);
// Shows message `msg` (or the free `text`, which goes before any numbered
// message) without waiting, and the screen at once on the terminal;
// `msg_no` is 0 afterwards. While keys are still queued nothing is shown.
void SHOWMSG(State& st, int16_t msg);
void SHOWMSG(State& st, std::string_view text);
// During long screen work: unless a key is already held, polls once and
// sets `key_waiting` when the key is one of `move_keys`.
void KEYPOLL(State& st);
// During long work: polls once without waiting. True for Esc or Ctrl-C
// (taken). Any other key is put back in front of `key_queue`, with
// `prev_key` and `last_key` as they were, so it is read after the work as
// if it had not been polled. `key_code` is left as it was; without a
// keyboard the poll does nothing and gives false.
bool poll_for_cancel(State& st);
// During long work that any other key does not concern: polls once (READKEY)
// and gives true when the key is Esc or Ctrl-C. The key read stays in
// `key_code`; any other key is used up.
bool read_cancel_key(State& st);
// Shows message `msg` and reads keys until Enter; every other key shows
// the message again.
void wait_for_enter(State& st, int16_t msg);
// How one edit behaves: where its cursor starts in the field (1-based) and
// which switches are on. Each edit sets every switch from its options, so
// none carries over from an earlier edit. When the edit ends the switches
// are cleared in the state, except `auto_enter` and `arrows_end_entry`,
// which are cleared only when they act.
struct EditOptions {
  int16_t start_pos = 1;
  bool comma_ends = false;        // a comma ends the edit like Enter
  bool double_escape = false;     // Esc cancels only after another Esc
  bool space_clears = false;      // Space blanks to the end of the field
  bool key_upper = false;         // keys are folded to upper case
  bool digits_only = false;       // only 0-9 are taken as text
  bool control_chars = false;     // codes 0-31 and 127-255 are text
  bool lead_char_ends = false;    // a first '"', '!', '/' or '=' ends it
  bool auto_enter = false;        // typing past the end ends it like Enter
  bool arrows_end_entry = false;  // the first arrow key ends it
};

// The line editor on `input_buf` (its length is the field's width) at
// (line, col), with the pending message shown before the first key. The
// key that ended the edit is in `key_code`; `edit_col` is `col`,
// `out_line` is `line` and `edit_exit_pos` the cursor position the edit
// ended at. Tab and Shift-Tab end the edit while `tab_raw` = 1, a setting
// that outlasts edits.
void EDITLINE(State& st, int16_t line, int16_t col, const EditOptions& opts = {});
// EDITLINE with `space_clears` and `key_upper` on besides `opts`.
void EDITFLD(State& st, int16_t line, int16_t col, EditOptions opts = {});
// EDITLINE with `comma_ends`, `space_clears` and `key_upper` on besides
// `opts`.
void KEYBOARD(State& st, int16_t line, int16_t col, EditOptions opts = {});

}  // namespace mox
