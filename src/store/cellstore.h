// The cell store: the cell index and the pool of 16-byte blocks.
//
// Every cell of the worksheet lives in memory. The index `cell_index` has
// one signed entry per cell position, row by row with the column varying
// fastest (entry of (col, row) at (row - 1) x `index_cols` + col - 1):
// 0 for an empty cell, otherwise the number of the first block of its
// record, negative for number and text cells. The records (flags, length,
// format words, value, code and reference prefixes, text) lie in `pool`,
// chained over several blocks when longer than 16 bytes; a block is free
// exactly when all its bytes are zero, and block 0 stays zero so an empty
// cell reads as type 0 and value 0.
//
// `RETRIEVE` reads one cell into the current-cell fields, `fetch_value`
// reads only its type and value (one block, no strings, no allocation),
// `UPDATE` stores the current-cell fields (or only a recomputed value), and
// `ZAP` sizes the pool and clears the worksheet. peek_value_at gives what
// fetch_value would set without touching the state. Every write of a
// cell's record gives its index position a new change counter
// (`cell_changes`), which travels with the entry when Insert, Delete or
// Arrange move it, so that a reader can tell in one comparison whether the
// record at a position is still the one it saw. When the pool runs out the store rewrites every
// cell in the compact form before it declares memory full. Reading never
// trusts the pool: a damaged record or index entry gives a harmless cell,
// never a read outside the pool.
#pragma once

#include <cstdint>
#include <string>

#include "shared/decimal.h"
#include "shared/state.h"

