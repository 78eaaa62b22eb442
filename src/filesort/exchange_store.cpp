/*
 * Converts between file text and worksheet cells for the block transfers. On a load, ExchangeLines
 * settles the character form in a first pass and then hands out decoded lines; BlockLoader turns
 * each field into the current cell of the shared state and stores it with UPDATE. next_record must
 * succeed before the first field of a record, since positions are worked out from the records
 * started and the fields passed. On a save, SavedBlock maps record and field numbers to cells, and
 * one_line and file_bytes prepare the text.
 */
#include "filesort/exchange_store.h"

#include <algorithm>
#include <string>

#include "console/keyboard.h"
#include "formula/formula.h"
#include "shared/trap.h"
#include "shared/utf8.h"
#include "store/celcoord.h"
#include "store/cellstore.h"

namespace mox {

std::string one_line(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

std::string file_bytes(const State& st, std::string_view text) {
  return st.exchange_cp437 == 1 ? std::string(text) : cp437_to_utf8(text);
}

// Parsing raises a trap for a number out of range; catching it here keeps one such number from
// ending the whole load.
Decimal file_number(std::string_view text) {
  try {
    return Decimal::parse(text);
  } catch (const Trap&) {
    return Decimal::error_marker();
  }
}

namespace {

bool is_ascii(std::string_view line) {
  for (const char c : line) {
    // The cast matters where `char` is signed: bytes from 0x80 up would be negative there and pass
    // as ASCII.
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

ExchangeLines::ExchangeLines(State& st, std::string_view name)
    : files_(st.files), no_(st.data_file) {
  // Line ends are ASCII, so the file is well-formed UTF-8 exactly when
  // every line is.
  if (!files_.is_open(no_)) files_.open_input(no_, name);
  bool any_multibyte = false;
  bool well_formed = true;
  std::string line;
  while (well_formed && files_.read_line(no_, line)) {
    if (is_ascii(line)) continue;
    well_formed = is_multibyte_utf8(line);
    any_multibyte = true;
  }
  // Both flags are needed. A file of ASCII alone leaves `well_formed` true without any multi-byte
  // line, and it needs no decoding because its bytes mean the same in both forms.
  utf8_ = well_formed && any_multibyte;
  files_.close(no_);
  files_.open_input(no_, name);
}

bool ExchangeLines::next(std::string& line) {
  if (!files_.read_line(no_, line)) return false;
  // The byte order mark some writers put in front of a UTF-8 file (a CSV
  // file saved as UTF-8 by Excel or Notepad) is no part of its first field.
  if (first_line_ && utf8_ && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
  first_line_ = false;
  // The mark has to be gone by now, or it would be converted and counted as a missing character.
  if (utf8_ && !is_ascii(line)) {
    size_t missing = 0;
    line = utf8_to_cp437(line, &missing);
    missing_ += static_cast<int64_t>(missing);
  }
  return true;
}

SavedBlock::SavedBlock(const ExchangeBlock& block) : block_(block) {
  const int32_t cols = std::max<int32_t>(0, int32_t{block.c2} - block.c1 + 1);
  const int32_t rows = std::max<int32_t>(0, int32_t{block.r2} - block.r1 + 1);
  // B2:D10 is 3 columns by 9 rows: by rows that makes 9 records of 3 fields, by columns 3 records
  // of 9.
  fields_ = block.by_rows ? cols : rows;
  records_ = block.by_rows ? rows : cols;
}

// In a block starting at B3, record 2 and field 1 are column 3, row 5 by rows, and column 4, row 4
// by columns.
int16_t SavedBlock::col(int32_t k, int32_t j) const {
  return static_cast<int16_t>(block_.by_rows ? block_.c1 + j : block_.c1 + k);
}

int16_t SavedBlock::row(int32_t k, int32_t j) const {
  return static_cast<int16_t>(block_.by_rows ? block_.r1 + k : block_.r1 + j);
}

void SavedBlock::show_progress(State& st, int32_t k) const {
  if (block_.by_rows) {
    show_address(st, 1, static_cast<int16_t>(block_.r1 + k + 1));
  } else {
    show_address(st, static_cast<int16_t>(block_.c1 + k + 1), 1);
  }
}

BlockLoader::BlockLoader(State& st, const ExchangeBlock& block) : st_(st), block_(block) {
  // A store that fails reports its error and leaves its number here; the
  // load looks for a fresh one.
  st_.err_code = 0;
}

// `records_` counts the record being filled, which is why next_col and next_row subtract 1. A
// block with reversed corners has no records and is refused at once.
bool BlockLoader::next_record() {
  const int32_t records =
      block_.by_rows ? int32_t{block_.r2} - block_.r1 + 1 : int32_t{block_.c2} - block_.c1 + 1;
  if (records_ >= records) return false;
  ++records_;
  field_ = 0;
  return true;
}

bool BlockLoader::store_number(std::string_view text, const Decimal& value) {
  return store(st_.type_number, text, value);
}

bool BlockLoader::store_text(std::string_view text) {
  return store(st_.type_text, text, Decimal());
}

bool BlockLoader::store_formula(std::string_view encoded, const Decimal& value) {
  return store(st_.type_formula, encoded, value);
}

// An empty field goes through UPDATE as type 0 like any other cell, whereas skip_field leaves the
// worksheet cell alone.
bool BlockLoader::store_empty() {
  return store(0, {}, Decimal());
}

int32_t BlockLoader::next_col() const {
  return block_.by_rows ? block_.c1 + field_ : block_.c1 + records_ - 1;
}

int32_t BlockLoader::next_row() const {
  return block_.by_rows ? block_.r1 + records_ - 1 : block_.r1 + field_;
}

bool BlockLoader::wants_field() const {
  if (stopped_ || records_ < 1) return false;
  const int32_t fields =
      block_.by_rows ? int32_t{block_.c2} - block_.c1 + 1 : int32_t{block_.r2} - block_.r1 + 1;
  const int32_t col = next_col();
  const int32_t row = next_row();
  // A block may reach past the worksheet. With columns 60 to 70 and max_cols 63, fields 0 to 3 are
  // wanted and field 4, column 64, is not.
  return field_ < fields && col >= 1 && row >= 1 && col <= st_.max_cols && row <= st_.max_rows;
}

bool BlockLoader::store(int16_t type, std::string_view text, const Decimal& value) {
  if (stopped_) return false;
  if (st_.memory_full == 1) {
    stopped_ = true;
    // Memory was already full before this cell. That is an ordinary end unless an error number is
    // also waiting.
    end_ = st_.err_code != 0 ? LoadEnd::failed : LoadEnd::finished;
    return false;
  }
  const bool wanted = wants_field();
  const int32_t col = next_col();
  const int32_t row = next_row();
  // The position is taken before the step, and the step is made even for a dropped field, so later
  // fields keep their places. Dropping returns true because the load goes on.
  ++field_;
  if (!wanted) return true;
  const auto c = static_cast<int16_t>(col);
  const auto r = static_cast<int16_t>(row);
  st_.cell_type = type;
  st_.cell_text.assign(text.substr(0, kLoadedTextMax));
  st_.cell_value = value;
  st_.cell_fmt_word1 = 0;
  st_.cell_fmt_word2 = 0;
  unpack_format_words(st_);
  st_.cell_xref.clear();
  st_.cell_code.clear();
  st_.cell_is_external = 0;
  st_.marker_code.clear();
  // Measured on the whole text, not on the copy already cut to `kLoadedTextMax`; a text of 250
  // characters counts once.
  if (type == st_.type_text && text.size() > text_room(st_)) ++cut_texts_;
  if (type == st_.type_number && st_.keep_values == 1) {
    const std::string entry = st_.cell_text;
    PARSER(st_, entry, st_.cell_code);
    // A number whose text does not translate is kept without code; the
    // parser's verdict is no message for the user here.
    st_.formula_error = 0;
    st_.value_error = 0;
    st_.msg_no = 0;
  }
  // The flag is put back after UPDATE, so storing loaded cells does not alter whether the
  // worksheet counts as changed.
  const int16_t changed = st_.sheet_changed;
  UPDATE(st_, c, r);
  st_.sheet_changed = changed;
  // The error is tested before full memory, so when both are set the load ends as `failed`.
  if (st_.err_code != 0) {
    stopped_ = true;
    end_ = LoadEnd::failed;
    return false;
  }
  show_address(st_, c, r);
  if (st_.memory_full == 1) {
    stopped_ = true;
    end_ = LoadEnd::finished;
    return false;
  }
  return true;
}

bool BlockLoader::interrupted() {
  return read_cancel_key(st_);
}

}  // namespace mox
