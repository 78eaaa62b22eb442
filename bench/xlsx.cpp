// Workbook (.XLSX) speed: prints the time to save and to load a full
// 64 x 256 worksheet (16384 cells: a third numbers, a third texts, a third
// formulas) as a workbook, and the time Gnumeric's ssconvert takes to read
// the same file (converting it to CSV), with the ratio.
//
// Then 1,048,576 cells: through the worksheet when the store holds that
// many; always through the file side alone (the workbook written with the
// same library calls the Save makes, then read cell by cell by the loader's
// reader without storing), so the figure exists whatever the store's size.
//
// Saving includes putting the finished file in place; loading starts from
// an empty worksheet and ends with every cell stored, formulas translated.
//
// Usage: bench_xlsx [runs]   (default 10; the best and the median run are
// shown)

#include "filesort/xlsx.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "filesort/xlsx_library.h"
#include "filesort/xlsx_parts.h"
#include "formula/formula.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using mox::bench::Clock;
using mox::bench::ms_since;

struct Sheet {
  mox::bench::VirtualPc pc;
  mox::State st;

  // `memory_kb` as the profile's MEMORY statement sets it (0: the default).
  Sheet(int16_t cols, int16_t rows, int64_t memory_kb) {
    st.files.set_platform(&pc.platform);
    pc.attach(st);
    if (memory_kb > 0) st.memory_kb = memory_kb;
    st.max_cols = cols;
    st.max_rows = rows;
    st.keep_values = 1;
    st.status_line = 22;
    st.entry_line = 24;
    st.window_rows = 20;
    mox::pool_bounds(st);
    mox::ZAP(st);
  }

  void put(int16_t col, int16_t row, int16_t type, const std::string& typed, mox::Decimal value) {
    mox::bench::store_typed_cell(st, col, row, type, typed, value);
  }

  // False when the store filled up first.
  bool fill() {
    for (int row = 1; row <= st.max_rows; ++row) {
      for (int16_t col = 1; col <= st.max_cols; ++col) {
        switch (col % 3) {
          case 1:
            put(col, row, 2, std::to_string(row * 100 + col) + ".25",
                mox::Decimal::parse(std::to_string(row * 100 + col) + ".25"));
            break;
          case 2:
            put(col, row, 3, "Item " + std::to_string(row), mox::Decimal());
            break;
          default:
            put(col, row, 1, "A" + std::to_string(row) + "*2+1", mox::Decimal::from_int(row));
            break;
        }
        if (st.memory_full == 1) return false;
      }
    }
    return true;
  }

  int32_t cells() const {
    int32_t n = 0;
    for (const auto v : st.cell_index) n += v != 0;
    return n;
  }
};

struct Figures {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  double best() {
    std::sort(ms.begin(), ms.end());
    return ms.front();
  }
  void print(const char* what) {
    std::sort(ms.begin(), ms.end());
    std::printf("  %-34s best %8.2f ms   median %8.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
  }
};

// Runs a command (no shell) with its output discarded; its exit status.
int run_quiet(const std::vector<std::string>& argv) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void sheet_figures(Sheet& sheet, const char* label, int runs, bool peer) {
  mox::State& st = sheet.st;
  const mox::ExchangeBlock block{1, 1, st.max_cols, st.max_rows, true};
  const int32_t cells = sheet.cells();
  Figures save, load;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    mox::xlsx::save_workbook(st, "BENCH.XLSX", block);
    save.add(ms_since(t0));
  }
  int32_t loaded = 0;
  for (int i = 0; i < runs; ++i) {
    mox::ZAP(st);
    auto t0 = Clock::now();
    mox::xlsx::load_workbook(st, "BENCH.XLSX", 0, block);
    load.add(ms_since(t0));
    loaded = sheet.cells();
  }
  std::printf("%s: %d cells saved, %d loaded (%ju bytes):\n", label, cells, loaded,
              static_cast<uintmax_t>(std::filesystem::file_size("BENCH.XLSX")));
  save.print("save");
  load.print("load");
  if (!peer) return;
  if (run_quiet({"ssconvert", "--version"}) != 0) {
    std::printf("  ssconvert not found: no peer figure\n");
    return;
  }
  Figures gnumeric;
  for (int i = 0; i < std::min(runs, 3); ++i) {
    auto t0 = Clock::now();
    run_quiet({"ssconvert", "-T", "Gnumeric_stf:stf_csv", "BENCH.XLSX", "bench.csv"});
    gnumeric.add(ms_since(t0));
  }
  gnumeric.print("ssconvert reads it (to CSV)");
  std::printf("  ssconvert / MOX-TAB load: %.1f\n", gnumeric.best() / load.best());
}

// The file side alone for `n` cells: written with the library calls the
// Save makes, read back by the loader's reader.
void file_side(int32_t n) {
  const int cols = 64;
  const int rows = n / cols;
  auto t0 = Clock::now();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt("BIG.XLSX", &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* f = workbook_add_format(book);
  format_set_num_format(f, "#,###.00");
  for (int r = 0; r < rows; ++r) {
    const std::string item = "Item " + std::to_string(r + 1);
    const std::string formula = "A" + std::to_string(r + 1) + "*2+1";
    for (int c = 0; c < cols; ++c) {
      switch ((c + 1) % 3) {
        case 1:
          worksheet_write_number(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                 (r + 1) * 100 + c + 1.25, f);
          break;
        case 2:
          worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                 item.c_str(), nullptr);
          break;
        default:
          worksheet_write_formula_num(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c),
                                      formula.c_str(), f, r + 1);
          break;
      }
    }
  }
  workbook_close(book);
  const double write_ms = ms_since(t0);
  t0 = Clock::now();
  mox::xlsx::Archive archive(mox::xlsx::library(nullptr), std::string("BIG.XLSX"),
                             mox::xlsx::Limits{});
  mox::xlsx::SheetLayout layout;
  int64_t seen = 0;
  mox::xlsx::read_sheet(archive, "xl/worksheets/sheet1.xml", layout,
                        [&](const mox::xlsx::RawCell&) {
                          ++seen;
                          return true;
                        });
  const double read_ms = ms_since(t0);
  std::printf("file side alone, %d cells (%ju bytes):\n", rows * cols,
              static_cast<uintmax_t>(std::filesystem::file_size("BIG.XLSX")));
  std::printf("  %-34s %8.0f ms\n", "write", write_ms);
  std::printf("  %-34s %8.0f ms (%jd cells)\n", "read", read_ms, static_cast<intmax_t>(seen));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  std::string dir = (std::filesystem::temp_directory_path() / "moxtab-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  std::filesystem::current_path(dir);
  {
    Sheet small(64, 256, 0);
    small.fill();
    sheet_figures(small, "64 x 256 worksheet", runs, true);
  }
  {
    // 1,048,576 cells: 64 columns by 16384 rows in 256 MB of cell memory.
    Sheet big(64, 16384, 262144);
    if (big.fill() && big.cells() >= 1048576) {
      sheet_figures(big, "1,048,576-cell worksheet", 1, false);
    } else {
      std::printf("1,048,576 cells: the store holds only %d; through the worksheet skipped\n",
                  big.cells());
    }
  }
  file_side(1048576);
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
