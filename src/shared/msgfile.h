// The message file MOXTAB.MSG: fixed 80-byte records, a header naming the
// file and its version, then three records for each message number n
// (3n - 5: wide line 1, 3n - 4: wide line 2, 3n - 3: both narrow lines).
// It is opened once, as file number 2, and only read.
//
// Guarantees: reading never fails on a bad file. A record past the end of
// the file reads as blanks; a length field that is not a number reads as 0;
// every decoded text has its full field width, so a caller may take any
// prefix up to that width without checking; a "+" flag on a second-line
// record is dropped, so a second line never asks for a third.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mox {

struct State;

enum class MsgCheck { ok, missing_or_damaged, wrong_version };

// Layout of the file.
inline constexpr int32_t msg_record_len = 80;
inline constexpr int msg_first_no = 3;
inline constexpr int msg_last_no = 127;
// A complete file holds every record up to the narrow record of the last
// message.
inline constexpr int32_t msg_min_records = 3 * msg_last_no - 3;
inline constexpr std::string_view msg_file_name = "MOXTAB.MSG";
inline constexpr std::string_view msg_header_name = "MOX-TAB.MSG";
inline constexpr std::string_view msg_version = "3.0";
// Width of the text field of every record, and of a narrow line.
inline constexpr int msg_text_width = 75;
inline constexpr int msg_narrow_width = 35;

// Record numbers of message n.
constexpr int32_t msg_wide_record(int n) {
  return 3 * n - 5;
}
constexpr int32_t msg_wide_line2_record(int n) {
  return 3 * n - 4;
}
constexpr int32_t msg_narrow_record(int n) {
  return 3 * n - 3;
}

// Opens the message file (the current directory first, then beside the
// executable) as `msg_file` and checks its header. A file that is missing,
// shorter than `msg_min_records` records or whose header does not name
// "MOX-TAB.MSG" is missing_or_damaged; a header whose version is not "3.0"
// is wrong_version. On any result other than ok the file is left closed.
MsgCheck open_message_file(State& st);

// Record `rec` of the open message file, 80 bytes (blanks past the end of the
// file or when the file is not open).
std::string read_msg_record(State& st, int32_t rec);

// The header check on a record 1 image, as open_message_file applies it.
MsgCheck check_msg_header(std::string_view record1);

// One line of a message as the display needs it.
struct MsgLine {
  // The length field: the number of characters to show. Blanks, or anything
  // that is not a plain decimal number, read as 0.
  int length = 0;
  // '*' (show in the cursor colour), '+' (a second line follows) or ' '.
  char flag = ' ';
  // The text field, always exactly `msg_text_width` bytes for a wide line
  // or line 1 of a narrow record, `msg_narrow_width` bytes for a narrow
  // line 2 (short records are padded with blanks).
  std::string text;
};

// Decoding of one record (any length; missing bytes read as blanks).
// Line 1 of a wide or narrow record: length bytes 1-2, flag byte 3, text
// bytes 4-78.
MsgLine msg_line1(std::string_view record);
// A wide second-line record: as msg_line1, with a "+" flag read as blank.
MsgLine msg_wide_line2(std::string_view record);
// Line 2 of a narrow record: length from text positions 38-39, text from
// positions 41-75, no flag.
MsgLine msg_narrow_line2(std::string_view record);

// The two lines of message n for a screen `screen_width` columns wide (wide
// records from 79 columns up). `line2` is filled only when line 1 carries
// the "+" flag; otherwise it is empty with length 0.
struct MsgView {
  MsgLine line1;
  bool two_lines = false;
  MsgLine line2;
};
MsgView read_message(State& st, int n, int screen_width);

}  // namespace mox
