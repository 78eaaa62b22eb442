// What the benchmarks share: the clock they time with, the time since a
// start in milliseconds or microseconds, the directory of the benchmark's
// executable, a virtual PC (blank 80 x 25 video memory, scripted keys, a
// fixed clock) a state runs on without a terminal, the peak memory of the
// process, and the large sheet of the at-size benchmarks written as a
// worksheet file and as an sc file, and the storing of a cell as typed.
//
// The build puts MOXTAB.MSG beside the benchmarks as beside moxtab; a
// platform whose `exe_dir` is `executable_dir()` finds it there, after the
// current directory, as the program does.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "formula/formula.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "startup/moxtab.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::bench {

using Clock = std::chrono::steady_clock;

// Stores a cell of `type` at (col, row) as the user would have typed it:
// a text as it stands, a number or formula encoded and translated, with
// `value` as its value and no format.
inline void store_typed_cell(State& st, int16_t col, int16_t row, int16_t type,
                             const std::string& typed, Decimal value) {
  st.cell_fmt_word1 = st.cell_fmt_word2 = 0;
  st.cell_xref.clear();
  st.cell_code.clear();
  st.marker_code.clear();
  st.cell_type = type;
  st.cell_value = value;
  if (type == celltype::text) {
    st.cell_text = typed;
  } else {
    st.work_text = typed;
    ENCODE(st);
    st.cell_text = st.work_text;
    PARSER(st, st.cell_text, st.cell_code);
  }
  UPDATE(st, col, row);
}

inline double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double us_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

// The directory the running benchmark's executable is in ("." when the
// system cannot tell).
inline std::string executable_dir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

struct VirtualPc {
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;

  VirtualPc() {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.exe_dir = executable_dir();
    platform.video.set_mode(80, 25);
  }

  // Puts `st` on this PC with its constants and defaults set, and the
  // screen's colours as the start-up sets them, so that the screen is
  // written the way the program writes it.
  void attach(State& st) {
    st.pc = &platform;
    set_constants(st);
    set_defaults(st);
    set_colours(st);
  }
};

// The peak resident memory of this process so far, in bytes (0 when the
// system does not say).
inline long long peak_memory_bytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  long long kb = 0;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atoll(line + 6);
  std::fclose(f);
  return kb * 1024;
}

// The large sheet: `cols` x `rows` cells; row 1 and column A hold
// constants (the column or row number), every other cell is
// (left + up) / 2. In the worksheet file the formulas' values are saved as
// 0, so the first recalculation after a Load computes every one of them.
// Written in pieces, so that the text is never held whole.
inline bool write_large_sheet(const std::string& path, int cols, int rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string out = "MOX-TAB 3.0\r\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      out += " " + std::to_string(c) + " \r\n " + std::to_string(r) + " \r\n";
      if (r == 1 || c == 1) {
        const std::string v = std::to_string(r == 1 ? c : r);
        out += "V\r\n " + v + " \r\n" + v + "\r\n";
      } else {
        out += "F\r\n 0 \r\n(" + col_letters(c - 1) + std::to_string(r) + "+" + col_letters(c) +
               std::to_string(r - 1) + ")/2\r\n";
      }
    }
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), f);
      out.clear();
    }
  }
  out += "END\r\n 11 \r\nEND\r\n";
  const char* settings[] = {" 1 ",  " 1 ",  " 1 ", " 1 ", " 2 ", " ",   "Y",   " ",
                            " 80 ", " 58 ", "",    " 7 ", " ",   " ",   " ",   " ",
                            " 1 ",  " 0 ",  " 2 ", " 1 ", " 0 ", " 0 ", " 0 ", " 0 ",
                            " 1 ",  " 1 ",  " 0 ", " 0 ", " 0 ", " 1 ", " 1 "};
  for (const char* line : settings) out += std::string(line) + "\r\n";
  std::fwrite(out.data(), 1, out.size(), f);
  return std::fclose(f) == 0;
}

// The same sheet in sc's own statements (rows from 0).
inline bool write_large_sheet_sc(const std::string& path, int cols, int rows) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string out;
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      const std::string at = col_letters(c) + std::to_string(r - 1);
      if (r == 1 || c == 1)
        out += "let " + at + " = " + std::to_string(r == 1 ? c : r) + "\n";
      else
        out += "let " + at + " = (" + col_letters(c - 1) + std::to_string(r - 1) + "+" +
               col_letters(c) + std::to_string(r - 2) + ")/2\n";
    }
    if (out.size() > (1 << 20)) {
      std::fwrite(out.data(), 1, out.size(), f);
      out.clear();
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
  return std::fclose(f) == 0;
}

}  // namespace mox::bench
