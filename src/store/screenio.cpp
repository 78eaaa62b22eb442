/*
 * Carries the store's error reports and screen output to the console routines. Position, text and
 * message number pass through fields of the state, and `st.pc` is tested before any console
 * routine is called.
 */
#include "store/screenio.h"

#include <string>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/state.h"

namespace mox::store_io {

void report_trap(State& st, const Trap& t) {
  // Recorded before the test, so the error fields are set even without a platform.
  record_trap(st, t);
  if (st.pc) ERROR(st);
}

namespace {

void print(State& st, int16_t line, int16_t col, std::string_view text, void (*printer)(State&)) {
  st.out_line = line;
  st.out_col = col;
  if (!st.pc) {
    // Moves the column as if the text had been printed: 5 characters at column 10 leave 15.
    st.out_col = static_cast<int16_t>(col + text.size());
    return;
  }
  st.out_text.assign(text);
  printer(st);
}

}  // namespace

void print_entry(State& st, int16_t line, int16_t col, std::string_view text) {
  print(st, line, col, text, PRTENTRY);
}

void print_message_colour(State& st, int16_t line, int16_t col, std::string_view text) {
  print(st, line, col, text, PRTMSG);
}

void erase_to_eol(State& st) {
  if (st.pc) ERASEOL(st);
}

void cursor_off(State& st) {
  if (st.pc) CURSOFF(st);
}

void show_message_now(State& st, int16_t no) {
  if (st.pc)
    SHOWMSG(st, no);
  else
    st.msg_no = no;
}

}  // namespace mox::store_io
