// Recalculation through the real program, against sc on the same sheets in
// the same run.
//
// For each sheet (64 x 256 formula cells: "(left + up) / 2" and
// "left + up + 1", the first row and column counting on from 1) a worksheet
// file is written and brought up to date by the program itself (load,
// recalculate, save), and the moxtab executable is started in a
// pseudo-terminal with the command-line statement KEYIN: load the file,
// press "!" n times, quit without saving. A run is timed by the processor
// time (user and system) the program used, so the seconds it spends
// waiting (the logo stays up for a while at start-up) do not count. The
// cost of one pass is the difference between the runs with 101 and with 1
// press, divided by 100; per formula cell it is that divided by the cells.
// The two runs are made in `repeats` pairs one after the other and the
// median of the pairs' differences is taken (a run's own time varies by
// about as much as the 100 passes cost). The first pass after the Load is
// the difference between the runs with 1 and with no press, made in many
// pairs: from the fastest run of each, and as the median of the pairs. It
// is taken with the loaded sheet shown before the press, as a user sees it
// (the press is typed on the terminal once the program waits for a key),
// and with every key from KEYIN, where the first showing of the loaded
// sheet falls into the pass. sc
// gets the same formulas as its own file with n "recalc" commands on its
// standard input, and is measured the same way as a later pass, each of its
// pairs right after one of moxtab's, so that every round gives a ratio of
// its own as well (the median and range of those are shown). The peak
// memory (the largest resident size) of each program is shown as well, and
// the peak of a plain start that loads nothing.
//
// With "shares", each sheet is also run under callgrind (when valgrind is
// installed), counting instructions inside the whole pass only, with 1 and
// with 21 presses: the difference divided by 20 is what one later pass
// executes (the run with 1 press counts the first pass, which is shown
// against it, as is the first pass of a run with the press typed once the
// sheet is shown), and of that the share of its fixed costs (the status message
// and the showing of the screen it brings, the keyboard poll, the clock
// reads, the redraw of the recalculated cells in the window and the
// progress address) is shown. Callgrind runs the program some 50 times
// slower, so work that is due by the clock (the showing of the screen
// every 50 ms during long work) is done more often there than in a real
// run: the shares are an upper bound. The keys come from KEYIN, so the poll
// reads the key queue rather than the terminal.
//
// Usage: bench_program [repeats] [large] [shares]   (repeats default 3;
// "large" runs the sheets at 64 x 16384 = 1,048,576 cells with MEMORY 131072
// and MAXIMUM LINES 16384; moxtab and MOXTAB.MSG are found one directory up
// from this executable, sc on the PATH)
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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

// The worksheet file: every cell a formula with value 0, the widths, and
// the settings of a fresh worksheet.
void write_sheet(const fs::path& path, bool average) {
  std::ofstream f(path, std::ios::binary);
  const auto line = [&](const std::string& s) { f << s << "\r\n"; };
  const auto num = [&](int n) { line(" " + std::to_string(n) + " "); };
  line("MOX-TAB 3.0");
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kCols; ++c) {
      num(c);
      num(r);
      line("F");
      num(0);
      line(mox::bench::neighbour_formula(!average, c, r, r == 1));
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

// What callgrind_annotate gives as the inclusive instructions of each
// function whose name matches one of `parts` (regular expressions), summed
// per part; -1 when the file could not be read.
std::vector<long long> inclusive_instructions(const fs::path& file,
                                              const std::vector<std::regex>& parts,
                                              long long* total) {
  std::vector<long long> sums(parts.size(), 0);
  const std::string command =
      "callgrind_annotate --inclusive=yes --threshold=100 '" + file.string() + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::vector<long long>(parts.size(), -1);
  // A function's line: its count, its share, then file:function [object].
  static const std::regex line_re(R"(^\s*([0-9,]+) \([ 0-9.]+%\)\s+(.*\]))");
  std::map<std::string, long long> seen;
  char buf[8192];
  *total = 0;
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) {
    const std::string text(buf);
    std::smatch m;
    if (text.find("PROGRAM TOTALS") != std::string::npos) {
      std::string digits;
      for (char c : text.substr(0, text.find('(')))
        if (c >= '0' && c <= '9') digits += c;
      if (!digits.empty()) *total = std::stoll(digits);
      continue;
    }
    if (!std::regex_search(text, m, line_re)) continue;
    std::string digits;
    for (char c : m[1].str())
      if (c != ',') digits += c;
    long long& v = seen[m[2].str()];
    v = std::max(v, std::stoll(digits));
  }
  pclose(pipe);
  for (const auto& [name, v] : seen)
    for (size_t i = 0; i < parts.size(); ++i)
      if (std::regex_search(name, parts[i])) sums[i] += v;
  return sums;
}

