// The sort keys of Arrange and the sort that orders them.
//
// Every item (a row or a column) gets one byte string built once before the
// sort: for each key cell a rank byte from the profile's ranks followed by
// the cell's value or text, complemented where the order is descending, so
// that one plain comparison (bytes as unsigned characters, a beginning
// before the longer string) gives the requested order for every kind of
// value and both directions. The item number closes each key, which makes
// the keys unique and the sort stable. The sort is a diminishing-increment
// insertion sort with a fixed list of increments; it reorders a table of
// item numbers and never moves key bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/state.h"

namespace mox {

// Appends the key part of the current cell (`cell_type`, `cell_value`,
// `cell_text` as RETRIEVE left them) to `key`, by the ranks and case rule
// of the state. `first_key` is true for key 1, whose empty cells carry an
// extra zero byte.
void append_key_part(const State& st, std::string& key, bool first_key, bool descending);

// Appends the item number as two bytes, high byte first.
void append_item_number(std::string& key, int item);

// The keys of items 1 .. n, stored end to end.
class SortKeys {
 public:
  void reserve(size_t items, size_t bytes);
  // Adds the key of the next item.
  void add(std::string_view key);
  // The key of item i (1-based).
  std::string_view key(int item) const {
    return std::string_view(bytes_).substr(start_[item - 1], start_[item] - start_[item - 1]);
  }
  int items() const { return static_cast<int>(start_.size()) - 1; }
  size_t bytes() const { return bytes_.size(); }

 private:
  std::string bytes_;
  std::vector<uint32_t> start_{0};
};

// The increments of the passes for n items, first pass first: none for
// fewer than two items; otherwise t passes, where t is how many of 1, 5,
// 21, 85, 341, 1365 are at most n / 2, with INT(n / 5) + 1 for the first
// pass when t > 1 and then the list entries t - 1 down to 1.
std::vector<int> sort_increments(int n);

// The note shown while the keys are built, and after each pass of the sort
// with the pass number.
inline constexpr std::string_view sorting_note = "Sorting. Stand by . . . ";
std::string sort_pass_note(int pass);

// Orders `order` (elements 1 .. n hold item numbers; element 0 is unused)
// so that the keys of the items it names ascend. `after_pass` is called
// with the number of each pass once it is done.
void sort_items(const SortKeys& keys, std::vector<int16_t>& order,
                const std::function<void(int pass)>& after_pass);

}  // namespace mox
