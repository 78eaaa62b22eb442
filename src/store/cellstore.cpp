#include "store/cellstore.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "shared/state.h"
#include "store/celcoord.h"
#include "store/screenio.h"

namespace mox {

namespace {

constexpr int kBlock = 16;
// A block that links to a further block holds 14 record bytes and a 2-byte
// link, or in a pool of more than 65535 blocks 12 bytes and a 4-byte link.
constexpr int kNarrowLinked = 14;
constexpr int32_t kNarrowBlocks = 65535;
// A length byte can claim up to 255 bytes: at most 22 blocks of chain.
constexpr int kMaxChain = 22;
constexpr int kGatherSize = kMaxChain * kNarrowLinked + kBlock;
// Stores between two showings of the free-memory figure.
constexpr int16_t kShowEvery = 20;
// Where the simulated free memory begins, as a paragraph number.
constexpr int32_t kFirstFreeParagraph = 0x1000;

constexpr int16_t kMsgClear = 1;
constexpr int16_t kMsgMemoryFull = 17;
constexpr int16_t kMsgCompacting = 120;

constexpr std::string_view kNoRam = "There is not enough RAM memory for MOX-TAB to run.";

void note_cell_change(State& st, size_t pos);
uint32_t& change_at(State& st, size_t pos);
void note_pool_change(State& st);
void note_raw_write(State& st);

size_t index_pos(const State& st, int col, int row) {
  return static_cast<size_t>(row - 1) * static_cast<size_t>(st.index_cols) +
         static_cast<size_t>(col - 1);
}

// Outside the worksheet limits, or outside the index as it was made.
bool outside(const State& st, int col, int row) {
  return col < 1 || row < 1 || col > st.max_cols || row > st.max_rows || col > st.index_cols ||
         row > st.index_rows || index_pos(st, col, row) >= st.cell_index.size();
}

// Record types 4 to 7 exist only in damaged records; they read as text.
int16_t cell_type_of(uint8_t flags) {
  int type = flags & recflag::type_mask;
  return static_cast<int16_t>(type > 3 ? 3 : type);
}

// The block a (possibly damaged) index entry points at; 0 when it points
// outside the pool.
int32_t slot_of(const State& st, CellEntry entry) {
  const int64_t slot = entry < 0 ? -static_cast<int64_t>(entry) : entry;
  return slot < pool_block_count(st) ? static_cast<int32_t>(slot) : 0;
}

// Record bytes of a linked block, and the link that follows them.
int linked_of(const State& st) {
  return kBlock - st.link_bytes;
}
int32_t get_link(const State& st, const uint8_t* p) {
  if (st.link_bytes == 2) return static_cast<int32_t>(p[0] | (p[1] << 8));
  uint32_t v;
  std::memcpy(&v, p, 4);
  return static_cast<int32_t>(v & 0x7FFFFFFF);
}
void put_link(const State& st, uint8_t* p, int32_t v) {
  if (st.link_bytes == 2) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    return;
  }
  const uint32_t u = static_cast<uint32_t>(v);
  std::memcpy(p, &u, 4);
}

const uint8_t* block_ptr(const State& st, int32_t k) {
  return st.pool.data() + static_cast<size_t>(k) * kBlock;
}
uint8_t* block_ptr(State& st, int32_t k) {
  return st.pool.data() + static_cast<size_t>(k) * kBlock;
}

uint16_t get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Offset of the value inside a record (0-based), from its flags.
int value_offset(uint8_t flags) {
  return 2 + ((flags & recflag::word1) ? 2 : 0) + ((flags & recflag::word2) ? 2 : 0);
}

// Gathers the chain from `slot` into buf (kGatherSize bytes); returns the
// record length, cut to the bytes actually gathered when the chain is
// broken or claims more blocks than a record can have.
int gather(const State& st, int32_t slot, uint8_t* buf) {
  int32_t blocks = pool_block_count(st);
  if (slot <= 0 || slot >= blocks) return 0;
  const int linked = linked_of(st);
  std::memcpy(buf, block_ptr(st, slot), kBlock);
  int len = buf[1];
  int read = 1;
  while (linked * read + st.link_bytes < len) {
    int32_t next = get_link(st, buf + linked * read);
    if (read == kMaxChain || next <= 0 || next >= blocks) return std::min(len, linked * read);
    std::memcpy(buf + linked * read, block_ptr(st, next), kBlock);
    ++read;
  }
  return len;
}

// Fields of a format word read by descending thresholds: each field is a
// list of (pattern, value), the first pattern the word reaches wins and is
// taken off.
struct Step {
  uint16_t pattern;
  int16_t value;
};

int16_t take(uint16_t& w, std::initializer_list<Step> steps) {
  for (const Step& s : steps) {
    if (w >= s.pattern) {
      w = static_cast<uint16_t>(w - s.pattern);
      return s.value;
    }
  }
  return 0;
}

void reset_current(State& st) {
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 0;
  st.cell_justify = st.cell_commas = st.cell_bargraph = st.cell_dollar = 0;
  st.cell_parens = st.cell_percent = st.cell_hide = st.cell_protected = 0;
  st.cell_zero_blank = 0;
  st.cell_decimals = -1;
  st.cell_type = celltype::empty;
  st.cell_is_external = 0;
  st.cell_value = Decimal();
  st.cell_text.clear();
  st.cell_xref.clear();
  st.cell_code.clear();
  st.rec_len = 0;
}

// A number cell's value from its text, as the compact form keeps it.
Decimal value_from_text(const State& st, std::string_view text, int16_t decimals) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  Decimal v = Decimal::parse(text.substr(i));
  ROUND(v, decimals == -1 ? st.glob_decimals : decimals);
  return v;
}

