/*
 * Rewrites the cell references inside encoded text and formula code when cells move or are copied.
 * The fixed rules and the caller-supplied maps both end in one scanning loop, which overwrites
 * 4-byte items in place, so lengths and later positions never change. Code differs from text only
 * in where the scan starts.
 */
#include "store/refadjust.h"

#include "shared/state.h"
#include "store/encode.h"

namespace mox {

namespace {

constexpr int kMaxColumn = 255;
constexpr int kMaxRow = 32767;
constexpr size_t kConstantSize = 8;

// Where the items of formula code begin: after the table of constants.
size_t code_items_start(const std::string& code) {
  // A first byte of 255 is already an item, so there is no table. Otherwise it is the count: 2
  // constants put the first item at 1 + 2 x 8 = 17. Scanning the table itself could mistake a 255
  // inside a constant for a mark.
  if (code.empty() || static_cast<uint8_t>(code[0]) == ref_mark_byte) return 0;
  return 1 + kConstantSize * static_cast<uint8_t>(code[0]);
}

// Maps the items of `s` from byte `from` on.
bool map_from(std::string& s, size_t from, const RefMap& map) {
  bool changed = false;
  const char mark = static_cast<char>(ref_mark_byte);
  for (size_t i = s.find(mark, from); i != std::string::npos && i + 4 <= s.size();
       i = s.find(mark, i)) {
    std::string_view item(s.data() + i, 4);
    int col = item_col(item);
    int row = item_row(item);
    if (col != 0) {
      int new_col = col, new_row = row;
      map(new_col, new_row);
      if (new_col != col || new_row != row) {
        write_ref(s, i, new_col, new_row);
        changed = true;
      }
    }
    // Steps over the whole item, because its column or row bytes may themselves be 255 and would
    // otherwise be taken for a new mark.
    i += 4;
  }
  return changed;
}

}  // namespace

void adjust_ref(RefOp op, int k, int& col, int& row) {
  switch (op) {
    case RefOp::delete_row:
      // With k = 5, row 5 becomes 4 and row 4 stays; row 1 stays even when k is 1, so no reference
      // drops to 0.
      if (row >= k && row != 1) --row;
      break;
    case RefOp::delete_column:
      if (col >= k && col != 1) --col;
      break;
    case RefOp::insert_row:
      if (row >= k && row < kMaxRow) ++row;
      break;
    case RefOp::insert_column:
      if (col >= k && col < kMaxColumn) ++col;
      break;
  }
}

bool map_text_refs(std::string& text, const RefMap& map) {
  return map_from(text, 0, map);
}

bool map_code_refs(std::string& code, const RefMap& map) {
  size_t from = code_items_start(code);
  // A count that claims more constants than the code holds puts the start past the end, and the
  // code is left unchanged.
  return from < code.size() && map_from(code, from, map);
}

bool adjust_text_refs(std::string& text, RefOp op, int k) {
  return map_text_refs(text, [&](int& col, int& row) { adjust_ref(op, k, col, row); });
}

bool adjust_code_refs(std::string& code, RefOp op, int k) {
  return map_code_refs(code, [&](int& col, int& row) { adjust_ref(op, k, col, row); });
}

bool adjust_current_cell(State& st, RefOp op, int k) {
  bool text_changed = adjust_text_refs(st.cell_text, op, k);
  // Kept as a separate statement: joined to the text call by ||, it would be skipped whenever the
  // text had changed.
  bool code_changed = adjust_code_refs(st.cell_code, op, k);
  st.marker_code = st.cell_code;
  return text_changed || code_changed;
}

std::vector<RefItem> find_refs(std::string_view text) {
  std::vector<RefItem> items;
  const char mark = static_cast<char>(ref_mark_byte);
  for (size_t i = text.find(mark); i != std::string_view::npos && i + 4 <= text.size();
       i = text.find(mark, i + 4)) {
    std::string_view item = text.substr(i, 4);
    items.push_back({i, item_col(item), item_row(item)});
  }
  return items;
}

bool relocate_ref(int col, int row, int src_col, int src_row, int tgt_col, int tgt_row,
                  int max_cols, int max_rows, int& new_col, int& new_row) {
  // A reference to B3 copied from C5 to E9 gives column 2 - 3 + 5 = 4 and row 3 - 5 + 9 = 7, so
  // D7. Both results are set even when the answer is false.
  new_col = col - src_col + tgt_col;
  new_row = row - src_row + tgt_row;
  return new_col >= 1 && new_col <= max_cols && new_row >= 1 && new_row <= max_rows;
}

void write_ref(std::string& text, size_t pos, int col, int row) {
  if (pos > text.size() || text.size() - pos < 4) return;
  std::string item = ref_item(col, static_cast<int16_t>(row));
  text.replace(pos, 4, item);
}

}  // namespace mox
