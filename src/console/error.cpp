#include "console/error.h"

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/msgfile.h"

namespace mox {

namespace {

// How many reports are running; an error raised while one runs (the message
// display has a trap of its own) is only recorded.
int reports_running = 0;

struct ReportGuard {
  ReportGuard() { ++reports_running; }
  ~ReportGuard() { --reports_running; }
  ReportGuard(const ReportGuard&) = delete;
  ReportGuard& operator=(const ReportGuard&) = delete;
};

constexpr const char* kDiskIo = "Disk I/O error has occurred. Press ENTER.";
constexpr const char* kNotReady = "Disk drive door open, or no disk in drive. Press ENTER.";
constexpr const char* kProgramError =
    "A program error has occurred in MOX-TAB. Please notify the maker.";

// The message number shown for an error of the table, 0 for any other.
int16_t message_for(int16_t code) {
  switch (code) {
    case err::device_unavailable:
      return 91;
    case err::disk_full:
      return 92;
    case err::read_past_end:
      return 93;
    case err::bad_name:
      return 94;
    case err::too_many_files:
      return 95;
    case err::permission_denied:
      return 96;
    case err::not_found:
      return 98;
    default:
      return 0;
  }
}

// A number as the notice shows it: a leading blank, or the minus sign.
std::string number_text(const Decimal& d) {
  return d.to_text();
}

void print_notice_line(State& st, int offset, const std::string& text) {
  PRTSCRN(st, static_cast<int16_t>(st.status_line + offset), 6, text);
  ERASEOL(st);
}

// The data file is dropped rather than closed: an output file still open
// when an error is reported is incomplete, and dropping it leaves the file
// it was to replace as it was.
void drop_data_file(State& st) {
  if (st.files.is_open(st.data_file)) st.files.discard(st.data_file);
}

void report(State& st) {
  st.msg_no = 0;
  const int16_t code = st.err_code;
  if (code == err::device_io || code == err::media || code == err::not_ready) {
    beep(st);
    SHOWMSG(st, code == err::not_ready ? kNotReady : kDiskIo);
  } else {
    st.msg_no = message_for(code);
    if (code == err::disk_full) drop_data_file(st);
    beep(st);
    st.files.close(st.msg_file);
    const bool have_messages = open_message_file(st) == MsgCheck::ok;
    if (have_messages && st.msg_no != 0) {
      SHOWMSG(st, st.msg_no);
    } else {
      st.msg_no = 0;
      print_notice_line(st, 0, kProgramError);
      print_notice_line(st, 1,
                        "Error" + number_text(Decimal::from_int(code)) + " at line" +
                            number_text(st.err_line.to_decimal()) + ". Press ENTER to continue.");
    }
  }
  for (;;) {
    const pc::BiosKey key = st.pc->read_key();
    if (key.ch == keys::enter) {
      st.input_buf = "B";
      CLRTITLE(st);
      drop_data_file(st);
      return;
    }
    if (key.ch == 0 && st.debug_on == 1) {
      if (pc::run_outside(st.pc->terminal, {"DEBUG"}, false) < 0) raise_error(err::not_found);
      st.pc->present();
    }
  }
}

}  // namespace

void record_trap(State& st, const Trap& trap) {
  st.err_code = trap.code;
  st.err_line = Decimal4::from(Decimal::from_int(trap.line));
}

void ERROR(State& st) {
  if (reports_running > 0 || st.pc == nullptr) return;
  ReportGuard guard;
  try {
    report(st);
  } catch (const Trap& trap) {
    record_trap(st, trap);
  }
}

}  // namespace mox