// A length-prefixed part of the text part: L, then L bytes.
std::string_view split_prefix(std::string_view& rest) {
  if (rest.empty()) return {};
  size_t n = std::min<size_t>(static_cast<uint8_t>(rest[0]), rest.size() - 1);
  std::string_view part = rest.substr(1, n);
  rest.remove_prefix(1 + n);
  return part;
}

void decode_record(State& st, const uint8_t* buf, int len) {
  uint8_t flags = buf[0];
  st.rec_len = static_cast<int16_t>(len);
  int p = 2;
  if (flags & recflag::word1) {
    st.cell_fmt_word1 = static_cast<int16_t>(get16(buf + p));
    p += 2;
  }
  if (flags & recflag::word2) {
    st.cell_fmt_word2 = static_cast<int16_t>(get16(buf + p));
    p += 2;
  }
  bool has_value = flags & recflag::value;
  if (has_value) {
    st.cell_value = Decimal::from_image(buf + p);
    p += 8;
  }
  unpack_format_words(st);
  st.cell_type = cell_type_of(flags);
  std::string_view rest;
  if (len > p) rest = std::string_view(reinterpret_cast<const char*>(buf) + p, len - p);
  if (flags & recflag::code) st.cell_code.assign(split_prefix(rest));
  if (flags & recflag::xref) {
    st.cell_xref.assign(split_prefix(rest));
    st.cell_is_external = 1;
  }
  st.cell_text.assign(rest);
  if (st.cell_type == celltype::number && !has_value)
    st.cell_value = value_from_text(st, st.cell_text, st.cell_decimals);
}

// Whether the last search for a free block found none outside the reserve
// and no block has been freed since (see `full_at_sequence`).
bool pool_known_full(const State& st) {
  return st.full_at_sequence != 0 && st.full_at_sequence == st.change_sequence &&
         st.full_at_epoch == st.change_epoch;
}

// The blocks freed since the pool was found full that are still counted as
// known (more, and the next search goes through the pool again).
constexpr size_t kMostGivenBack = 64;

// Notes that the pool is (still) known to be full: the blocks freed since
// are all in `given_back`.
void known_full_again(State& st) {
  st.full_at_sequence = st.change_sequence;
  st.full_at_epoch = st.change_epoch;
}

// Counts block k among those freed since the pool was found full; beyond
// kMostGivenBack of them the pool is no longer known to be full.
void give_back(State& st, int32_t k) {
  if (std::find(st.given_back.begin(), st.given_back.end(), k) != st.given_back.end()) return;
  if (st.given_back.size() >= kMostGivenBack) {
    st.full_at_sequence = 0;
    return;
  }
  st.given_back.push_back(k);
}

// Frees the chain starting at `slot`.
void free_chain(State& st, int32_t slot) {
  int32_t blocks = pool_block_count(st);
  if (slot <= 0 || slot >= blocks) return;
  const int linked = linked_of(st);
  int len = block_ptr(st, slot)[1];
  note_pool_change(st);
  for (int n = 0; n < kMaxChain && slot > 0 && slot < blocks; ++n) {
    uint8_t* b = block_ptr(st, slot);
    int32_t next = len > kBlock ? get_link(st, b + linked) : 0;
    std::memset(b, 0, kBlock);
    ++st.free_slots;
    if (len <= kBlock) break;
    slot = next;
    len -= linked;
  }
}

// Block count and size of the last piece of a record of length len, for
// linked blocks of `piece` bytes.
void chain_shape(int len, int piece, int& linked, int& last) {
  if (len <= kBlock) {
    linked = 0;
    last = len;
    return;
  }
  linked = len / piece;
  last = len % piece;
  if (last <= kBlock - piece) {
    --linked;
    last += piece;
  }
}

