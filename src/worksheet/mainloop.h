// The pieces of the worksheet loop, shared by the files that make it up:
// the movement keys and the window (movement.cpp), the status lines
// (status.cpp), go-to (goto.cpp) and the loop itself (moxtab2.cpp).
//
// The loop is a small state machine. Each piece returns where the loop goes
// on: a new pass (read a key without waiting), the movement dispatch of the
// key in `key_code`, the display update, the prompt (wait for a key) or the
// dispatch of other keys.
#pragma once

#include <cstdint>

#include "shared/state.h"

namespace mox::loop {

enum class Next {
  pass,      // a new pass, polling once for a key
  movement,  // the key in `key_code` is handled as a movement key
  display,   // bring the window and the status lines up to date
  prompt,    // wait at the prompt
  command,   // the key in `key_code` is not a movement key
  recover,   // an error was reported: back to A1 and a new pass
};

// True for the keys that move the cell cursor or the window (`move_keys`).
bool is_movement_key(const State& st, int16_t key);

// The key in `key_code` as a movement key: moves the cursor or the window.
// Keys that are not movement keys go on to the display update.
Next dispatch_movement(State& st);

// Brings the window to the cursor (drawing two cells, scrolling a few lines
// or redrawing it all), then the status lines and the prompt.
Next display_update(State& st);

// The two status lines for the cursor cell and the prompt character.
Next status_display(State& st);

// Polls once without waiting; a movement key sets `key_waiting`. With
// `smart_cursor` 2 an Enter becomes `last_direction` and counts as a
// movement key.
bool movement_polled(State& st);

// Go-to ("=" or Ctrl-Q).
void go_to(State& st);

// The window's last scrolling row.
int16_t window_last_row(const State& st);

}  // namespace mox::loop
