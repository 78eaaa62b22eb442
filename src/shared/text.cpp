/*
 * Trims, cuts and capitalizes text by byte; only the space character counts as a blank, so tabs
 * and line ends survive trimming.
 */
#include "shared/text.h"

namespace mox {

std::string_view trim_blanks_view(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

std::string trim_blanks(std::string_view s) {
  return std::string(trim_blanks_view(s));
}

std::string without_trailing_blanks(std::string_view s) {
  const size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string trimmed_columns(std::string_view s, size_t from, size_t to) {
  if (from > s.size()) return {};
  // Unsigned arithmetic needs `from` >= 1 and `to` >= `from` - 1; columns 3 to 5 of "ab cde" are
  // substr(2, 3), " cd", trimmed to "cd".
  return trim_blanks(s.substr(from - 1, to - from + 1));
}

}  // namespace mox
