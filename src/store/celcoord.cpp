#include "store/celcoord.h"

#include "shared/state.h"
#include "store/screenio.h"

namespace mox {

std::string col_letters(int col) {
  std::string s;
  if (col <= 26) {
    s.push_back(static_cast<char>(64 + col));
    return s;
  }
  int first = col / 26 + 64;
  int second = col % 26 + 64;
  if (second == 64) {
    --first;
    second = 'Z';
  }
  s.push_back(static_cast<char>(first));
  s.push_back(static_cast<char>(second));
  return s;
}

void CELCOORD(State&, int16_t col, int16_t row, std::string& text) {
  text = col_letters(col) + std::to_string(row);
}

void show_address(State& st, int16_t col, int16_t row) {
  store_io::trapped(st, [&] {
    CELCOORD(st, col, row, st.coord_text);
    std::string shown = st.coord_text;
    if (shown.size() < 5) shown.resize(5, ' ');
    store_io::cursor_off(st);
    store_io::print_entry(st, st.entry_line, 1, shown);
  });
}

void POSPARM(State& st) {
  store_io::trapped(st, [&] {
    std::string path = "/";
    int last = std::min<int>(st.cmd_param_next - 1, static_cast<int>(st.cmd_params.size()) - 1);
    for (int i = 1; i <= last; ++i) {
      if (!st.cmd_params[i].empty()) path += st.cmd_params[i] + ",";
    }
    store_io::print_entry(st, st.entry_line, 7, path);
    store_io::erase_to_eol(st);
    st.edit_col = st.out_col;
  });
}

}  // namespace mox
