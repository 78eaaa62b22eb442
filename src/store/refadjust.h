// The reference adjustment that Insert, Delete, Replicate and Arrange share.
//
// Formulas keep pointing at the same data when rows or columns move: every
// cell reference item (byte 255, column byte, 16-bit row) in an encoded
// formula text or in formula code is rewritten in place by the rule of the
// operation. Items with column byte 0 (print directives, constants and
// intermediate slots) are never touched. The functions work on the bytes
// alone, never read outside them (a cut item at the end is left as it is),
// and report whether any byte changed so callers store only changed cells.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mox {

struct State;

enum class RefOp {
  delete_row,     // r >= k and r != 1: r - 1
  delete_column,  // c >= k and c != 1: c - 1
  insert_row,     // r >= k: r + 1 (at most 32767)
  insert_column,  // c >= k: c + 1 (a reference to column 255 stays at 255)
};

// One reference rewritten by the rule of `op` at row or column k.
void adjust_ref(RefOp op, int k, int& col, int& row);

// Adjusts every reference of an encoded formula text, scanning from its
// first byte; true when a byte changed.
bool adjust_text_refs(std::string& text, RefOp op, int k);

// Adjusts every reference of formula code, scanning after its table of
// constants (code whose first byte is not 255 starts with a count n and n
// 8-byte constants); true when a byte changed.
bool adjust_code_refs(std::string& code, RefOp op, int k);

// The general form, for moves no fixed rule describes (Arrange): `map`
// is called with the column and row of every reference item (column byte
// not 0) and may change them; the item is rewritten when it did.
using RefMap = std::function<void(int& col, int& row)>;
bool map_text_refs(std::string& text, const RefMap& map);
bool map_code_refs(std::string& code, const RefMap& map);

// Applies the rule to `cell_text` and `cell_code` of the current cell and
// sets `marker_code` to the adjusted code; true when a byte changed.
bool adjust_current_cell(State& st, RefOp op, int k);

// One item found in an encoded text: its byte position, column and row.
struct RefItem {
  size_t pos;
  int col;
  int16_t row;
};

// Every 4-byte item of an encoded formula text, in order, column-0 items
// included (callers leave those unchanged).
std::vector<RefItem> find_refs(std::string_view text);

// Where a reference copied from the source cell to the target cell points:
// column - source column + target column, row - source row + target row.
// False when the result lies outside 1..max_cols or 1..max_rows.
bool relocate_ref(int col, int row, int src_col, int src_row, int tgt_col, int tgt_row,
                  int max_cols, int max_rows, int& new_col, int& new_row);

// Writes the item (col, row) over the 4 bytes at `pos` (nothing when they
// do not fit inside the text).
void write_ref(std::string& text, size_t pos, int col, int row);

}  // namespace mox
