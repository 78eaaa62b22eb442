// Recalculation through the real program, against sc on the same sheets in
// the same run.
//
// For each sheet (64 x 256 formula cells: "(left + up) / 2" and
// "left + up + 1", the first row and column counting on from 1) a worksheet
// file is written and brought up to date by the program itself (load,
// recalculate, save), and the moxtab executable is started in a
// pseudo-terminal with the command-line statement KEYIN: load the file,
// press "!" n times, quit without saving. The cost of one pass is the difference between
// the runs with 101 and with 1 press, divided by 100; per formula cell it
// is that divided by the cells. The first pass after the Load is the
// difference between the runs with 1 and with no press. sc gets the same formulas as its own file
// with n "recalc" commands on its standard input, and is measured the same
// way. Each run is repeated and the fastest kept; the peak memory (the
// largest resident size) of each program is shown as well.
//
// Usage: bench_program [repeats] [large]   (repeats default 3; "large" runs
// the sheets at 64 x 16384 = 1,048,576 cells with MEMORY 131072 and MAXIMUM
// LINES 16384; moxtab and MOXTAB.MSG are found one directory up from this
// executable, sc on the PATH)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sc_peer.h"

namespace {

namespace fs = std::filesystem;
using mox::bench::letters;
using Clock = std::chrono::steady_clock;

constexpr int kCols = 64;
// The rows of the sheets: 256 (16,384 cells, the written worksheet) or, with
// "large", 16384 (1,048,576 cells, with the cell memory MEMORY gives).
int kRows = 256;

// The formula of (col, row) in a sheet, named with `name` (one-based
// columns and the row as the program writes it).
template <class Name>
std::string formula(bool average, int col, int row, Name name) {
  if (col == 1 && row == 1) return "1+0";
  if (row == 1) return name(col - 1, 1) + "+1";
  if (col == 1) return name(1, row - 1) + "+1";
  if (average) return "(" + name(col - 1, row) + "+" + name(col, row - 1) + ")/2";
  return name(col - 1, row) + "+" + name(col, row - 1) + "+1";
}

// The worksheet file: every cell a formula with value 0, the widths, and
// the settings of a fresh worksheet.
void write_sheet(const fs::path& path, bool average) {
  std::ofstream f(path, std::ios::binary);
  const auto line = [&](const std::string& s) { f << s << "\r\n"; };
  const auto num = [&](int n) { line(" " + std::to_string(n) + " "); };
  line("MOX-TAB 3.0");
  const auto name = [](int c, int r) { return letters(c) + std::to_string(r); };
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      num(c);
      num(r);
      line("F");
      num(0);
      line(formula(average, c, r, name));
    }
  }
  line("END");
  for (int c = 1; c <= kCols; ++c) num(11);
  line("END");
  for (const char* s :
       {" 1 ", " 1 ", " 1 ", " 1 ", " 2 ", " ",   "Y",   " ",   " 80 ", " 58 ", "",
        " 7 ", " ",   " ",   " ",   " ",   " 0 ", " 0 ", " 2 ", " 1 ",  " 0 ",  " 0 ",
        " 0 ", " 0 ", " 1 ", " 1 ", " 0 ", " 0 ", " 0 ", " 1 ", " 1 "})
    line(s);
}

struct Result {
  double seconds = 0;
  long max_rss_kb = 0;
  int status = -1;
};

// Runs argv in a pseudo-terminal (its output drained), in `dir`.
Result run_in_pty(const std::vector<std::string>& argv, const fs::path& dir) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1;
  const auto t0 = Clock::now();
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm-256color", 1);
    execv(args[0], args.data());
    _exit(127);
  }
  Result r;
  if (pid < 0) return r;
  char buf[65536];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0) {
      if (read(master, buf, sizeof buf) <= 0) break;
    }
    int status;
    rusage ru{};
    if (wait4(pid, &status, WNOHANG, &ru) == pid) {
      r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      r.max_rss_kb = ru.ru_maxrss;
      r.status = status;
      close(master);
      return r;
    }
  }
  int status;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  r.max_rss_kb = ru.ru_maxrss;
  r.status = status;
  close(master);
  return r;
}

