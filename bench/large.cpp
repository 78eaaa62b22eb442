// Speed at size: the large sheet of bench_util.h (64 x 16384 cells,
// 1,048,576, their formulas (left + up) / 2) run through the file program's
// own Load and Save and through recalculation, with a cell memory chosen as
// MEMORY would; the saved sheet loaded again and recalculated; then Arrange
// of 32767 rows by one key, on a 32 x 32767 sheet of the same kind. Prints each time, the peak
// memory of the process per cell, and, when sc is installed, sc on the same sheet (loading it,
// recalculating and writing every cell out) with the ratio of the times.
//
// Usage: bench_large [cols rows]   (default 64 16384)

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "display/scrlines.h"
#include "filesort/arrange.h"
#include "filesort/load.h"
#include "filesort/save.h"
#include "formula/recalc.h"
#include "shared/state.h"
#include "store/cellstore.h"

using namespace mox;

namespace {

using bench::Clock;
using bench::ms_since;

// A worksheet state of cols x rows cells with `memory_kb` of cell memory.
void set_up(State& st, int cols, int rows, int64_t memory_kb) {
  st.memory_kb = memory_kb;
  st.max_cols = static_cast<int16_t>(cols);
  st.max_rows = static_cast<int16_t>(rows);
  st.keep_values = 1;
  st.screen_width = 80;
  st.screen_lines = 25;
  st.layout = "DME";
  pool_bounds(st);
  ZAP(st);
  SCRLINES(st);
}

double load(State& st, const std::string& name) {
  const auto t0 = Clock::now();
  st.files.open_input(st.data_file, name);
  std::string header;
  st.files.read_line(st.data_file, header);
  load_cells(st, SheetLoadMode::all, 1, 1, 255, 32767);
  st.files.close(st.data_file);
  return ms_since(t0);
}

long cells_of(const State& st) {
  long n = 0;
  for (const CellEntry e : st.cell_index) n += e != 0;
  return n;
}

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(at, end - at);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int cols = argc > 2 ? std::atoi(argv[1]) : 64;
  const int rows = argc > 2 ? std::atoi(argv[2]) : 16384;
  if (cols < 2 || cols > 255 || rows < 2 || rows > 32767) {
    std::fprintf(stderr, "usage: bench_large [cols rows]\n");
    return 2;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "moxtab-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  std::filesystem::current_path(dir);
  if (!bench::write_large_sheet("LARGE.TAB", cols, rows)) return 1;
  const long long file_bytes = static_cast<long long>(std::filesystem::file_size("LARGE.TAB"));

  const long long peak_before = bench::peak_memory_bytes();
  bench::VirtualPc vpc;
  State st;
  st.files.set_platform(&vpc.platform);
  vpc.attach(st);
  // 256 M of cell memory: about four times what the sheet needs.
  set_up(st, cols, rows, 262144);

  const double load_ms = load(st, "LARGE.TAB");
  const long cells = cells_of(st);
  const long long peak_loaded = bench::peak_memory_bytes();
  auto t0 = Clock::now();
  RECALC(st);
  const double first_ms = ms_since(t0);
  t0 = Clock::now();
  RECALC(st);
  const double later_ms = ms_since(t0);
  const long long peak_recalculated = bench::peak_memory_bytes();
  t0 = Clock::now();
  write_worksheet(st, "SAVED.TAB");
  const double save_ms = ms_since(t0);
  const long long peak = bench::peak_memory_bytes();

  std::printf("sheet: %d x %d, %ld cells stored, file %lld bytes, memory full %d\n", cols, rows,
              cells, file_bytes, st.memory_full);
  std::printf("  load                      %8.1f ms   (%.0f ns a cell)\n", load_ms,
              load_ms * 1e6 / static_cast<double>(cells));
  std::printf("  first recalculation       %8.1f ms\n", first_ms);
  std::printf("  later recalculation       %8.1f ms   (first / later %.1f)\n", later_ms,
              first_ms / later_ms);
  std::printf("  save                      %8.1f ms\n", save_ms);
  std::printf("  peak memory               %8.1f MB   %.1f bytes a cell (%.1f above the start)\n",
              static_cast<double>(peak) / 1e6, static_cast<double>(peak) / cells,
              static_cast<double>(peak - peak_before) / cells);
  std::printf("  of it after the load %.1f, after recalculation %.1f bytes a cell\n",
              static_cast<double>(peak_loaded - peak_before) / cells,
              static_cast<double>(peak_recalculated - peak_before) / cells);
  std::printf("  free figure               %s\n", memory_figure(st.free_slots).c_str());

  // The same sheet as Save wrote it, with every value up to date: the first
  // pass after this Load finds nothing to store, so it shows what the Load
  // leaves for recalculation, apart from the stores of new values that the
  // first pass above makes for every cell.
  set_up(st, cols, rows, 262144);
  load(st, "SAVED.TAB");
  t0 = Clock::now();
  RECALC(st);
  const double saved_first_ms = ms_since(t0);
  t0 = Clock::now();
  RECALC(st);
  const double saved_later_ms = ms_since(t0);
  std::printf(
      "  the saved sheet loaded again (values up to date): first recalculation %.1f ms,\n"
      "  later %.1f ms (first / later %.1f)\n",
      saved_first_ms, saved_later_ms, saved_first_ms / saved_later_ms);

  // Arrange: 32767 rows by column A, descending, so that every row moves
  // and every formula is redirected.
  const int arrange_cols = 32, arrange_rows = 32767;
  if (!bench::write_large_sheet("ARRANGE.TAB", arrange_cols, arrange_rows)) return 1;
  set_up(st, arrange_cols, arrange_rows, 262144);
  load(st, "ARRANGE.TAB");
  vpc.keys.type("C A\rD\r");
  st.key_code = 0;
  t0 = Clock::now();
  arrange(st);
  const double arrange_ms = ms_since(t0);
  RETRIEVE(st, 1, 1);
  std::printf("arrange: %d rows x %d columns by one key, %8.1f ms (A1 now %s)\n", arrange_rows,
              arrange_cols, arrange_ms, st.cell_text.c_str());

  if (!on_path("sc")) {
    std::printf("sc: not installed\n");
  } else if (bench::write_large_sheet_sc("LARGE.sc", cols, rows)) {
    // sc reads the sheet, recalculates it and writes every value out; the
    // same work here is a Load, a first recalculation and a Save.
    t0 = Clock::now();
    const int rc = std::system("sc -W % LARGE.sc > LARGE.out 2>/dev/null < /dev/null");
    const double sc_ms = ms_since(t0);
    const double ours = load_ms + first_ms + save_ms;
    std::printf(
        "sc (load, recalculate, write): %8.1f ms (exit %d); MOX-TAB %8.1f ms; sc / MOX-TAB "
        "%.2f\n",
        sc_ms, rc, ours, sc_ms / ours);
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