// One run of a program: its processor time, its wall-clock time and its
// largest resident size.
struct Result {
  double cpu = 0;
  double wall = 0;
  long max_rss_kb = 0;
  int status = -1;
};

// The longest a run may take before it is stopped.
constexpr auto kRunLimit = std::chrono::minutes(10);

// Whether the process is asleep (blocked, as in the wait for a key) rather
// than running.
bool asleep(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s;
  std::getline(f, s);
  const size_t name_end = s.rfind(')');
  return name_end != std::string::npos && name_end + 2 < s.size() && s[name_end + 2] == 'S';
}

// The text the program shows once a sheet of this benchmark is loaded: the
// contents of A1 on the status line.
constexpr const char* kLoadedMark = "1+0";

// Runs argv in a pseudo-terminal (its output drained), in `dir`. `typed`,
// when not empty, is typed on the terminal once the program has shown
// `kLoadedMark` and then waits for a key (it is asleep and has shown nothing
// for a while), as a user types after looking at the loaded sheet.
Result run_in_pty(const std::vector<std::string>& argv, const fs::path& dir,
                  const std::string& typed = "") {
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
  int status = 0;
  rusage ru{};
  bool ended = false;
  bool sent = typed.empty();
  auto shown_at = Clock::now();
  // The output so far while `typed` waits, its end kept for a mark cut
  // between two reads.
  std::string shown;
  bool loaded = false;
  while (!ended) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, sent ? 100 : 20) > 0) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      shown_at = Clock::now();
      if (!sent && !loaded) {
        shown.append(buf, static_cast<size_t>(n));
        loaded = shown.find(kLoadedMark) != std::string::npos;
        if (shown.size() > 64) shown.erase(0, shown.size() - 64);
      }
    }
    ended = wait4(pid, &status, WNOHANG, &ru) == pid;
    if (!ended && !sent && loaded && Clock::now() - shown_at > std::chrono::milliseconds(150) &&
        asleep(pid)) {
      if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
        kill(pid, SIGKILL);
      sent = true;
    }
    // Keys that went astray leave the program waiting for more.
    if (!ended && Clock::now() - t0 > kRunLimit) {
      std::fprintf(stderr, "bench_program: a run took too long and was stopped: %s\n",
                   argv.back().c_str());
      kill(pid, SIGKILL);
    }
  }
  if (!ended) wait4(pid, &status, 0, &ru);
  r.wall = std::chrono::duration<double>(Clock::now() - t0).count();
  r.cpu = mox::bench::cpu_seconds(ru);
  r.max_rss_kb = ru.ru_maxrss;
  r.status = status;
  close(master);
  return r;
}

// The runs of one key sequence: their processor times, and the largest
// resident size seen.
struct Runs {
  std::vector<double> cpu;
  double wall = 0;  // of the fastest run
  long max_rss_kb = 0;

  void add(const Result& r) {
    if (cpu.empty() || r.cpu < best()) wall = r.wall;
    cpu.push_back(r.cpu);
    max_rss_kb = std::max(max_rss_kb, r.max_rss_kb);
  }
  double best() const { return *std::min_element(cpu.begin(), cpu.end()); }
};