namespace mox {

struct State;

// The largest number of pool blocks from the paragraph range, and the
// blocks kept back as reserve: enough for the longest record, 15 blocks
// with 2-byte links and 17 with the 4-byte links of a pool of more than
// 65535 blocks.
inline constexpr int32_t max_pool_blocks = 32700;
inline constexpr int16_t reserve_blocks = 16;
inline constexpr int16_t wide_reserve_blocks = 18;
// The largest cell memory the MEMORY statement may ask for, in kilobytes
// (32 G: block numbers stay within 31 bits).
inline constexpr int64_t max_memory_kb = int64_t{32} * 1024 * 1024 - 1;
// The least: the 2000 paragraphs the worksheet needs.
inline constexpr int64_t min_memory_kb = 32;
// The least memory, in paragraphs, the worksheet needs to start.
inline constexpr int32_t min_pool_paragraphs = 2000;
// The largest record the store writes.
inline constexpr int record_max = 200;

// Flags byte of a record.
namespace recflag {
inline constexpr uint8_t word1 = 128;
inline constexpr uint8_t word2 = 64;
inline constexpr uint8_t value = 32;
inline constexpr uint8_t xref = 16;
inline constexpr uint8_t code = 8;
inline constexpr uint8_t type_mask = 7;
}  // namespace recflag

// The pool bounds: the first and the last paragraph of the memory free for
// the cell pool, from the platform's simulated memory (both 0 when there is
// none), stored in `pool_base`/`pool_end` (as 16-bit patterns) and in
// `pool_base_num`/`pool_end_num` (as unsigned numbers).
void pool_bounds(State& st);

// Sets up an empty worksheet: checks the memory (too little, or a MEMORY
// larger than the machine has, prints the RAM message and stops the program
// by ending the run), sizes and clears the pool (from the paragraph range,
// or `memory_kb` when MEMORY gave it; links widen past 65535 blocks), resets the cursor, window and
// extent fields, recreates the index with `max_cols` x `max_rows` entries and resets the column
// widths. The caller lets the display recompute its screen lines afterwards.
void ZAP(State& st);

// The most rows MAXIMUM LINES and Configure's Matrix may give a worksheet
// of `cols` columns: INT(16384 / cols), so that the written worksheet holds
// at most 16384 cells, or, once MEMORY has chosen the cell memory, 32767
// whatever the columns.
int16_t most_rows(const State& st, int cols);

// The reserve of the pool as ZAP made it.
int reserve_of(const State& st);

// The free-memory figure of the status line for `free_blocks` free blocks:
// kilobytes up to 999K, then megabytes (63M), gigabytes and so on, padded
// with blanks to 5 characters.
std::string memory_figure(int64_t free_blocks);

// Reads cell (col, row) into the current-cell fields. A position outside
// the limits, or an empty cell, gives type 0, value 0, empty texts, format
// fields 0 and `cell_decimals` -1. `marker_code` becomes the cell's own
// code when it holds the error marker, else empty, so that storing the cell
// again shows what it showed.
void RETRIEVE(State& st, int16_t col, int16_t row);

// How many bytes of `cell_text` the record of the current cell keeps: the
// record limit less what its format words and external reference take. A
// text cell whose text is longer is stored cut to this length.
size_t text_room(State& st);

// Fast read for evaluation: sets only `cell_type` and `cell_value` (text
// cells and cells without a stored value give 0, except number cells in
// the compact form, whose value comes from their text). Outside the limits
// it gives type 0, value 0 and sets `value_error` = 1.
void fetch_value(State& st, int16_t col, int16_t row);

// What fetch_value would set `cell_type` and `cell_value` to for the cell
// at index position `pos` (inside the limits), put in `type` and `value`
// instead: inline, and nothing of the state is touched. False, with nothing
// put, for a number cell without a stored value (only fetch_value reads its
// text). peek_image_at leaves the value in its stored form: `image` points
// at the 8 value bytes in the pool, or is null when the value is 0.
inline bool peek_image_at(const State& st, size_t pos, int16_t& type, const uint8_t*& image) {
  const CellEntry entry = st.cell_index[pos];
  const size_t slot = static_cast<size_t>(entry < 0 ? -static_cast<int64_t>(entry) : entry);
  image = nullptr;
  if (slot == 0 || slot >= st.pool.size() / 16) {
    type = celltype::empty;
    return true;
  }
  const uint8_t* b = st.pool.data() + slot * 16;
  const uint8_t flags = b[0];
  const int t = flags & recflag::type_mask;
  if (t >= 3) {  // text, and the types only damaged records have
    type = celltype::text;
    return true;
  }
  if (flags & recflag::value) {
    type = static_cast<int16_t>(t);
    image = b + 2 + ((flags & recflag::word1) ? 2 : 0) + ((flags & recflag::word2) ? 2 : 0);
    return true;
  }
  if (t == 2) return false;
  type = static_cast<int16_t>(t);
  return true;
}

inline bool peek_value_at(const State& st, size_t pos, int16_t& type, Decimal& value) {
  const uint8_t* image;
  if (!peek_image_at(st, pos, type, image)) return false;
  value = image != nullptr ? Decimal::from_image(image) : Decimal();
  return true;
}

// Sets `cell_slot` to a free block, searching circularly from `free_hint`
// and then into the reserve (setting `free_slots` to 0); 0 when not even
// the reserve has a free block.
void find_free_block(State& st);

// Stores the current-cell fields as the record of (col, row), or deletes
// the cell when it has type 0 and both format words are 0. Positions
// outside `max_cols`/`max_rows` store nothing. With `value_only` = 1 only
// the 8 value bytes of the existing record are rewritten (nothing at all
// when they are unchanged); an error-marker value is stored in full
// instead. The format words written are `cell_fmt_word1`/`cell_fmt_word2`
// (see pack_format_words). `cell_text`, `cell_code` and `cell_xref` are left
// as they were; `cell_is_external` follows `cell_xref`. Afterwards the
// free-memory bookkeeping runs: the free figure on the status line, and on
// exhaustion compaction (message 120) or memory full (message 17).
// A store never loses the cell's previous record: when the new record finds
// no room even in the reserve, the store compacts (in the full form) and
// tries again, and if that fails too the old record stays in place,
// `store_failed` is 1 and memory is full.
void UPDATE(State& st, int16_t col, int16_t row);

// The pool's generation: two equal readings mean that no record was
// written, no block freed and no pool made in between (a store that could
// not complete leaves it as it was).
uint64_t store_generation(const State& st);

// What UPDATE does for a store that is known to fail: the same record was
// stored at the same position at the same store_generation, and it could
// not complete then. The old record stays, `store_failed` is 1, memory is
// full and the bookkeeping runs, as UPDATE leaves it after trying again.
void repeat_failed_store(State& st);

// Packs the current-cell format fields into `cell_fmt_word1` and
// `cell_fmt_word2`, and unpacks them back into the fields.
void pack_format_words(State& st);
void unpack_format_words(State& st);

// The index entry of (col, row), 0 outside the worksheet's limits or the
// index.
CellEntry index_entry(const State& st, int16_t col, int16_t row);

// The index entry of (col, row), 0 outside the index as it was made
// (whatever the worksheet's limits, so that a damaged extent never reads
// outside).
CellEntry entry_in_index(const State& st, int col, int row);

// Makes the cell index `cols` x `rows` (`index_cols`, `index_rows`), every
// position empty, with its change counters at 0.
void create_index(State& st, int16_t cols, int16_t rows);

// Moves the index entry of (from_col, from_row) to (to_col, to_row) with
// its change counter, leaving the first place empty (the record itself
// stays where it is in the pool), and gives the entry moved. Nothing moves,
// and the result is 0, when either place lies outside the index.
CellEntry move_entry(State& st, int16_t from_col, int16_t from_row, int16_t to_col, int16_t to_row);

// Empties the index entry of (col, row) with its change counter, leaving
// the pool as it is: for a place whose record has moved elsewhere (outside
// the index nothing happens).
void drop_entry(State& st, int16_t col, int16_t row);

// Exchanges the `count` index entries from position `a` with those from
// `b`, each with its change counter (ranges that do not fit the index are
// ignored).
void exchange_entries(State& st, size_t a, size_t b, size_t count);

// Block primitives on the pool (block numbers outside the pool are
// ignored; reading one gives zeros).
void read_block(const State& st, int32_t k, std::string& out);
void write_block(State& st, int32_t k, const std::string& data);
void clear_block(State& st, int32_t k);
void clear_blocks(State& st, int32_t n);  // blocks 0 .. n
bool block_is_free(const State& st, int32_t k);
// The number of blocks the pool holds.
int32_t pool_block_count(const State& st);

// Gathers the record whose chain starts at block `slot` into `out`
// (exactly its length byte's worth of bytes, fewer if the chain is broken).
void read_record(const State& st, int32_t slot, std::string& out);

}  // namespace mox
