// The peer spreadsheet sc, run on the same sheets as a benchmark in the
// same run: its file of "let" lines written from the benchmark's formulas,
// and the time of n recalculations driven through its standard input.
//
// A run's time is the processor time (user and system) the child used, as
// wait4 reports it when the child ends: the wall-clock time of a short run
// is mostly start-up and scheduling, which would drown a difference of a
// millisecond.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace mox::bench {

// The column letters of a one-based column.
inline std::string letters(int col) {
  std::string s;
  for (int c = col; c > 0; c = (c - 1) / 26)
    s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
  return s;
}

// The formula of (col, row) in the neighbour sheets the benchmarks run,
// here and in sc (one-based columns, the row as the program writes it):
// (left + up) / 2, or left + up + 1 (`plus`). The first row and column
// count on from 1, and so does every row that `first_row` says begins the
// sheet again.
inline std::string neighbour_formula(bool plus, int col, int row, bool first_row) {
  const auto name = [](int c, int r) { return letters(c) + std::to_string(r); };
  if (col == 1 && first_row) return "1+0";
  if (first_row) return name(col - 1, row) + "+1";
  if (col == 1) return name(1, row - 1) + "+1";
  if (plus) return name(col - 1, row) + "+" + name(col, row - 1) + "+1";
  return "(" + name(col - 1, row) + "+" + name(col, row - 1) + ")/2";
}

// A formula as typed for this system, in sc's words: rows count from 0
// and the range functions start with "@".
inline std::string sc_formula(const std::string& typed) {
  std::string out;
  for (size_t i = 0; i < typed.size();) {
    const char c = typed[i];
    if (std::isupper(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < typed.size() && std::isupper(static_cast<unsigned char>(typed[j]))) ++j;
      size_t k = j;
      while (k < typed.size() && std::isdigit(static_cast<unsigned char>(typed[k]))) ++k;
      if (k > j) {
        out += typed.substr(i, j - i) + std::to_string(std::stoi(typed.substr(j, k - j)) - 1);
      } else {
        out += "@" + typed.substr(i, j - i);
        for (size_t m = out.size() - (j - i); m < out.size(); ++m)
          out[m] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[m])));
      }
      i = k;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// The processor time, user and system, in the usage of an ended child.
inline double cpu_seconds(const rusage& ru) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  return seconds(ru.ru_utime) + seconds(ru.ru_stime);
}

struct PeerRun {
  double seconds = 0;  // processor time
  long max_rss_kb = 0;
};

inline std::string find_sc() {
  for (const char* d : {"/usr/bin/sc", "/usr/local/bin/sc", "/bin/sc"})
    if (access(d, X_OK) == 0) return d;
  return "";
}

// Runs sc with `input` on its standard input and its output discarded.
inline PeerRun run_sc(const std::string& sc, const std::filesystem::path& input) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execl(sc.c_str(), sc.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  PeerRun r;
  if (pid < 0) return r;
  int status;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  r.seconds = cpu_seconds(ru);
  r.max_rss_kb = ru.ru_maxrss;
  return r;
}

// sc's peak memory in kilobytes when it reads `lets` and ends (no
// recalculation asked for); 0 when sc is not installed.
inline long sc_peak_kb(const std::string& lets) {
  const std::string sc = find_sc();
  if (sc.empty()) return 0;
  namespace fs = std::filesystem;
  const fs::path input = fs::temp_directory_path() / ("bench_sc." + std::to_string(getpid()));
  {
    std::ofstream out(input);
    out << lets;
  }
  const long kb = run_sc(sc, input).max_rss_kb;
  std::error_code ec;
  fs::remove(input, ec);
  return kb;
}

// The median of `v` (not empty).
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// sc's processor time for one recalculation of the sheet whose "let" lines are
// `lets`: runs with 1 and with 101 "recalc" commands are made in `repeats`
// pairs, one after the other, and the median of the pairs' differences is
// divided by 100 (a run's own time varies by about as much as the 100
// recalculations cost, and a median of differences taken close together
// holds where the difference of two fastest runs does not). The largest
// resident size of the runs in `max_rss_kb`. A negative time when sc is not
// installed.
inline double sc_recalc_seconds(const std::string& lets, int repeats, long* max_rss_kb = nullptr) {
  const std::string sc = find_sc();
  if (sc.empty()) return -1;
  namespace fs = std::filesystem;
  const auto input = [](int recalcs) {
    return fs::temp_directory_path() /
           ("bench_sc." + std::to_string(getpid()) + "." + std::to_string(recalcs));
  };
  for (const int recalcs : {1, 101}) {
    std::ofstream out(input(recalcs));
    out << lets;
    for (int i = 0; i < recalcs; ++i) out << "recalc\n";
  }
  long rss = 0;
  std::vector<double> differences;
  for (int i = 0; i < std::max(1, repeats); ++i) {
    const PeerRun one = run_sc(sc, input(1));
    const PeerRun many = run_sc(sc, input(101));
    differences.push_back(many.seconds - one.seconds);
    rss = std::max({rss, one.max_rss_kb, many.max_rss_kb});
  }
  std::error_code ec;
  for (const int recalcs : {1, 101}) fs::remove(input(recalcs), ec);
  if (max_rss_kb != nullptr) *max_rss_kb = rss;
  return median(differences) / 100;
}

}  // namespace mox::bench
