// The error trap of the store's modules, and the few screen operations the
// store needs (entry-line and status-line prints, the message routine).
//
// `store_io::trapped` runs a module's body; a `Trap` raised inside is recorded in
// `err_code`/`err_line`, reported by the error module, and the module
// returns. The screen operations do nothing when the state has no platform
// (unit tests of the store without a screen).
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/trap.h"

namespace mox {

struct State;

namespace store_io {

// Records the trap and calls the error report.
void report_trap(State& st, const Trap& t);

template <class Body>
bool trapped(State& st, Body&& body) {
  try {
    body();
    return true;
  } catch (const Trap& t) {
    report_trap(st, t);
    return false;
  }
}

// Prints `text` at (line, col) in the entry-line colour; `out_col` ends
// just after it.
void print_entry(State& st, int16_t line, int16_t col, std::string_view text);
// Prints `text` at (line, col) in the message colour.
void print_message_colour(State& st, int16_t line, int16_t col, std::string_view text);
// Erases from (`out_line`, `out_col`) to the end of the line.
void erase_to_eol(State& st);
void cursor_off(State& st);
// Shows message `no` on the message lines without waiting for a key.
void show_message_now(State& st, int16_t no);

}  // namespace store_io

}  // namespace mox
