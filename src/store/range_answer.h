// The range prompt's answer, decoded once for every command that asks for
// a range.
//
// `CELRANGE` leaves its accepted answer in `range_spec`: the 9-byte encoded
// range (top-left item, ":", bottom-right item), or the word "ALL" or
// "VALUES". `decode_range_answer` turns that into the two corners, taking
// the corners of the words from the range the caller says they stand for
// (the used part of the worksheet, or the whole worksheet for a Load).
#pragma once

#include <cstdint>
#include <string_view>

namespace mox {

struct RangeAnswer {
  bool all = false;     // the answer was "ALL"
  bool values = false;  // the answer was "VALUES"
  // False when neither the answer nor the range a word stands for holds
  // two corners; the corners are then 1.
  bool found = false;
  int16_t c1 = 1;
  int16_t r1 = 1;
  int16_t c2 = 1;
  int16_t r2 = 1;
};

// Decodes `answer`; "ALL" and "VALUES" take the corners of `whole`. Bytes of
// an encoded range after the ninth are not looked at.
RangeAnswer decode_range_answer(std::string_view answer, std::string_view whole);

}  // namespace mox
