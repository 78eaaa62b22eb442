#include "shared/msgfile.h"

#include <algorithm>
#include <cstdint>

#include "shared/state.h"
#include "shared/trap.h"

namespace mox {

namespace {

constexpr int16_t default_msg_file = 2;

int16_t file_no(const State& st) {
  return st.msg_file != 0 ? st.msg_file : default_msg_file;
}

// Bytes [from, from + width) of `record` (0-based), blanks where the record
// is shorter.
std::string field(std::string_view record, size_t from, size_t width) {
  std::string out(width, ' ');
  if (from < record.size()) {
    size_t n = std::min(width, record.size() - from);
    std::copy_n(record.data() + from, n, out.begin());
  }
  return out;
}

// A length field: a decimal number, optionally padded with blanks. Blanks
// alone, or anything else, read as 0.
int parse_length(std::string_view digits) {
  size_t b = digits.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0;
  size_t e = digits.find_last_not_of(' ');
  int value = 0;
  for (size_t i = b; i <= e; ++i) {
    char c = digits[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
  }
  return value;
}

char parse_flag(char c) {
  return c == '*' || c == '+' ? c : ' ';
}

// Looks for the file where the program expects it; the Linux path names
// the system passes to the file table, or "" when it is nowhere.
std::string find_message_file(const State& st) {
  const pc::Platform* platform = st.pc;
  auto exists = [&](const std::string& name) {
    try {
      return file_exists(platform, name);
    } catch (const Trap&) {
      return false;
    }
  };
  std::string here(msg_file_name);
  if (exists(here)) return here;
  if (platform != nullptr && !platform->exe_dir.empty()) {
    std::string installed = platform->exe_dir;
    if (installed.back() != '/') installed += '/';
    installed += msg_file_name;
    if (exists(installed)) return installed;
  }
  return {};
}

}  // namespace

MsgCheck check_msg_header(std::string_view record1) {
  if (field(record1, 0, msg_header_name.size()) != msg_header_name)
    return MsgCheck::missing_or_damaged;
  if (field(record1, 12, msg_version.size()) != msg_version) return MsgCheck::wrong_version;
  return MsgCheck::ok;
}

MsgCheck open_message_file(State& st) {
  int16_t no = file_no(st);
  if (st.files.is_open(no)) st.files.close(no);
  std::string name = find_message_file(st);
  if (name.empty()) return MsgCheck::missing_or_damaged;
  MsgCheck result = MsgCheck::missing_or_damaged;
  try {
    st.files.open_records(no, name, msg_record_len);
    if (st.files.record_count(no) >= msg_min_records)
      result = check_msg_header(st.files.read_record(no, 1));
  } catch (const Trap&) {
    result = MsgCheck::missing_or_damaged;
  }
  if (result != MsgCheck::ok && st.files.is_open(no)) st.files.close(no);
  return result;
}

std::string read_msg_record(State& st, int32_t rec) {
  std::string blank(msg_record_len, ' ');
  int16_t no = file_no(st);
  if (rec < 1 || !st.files.is_open(no)) return blank;
  try {
    std::string r = st.files.read_record(no, rec);
    r.resize(msg_record_len, ' ');
    return r;
  } catch (const Trap&) {
    // A message the file cannot give is shown as blanks; the display must
    // never fail because of its own texts.
    return blank;
  }
}

MsgLine msg_line1(std::string_view record) {
  MsgLine line;
  line.length = parse_length(field(record, 0, 2));
  line.flag = parse_flag(field(record, 2, 1)[0]);
  line.text = field(record, 3, msg_text_width);
  return line;
}

MsgLine msg_wide_line2(std::string_view record) {
  MsgLine line = msg_line1(record);
  if (line.flag == '+') line.flag = ' ';
  return line;
}

MsgLine msg_narrow_line2(std::string_view record) {
  // Text positions 38-39 and 41-75 are record bytes 41-42 and 44-78.
  MsgLine line;
  line.length = parse_length(field(record, 3 + 37, 2));
  line.text = field(record, 3 + 40, msg_narrow_width);
  return line;
}

MsgView read_message(State& st, int n, int screen_width) {
  MsgView view;
  view.line1.text.assign(msg_text_width, ' ');
  // Numbers 1 and 2 are not messages; a number beyond the file reads as
  // blanks, like any record past its end (the bound keeps 3n in range).
  if (n < msg_first_no || n > INT32_MAX / 3) return view;
  bool wide = screen_width >= 79;
  std::string rec = read_msg_record(st, wide ? msg_wide_record(n) : msg_narrow_record(n));
  view.line1 = msg_line1(rec);
  if (view.line1.flag == '+') {
    view.two_lines = true;
    view.line2 = wide ? msg_wide_line2(read_msg_record(st, msg_wide_line2_record(n)))
                      : msg_narrow_line2(rec);
  }
  return view;
}

}  // namespace mox
