/*
 * Turns a keyword cell's text into its finished picture, working on a copy. The clock is read
 * once, so all placeholders show the same moment. The copy then passes through an ordered chain of
 * replacements in which each pass also sees the text left by earlier ones, so the order of the
 * calls is part of the result. The cell text is overwritten only at the end; the page number may
 * be set on the way.
 */
#include "formula/keyword.h"

#include <cctype>
#include <string>
#include <string_view>

#include "console/error.h"
#include "platform/platform.h"
#include "shared/state.h"

namespace mox {

namespace {

constexpr std::string_view kPrefix = "KEYWORD(";

// The cast matters: toupper is undefined for a negative char, which bytes above 127 can be.
char upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

// True when no lower-case letter occurs, so "MON" gives a capital month name and "Mon" does not.
bool all_capitals(std::string_view s) {
  for (char c : s) {
    if (std::islower(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Negative values become "00" and larger ones keep their last two digits: 7 gives "07", 123 gives
// "23".
std::string two_digits(int v) {
  if (v < 0) v = 0;
  v %= 100;
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

// Replaces every occurrence of `word` in `text` (ignoring case), scanning
// left to right and never inside a replacement. `make` receives the
// occurrence as written and returns its replacement.
template <class Make>
void replace_all(std::string& text, std::string_view word, Make make) {
  std::string out;
  size_t i = 0;
  bool changed = false;
  while (i < text.size()) {
    // `word` must not be empty: an empty match would leave i where it is and the loop would never
    // end.
    if (i + word.size() <= text.size() &&
        equal_ignoring_case(std::string_view(text).substr(i, word.size()), word)) {
      out += make(std::string_view(text).substr(i, word.size()));
      i += word.size();
      changed = true;
    } else {
      out += text[i];
      ++i;
    }
  }
  if (changed) text = std::move(out);
}

// The AM and PM markers in their four styles: each AM form, then its PM
// counterpart.
constexpr std::string_view kMarkers[4][2] = {
    {"A.M.", "P.M."}, {"a.m.", "p.m."}, {"AM", "PM"}, {"am", "pm"}};

// Rewrites every marker for the half of the day of `hour`; returns true
// when there was one.
bool set_markers(std::string& text, int hour) {
  const int half = hour >= 12 ? 1 : 0;
  std::string out;
  bool found = false;
  size_t i = 0;
  while (i < text.size()) {
    bool matched = false;
    for (const auto& pair : kMarkers) {
      for (const std::string_view m : pair) {
        // The comparison is exact, so "Am" is no marker; near the end of the text compare uses the
        // shorter tail, which simply does not match.
        if (text.compare(i, m.size(), m) == 0) {
          out += pair[half];
          i += m.size();
          matched = found = true;
          break;
        }
      }
      if (matched) break;
    }
    if (!matched) out += text[i++];
  }
  if (found) text = std::move(out);
  return found;
}

void expand(State& st) {
  std::string& text = st.cell_text;
  if (text.size() < kPrefix.size() ||
      !equal_ignoring_case(std::string_view(text).substr(0, kPrefix.size()), kPrefix)) {
    return;
  }
  std::string pic = text.substr(kPrefix.size());
  if (!pic.empty() && pic.back() == ')') pic.pop_back();

  pc::DateTime now;
  if (st.pc && st.pc->clock) now = st.pc->clock->now();
  // A month outside 1 to 12 counts as 1, which keeps the index into the names within 0 to 11.
  const int month = now.month >= 1 && now.month <= 12 ? now.month : 1;
  const std::string& name = st.month_names[static_cast<size_t>(month - 1)];

  auto fixed = [](std::string value) { return [value](std::string_view) { return value; }; };
  auto month_word = [&name](size_t letters) {
    return [&name, letters](std::string_view written) {
      // A name shorter than `letters` is taken whole, and npos always takes all of it.
      std::string s = name.substr(0, letters);
      if (all_capitals(written)) {
        for (char& c : s) c = upper(c);
      }
      return s;
    };
  };

  replace_all(pic, "TODAY", fixed("Month Da, Year"));
  replace_all(pic, "DATE", fixed("Month Da, Year"));
  // Must precede set_markers, which adapts the inserted PM: at 15:04:05, TIME ends as "3:04:05
  // PM".
  replace_all(pic, "TIME", fixed("HO:MI:SE PM"));

  const bool twelve = set_markers(pic, now.hour);
  int hour = now.hour;
  if (twelve) {
    // Hour 0 becomes 12, 12 stays 12 and 13 becomes 1.
    hour %= 12;
    if (hour == 0) hour = 12;
  }

  // Seconds go in before any month name, since a later pass would match the "Se" of "September".
  replace_all(pic, "SE", fixed(two_digits(now.second)));
  // Longer words go first; MON run earlier would leave the "TH" of MONTH behind.
  replace_all(pic, "MONTH", month_word(std::string::npos));
  replace_all(pic, "MONT", month_word(4));
  replace_all(pic, "MON", month_word(3));
  replace_all(pic, "MO", fixed(std::to_string(month)));
  replace_all(pic, "MZ", fixed(two_digits(month)));
  replace_all(pic, "MI", fixed(two_digits(now.minute)));
  replace_all(pic, "MN", fixed(two_digits(now.minute)));
  replace_all(pic, "DA", fixed(std::to_string(now.day)));
  replace_all(pic, "DZ", fixed(two_digits(now.day)));
  replace_all(pic, "YEAR", fixed(std::to_string(now.year)));
  replace_all(pic, "YE", fixed(two_digits(now.year % 100)));
  replace_all(pic, "YR", fixed(two_digits(now.year % 100)));
  replace_all(pic, "HO", fixed(std::to_string(hour)));
  replace_all(pic, "HZ", fixed(two_digits(hour)));
  // A picture without "#" leaves a page number of 0 untouched.
  if (pic.find('#') != std::string::npos) {
    if (st.page_number == 0) st.page_number = 1;
    replace_all(pic, "#", fixed(std::to_string(st.page_number)));
  }
  text = std::move(pic);
}

}  // namespace

void KEYWORD(State& st) {
  trapped(st, [&] { expand(st); });
}

}  // namespace mox