bool all_zero(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Builds the record of the current cell into rec; returns its length.
int build_record(State& st, uint8_t* rec) {
  int type = st.cell_type & recflag::type_mask;
  uint8_t flags = static_cast<uint8_t>(type);
  int p = 2;
  if (st.cell_fmt_word1 != 0) {
    put16(rec + p, static_cast<uint16_t>(st.cell_fmt_word1));
    flags |= recflag::word1;
    p += 2;
  }
  if (st.cell_fmt_word2 != 0) {
    put16(rec + p, static_cast<uint16_t>(st.cell_fmt_word2));
    flags |= recflag::word2;
    p += 2;
  }
  std::string_view code;
  bool is_marker = st.cell_value.is_error_marker();
  if (type == celltype::formula || type == celltype::number) {
    // A number cell holding the error marker (a value too large for a
    // number, read from a file) keeps its value in the compact form too:
    // its text does not read back as a number.
    bool store_value = st.keep_values == 0
                           ? (type == celltype::formula || (type == celltype::number && is_marker))
                           : (type == celltype::formula || type == celltype::number);
    if (store_value) {
      st.cell_value.to_image(rec + p);
      flags |= recflag::value;
      p += 8;
    }
    size_t xref_part = st.cell_xref.empty() ? 0 : 1 + st.cell_xref.size();
    if (st.keep_values == 0) {
      if (type == celltype::formula && is_marker) code = st.marker_code;
    } else {
      code = is_marker ? std::string_view(st.marker_code) : std::string_view(st.cell_code);
      if (code.size() + xref_part + st.cell_text.size() > 180) code = {};
    }
  }
  // A prefix longer than its length byte can say is not written.
  if (code.size() > 255) code = {};
  std::string_view xref = st.cell_xref;
  if (xref.size() > 255) xref = xref.substr(0, 255);
  st.cell_is_external = xref.empty() ? 0 : 1;
  if (!code.empty()) flags |= recflag::code;
  if (!xref.empty()) flags |= recflag::xref;
  auto append = [&](std::string_view part) {
    size_t n = std::min<size_t>(part.size(), record_max - p);
    std::memcpy(rec + p, part.data(), n);
    p += static_cast<int>(n);
  };
  auto append_prefixed = [&](std::string_view part) {
    if (part.empty() || p + 1 >= record_max) return;
    part = part.substr(0, std::min<size_t>(part.size(), record_max - p - 1));
    rec[p++] = static_cast<uint8_t>(part.size());
    append(part);
  };
  append_prefixed(code);
  append_prefixed(xref);
  append(st.cell_text);
  rec[0] = flags;
  rec[1] = static_cast<uint8_t>(p);
  return p;
}

// Writes the record rec of length len as a chain, from the last piece to
// the first; returns the first block, or 0 when no block was left (the
// blocks already taken are given back).
int32_t write_chain(State& st, uint8_t* rec, int len) {
  const int piece_size = linked_of(st);
  int linked = 0, last = 0;
  // A chain's last block must not read as free; trailing zero bytes that
  // would make a full last block all zero are not kept.
  for (;;) {
    chain_shape(len, piece_size, linked, last);
    if (linked == 0 || last < kBlock || !all_zero(rec + linked * piece_size, last)) break;
    --len;
  }
  rec[1] = static_cast<uint8_t>(len);
  int32_t taken[kMaxChain];
  int ntaken = 0;
  int32_t next = 0;
  for (int piece = linked; piece >= 0; --piece) {
    find_free_block(st);
    if (st.cell_slot == 0) {
      for (int i = 0; i < ntaken; ++i) {
        std::memset(block_ptr(st, taken[i]), 0, kBlock);
        ++st.free_slots;
        if (pool_known_full(st)) give_back(st, taken[i]);
      }
      return 0;
    }
    uint8_t* b = block_ptr(st, st.cell_slot);
    std::memset(b, 0, kBlock);
    if (piece == linked) {
      std::memcpy(b, rec + piece * piece_size, last);
      if (last < kBlock && all_zero(b, last)) b[last] = 0xFF;
    } else {
      std::memcpy(b, rec + piece * piece_size, piece_size);
      put_link(st, b + piece_size, next);
    }
    --st.free_slots;
    taken[ntaken++] = st.cell_slot;
    next = st.cell_slot;
  }
  return next;
}

bool store_cell(State& st, int16_t col, int16_t row);

void store_value_only(State& st, int16_t col, int16_t row) {
  if (outside(st, col, row)) return;
  const size_t pos = index_pos(st, col, row);
  int32_t slot = slot_of(st, st.cell_index[pos]);
  st.cell_slot = slot;
  if (slot == 0) return;
  uint8_t* b = block_ptr(st, slot);
  if (!(b[0] & recflag::value)) return;
  uint8_t image[8];
  st.cell_value.to_image(image);
  uint8_t* v = b + value_offset(b[0]);
  if (std::memcmp(v, image, 8) != 0) {
    std::memcpy(v, image, 8);
    note_cell_change(st, pos);
  }
}

// The blocks of a chain and their bytes as they were before a store, so
// that a store that cannot complete puts the record back exactly as it was.
struct SavedChain {
  int n = 0;
  int32_t block[kMaxChain];
  uint8_t bytes[kMaxChain][kBlock];
};

// Walks the chain from `slot` as free_chain does, keeping every block.
void save_chain(const State& st, int32_t slot, SavedChain& saved) {
  saved.n = 0;
  int32_t blocks = pool_block_count(st);
  if (slot <= 0 || slot >= blocks) return;
  const int linked = linked_of(st);
  int len = block_ptr(st, slot)[1];
  while (saved.n < kMaxChain && slot > 0 && slot < blocks) {
    const uint8_t* b = block_ptr(st, slot);
    saved.block[saved.n] = slot;
    std::memcpy(saved.bytes[saved.n], b, kBlock);
    ++saved.n;
    if (len <= kBlock) break;
    slot = get_link(st, b + linked);
    len -= linked;
  }
}

// Puts a saved chain back into its blocks, which the failed store has left
// free again.
void restore_chain(State& st, const SavedChain& saved) {
  for (int i = 0; i < saved.n; ++i) {
    std::memcpy(block_ptr(st, saved.block[i]), saved.bytes[i], kBlock);
    --st.free_slots;
  }
}

// Stores the current cell at (col, row). The old chain is freed first so
// that its blocks serve the new record; when even the reserve cannot hold
// the new record, the old record is put back where it was and the result
// is false: the cell keeps what it held, and nothing is lost.
bool store_cell(State& st, int16_t col, int16_t row) {
  if (outside(st, col, row)) return true;
  const size_t pos = index_pos(st, col, row);
  CellEntry& entry = st.cell_index[pos];
  const int32_t old_slot = slot_of(st, entry);
  st.cell_slot = old_slot;
  const uint32_t sequence_before = st.change_sequence;
  const uint32_t epoch_before = st.change_epoch;
  SavedChain saved;
  save_chain(st, old_slot, saved);
  // In a pool known to be full the old chain's blocks join those known to
  // be free, so that the store finds them without a search of the pool.
  for (int i = 0; i < saved.n && pool_known_full(st); ++i) give_back(st, saved.block[i]);
  const bool was_full = pool_known_full(st);
  free_chain(st, old_slot);
  if (was_full) known_full_again(st);
  if (st.cell_type == celltype::empty && st.cell_fmt_word1 == 0 && st.cell_fmt_word2 == 0) {
    if (entry != 0) note_cell_change(st, pos);
    entry = 0;
    st.cell_slot = 0;
    st.cell_is_external = 0;
    return true;
  }
  uint8_t rec[kGatherSize];
  int len = build_record(st, rec);
  int32_t first = write_chain(st, rec, len);
  if (first != 0) note_cell_change(st, pos);
  st.rec_len = rec[1];
  if (first == 0) {
    restore_chain(st, saved);
    if (was_full) known_full_again(st);
    st.cell_slot = old_slot;
    st.free_slots = 0;
    // Every block is back as it was and no position was given a counter,
    // so the pool counts as unchanged: the sequence goes back to where it
    // stood (unless it ran out meanwhile), and what the search learnt, that
    // the pool is full, holds for it.
    if (st.change_epoch == epoch_before) {
      const bool known_full = pool_known_full(st);
      st.change_sequence = sequence_before;
      if (known_full) known_full_again(st);
    }
    return false;
  }
  st.cell_slot = first;
  bool negative = st.cell_type == celltype::number || st.cell_type == celltype::text;
  entry = negative ? -first : first;
  st.last_col = std::max(st.last_col, col);
  st.last_row = std::max(st.last_row, row);
  st.sheet_changed = 1;
  return true;
}

// The current-cell fields, kept across a compaction so that the caller of
// the store finds them as it left them.
struct CurrentCell {
  int32_t slot;
  int16_t type, is_external, rec_len, word1, word2;
  int16_t justify, commas, bargraph, dollar, parens, percent, hide, protect, zero_blank, decimals;
  Decimal value;
  std::string text, code, xref;

  explicit CurrentCell(State& st)
      : slot(st.cell_slot),
        type(st.cell_type),
        is_external(st.cell_is_external),
        rec_len(st.rec_len),
        word1(st.cell_fmt_word1),
        word2(st.cell_fmt_word2),
        justify(st.cell_justify),
        commas(st.cell_commas),
        bargraph(st.cell_bargraph),
        dollar(st.cell_dollar),
        parens(st.cell_parens),
        percent(st.cell_percent),
        hide(st.cell_hide),
        protect(st.cell_protected),
        zero_blank(st.cell_zero_blank),
        decimals(st.cell_decimals),
        value(st.cell_value),
        text(st.cell_text),
        code(st.cell_code),
        xref(st.cell_xref) {}

  void restore(State& st) const {
    st.cell_slot = slot;
    st.cell_type = type;
    st.cell_is_external = is_external;
    st.rec_len = rec_len;
    st.cell_fmt_word1 = word1;
    st.cell_fmt_word2 = word2;
    st.cell_justify = justify;
    st.cell_commas = commas;
    st.cell_bargraph = bargraph;
    st.cell_dollar = dollar;
    st.cell_parens = parens;
    st.cell_percent = percent;
    st.cell_hide = hide;
    st.cell_protected = protect;
    st.cell_zero_blank = zero_blank;
    st.cell_decimals = decimals;
    st.cell_value = value;
    st.cell_text = text;
    st.cell_code = code;
    st.cell_xref = xref;
  }
};

// Rewrites every cell in the compact form. An error cell keeps the code it
// has as its marker code (not the marker code of the cell being stored).
void compact(State& st) {
  CurrentCell kept(st);
  std::string marker;
  marker.swap(st.marker_code);
  st.keep_values = 0;
  store_io::show_message_now(st, kMsgCompacting);
  for (int row = 1; row <= st.last_row; ++row) {
    if (row > 1) show_address(st, 1, row);
    for (int16_t col = 1; col <= st.last_col; ++col) {
      if (index_entry(st, col, row) == 0) continue;
      const size_t pos = index_pos(st, col, row);
      const uint32_t from_change = pos < st.cell_changes.size() ? st.cell_changes[pos] : 0;
      RETRIEVE(st, col, row);
      st.marker_code.clear();
      if (st.cell_value.is_error_marker()) st.marker_code.swap(st.cell_code);
      // A formula cell keeps its text, value, decimals and the code its
      // error marker shows, so what the formula engine kept for it still
      // holds: it keeps its counter. A store that fails leaves the old
      // record and its counter.
      const bool formula = st.cell_type == celltype::formula;
      if (store_cell(st, col, row) && formula && from_change != 0)
        st.cell_changes[pos] = from_change;
    }
  }
  store_io::show_message_now(st, kMsgClear);
  kept.restore(st);
  st.marker_code.swap(marker);
}

void show_free_memory(State& st) {
  const std::string text = memory_figure(st.free_slots);
  int16_t line = st.out_line, col = st.out_col;
  store_io::print_message_colour(st, st.status_line, 1, text);
  st.out_line = line;
  st.out_col = col;
}

// What a store that could not complete leaves, besides the old record.
void note_store_failed(State& st) {
  st.store_failed = 1;
  st.memory_full = 1;
  st.free_slots = 0;
}

void bookkeeping(State& st) {
  if (st.free_slots >= 1) st.memory_full = 0;
  if (st.mem_show_count > 0 && st.free_slots > 0) {
    --st.mem_show_count;
    return;
  }
  st.mem_show_count = kShowEvery;
  if (st.free_slots < 1) {
    if (st.keep_values == 1) compact(st);
    if (st.free_slots <= 0) {
      st.msg_no = kMsgMemoryFull;
      st.memory_full = 1;
      st.free_slots = 0;
    }
  }
  show_free_memory(st);
}

// fetch_value for the cell at index position `pos`, inside the limits.
void fetch_value_at(State& st, size_t pos) {
  int32_t slot = slot_of(st, st.cell_index[pos]);
  if (slot == 0) {
    st.cell_type = celltype::empty;
    st.cell_value = Decimal();
    return;
  }
  const uint8_t* b = block_ptr(st, slot);
  uint8_t flags = b[0];
  int type = cell_type_of(flags);
  st.cell_type = static_cast<int16_t>(type);
  if (type == celltype::text) {
    st.cell_value = Decimal();
  } else if (flags & recflag::value) {
    // Copied whole: a member-wise copy of the returned value reads back
    // across the halves just written, which stalls the hot path.
    Decimal v = Decimal::from_image(b + value_offset(flags));
    std::memcpy(static_cast<void*>(&st.cell_value), &v, sizeof v);
  } else if (type == celltype::number) {
    bool ok = store_io::trapped(st, [&] {
      uint8_t buf[kGatherSize];
      int len = gather(st, slot, buf);
      int p = value_offset(flags);
      std::string_view rest;
      if (len > p) rest = std::string_view(reinterpret_cast<const char*>(buf) + p, len - p);
      if (flags & recflag::code) split_prefix(rest);
      if (flags & recflag::xref) split_prefix(rest);
      uint16_t w2 =
          (flags & recflag::word2) ? get16(buf + 2 + ((flags & recflag::word1) ? 2 : 0)) : 0;
      int decimals = std::min((w2 & 0x1FF) - 1, 15);
      st.cell_value = value_from_text(st, rest, static_cast<int16_t>(decimals));
    });
    if (!ok) st.cell_value = Decimal();
  } else {
    st.cell_value = Decimal();
  }
}

}  // namespace