// The fastest of `repeats` runs, and the largest resident size seen.
template <class F>
Result best_of(int repeats, F&& run) {
  Result best;
  for (int i = 0; i < repeats; ++i) {
    const Result r = run();
    if (i == 0 || r.seconds < best.seconds) {
      const long rss = std::max(best.max_rss_kb, r.max_rss_kb);
      best = r;
      best.max_rss_kb = rss;
    } else {
      best.max_rss_kb = std::max(best.max_rss_kb, r.max_rss_kb);
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const bool large = argc > 2 && std::string(argv[2]) == "large";
  if (large) kRows = 16384;
  // The statements before KEYIN that make the worksheet large enough.
  const std::string size_statements = large ? "/MEMORY 131072;/MAXIMUM LINES 16384;" : "";
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path up = exe.parent_path().parent_path();
  const fs::path moxtab = up / "moxtab";
  if (!fs::exists(moxtab) || !fs::exists(up / "MOXTAB.MSG")) {
    std::fprintf(stderr, "bench_program: no moxtab and MOXTAB.MSG in %s\n", up.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench_program." + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::copy_file(up / "MOXTAB.MSG", dir / "MOXTAB.MSG", fs::copy_options::overwrite_existing);
  const double cells = kCols * kRows;

  std::printf("One recalculation pass, %d x %d formula cells, best of %d runs\n", kCols, kRows,
              repeats);
  for (const bool average : {true, false}) {
    const char* title = average ? "(left + up) / 2" : "left + up + 1";
    write_sheet(dir / "SHEET", average);
    // The sheet as the program saves it after a recalculation: every value
    // in place, as in a worksheet saved after work.
    run_in_pty({moxtab.string(), size_statements + "/KEYIN /lSHEET[13]a!/s[13]o/qy"}, dir);
    const auto moxtab_run = [&](int presses) {
      std::string keys = size_statements + "/KEYIN /lSHEET[13]a" +
                         std::string(static_cast<size_t>(presses), '!') + "/qy";
      return best_of(repeats, [&] { return run_in_pty({moxtab.string(), keys}, dir); });
    };
    const Result m0 = moxtab_run(0);
    const Result m1 = moxtab_run(1);
    const Result m101 = moxtab_run(101);
    const double m_ns = (m101.seconds - m1.seconds) / 100 / cells * 1e9;
    const double first_ns = (m1.seconds - m0.seconds) / cells * 1e9;
    std::printf("%s:\n", title);
    std::printf(
        "  moxtab, first pass after the Load: %7.1f ns per formula cell (%.2f times a later "
        "pass)\n",
        first_ns, first_ns / m_ns);
    std::printf("  moxtab: %7.1f ns per formula cell (runs %.3f s and %.3f s), peak %ld KB\n", m_ns,
                m1.seconds, m101.seconds, std::max(m1.max_rss_kb, m101.max_rss_kb));
    std::string lets;
    const auto typed = [](int c, int r) { return letters(c) + std::to_string(r); };
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c)
        lets += "let " + mox::bench::sc_formula(typed(c, r)) + " = " +
                mox::bench::sc_formula(formula(average, c, r, typed)) + "\n";
    long sc_rss = 0;
    const double sc_seconds = mox::bench::sc_recalc_seconds(lets, repeats, &sc_rss);
    if (sc_seconds < 0) {
      std::printf("  sc: not installed\n");
      continue;
    }
    const double s_ns = sc_seconds / cells * 1e9;
    std::printf("  sc:     %7.1f ns per formula cell, peak %ld KB\n", s_ns, sc_rss);
    std::printf("  ratio moxtab / sc: time %.2f, peak memory %.2f\n", m_ns / s_ns,
                static_cast<double>(std::max(m1.max_rss_kb, m101.max_rss_kb)) /
                    static_cast<double>(sc_rss));
  }
  fs::remove_all(dir, ec);
  return 0;
}