// The callgrind figures of "shares" for the sheet in `dir`.
void show_shares(const fs::path& moxtab, const fs::path& dir, const std::string& size_statements,
                 double cells) {
  const char* valgrind = "/usr/bin/valgrind";
  if (access(valgrind, X_OK) != 0) {
    std::printf("  shares: valgrind is not installed\n");
    return;
  }
  struct Part {
    const char* what;
    const char* pattern;
  };
  const Part parts[] = {
      {"status message and its showing", R"(mox::SHOWMSG\()"},
      {"keyboard poll", R"(mox::poll_for_cancel\()"},
      {"clock reads", R"(SystemClock::monotonic_ms\(\))"},
      {"redraw of the cells", R"(WorksheetCellDrawer::draw_cell\()"},
      {"progress address", R"(mox::show_address\()"},
  };
  std::vector<std::regex> res;
  for (const Part& p : parts) res.emplace_back(p.pattern);
  constexpr int kPasses = 20;
  std::vector<long long> sums[2];
  long long totals[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    const int presses = k == 0 ? 1 : 1 + kPasses;
    const fs::path out = dir / ("callgrind." + std::to_string(presses));
    run_in_pty({valgrind, "--tool=callgrind", "--callgrind-out-file=" + out.string(),
                "--toggle-collect=mox::RECALC(mox::State&)", moxtab.string(),
                size_statements + "/KEYIN /lSHEET[13]a" +
                    std::string(static_cast<size_t>(presses), '!') + "/qy"},
               dir);
    sums[k] = inclusive_instructions(out, res, &totals[k]);
    if (totals[k] <= 0) {
      std::printf("  shares: callgrind gave no figures\n");
      return;
    }
  }
  const double pass = static_cast<double>(totals[1] - totals[0]) / kPasses;
  std::printf("  one later pass under callgrind: %.0f instructions, %.1f per formula cell\n", pass,
              pass / cells);
  // The first pass: what the run with one press counted, with all keys
  // from KEYIN, and with the press typed once the loaded sheet is shown.
  const fs::path first_out = dir / "callgrind.first";
  run_in_pty({valgrind, "--tool=callgrind", "--callgrind-out-file=" + first_out.string(),
              "--toggle-collect=mox::RECALC(mox::State&)", moxtab.string(),
              size_statements + "/KEYIN /lSHEET[13]a"},
             dir, "!/qy");
  long long shown_first = 0;
  inclusive_instructions(first_out, {}, &shown_first);
  std::printf(
      "  the first pass after the Load under callgrind: %.2f times a later pass with the sheet "
      "shown first, %.2f with all keys from KEYIN\n",
      static_cast<double>(shown_first) / pass, static_cast<double>(totals[0]) / pass);
  double fixed = 0;
  for (size_t i = 0; i < std::size(parts); ++i) {
    const double part = static_cast<double>(sums[1][i] - sums[0][i]) / kPasses;
    fixed += part;
    std::printf("    %-32s %9.0f instructions, %5.2f %%\n", parts[i].what, part, 100 * part / pass);
  }
  std::printf("    %-32s %9.0f instructions, %5.2f %%\n", "fixed costs together", fixed,
              100 * fixed / pass);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  bool large = false;
  bool shares = false;
  for (int i = 2; i < argc; ++i) {
    large = large || std::string(argv[i]) == "large";
    shares = shares || std::string(argv[i]) == "shares";
  }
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

  const auto keyin = [&](const std::string& keys) {
    return run_in_pty({moxtab.string(), size_statements + "/KEYIN " + keys}, dir);
  };

  // What each program holds before any worksheet: moxtab started and
  // quit, sc given no cells.
  Runs start;
  for (int i = 0; i < repeats; ++i) start.add(keyin("/qy"));
  const long sc_start_kb = mox::bench::sc_peak_kb("");
  std::printf("Peak memory of a plain start and quit: moxtab %ld KB", start.max_rss_kb);
  if (sc_start_kb > 0) std::printf(", sc %ld KB", sc_start_kb);
  std::printf("\n");

  // The first pass after the Load is the difference of two runs that
  // differ by that pass alone, a millisecond or two against runs of some
  // 25 milliseconds whose own cost varies by about as much (the screen is
  // shown every 50 ms of wall time during long work, so how often it is
  // drawn depends on the machine's load). The two runs are therefore made
  // in many pairs one after the other, and the figure is given twice: from
  // the fastest run of each kind (disturbances only ever add time), and as
  // the median of the pairs' differences with the middle half of them, to
  // show how far it holds.
  //
  // It is taken in two ways. As a user meets it, the loaded sheet is on the
  // screen before "!" is pressed: the Load's keys come from KEYIN, and the
  // rest is typed once the program waits for a key. With every key from
  // KEYIN, the program never waits between the Load and "!", so the first
  // showing of the loaded sheet (a whole screen, where a later pass shows
  // only what changed) falls into the pass; that figure is shown as well.
  const int pairs = std::max(15, 5 * repeats);
  std::printf(
      "One recalculation pass, %d x %d formula cells, processor time, median of %d pairs of "
      "runs (the first pass: %d pairs of runs)\n",
      kCols, kRows, repeats, pairs);
  for (const bool average : {true, false}) {
    const char* title = average ? "(left + up) / 2" : "left + up + 1";
    write_sheet(dir / "SHEET", average);
    // The sheet as the program saves it after a recalculation: every value
    // in place, as in a worksheet saved after work.
    keyin("/lSHEET[13]a!/s[13]o/qy");
    const auto presses = [&](int n) {
      return keyin("/lSHEET[13]a" + std::string(static_cast<size_t>(n), '!') + "/qy");
    };
    // The Load from KEYIN; `typed` typed once the loaded sheet is shown.
    const auto after_showing = [&](const std::string& typed) {
      return run_in_pty({moxtab.string(), size_statements + "/KEYIN /lSHEET[13]a"}, dir, typed);
    };
    struct FirstPass {
      Runs m0, m1;
      std::vector<double> differences;
    };
    FirstPass shown, keyed;
    for (int i = 0; i < pairs; ++i) {
      for (FirstPass* f : {&shown, &keyed}) {
        const Result r0 = f == &shown ? after_showing("/qy") : presses(0);
        const Result r1 = f == &shown ? after_showing("!/qy") : presses(1);
        f->m0.add(r0);
        f->m1.add(r1);
        f->differences.push_back(r1.cpu - r0.cpu);
      }
    }
    // sc's file: the same formulas, as sc names cells.
    std::string lets;
    const auto typed = [](int c, int r) { return letters(c) + std::to_string(r); };
    for (int r = 1; r <= kRows; ++r)
      for (int c = 1; c <= kCols; ++c)
        lets += "let " + mox::bench::sc_formula(typed(c, r)) + " = " +
                mox::bench::sc_formula(mox::bench::neighbour_formula(!average, c, r, r == 1)) +
                "\n";
    // A later pass: the median of the differences of runs with 101 and with
    // 1 press made in pairs, divided by 100, as for sc. Each pair of
    // moxtab's is followed by one of sc's, so that the two programs meet
    // the machine in much the same state, and each round's own ratio is
    // kept as well.
    Runs m1, m101;
    std::vector<double> later, sc_later, round_ratios;
    long sc_rss = 0;
    const bool have_sc = !mox::bench::find_sc().empty();
    for (int i = 0; i < repeats; ++i) {
      const Result r1 = presses(1);
      const Result r101 = presses(101);
      m1.add(r1);
      m101.add(r101);
      later.push_back(r101.cpu - r1.cpu);
      if (!have_sc) continue;
      long rss = 0;
      const double sc_pass = mox::bench::sc_recalc_seconds(lets, 1, &rss);
      sc_later.push_back(sc_pass);
      sc_rss = std::max(sc_rss, rss);
      if (sc_pass > 0) round_ratios.push_back(later.back() / 100 / sc_pass);
    }
    const double pass = mox::bench::median(later) / 100;
    const double m_ns = pass / cells * 1e9;
    const long m_peak = std::max({keyed.m0.max_rss_kb, keyed.m1.max_rss_kb, shown.m1.max_rss_kb,
                                  m1.max_rss_kb, m101.max_rss_kb});
    std::printf("%s:\n", title);
    for (FirstPass* f : {&shown, &keyed}) {
      std::vector<double>& d = f->differences;
      std::sort(d.begin(), d.end());
      const double best = f->m1.best() - f->m0.best();
      std::printf(
          "  moxtab, first pass after the Load%s: %7.1f ns per formula cell, %.2f times a later "
          "pass (pairs: median %.2f, middle half %.2f to %.2f)\n",
          f == &shown ? ", the sheet shown first" : ", all keys from KEYIN", best / cells * 1e9,
          best / pass, d[d.size() / 2] / pass, d[d.size() / 4] / pass, d[d.size() * 3 / 4] / pass);
      // A middle half that reaches below zero says the pass is lost in how
      // much the runs themselves vary.
      if (d[d.size() / 4] <= 0)
        std::printf(
            "    (below what the runs' own time varies by; \"shares\" counts it in "
            "instructions)\n");
    }
    std::printf(
        "  moxtab: %7.1f ns per formula cell (runs %.3f s and %.3f s of processor time, %.2f s "
        "and %.2f s of wall time), peak %ld KB\n",
        m_ns, m1.best(), m101.best(), m1.wall, m101.wall, m_peak);
    if (shares) show_shares(moxtab, dir, size_statements, cells);
    if (!have_sc) {
      std::printf("  sc: not installed\n");
      continue;
    }
    const double s_ns = mox::bench::median(sc_later) / cells * 1e9;
    std::printf("  sc:     %7.1f ns per formula cell, peak %ld KB\n", s_ns, sc_rss);
    std::printf("  ratio moxtab / sc: time %.2f, peak memory %.2f\n", m_ns / s_ns,
                static_cast<double>(m_peak) / static_cast<double>(sc_rss));
    if (!round_ratios.empty())
      std::printf("  the rounds' own time ratios: median %.2f, from %.2f to %.2f\n",
                  mox::bench::median(round_ratios),
                  *std::min_element(round_ratios.begin(), round_ratios.end()),
                  *std::max_element(round_ratios.begin(), round_ratios.end()));
  }
  fs::remove_all(dir, ec);
  return 0;
}