size_t text_room(State& st) {
  uint8_t rec[kGatherSize];
  std::string text;
  text.swap(st.cell_text);
  const int16_t external = st.cell_is_external;
  const int bare = build_record(st, rec);
  st.cell_text.swap(text);
  st.cell_is_external = external;
  return static_cast<size_t>(record_max - bare);
}

int32_t pool_block_count(const State& st) {
  return static_cast<int32_t>(st.pool.size() / kBlock);
}

void read_block(const State& st, int32_t k, std::string& out) {
  out.assign(kBlock, '\0');
  if (k < 0 || k >= pool_block_count(st)) return;
  std::memcpy(out.data(), block_ptr(st, k), kBlock);
}

void write_block(State& st, int32_t k, const std::string& data) {
  if (k < 0 || k >= pool_block_count(st)) return;
  uint8_t* b = block_ptr(st, k);
  std::memset(b, 0, kBlock);
  std::memcpy(b, data.data(), std::min<size_t>(data.size(), kBlock));
  note_raw_write(st);
}

void clear_block(State& st, int32_t k) {
  if (k < 0 || k >= pool_block_count(st)) return;
  std::memset(block_ptr(st, k), 0, kBlock);
  note_raw_write(st);
}

void clear_blocks(State& st, int32_t n) {
  int32_t last = std::min(n, pool_block_count(st) - 1);
  if (last < 0) return;
  std::memset(st.pool.data(), 0, static_cast<size_t>(last + 1) * kBlock);
  note_raw_write(st);
}

