// Fuzzes the encoder and decoder of entries and the reading of damaged cell
// records: the first byte picks the sheet limits, the rest is the entry
// text; the same bytes are then laid into the pool as a record chain and
// read back. Nothing may read or write outside its buffers.
#include "store/encode.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/state.h"
#include "store/cellstore.h"
#include "store/refadjust.h"

namespace {

mox::State& sheet() {
  // No platform: the store draws nothing and reports errors only in the
  // state, so the run never waits for a key.
  static mox::State st;
  static bool ready = false;
  if (!ready) {
    st.max_cols = 64;
    st.max_rows = 256;
    st.keep_values = 1;
    st.glob_decimals = 2;
    st.pool_base = 0x1000;
    st.pool_end = 0x1000 + 2100;
    mox::ZAP(st);
    ready = true;
  }
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  mox::State& st = sheet();
  st.max_cols = static_cast<int16_t>(1 + data[0] % 64);
  st.max_rows = static_cast<int16_t>(16384 / 64);
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  st.work_text = text;
  if (data[0] & 0x80)
    mox::encode_file_entry(st);
  else
    mox::ENCODE(st);
  std::string encoded = st.work_text;
  mox::DECODE(st);
  st.work_text = text;
  mox::DECODE(st);
  mox::adjust_text_refs(encoded, static_cast<mox::RefOp>(data[0] % 4), data[0] % 7);
  mox::adjust_code_refs(text, static_cast<mox::RefOp>(data[0] % 4), data[0] % 5);

  // The input as the pool's first blocks, the index pointing into them.
  size_t n = std::min(text.size(), st.pool.size() - 16);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), st.pool.begin() + 16);
  for (size_t i = 0; i < 64 && i < st.cell_index.size(); ++i)
    st.cell_index[i] = static_cast<int16_t>(i < n / 16 ? (i % 2 ? -1 : 1) * (1 + i) : 0);
  for (int16_t col = 1; col <= 8; ++col) {
    mox::RETRIEVE(st, col, 1);
    mox::fetch_value(st, col, 1);
  }
  mox::RETRIEVE(st, 1, 1);
  mox::UPDATE(st, 2, 1);
  std::fill(st.pool.begin(), st.pool.end(), 0);
  std::fill(st.cell_index.begin(), st.cell_index.end(), 0);
  st.free_slots = st.pool_blocks;
  st.free_hint = 1;
  return 0;
}
