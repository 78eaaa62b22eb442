// The message file MOXTAB.MSG: fixed 80-byte records, a header naming the
// file and its version, then three records for each message number n
// (3n - 5: wide line 1, 3n - 4: wide line 2, 3n - 3: both narrow lines).
// It is opened once, as file number 2, and only read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mox {

struct State;

enum class MsgCheck { ok, missing_or_damaged, wrong_version };

// Opens the message file (the current directory first, then beside the
// executable) as `msg_file` and checks its header.
MsgCheck open_message_file(State& st);

// Record `rec` of the open message file, 80 bytes (blanks past the end of the
// file or when the file is not open).
std::string read_msg_record(State& st, int32_t rec);

}  // namespace mox