bool block_is_free(const State& st, int32_t k) {
  if (k < 0 || k >= pool_block_count(st)) return false;
  uint64_t a, b;
  std::memcpy(&a, block_ptr(st, k), 8);
  std::memcpy(&b, block_ptr(st, k) + 8, 8);
  return (a | b) == 0;
}

void read_record(const State& st, int32_t slot, std::string& out) {
  uint8_t buf[kGatherSize];
  int len = gather(st, slot, buf);
  out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
}

CellEntry index_entry(const State& st, int16_t col, int16_t row) {
  if (outside(st, col, row)) return 0;
  size_t pos = index_pos(st, col, row);
  return pos < st.cell_index.size() ? st.cell_index[pos] : 0;
}

void create_index(State& st, int16_t cols, int16_t rows) {
  st.index_cols = cols;
  st.index_rows = rows;
  const size_t cells = static_cast<size_t>(std::max<int16_t>(cols, 0)) *
                       static_cast<size_t>(std::max<int16_t>(rows, 0));
  st.cell_index.assign(cells, 0);
  CellChanges(cells).swap(st.cell_changes);
}

namespace {

// Inside the index as it was made (whatever the worksheet's limits).
bool in_index(const State& st, int col, int row) {
  return col >= 1 && row >= 1 && col <= st.index_cols && row <= st.index_rows &&
         index_pos(st, col, row) < st.cell_index.size();
}

}  // namespace

