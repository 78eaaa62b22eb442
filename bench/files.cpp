// File speed: prints the time to save and to load a full 64 x 256
// worksheet (16384 cells: a third numbers, a third texts, a third
// formulas) in the worksheet form, and as a DIF and a mail-merge file.
//
// Saving includes putting the finished file in place (flushed to the disk
// and renamed over the old one); loading starts from an empty worksheet
// and ends with every cell stored, formulas translated. The worksheet fits
// the pool in the full form, so no compaction runs.
//
// Usage: bench_files [runs]   (default 20; the best and the median run
// are shown)

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_util.h"
#include "filesort/exchange.h"
#include "filesort/load.h"
#include "filesort/save.h"
#include "formula/formula.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using mox::bench::Clock;
using mox::bench::ms_since;

struct Sheet {
  mox::bench::VirtualPc pc;
  mox::State st;

  Sheet() {
    st.files.set_platform(&pc.platform);
    pc.attach(st);
    st.max_cols = 64;
    st.max_rows = 256;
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

  void fill() {
    for (int16_t row = 1; row <= 256; ++row) {
      for (int16_t col = 1; col <= 64; ++col) {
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
      }
    }
  }

  int16_t cells() const {
    int n = 0;
    for (const mox::CellEntry v : st.cell_index) n += v != 0;
    return static_cast<int16_t>(n);
  }
};

struct Figures {
  std::vector<double> ms;
  void add(double v) { ms.push_back(v); }
  void print(const char* what) {
    std::sort(ms.begin(), ms.end());
    std::printf("  %-28s best %7.2f ms   median %7.2f ms\n", what, ms.front(), ms[ms.size() / 2]);
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::string dir = (std::filesystem::temp_directory_path() / "moxtab-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  std::filesystem::current_path(dir);

  Sheet sheet;
  mox::State& st = sheet.st;
  sheet.fill();
  std::printf("worksheet: %d cells, %d free blocks of %d\n", sheet.cells(), st.free_slots,
              st.pool_blocks);

  Figures save_sheet, load_sheet;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    mox::write_worksheet(st, "BENCH.TAB");
    save_sheet.add(ms_since(t0));
  }
  const auto bytes = std::filesystem::file_size("BENCH.TAB");
  int loaded = 0;
  for (int i = 0; i < runs; ++i) {
    mox::ZAP(st);
    auto t0 = Clock::now();
    st.files.open_input(st.data_file, "BENCH.TAB");
    std::string header;
    st.files.read_line(st.data_file, header);
    mox::load_cells(st, mox::SheetLoadMode::all, 1, 1, 255, 32767);
    st.files.close(st.data_file);
    load_sheet.add(ms_since(t0));
    loaded = sheet.cells();
  }
  std::printf("worksheet form (%ju bytes, %d cells loaded):\n", static_cast<uintmax_t>(bytes),
              loaded);
  save_sheet.print("save");
  load_sheet.print("load");

  const mox::ExchangeBlock block{1, 1, 64, 256, true};
  for (auto [kind, name, label] :
       {std::tuple{mox::ExchangeKind::dif, "BENCH.DIF", "DIF file"},
        std::tuple{mox::ExchangeKind::mailmerge, "BENCH.WS", "mail-merge file"}}) {
    Figures save_x, load_x;
    for (int i = 0; i < runs; ++i) {
      auto t0 = Clock::now();
      mox::save_block(st, kind, name, block);
      save_x.add(ms_since(t0));
    }
    for (int i = 0; i < runs; ++i) {
      mox::ZAP(st);
      auto t0 = Clock::now();
      mox::load_block(st, kind, name, block);
      st.files.close(st.data_file);
      load_x.add(ms_since(t0));
      loaded = sheet.cells();
    }
    std::printf("%s (%ju bytes, %d cells loaded):\n", label,
                static_cast<uintmax_t>(std::filesystem::file_size(name)), loaded);
    save_x.print("save");
    load_x.print("load");
  }

  st.files.close_all();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(dir);
  return 0;
}
