// The bare worksheet the exchange fuzz targets load into: a virtual
// platform, an 8 x 8 worksheet in a small pool, a temporary directory
// reached as drive T:, and the checks every load must pass whatever its
// file held.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/virtual.h"
#include "filesort/exchange.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/cellstore.h"

namespace mox::fuzz {

// Loads go to B2:G7; A1 holds a sentinel outside the block.
inline constexpr ExchangeBlock kRows{2, 2, 7, 7, true};
inline constexpr ExchangeBlock kColumns{2, 2, 7, 7, false};

struct World {
  World() {
    char tmpl[] = "/tmp/moxfuzzexXXXXXX";
    dir = mkdtemp(tmpl);
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.video.set_mode(80, 25);
    platform.memory_paragraphs = 2100;
    platform.drives['T'] = dir;
    st.pc = &platform;
    st.files.set_platform(&platform);
    set_constants(st);
    set_defaults(st);
    st.max_cols = 8;
    st.max_rows = 8;
    st.screen_width = 80;
    st.status_line = 22;
    st.entry_line = 24;
    pool_bounds(st);
  }
  ~World() {
    st.files.close_all();
    std::filesystem::remove_all(dir);
  }

  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(const std::string& name) const {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // An empty worksheet with the sentinel in A1 and the given storage form.
  void fresh(int16_t keep_values) {
    st.keep_values = 1;
    ZAP(st);
    st.memory_full = 0;
    st.cell_type = st.type_text;
    st.cell_text = "sentinel";
    st.cell_value = Decimal();
    st.cell_code.clear();
    st.cell_xref.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    UPDATE(st, 1, 1);
    st.keep_values = keep_values;
  }

  // Loads `name` into `block`. A run-time error may end the load; the
  // error report then waits for a key the script does not have, which
  // ends the run here as it would end at the report.
  void load(ExchangeKind kind, const std::string& name, const ExchangeBlock& block) {
    try {
      load_block(st, kind, "T:" + name, block);
    } catch (const Trap& trap) {
      if (trap.code != err::overflow && trap.code != err::read_past_end) abort();
    } catch (const pc::ScriptEnd&) {
    }
    st.files.close(st.data_file);
  }

  // Nothing outside the block, the sentinel intact, no database open.
  void check(const ExchangeBlock& block) {
    for (int16_t r = 1; r <= st.max_rows; ++r) {
      for (int16_t c = 1; c <= st.max_cols; ++c) {
        if (index_entry(st, c, r) == 0) continue;
        const bool inside = c >= block.c1 && c <= block.c2 && r >= block.r1 && r <= block.r2;
        if (!inside && !(c == 1 && r == 1)) abort();
        RETRIEVE(st, c, r);
        if (st.cell_type < 1 || st.cell_type > 3) abort();
      }
    }
    RETRIEVE(st, 1, 1);
    if (st.cell_type != st.type_text || st.cell_text != "sentinel") abort();
    if (!st.xdb_open.empty()) abort();
    if (st.files.is_open(st.file_db_hdr) || st.files.is_open(st.file_db_dta) ||
        st.files.is_open(st.file_db_inx)) {
      abort();
    }
  }

  std::string dir;
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;
  State st;
};

// Loads one text file both ways and in both storage forms, checking the
// worksheet and that the file is left as it was.
inline void load_text_file(World& w, ExchangeKind kind, const std::string& name,
                           std::string_view bytes) {
  w.write(name, bytes);
  const ExchangeBlock blocks[] = {kRows, kColumns};
  for (int16_t keep = 0; keep <= 1; ++keep) {
    for (const ExchangeBlock& b : blocks) {
      w.fresh(keep);
      w.load(kind, name, b);
      w.check(b);
    }
  }
  if (w.read(name) != bytes) abort();
}

}  // namespace mox::fuzz