CellEntry entry_in_index(const State& st, int col, int row) {
  return in_index(st, col, row) ? st.cell_index[index_pos(st, col, row)] : 0;
}

CellEntry move_entry(State& st, int16_t from_col, int16_t from_row, int16_t to_col,
                     int16_t to_row) {
  if (!in_index(st, from_col, from_row) || !in_index(st, to_col, to_row)) return 0;
  const size_t from = index_pos(st, from_col, from_row);
  const size_t to = index_pos(st, to_col, to_row);
  if (from == to) return st.cell_index[to];
  st.cell_index[to] = st.cell_index[from];
  st.cell_index[from] = 0;
  change_at(st, to) = change_at(st, from);
  change_at(st, from) = 0;
  return st.cell_index[to];
}

void drop_entry(State& st, int16_t col, int16_t row) {
  if (!in_index(st, col, row)) return;
  const size_t pos = index_pos(st, col, row);
  st.cell_index[pos] = 0;
  change_at(st, pos) = 0;
}

void exchange_entries(State& st, size_t a, size_t b, size_t count) {
  const size_t cells = st.cell_index.size();
  if (a == b || a > cells || b > cells || count > cells - std::max(a, b)) return;
  if (count == 0) return;
  change_at(st, std::max(a, b) + count - 1);  // the counters cover both ranges
  for (size_t i = 0; i < count; ++i) {
    std::swap(st.cell_index[a + i], st.cell_index[b + i]);
    std::swap(st.cell_changes[a + i], st.cell_changes[b + i]);
  }
}

void pack_format_words(State& st) {
  int bar = st.cell_bargraph >= 1 && st.cell_bargraph <= 4 ? 8 - st.cell_bargraph : 0;
  int w1 = (st.cell_justify & 3) << 13 | (st.cell_commas & 3) << 11 | bar << 8 |
           (st.cell_dollar & 3) << 6 | (st.cell_parens & 3) << 4 | (st.cell_percent & 3) << 2;
  int decimals = st.cell_decimals >= 0 && st.cell_decimals <= 15 ? st.cell_decimals + 1 : 0;
  int w2 = (st.cell_hide & 3) << 13 | (st.cell_protected & 1) << 11 |
           (st.cell_zero_blank & 3) << 9 | decimals;
  st.cell_fmt_word1 = static_cast<int16_t>(w1);
  st.cell_fmt_word2 = static_cast<int16_t>(w2);
}

void unpack_format_words(State& st) {
  uint16_t w2 = static_cast<uint16_t>(st.cell_fmt_word2) & 0x7FFF;
  int decimals = (w2 & 0x1FF) - 1;
  st.cell_decimals = static_cast<int16_t>(std::min(decimals, 15));
  w2 &= 0x7E00;
  st.cell_hide = take(w2, {{0x6000, 3}, {0x4000, 2}, {0x2000, 1}});
  st.cell_protected = take(w2, {{0x0800, 1}});
  st.cell_zero_blank = take(w2, {{0x0400, 2}, {0x0200, 1}});
  uint16_t w1 = static_cast<uint16_t>(st.cell_fmt_word1) & 0x7FFF;
  st.cell_justify = take(w1, {{0x6000, 3}, {0x4000, 2}, {0x2000, 1}});
  st.cell_commas = take(w1, {{0x1000, 2}, {0x0800, 1}});
  st.cell_bargraph = take(w1, {{0x0700, 1}, {0x0600, 2}, {0x0500, 3}, {0x0400, 4}});
  st.cell_dollar = take(w1, {{0x0080, 2}, {0x0040, 1}});
  st.cell_parens = take(w1, {{0x0020, 2}, {0x0010, 1}});
  st.cell_percent = take(w1, {{0x0008, 2}, {0x0004, 1}});
}

