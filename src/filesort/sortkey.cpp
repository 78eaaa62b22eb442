#include "filesort/sortkey.h"

#include <algorithm>
#include <array>

namespace mox {

namespace {

constexpr std::array<int, 6> increment_list = {1, 5, 21, 85, 341, 1365};

char rank_byte(int16_t rank) {
  return static_cast<char>(static_cast<uint8_t>(std::clamp<int>(rank, 0, 255)));
}

bool is_upper_letter(uint8_t c) {
  return c >= 'A' && c <= 'Z';
}
bool is_lower_letter(uint8_t c) {
  return c >= 'a' && c <= 'z';
}

char upper(char c) {
  return is_lower_letter(static_cast<uint8_t>(c)) ? static_cast<char>(c - 32) : c;
}

void append_complemented(std::string& key, std::string_view bytes) {
  for (char b : bytes) key.push_back(static_cast<char>(255 - static_cast<uint8_t>(b)));
}

void append_number(const State& st, std::string& key, bool descending) {
  const Decimal& v = st.cell_value;
  // The image of the magnitude: the sign bit cleared. Images of magnitudes
  // compare byte by byte in the order of the magnitudes; zero is all zeros.
  std::array<uint8_t, 8> image = v.image();
  image[0] &= 0x7F;
  const std::string_view m(reinterpret_cast<const char*>(image.data()), image.size());
  if (v.is_zero()) {
    key.push_back(rank_byte(st.sort_zero));
    key.append(m);
    return;
  }
  // The numbers that must run from the largest magnitude down get the
  // complemented image: negatives ascending, positives descending. They
  // take the rank of negative numbers, so the order of the ranks is the
  // same in both directions.
  const bool falling = v.is_negative() != descending;
  if (falling) {
    key.push_back(rank_byte(st.sort_negative));
    append_complemented(key, m);
  } else {
    key.push_back(rank_byte(st.sort_positive));
    key.append(m);
  }
}

void append_text(const State& st, std::string& key, bool descending) {
  std::string t = st.cell_text;
  const uint8_t c = t.empty() ? 32 : static_cast<uint8_t>(t[0]);
  int16_t rank = st.sort_special;
  if (c == 32)
    rank = st.sort_spaces;
  else if (is_upper_letter(c))
    rank = st.sort_upper;
  else if (is_lower_letter(c))
    rank = st.sort_lower;
  else if (c >= '0' && c <= '9')
    rank = st.sort_numerals;

  // With one rank for both cases, the case rule decides between a letter
  // and its other case. When every other kind of text shares that rank too
  // the texts compare as written. Letter ranks that differ already part
  // the cases, and the rule is left out.
  const bool letter = is_upper_letter(c) || is_lower_letter(c);
  if (letter && st.sort_upper == st.sort_lower &&
      !(st.sort_spaces == rank && st.sort_special == rank && st.sort_numerals == rank)) {
    const bool lower = is_lower_letter(c);
    switch (st.sort_case) {
      case 2:
        std::transform(t.begin(), t.end(), t.begin(), upper);
        break;
      case 1:
        t[0] = static_cast<char>(lower ? 2 * c - 192 : 2 * c - 129);
        break;
      default:
        t[0] = static_cast<char>(lower ? 2 * c - 193 : 2 * c - 128);
        break;
    }
  }
  // Only the first character's case can matter.
  if (t.size() > 1) std::transform(t.begin() + 1, t.end(), t.begin() + 1, upper);

  key.push_back(rank_byte(rank));
  if (descending)
    append_complemented(key, t);
  else
    key.append(t);
}

}  // namespace

void append_key_part(const State& st, std::string& key, bool first_key, bool descending) {
  switch (st.cell_type) {
    case 1:
    case 2:
      append_number(st, key, descending);
      break;
    case 3:
      append_text(st, key, descending);
      break;
    default:
      key.push_back(rank_byte(st.sort_empty));
      if (first_key) key.push_back('\0');
      break;
  }
}

void append_item_number(std::string& key, int item) {
  key.push_back(static_cast<char>((item >> 8) & 0xFF));
  key.push_back(static_cast<char>(item & 0xFF));
}

void SortKeys::reserve(size_t items, size_t bytes) {
  start_.reserve(items + 1);
  bytes_.reserve(bytes);
}

void SortKeys::add(std::string_view key) {
  bytes_.append(key);
  start_.push_back(static_cast<uint32_t>(bytes_.size()));
}

std::vector<int> sort_increments(int n) {
  int t = 0;
  for (int h : increment_list)
    if (2 * h <= n) ++t;
  std::vector<int> out;
  if (t == 0) return out;
  if (t > 1) out.push_back(n / 5 + 1);
  for (int k = t - 2; k >= 0; --k) out.push_back(increment_list[static_cast<size_t>(k)]);
  if (t == 1) out.push_back(1);
  return out;
}

std::string sort_pass_note(int pass) {
  return std::string(sorting_note) + "[Sort pass " + std::to_string(pass) + "]";
}

void sort_items(const SortKeys& keys, std::vector<int16_t>& order,
                const std::function<void(int pass)>& after_pass) {
  const int n = static_cast<int>(order.size()) - 1;
  int pass = 0;
  for (int h : sort_increments(n)) {
    for (int j = h; j <= n; ++j) {
      const int16_t item = order[static_cast<size_t>(j)];
      const std::string_view k = keys.key(item);
      int i = j - h;
      while (i >= 1 && k <= keys.key(order[static_cast<size_t>(i)])) {
        order[static_cast<size_t>(i + h)] = order[static_cast<size_t>(i)];
        i -= h;
      }
      order[static_cast<size_t>(i + h)] = item;
    }
    if (after_pass) after_pass(++pass);
  }
}

}  // namespace mox
