#include "console/keyboard.h"

#include <algorithm>
#include <string>

#include "console/error.h"
#include "console/screen.h"
#include "shared/messages.h"
#include "shared/msgfile.h"

namespace mox {

namespace {

int16_t byte_code(char c) {
  return static_cast<int16_t>(static_cast<uint8_t>(c));
}

// How long each queued key is held back.
int64_t delay_ms(const State& st) {
  return int64_t{std::max<int16_t>(st.key_delay, 0)} * key_delay_unit_ms;
}

// True when the queued key may be released now. The first poll of a key
// starts its countdown and releases nothing.
bool delay_elapsed(State& st) {
  if (st.pc->clock == nullptr) return true;
  const int64_t now = st.pc->clock->monotonic_ms();
  if (st.key_delay_start_ms < 0) {
    st.key_delay_start_ms = now;
    return false;
  }
  if (now - st.key_delay_start_ms < delay_ms(st)) return false;
  st.key_delay_start_ms = -1;
  return true;
}

// Takes one key off the front of the queue: one character, or code 0 and
// the scan code of an extended key. A lone code 0 at the end gives no key.
void take_queued(State& st) {
  st.key_code = byte_code(st.key_queue[0]);
  st.key_queue.erase(0, 1);
  if (st.key_code == 0 && !st.key_queue.empty()) {
    st.key_code = static_cast<int16_t>(256 + byte_code(st.key_queue[0]));
    st.key_queue.erase(0, 1);
  }
}

int smart_key_index(const State& st, int16_t code) {
  for (int i = 1; i <= 50; ++i) {
    if (st.smart_key[i] == 0) return 0;
    if (st.smart_key[i] == code) return i;
  }
  return 0;
}

void expand_smart_keys(State& st) {
  if (st.smart_key[1] == 0) return;
  for (int depth = 0; depth < smart_key_depth; ++depth) {
    const int i = smart_key_index(st, st.key_code);
    if (i == 0 || st.smart_key_run >= smart_key_run_limit) return;
    ++st.smart_key_run;
    std::string text = st.smart_text[i];
    STRING(st, text);
    if (text.empty()) raise_error(err::illegal_function);
    st.key_code = byte_code(text[0]);
    std::string rest = text.substr(1);
    if (st.key_code == 0 && !rest.empty()) {
      st.key_code = static_cast<int16_t>(256 + byte_code(rest[0]));
      rest.erase(0, 1);
    }
    st.key_queue.insert(0, rest);
    if (text.size() == 1) return;
  }
}

void map_key(State& st) {
  if (st.raw_next_key == 1) {
    st.raw_next_key = 0;
    return;
  }
  int16_t& k = st.key_code;
  if (k == keys::del_char || k == keys::left || k == keys::ctrl_s) k = keys::backspace;
  if (st.tab_raw == 0) {
    if (k == keys::shift_tab) k = keys::backspace;
    if (k == keys::tab) k = keys::right;
  }
}

// One poll of the key reader. `hold_for_redraw` keeps queued keys back while
// a redraw is pending (slow playback only).
void read_key_once(State& st, bool hold_for_redraw) {
  trapped(st, [&] {
    st.key_code = 0;
    if (!st.key_queue.empty()) {
      // A poll that takes a queued key does not reach the keyboard, whose
      // poll keeps the terminal up to date during long work; it is kept up
      // to date here instead.
      if (st.pc != nullptr) st.pc->present_if_due();
      if (st.key_delay != 0) {
        if (hold_for_redraw && st.redraw_pending == 1) return;
        if (!delay_elapsed(st)) return;
      }
      take_queued(st);
      if (st.key_code == 0) return;
    } else {
      st.key_delay_start_ms = -1;
      st.smart_key_run = 0;
      if (!st.pc->key_waiting()) return;
      const pc::BiosKey k = st.pc->read_key();
      if (k.ch == 255) return;
      st.key_code = k.ch == 0 ? static_cast<int16_t>(256 + k.scan) : static_cast<int16_t>(k.ch);
    }
    expand_smart_keys(st);
    map_key(st);
    st.prev_key = st.last_key;
    st.last_key = st.key_code;
  });
}

// Waits, without using the CPU, until the key reader may have something:
// the delay of the first queued key has run out, or a key is typed.
void wait_for_key(State& st) {
  if (st.key_queue.empty()) {
    st.pc->wait_key(-1);
    return;
  }
  int64_t remaining = 1;
  if (st.pc->clock != nullptr && st.key_delay_start_ms >= 0) {
    remaining =
        std::max<int64_t>(1, st.key_delay_start_ms + delay_ms(st) - st.pc->clock->monotonic_ms());
  }
  st.pc->present();
  if (st.pc->clock != nullptr) st.pc->clock->sleep_ms(static_cast<int>(remaining));
}

// Prints one message line at (status_line + offset, column 6) and erases the
// rest of that line from column 6 + `erase_from`.
void show_line(State& st, int offset, const MsgLine& line, int erase_from) {
  POSCURSR(st, static_cast<int16_t>(st.status_line + offset), 6);
  int k = line.length;
  if (k > st.screen_width - 5) k = st.screen_width - 5;
  if (k <= 0) k = 40;
  // A blank length prints 40 characters only to erase them again; on a
  // narrow screen they are kept within the line so that nothing runs on
  // into the first columns of the next one.
  if (k > st.screen_width - 5 && st.screen_width > 5) k = st.screen_width - 5;
  CURSOFF(st);
  st.out_attr = line.flag == '*' ? st.cursor_color : st.message_color;
  st.out_text = line.text.substr(0, std::min<size_t>(static_cast<size_t>(k), line.text.size()));
  PRTATTR(st);
  st.out_attr = st.message_color;
  st.out_col = static_cast<int16_t>(std::clamp(6 + erase_from, 6, 32767));
  ERASEOL(st);
}

void erase_message_line(State& st, int offset, int from) {
  st.out_line = static_cast<int16_t>(st.status_line + offset);
  st.out_col = static_cast<int16_t>(std::clamp(6 + from, 6, 32767));
  st.out_attr = st.message_color;
  ERASEOL(st);
}

// Shows the pending message on the two message lines. A key already read
// (or, in show-only mode, keys still queued) suppresses it: a numbered
// message stays pending, an ad-hoc text is dropped.
void show_message(State& st) {
  MsgView view;
  if (!st.msg_text.empty()) {
    std::string text = st.msg_text;
    st.msg_text.clear();
    if (text[0] == '*') {
      view.line1.flag = '*';
      text.erase(0, 1);
    }
    if (text.size() > msg_text_width) text.resize(msg_text_width);
    view.line1.length = static_cast<int>(text.size());
    view.line1.text = text;
  } else if (st.msg_no == msgs::clear_lines) {
    erase_message_line(st, 0, 0);
    erase_message_line(st, 1, 0);
    st.msg_no = 0;
    return;
  } else {
    view = read_message(st, st.msg_no, st.screen_width);
  }
  POSCURSR(st, st.status_line, 6);
  if (st.show_only != 1 ? st.key_code != 0 : !st.key_queue.empty()) return;
  const int shape_start = st.pc->video.cursor_start();
  const int shape_end = st.pc->video.cursor_end();
  show_line(st, 0, view.line1, view.line1.length);
  if (view.two_lines)
    show_line(st, 1, view.line2, view.line2.length);
  else
    erase_message_line(st, 1, 0);
  st.pc->video.set_cursor_shape(shape_start, shape_end);
  st.msg_no = 0;
}

void getkey_body(State& st) {
  if (st.show_only != 1) st.key_code = 0;
  if (!st.msg_text.empty() || st.msg_no != 0) {
    const int16_t line = st.out_line;
    const int16_t col = st.out_col;
    const int16_t attr = st.out_attr;
    if (st.show_only != 1) {
      CURSON(st);
      read_key_once(st, true);
    }
    show_message(st);
    st.out_line = line;
    st.out_col = col;
    st.out_attr = attr;
    if (line != 0) POSCURSR(st, line, col);
  }
  if (st.show_only == 1) {
    st.show_only = 0;
    return;
  }
  while (st.key_code == 0) {
    read_key_once(st, false);
    if (st.key_code == 0) wait_for_key(st);
  }
  if (st.key_code < 255 && st.key_upper == 1 && st.key_code >= 'a' && st.key_code <= 'z')
    st.key_code = static_cast<int16_t>(st.key_code - 32);
  if (st.key_code == keys::escape && st.double_escape != 1) st.key_code = keys::cancel;
}

// Opens a blank at `pos`; the last character drops off, so the field keeps
// its width.
void open_blank(std::string& field, int pos) {
  if (field.empty()) return;
  field.insert(static_cast<size_t>(pos - 1), 1, ' ');
  field.pop_back();
}

void editline_body(State& st, int16_t line) {
  const int width = static_cast<int>(st.input_buf.size());
  st.edit_pos = static_cast<int16_t>(std::clamp<int>(st.edit_pos, 1, width + 1));
  bool keep_insert = false;
  auto place = [&] { POSCURSR(st, line, static_cast<int16_t>(st.edit_col + st.edit_pos - 1)); };
  auto redraw = [&] {
    CURSOFF(st);
    st.out_col = st.edit_col;
    st.out_text = st.input_buf;
    PRTENTRY(st);
    place();
    CURSON(st);
  };
  for (;;) {
    place();
    CURSON(st);
    st.raw_next_key = 1;
    GETKEY(st);
    int16_t& k = st.key_code;
    if (k == keys::enter || k == keys::cancel) break;
    if ((k == keys::tab || k == keys::shift_tab) && st.tab_raw == 1) break;
    if (k == ',' && st.comma_ends == 1) {
      k = keys::enter;
      break;
    }
    if (k == keys::escape && (st.double_escape != 1 || st.prev_key == keys::escape)) {
      k = keys::cancel;
      break;
    }
    if (k == keys::ctrl_d) k = keys::tab;
    if (k == keys::ctrl_e) k = keys::up;
    if (k == keys::ctrl_s) k = keys::backspace;
    if (k == keys::ctrl_x) k = keys::down;
    if (st.arrows_end_entry == 1 &&
        (k == keys::up || k == keys::down || k == keys::left || k == keys::right)) {
      st.arrows_end_entry = 0;
      break;
    }
    if (k == keys::tab)
      k = keys::right;
    else if (k == keys::shift_tab)
      k = keys::backspace;
    if (k == keys::backspace || k == keys::left) {
      k = keys::backspace;
      if (st.edit_pos == 1) break;
      --st.edit_pos;
      continue;
    }
    if (st.edit_pos > width) {
      if (st.auto_enter == 1) {
        k = keys::enter;
        st.auto_enter = 0;
        break;
      }
      beep(st);
      continue;
    }
    const size_t at = static_cast<size_t>(st.edit_pos - 1);
    if (k == keys::right) {
      if (!(st.input_buf[at] == ' ' && st.space_clears == 1)) {
        place();
        st.out_text = st.input_buf.substr(at, 1);
        PRTENTRY(st);
        ++st.edit_pos;
      }
      continue;
    }
    if (k == keys::ins || k == keys::ctrl_v) {
      k = keys::ins;
      if (st.insert_one_space == 1) {
        open_blank(st.input_buf, st.edit_pos);
        redraw();
      } else {
        st.insert_mode = st.insert_mode == 1 ? 0 : 1;
        CURSON(st);
      }
      continue;
    }
    if (k == keys::del || k == keys::ctrl_g) {
      k = keys::del;
      st.input_buf.erase(at, 1);
      st.input_buf += ' ';
      redraw();
      continue;
    }
    if (k == keys::ctrl_t || (k == ' ' && st.space_clears == 1)) {
      k = keys::ctrl_t;
      std::fill(st.input_buf.begin() + static_cast<std::ptrdiff_t>(at), st.input_buf.end(), ' ');
      redraw();
      continue;
    }
    if (st.digits_only == 1 && !(k >= '0' && k <= '9')) {
      beep(st);
      continue;
    }
    if ((k < 32 || k > 126) && !(st.control_chars == 1 && k >= 0 && k < 256)) {
      beep(st);
      continue;
    }
    if (st.insert_mode == 1) {
      open_blank(st.input_buf, st.edit_pos);
      redraw();
    }
    place();
    st.out_text = std::string(1, static_cast<char>(k));
    PRTENTRY(st);
    st.input_buf[at] = static_cast<char>(k);
    ++st.edit_pos;
    if (st.edit_pos == 2 && st.lead_char_ends == 1) {
      if (k == '"') {
        keep_insert = true;
        break;
      }
      if (k == '!' || k == '/' || k == '=') break;
    }
  }
  if (!keep_insert) st.insert_mode = 0;
  CURSON(st);
  POSCURSR(st, line, st.edit_col);
  st.digits_only = 0;
  st.key_upper = 0;
  st.space_clears = 0;
  st.comma_ends = 0;
  st.lead_char_ends = 0;
  st.control_chars = 0;
  st.double_escape = 0;
  st.edit_exit_pos = st.edit_pos;
  st.edit_pos = 1;
  st.msg_no = 0;
}

void show_pending(State& st) {
  st.show_only = 1;
  GETKEY(st);
  st.show_only = 0;
  st.msg_no = 0;
  // A message shown without waiting is the note of work that starts at
  // once (saving, calculating, an error report); it reaches the terminal
  // now, not at the next wait.
  st.pc->present();
}

}  // namespace

void READKEY(State& st) {
  read_key_once(st, true);
}

void GETKEY(State& st) {
  trapped(st, [&] { getkey_body(st); });
}

void GETKEYUP(State& st) {
  st.key_upper = 1;
  GETKEY(st);
  st.key_upper = 0;
}

void SHOWMSG(State& st, int16_t msg) {
  st.msg_no = msg;
  show_pending(st);
}

void SHOWMSG(State& st, std::string_view text) {
  st.msg_text = std::string(text);
  show_pending(st);
}

void KEYPOLL(State& st) {
  if (st.key_waiting == 1 || st.key_code != 0) return;
  READKEY(st);
  if (st.key_code == 0) return;
  if (st.key_code == keys::del_char) st.key_code = keys::backspace;
  for (int16_t m : st.move_keys)
    if (m != 0 && m == st.key_code) st.key_waiting = 1;
}

bool poll_for_cancel(State& st) {
  if (st.pc == nullptr || st.pc->keys == nullptr) return false;
  const int16_t held = st.key_code;
  const int16_t prev = st.prev_key;
  const int16_t last = st.last_key;
  READKEY(st);
  const int16_t k = st.key_code;
  st.key_code = held;
  if (k == 0) return false;
  if (is_cancel_key(k)) return true;
  std::string back;
  if (k < 256) {
    back.push_back(static_cast<char>(k));
  } else {
    back.push_back('\0');
    back.push_back(static_cast<char>(k - 256));
  }
  st.key_queue.insert(0, back);
  st.prev_key = prev;
  st.last_key = last;
  return false;
}

bool read_cancel_key(State& st) {
  READKEY(st);
  return is_cancel_key(st.key_code);
}

void wait_for_enter(State& st, int16_t msg) {
  do {
    st.msg_no = msg;
    GETKEY(st);
  } while (st.key_code != keys::enter);
}

void EDITLINE(State& st, int16_t line, int16_t col, const EditOptions& opts) {
  st.out_line = line;
  st.edit_col = col;
  st.edit_pos = opts.start_pos;
  st.comma_ends = opts.comma_ends ? 1 : 0;
  st.double_escape = opts.double_escape ? 1 : 0;
  st.space_clears = opts.space_clears ? 1 : 0;
  st.key_upper = opts.key_upper ? 1 : 0;
  st.digits_only = opts.digits_only ? 1 : 0;
  st.control_chars = opts.control_chars ? 1 : 0;
  st.lead_char_ends = opts.lead_char_ends ? 1 : 0;
  st.auto_enter = opts.auto_enter ? 1 : 0;
  st.arrows_end_entry = opts.arrows_end_entry ? 1 : 0;
  trapped(st, [&] { editline_body(st, line); });
}

void EDITFLD(State& st, int16_t line, int16_t col, EditOptions opts) {
  opts.space_clears = true;
  opts.key_upper = true;
  EDITLINE(st, line, col, opts);
}

void KEYBOARD(State& st, int16_t line, int16_t col, EditOptions opts) {
  opts.comma_ends = true;
  opts.space_clears = true;
  opts.key_upper = true;
  EDITLINE(st, line, col, opts);
}

}  // namespace mox