void pool_bounds(State& st) {
  int32_t paragraphs = st.pc ? st.pc->memory_paragraphs : 0;
  int32_t first = 0, last = 0;
  if (paragraphs > 0) {
    first = kFirstFreeParagraph;
    last = std::min<int32_t>(first + paragraphs - 1, 0xFFFF);
  }
  st.pool_base = static_cast<int16_t>(static_cast<uint16_t>(first));
  st.pool_end = static_cast<int16_t>(static_cast<uint16_t>(last));
  st.pool_base_num = Decimal4::from(Decimal::from_int(first));
  st.pool_end_num = Decimal4::from(Decimal::from_int(last));
}

namespace {

[[noreturn]] void stop_for_memory(State& st) {
  if (st.pc) {
    auto& video = st.pc->video;
    int line = std::min(video.cursor_line() + 2, video.lines());
    video.write_string_direct(kNoRam, line, 1, 0x07);
    st.pc->present();
  }
  st.exit_note = std::string(kNoRam);
  st.exit_status = 1;
  throw pc::HandOver{std::string()};
}

// The highest block number of the pool: from the paragraph range, or from
// the memory MEMORY asked for (n kilobytes are 64 n blocks, block 0
// included).
int32_t last_block(State& st) {
  if (st.memory_kb > 0) {
    const int64_t machine = st.pc ? st.pc->machine_kb : 0;
    if (st.memory_kb * 16 < min_pool_paragraphs || st.memory_kb > max_memory_kb ||
        (machine > 0 && st.memory_kb > machine))
      stop_for_memory(st);
    return static_cast<int32_t>(st.memory_kb * 64 - 1);
  }
  int32_t base = static_cast<uint16_t>(st.pool_base);
  int32_t end = static_cast<uint16_t>(st.pool_end);
  int32_t span = end - base;
  if (span < min_pool_paragraphs) stop_for_memory(st);
  return std::min(span, max_pool_blocks);
}

}  // namespace

std::string memory_figure(int64_t free_blocks) {
  int64_t n = (std::max<int64_t>(free_blocks, 0) + 32) / 64;
  char unit = 'K';
  // Past 999 the figure counts larger units, so that it keeps its field.
  for (const char next : {'M', 'G', 'T'}) {
    if (n <= 999) break;
    n = (n + 512) / 1024;
    unit = next;
  }
  std::string text = std::to_string(n) + unit;
  text.resize(5, ' ');
  return text;
}

int16_t most_rows(const State& st, int cols) {
  if (st.memory_kb > 0) return 32767;
  return static_cast<int16_t>(16384 / std::clamp(cols, 1, 255));
}

int reserve_of(const State& st) {
  return st.link_bytes == 2 ? reserve_blocks : wide_reserve_blocks;
}

void ZAP(State& st) {
  const int32_t blocks = last_block(st);
  // A fresh pool is all zero; the old one is given back first, so that a
  // large pool is never held twice.
  PoolBytes().swap(st.pool);
  try {
    st.pool = PoolBytes(static_cast<size_t>(blocks + 1) * kBlock);
  } catch (const std::bad_alloc&) {
    stop_for_memory(st);
  }
  st.full_at_sequence = 0;
  note_pool_change(st);
  st.link_bytes = static_cast<int16_t>(blocks > kNarrowBlocks ? 4 : 2);
  st.pool_blocks = blocks - reserve_of(st);
  st.free_slots = st.pool_blocks;
  st.free_hint = 1;

  st.cursor_col = st.cursor_row = 1;
  st.lit_col = st.lit_row = 1;
  st.last_col = st.last_row = 1;
  st.first_free_col = st.first_free_row = 1;
  st.left_col = st.top_row = 1;
  if (st.title_row1 != 0) st.window_rows = static_cast<int16_t>(st.window_rows + st.title_rows);
  st.title_col1 = st.title_row1 = 0;
  st.title_cols = st.title_rows = 0;
  st.redraw_pending = 1;
  st.sheet_changed = 0;
  st.mem_show_count = 0;

  create_index(st, std::max<int16_t>(st.max_cols, 0), std::max<int16_t>(st.max_rows, 0));

  int16_t width = st.default_width;
  if (width == 0) width = st.screen_width > 40 ? 11 : 9;
  for (size_t c = 1; c < st.col_width.size(); ++c) st.col_width[c] = width;
}

void RETRIEVE(State& st, int16_t col, int16_t row) {
  reset_current(st);
  st.cell_slot = 0;
  if (outside(st, col, row)) return;
  bool ok = store_io::trapped(st, [&] {
    int32_t slot = slot_of(st, st.cell_index[index_pos(st, col, row)]);
    st.cell_slot = slot;
    if (slot == 0) return;
    uint8_t buf[kGatherSize];
    int len = gather(st, slot, buf);
    decode_record(st, buf, len);
  });
  if (!ok) {
    reset_current(st);
    st.cell_slot = 0;
  }
  // The code shown for a cell holding the error marker is the one stored
  // with it: a store of the cell just read keeps its own, never the code
  // of whatever formula was evaluated last.
  if (st.cell_value.is_error_marker()) {
    st.marker_code = st.cell_code;
  } else {
    st.marker_code.clear();
  }
}

