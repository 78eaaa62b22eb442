#include "store/screenio.h"

#include <string>

#include "shared/state.h"

namespace mox::store_io {

void report_trap(State& st, const Trap& t) {
  st.err_code = t.code;
  st.err_line = Decimal4::from(Decimal::from_int(t.line));
}

void print_entry(State& st, int16_t line, int16_t col, std::string_view text) {
  if (st.pc)
    st.pc->video.write_string_direct(text, line, col, static_cast<uint8_t>(st.entry_color));
  st.out_line = line;
  st.out_col = static_cast<int16_t>(col + text.size());
}

void print_message_colour(State& st, int16_t line, int16_t col, std::string_view text) {
  if (st.pc)
    st.pc->video.write_string_direct(text, line, col, static_cast<uint8_t>(st.message_color));
  st.out_line = line;
  st.out_col = static_cast<int16_t>(col + text.size());
}

void erase_to_eol(State& st) {
  int n = st.screen_width - st.out_col + 1;
  if (n < 1 || !st.pc) return;
  st.pc->video.write_string_direct(std::string(n, ' '), st.out_line, st.out_col,
                                   static_cast<uint8_t>(st.entry_color));
}

void cursor_off(State& st) {
  if (st.pc) st.pc->video.set_cursor_shape(32, 32);
}

void show_message_now(State& st, int16_t no) {
  st.msg_no = no;
}

}  // namespace mox::store_io
