// The common error trap.
//
// A run-time failure anywhere in the system (arithmetic overflow, a file the
// platform cannot open, a bad argument to a function) is raised as a `Trap`
// carrying the system's error number and a statement number that locates the
// failure: module number x 10000 + the source line that raised it, so the
// notice "Error 11 at line 10335" names line 335 of module 1. The module
// numbers are the places in `trap_modules` below; a module added to the
// system is added at the end, so that a number once reported keeps its
// meaning. A raise from a file not in the list (a test) gives the line
// alone. A module that installs the trap
// catches it at its boundary, stores the numbers in `err_code` and
// `err_line`, calls `ERROR` and returns; nothing else lets a `Trap` cross a
// module boundary.
#pragma once

#include <cstdint>
#include <string_view>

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
  int32_t line;  // the statement number
};

// The source files of the system by module number (1 on), as paths below
// src/.
inline constexpr std::string_view trap_modules[] = {
    "shared/decimal.cpp",                // 1
    "shared/files.cpp",                  // 2
    "shared/msgfile.cpp",                // 3
    "shared/printers.cpp",               // 4
    "shared/state.cpp",                  // 5
    "shared/text.cpp",                   // 6
    "shared/utf8.cpp",                   // 7
    "console/diskdir.cpp",               // 8
    "console/error.cpp",                 // 9
    "console/handback.cpp",              // 10
    "console/keyboard.cpp",              // 11
    "console/screen.cpp",                // 12
    "store/celcoord.cpp",                // 13
    "store/cellstore.cpp",               // 14
    "store/encode.cpp",                  // 15
    "store/range_answer.cpp",            // 16
    "store/refadjust.cpp",               // 17
    "store/screenio.cpp",                // 18
    "formula/buildnum.cpp",              // 19
    "formula/detjust.cpp",               // 20
    "formula/evaluate.cpp",              // 21
    "formula/keyword.cpp",               // 22
    "formula/parser.cpp",                // 23
    "formula/recalc.cpp",                // 24
    "formula/xternal.cpp",               // 25
    "display/display.cpp",               // 26
    "display/scrlines.cpp",              // 27
    "worksheet/cmd_field.cpp",           // 28
    "worksheet/delete.cpp",              // 29
    "worksheet/entry.cpp",               // 30
    "worksheet/format.cpp",              // 31
    "worksheet/goto.cpp",                // 32
    "worksheet/insert.cpp",              // 33
    "worksheet/menu.cpp",                // 34
    "worksheet/movement.cpp",            // 35
    "worksheet/moxtab2.cpp",             // 36
    "worksheet/replic.cpp",              // 37
    "worksheet/status.cpp",              // 38
    "worksheet/view.cpp",                // 39
    "worksheet/worksheet_io.cpp",        // 40
    "worksheet/xternal_cmd.cpp",         // 41
    "filesort/arrange.cpp",              // 42
    "filesort/database_load.cpp",        // 43
    "filesort/dif.cpp",                  // 44
    "filesort/exchange.cpp",             // 45
    "filesort/exchange_store.cpp",       // 46
    "filesort/filename.cpp",             // 47
    "filesort/load.cpp",                 // 48
    "filesort/mailmerge.cpp",            // 49
    "filesort/moxtab4.cpp",              // 50
    "filesort/save.cpp",                 // 51
    "filesort/sheetfile.cpp",            // 52
    "filesort/sortkey.cpp",              // 53
    "configprint/config_color.cpp",      // 54
    "configprint/config_save.cpp",       // 55
    "configprint/config_smartkeys.cpp",  // 56
    "configprint/configure.cpp",         // 57
    "configprint/moxtab3.cpp",           // 58
    "configprint/print.cpp",             // 59
    "configprint/print_layout.cpp",      // 60
    "configprint/printer.cpp",           // 61
    "configprint/profile_writer.cpp",    // 62
    "startup/display_setup.cpp",         // 63
    "startup/logo.cpp",                  // 64
    "startup/moxtab.cpp",                // 65
    "startup/profile.cpp",               // 66
    "filesort/recovery.cpp",             // 67
    "startup/recovery_note.cpp",         // 68
};

// The module number of the source file `file` (a path ending in one of
// `trap_modules`), 0 for any other file.
constexpr int32_t trap_module(std::string_view file) {
  int32_t n = 0;
  for (std::string_view m : trap_modules) {
    ++n;
    if (file.size() >= m.size() && file.substr(file.size() - m.size()) == m &&
        (file.size() == m.size() || file[file.size() - m.size() - 1] == '/'))
      return n;
  }
  return 0;
}

// The statement number of `line` of `file`. No source file reaches line
// 10000; a line beyond it would be cut to 9999 rather than run into the
// module part.
constexpr int32_t statement_number(std::string_view file, int line) {
  return trap_module(file) * 10000 + (line < 0 ? 0 : line > 9999 ? 9999 : line);
}

// The default arguments are the line and file of the call (gcc and clang
// both give the caller's for __builtin_LINE and __builtin_FILE in a default
// argument).
[[noreturn]] inline void raise_error(int16_t code, int line = __builtin_LINE(),
                                     const char* file = __builtin_FILE()) {
  throw Trap{code, statement_number(file, line)};
}

}  // namespace mox