void fetch_value(State& st, int16_t col, int16_t row) {
  if (outside(st, col, row)) {
    st.cell_type = celltype::empty;
    st.cell_value = Decimal();
    st.value_error = 1;
    return;
  }
  fetch_value_at(st, index_pos(st, col, row));
}

void find_free_block(State& st) {
  int32_t normal_end = st.pool_blocks;
  int32_t reserve_end = std::min<int32_t>(normal_end + reserve_of(st), pool_block_count(st));
  int32_t hint = st.free_hint;
  if (hint < 1 || hint >= reserve_end) hint = 1;
  bool wrapped = false;
  // Nothing has been freed since the last search found the pool full but
  // the blocks of stores that could not complete: only those and the
  // reserve are searched (a full pool is met on every store a
  // recalculation tries while memory is full).
  const bool known_full = pool_known_full(st);
  if (known_full) {
    // Blocks taken again since they were freed (by a store, or put back
    // when a store could not complete) are no longer among them; dropping
    // them keeps the list to the blocks really free, so that it does not
    // overflow (and cost a search of the whole pool) while the same few
    // stores fail again and again, as they do in every recalculation of a
    // full pool.
    std::erase_if(st.given_back,
                  [&](int32_t k) { return k < 1 || k >= normal_end || !block_is_free(st, k); });
    // The block the circular search would reach first: the hint itself
    // (it may lie in the reserve), else the first of those after it, else
    // the first of them.
    int32_t best = hint >= normal_end && block_is_free(st, hint) ? hint : 0;
    bool best_after = true;
    for (const int32_t k : st.given_back) {
      if (best == hint) break;
      const bool after = k >= hint;
      if (best == 0 || (after && !best_after) || (after == best_after && k < best)) {
        best = k;
        best_after = after;
      }
    }
    if (best != 0) {
      st.free_hint = best;
      st.cell_slot = best;
      return;
    }
  }
  for (; !known_full;) {
    if (block_is_free(st, hint)) {
      st.free_hint = hint;
      st.cell_slot = hint;
      return;
    }
    ++hint;
    if (hint < normal_end) continue;
    if (!wrapped) {
      wrapped = true;
      hint = 1;
      if (hint < normal_end) continue;
    }
    break;
  }
  st.free_slots = 0;
  if (!known_full) {
    known_full_again(st);
    st.given_back.clear();
  }
  for (hint = std::max<int32_t>(normal_end, 1); hint < reserve_end; ++hint) {
    if (block_is_free(st, hint)) {
      st.free_hint = hint;
      st.cell_slot = hint;
      return;
    }
  }
  st.free_hint = 1;
  st.cell_slot = 0;
}

void UPDATE(State& st, int16_t col, int16_t row) {
  st.store_failed = 0;
  store_io::trapped(st, [&] {
    if (st.value_only == 1) {
      st.value_only = 0;
      if (!st.cell_value.is_error_marker()) {
        store_value_only(st, col, row);
        bookkeeping(st);
        return;
      }
    }
    // A store that found no room even in the reserve is tried once more
    // after compaction, which can only shrink records; if it still fails
    // the cell keeps its previous record and memory is full.
    bool stored = store_cell(st, col, row);
    if (!stored && st.keep_values == 1) {
      compact(st);
      stored = store_cell(st, col, row);
    }
    if (!stored) note_store_failed(st);
    bookkeeping(st);
  });
}

void repeat_failed_store(State& st) {
  st.store_failed = 0;
  store_io::trapped(st, [&] {
    // The search that failed left the hint at the first block.
    st.free_hint = 1;
    note_store_failed(st);
    bookkeeping(st);
  });
}

uint64_t store_generation(const State& st) {
  return static_cast<uint64_t>(st.change_epoch) << 32 | st.change_sequence;
}

// ---- Change counters of the index positions ----
//
// Kept apart from the rest of the store: every write of a cell's record
// gives its position a new number and every freeing of blocks moves the
// sequence on, so that a reader can tell in one comparison whether the
// record at a position is still the one it saw.

namespace {

void note_pool_change(State& st) {
  if (++st.change_sequence == 0) {
    // The numbers start again; what was kept under the old ones is dropped.
    std::fill(st.cell_changes.begin(), st.cell_changes.end(), 0);
    ++st.change_epoch;
    st.change_sequence = 1;
  }
}

// The counter of `pos`, read or written: the counters may lag behind an
// index that grew without a store since.
uint32_t& change_at(State& st, size_t pos) {
  if (pos >= st.cell_changes.size())
    st.cell_changes.resize(std::max(st.cell_index.size(), pos + 1));
  return st.cell_changes[pos];
}

void note_cell_change(State& st, size_t pos) {
  note_pool_change(st);
  change_at(st, pos) = st.change_sequence;
}

// A block written or cleared by its number belongs to no known position:
// everything kept about any record is forgotten.
void note_raw_write(State& st) {
  note_pool_change(st);
  ++st.change_epoch;
}

}  // namespace

}  // namespace mox
