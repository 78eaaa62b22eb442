// Configure's Smart Keys page: the texts of Alt-1 ... Alt-0, Alt-minus and
// Alt-equals on a page of their own, each edited in a field of 300
// characters that runs over several screen lines.
//
// The Smart Key table is kept without gaps: the key reader's search stops
// at the first free entry, so an entry freed here is closed up by moving
// the later entries forward (their order, and so which definition is in
// force, stays the same). A key defined here keeps one entry only, the one
// the page shows and the key reader finds.

#include <string>

#include "configprint/config_parts.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "display/display.h"

namespace mox::config {

namespace {

constexpr int keys_on_page = 12;
constexpr int16_t first_code = 375;  // key i of the page has code 375 + i
constexpr const char labels[] = "1234567890-=";
constexpr int field_width = 300;
constexpr int16_t field_line = 20;
constexpr int16_t field_col = 13;
constexpr int16_t question_line = 21;
constexpr size_t shown_chars = 75;

// The text of the last entry with `code`, empty when there is none.
std::string text_of(const State& st, int16_t code) {
  std::string text;
  for (size_t i = 1; i < st.smart_key.size(); ++i)
    if (st.smart_key[i] == code) text = st.smart_text[i];
  return text;
}

void show_page(State& st) {
  st.clear_full = 1;
  CLRSCRN(st);
  PRTSCRN(st, 1, 77, "KEY");
  PRTSCRN(st, 2, 1, std::string(79, '\xC4'));
  for (int i = 1; i <= keys_on_page; ++i) {
    std::string text = text_of(st, static_cast<int16_t>(first_code + i));
    if (text.size() > shown_chars) text.resize(shown_chars);
    PRTSCRN(st, static_cast<int16_t>(i + 4), 1, std::string(1, labels[i - 1]) + " " + text);
  }
  PRTSCRN(st, question_line, 1, "Which Smart Key to define? (ESCAPE to exit)\x10 \x11");
}

// Closes up the free entries: later entries move forward in order.
void close_gaps(State& st) {
  size_t to = 1;
  for (size_t from = 1; from < st.smart_key.size(); ++from) {
    if (st.smart_key[from] == 0) continue;
    if (to != from) {
      st.smart_key[to] = st.smart_key[from];
      st.smart_text[to] = std::move(st.smart_text[from]);
    }
    ++to;
  }
  for (; to < st.smart_key.size(); ++to) {
    st.smart_key[to] = 0;
    st.smart_text[to].clear();
  }
}

// The first entry that holds `code` or is free receives the text; an empty
// text frees the key instead. With no such entry nothing is stored.
void store_definition(State& st, int16_t code, const std::string& text) {
  size_t chosen = 0;
  for (size_t i = 1; i < st.smart_key.size() && chosen == 0; ++i)
    if (st.smart_key[i] == code || st.smart_key[i] == 0) chosen = i;
  if (chosen == 0) return;
  for (size_t i = chosen + 1; i < st.smart_key.size(); ++i)
    if (st.smart_key[i] == code) st.smart_key[i] = 0;
  st.smart_key[chosen] = text.empty() ? 0 : code;
  st.smart_text[chosen] = text.empty() ? std::string() : text;
  close_gaps(st);
}

// Where the next edit starts after the edit ended with `key` at `pos`; 0
// when the key ends the editing. Up and Down move a screen line of 80
// characters, wrapping between the first and the last line of the field.
int next_position(int16_t key, int pos) {
  switch (key) {
    case keys::up:
      return pos < 68 ? std::min(pos + 240, field_width) : std::max(pos - 80, 1);
    case keys::down:
      return pos > 227 ? std::max(pos - 240, 1) : std::min(pos + 80, field_width);
    case keys::left:
    case keys::backspace:
      return pos - 1 < 1 ? field_width : pos - 1;
    case keys::right:
      return pos + 1 > field_width ? 1 : pos + 1;
    default:
      return 0;
  }
}

// Edits the text of key `i`; stores it unless the user cancels.
void define_key(State& st, int i) {
  const int16_t code = static_cast<int16_t>(first_code + i);
  PRTSCRN(st, field_line, 1, std::string("SmartKey ") + labels[i - 1] + " \x10");
  std::string text = text_of(st, code);
  text.resize(field_width, ' ');
  st.input_buf = text;
  st.out_line = field_line;
  st.out_col = field_col;
  st.out_text = st.input_buf;
  PRTENTRY(st);
  PRTSCRN(st, st.out_line, st.out_col, "\x11");
  int pos = 1;
  for (;;) {
    EDITLINE(st, field_line, field_col,
             {.start_pos = static_cast<int16_t>(pos),
              .control_chars = true,
              .auto_enter = true,
              .arrows_end_entry = true});
    // These two switches stay set unless they acted; no later reader of
    // the state may take them as set.
    st.arrows_end_entry = 0;
    st.auto_enter = 0;
    if (st.key_code == keys::cancel) return;
    pos = next_position(st.key_code, st.edit_exit_pos);
    if (pos == 0) break;
  }
  std::string typed = st.input_buf;
  while (!typed.empty() && typed.back() == ' ') typed.pop_back();
  store_definition(st, code, typed);
}

}  // namespace

void smart_keys(State& st) {
  for (;;) {
    show_page(st);
    for (;;) {
      POSCURSR(st, question_line, 45);
      CURSON(st);
      GETKEY(st);
      const int16_t key = st.key_code;
      if (key == keys::cancel || key == keys::backspace || key == keys::enter) {
        st.border_drawn = 0;
        st.redraw_pending = 1;
        CLRSCRN(st);
        SCREEN(st);
        return;
      }
      int chosen = 0;
      for (int i = 1; i <= keys_on_page; ++i)
        if (key == labels[i - 1]) chosen = i;
      if (chosen != 0) {
        define_key(st, chosen);
        break;
      }
    }
  }
}

}  // namespace mox::config
