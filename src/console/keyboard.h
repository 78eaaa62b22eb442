// The keyboard module: key reader, message display and line editor.
//
// Every keystroke of the system passes through here. `READKEY` takes keys
// from `key_queue` (slowed by `key_delay`) before the keyboard, expands
// Smart Keys and folds the many ways of saying left or next field onto a few
// codes. `GETKEY` shows the pending message (`msg_text` or `msg_no`) on the
// two message lines, then waits for a key; waiting blocks, so an idle
// program uses no CPU. `EDITLINE` is the fixed-width line editor on
// `input_buf` that every prompt uses; the field never changes its width.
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

#include "shared/state.h"

namespace mox {

// Key codes used by name.
namespace keys {
inline constexpr int16_t cancel = 3;
inline constexpr int16_t ctrl_d = 4;
inline constexpr int16_t ctrl_e = 5;
inline constexpr int16_t ctrl_g = 7;
inline constexpr int16_t backspace = 8;
inline constexpr int16_t tab = 9;
inline constexpr int16_t enter = 13;
inline constexpr int16_t ctrl_s = 19;
inline constexpr int16_t ctrl_t = 20;
inline constexpr int16_t ctrl_v = 22;
inline constexpr int16_t ctrl_x = 24;
inline constexpr int16_t escape = 27;
inline constexpr int16_t del_char = 127;
inline constexpr int16_t shift_tab = 271;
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
// Shows the pending message without waiting, and the screen at once on the
// terminal; `msg_no` is 0 afterwards.
void SHOWMSG(State& st);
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
// The line editor on `input_buf` with the option flags as the caller set
// them; the key that ended the edit is in `key_code`.
void EDITLINE(State& st);
// EDITLINE with `space_clears` and `key_upper` set.
void EDITFLD(State& st);
// EDITLINE with `comma_ends`, `space_clears` and `key_upper` set.
void KEYBOARD(State& st);

}  // namespace mox
