/*
 * Picks the two corners of a range out of its encoded bytes, using the caller's `whole` when the
 * answer is a word.
 */
#include "store/range_answer.h"

#include "store/encode.h"

namespace mox {

RangeAnswer decode_range_answer(std::string_view answer, std::string_view whole) {
  RangeAnswer a;
  a.all = answer == "ALL";
  a.values = answer == "VALUES";
  const std::string_view range = a.all || a.values ? whole : answer;
  // Two 4-byte items with one unchecked byte between them make nine, so the second item starts at
  // offset 5.
  if (range.size() < 9) return a;
  a.found = true;
  a.c1 = static_cast<int16_t>(item_col(range));
  a.r1 = item_row(range);
  a.c2 = static_cast<int16_t>(item_col(range.substr(5)));
  a.r2 = item_row(range.substr(5));
  return a;
}

}  // namespace mox
