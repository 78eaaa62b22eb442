// The common error trap.
//
// A run-time failure anywhere in the system (arithmetic overflow, a file the
// platform cannot open, a bad argument to a function) is raised as a `Trap`
// carrying the system's error number and a statement number that locates the
// failure (the source line that raised it). A module that installs the trap
// catches it at its boundary, stores the numbers in `err_code` and
// `err_line`, calls `ERROR` and returns; nothing else lets a `Trap` cross a
// module boundary.
#pragma once

#include <cstdint>

namespace mox {

// The system's error numbers.
namespace err {
inline constexpr int16_t illegal_function = 5;
inline constexpr int16_t overflow = 6;
inline constexpr int16_t division_by_zero = 11;
inline constexpr int16_t not_found = 53;
inline constexpr int16_t device_io = 57;
inline constexpr int16_t disk_full = 61;
inline constexpr int16_t read_past_end = 62;
inline constexpr int16_t bad_name = 64;
inline constexpr int16_t too_many_files = 67;
inline constexpr int16_t device_unavailable = 68;
inline constexpr int16_t permission_denied = 70;
inline constexpr int16_t not_ready = 71;
inline constexpr int16_t media = 72;
}  // namespace err

struct Trap {
  int16_t code;
  int32_t line;
};

// The default argument is the line of the call (gcc and clang both give the
// caller's line for __builtin_LINE in a default argument).
[[noreturn]] inline void raise_error(int16_t code, int line = __builtin_LINE()) {
  throw Trap{code, static_cast<int32_t>(line)};
}

}  // namespace mox
