// Builds the message file MOXTAB.MSG from its readable source.
//
// Usage: moxtab_msggen <source> <output>
//
// The source format is described at the top of moxtab.msgs. The generator
// checks every message (numbers 3 to 127 each present once, line widths,
// flags, no "+" on a second line) and writes nothing when it finds a fault:
// it prints each fault as "source:line: text" and exits with status 1, so
// the build stops. The output is written to a temporary file beside the
// target and renamed over it only when complete.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int rec_len = 80;
constexpr int text_width = 75;
constexpr int narrow_width = 35;
constexpr int first_no = 3;
constexpr int last_no = 127;
// One message number beyond the last is written as blank records, so the
// file always ends on whole, spare records.
constexpr int records = 3 * (last_no + 1) - 3;

struct Line {
  bool present = false;
  char flag = ' ';
  std::string text;
  int src_line = 0;
};

struct Message {
  int src_line = 0;
  Line wide1, wide2, narrow1, narrow2;
};

struct Faults {
  std::string source;
  int count = 0;
  // `line` 0 is a fault of the whole source (a missing message).
  void add(int line, const std::string& what) {
    std::cerr << source << ":";
    if (line > 0) std::cerr << line << ":";
    std::cerr << " " << what << "\n";
    ++count;
  }
};

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
  return s;
}

bool printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

// "<flag> <text>" after a tag; the flag is "+", "*" or "-" (none).
std::optional<Line> parse_flagged(const std::string& rest, int src_line, Faults& faults) {
  Line line;
  line.present = true;
  line.src_line = src_line;
  if (rest.empty() || (rest[0] != '+' && rest[0] != '*' && rest[0] != '-')) {
    faults.add(src_line, "a flag (+, * or -) must follow the tag");
    return std::nullopt;
  }
  line.flag = rest[0] == '-' ? ' ' : rest[0];
  if (rest.size() > 1 && rest[1] != ' ') {
    faults.add(src_line, "the flag must be followed by a blank");
    return std::nullopt;
  }
  line.text = rest.size() > 2 ? rtrim(rest.substr(2)) : "";
  return line;
}

std::map<int, Message> parse(std::istream& in, Faults& faults) {
  std::map<int, Message> msgs;
  Message* cur = nullptr;
  std::string raw;
  int n = 0;
  while (std::getline(in, raw)) {
    ++n;
    std::string s = rtrim(raw);
    if (s.empty() || s[0] == '#') continue;
    if (s[0] == '@') {
      int no = 0;
      size_t pos = 1;
      while (pos < s.size() && s[pos] == ' ') ++pos;
      size_t digits = pos;
      while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9' && no < 100000)
        no = no * 10 + (s[pos++] - '0');
      if (pos == digits || pos != s.size()) {
        faults.add(n, "expected \"@ <number>\"");
        cur = nullptr;
        continue;
      }
      if (no < first_no || no > last_no) {
        faults.add(n, "message number " + std::to_string(no) + " is outside 3 to 127");
        cur = nullptr;
        continue;
      }
      if (msgs.count(no) != 0) {
        faults.add(n, "message " + std::to_string(no) + " is given twice (first at line " +
                          std::to_string(msgs[no].src_line) + ")");
        cur = nullptr;
        continue;
      }
      cur = &msgs[no];
      cur->src_line = n;
      continue;
    }
    if (s.size() < 2 || (s.size() > 2 && s[2] != ' ')) {
      faults.add(n, "unknown line (expected @, W1, W2, N1, N2 or a # comment)");
      continue;
    }
    std::string tag = s.substr(0, 2);
    std::string rest = s.size() > 3 ? s.substr(3) : "";
    if (cur == nullptr) {
      faults.add(n, "text line outside a message");
      continue;
    }
    Line* target = tag == "W1"   ? &cur->wide1
                   : tag == "W2" ? &cur->wide2
                   : tag == "N1" ? &cur->narrow1
                   : tag == "N2" ? &cur->narrow2
                                 : nullptr;
    if (target == nullptr) {
      faults.add(n, "unknown tag \"" + tag + "\"");
      continue;
    }
    if (target->present) {
      faults.add(n, tag + " is given twice in this message");
      continue;
    }
    if (tag == "N2") {
      // The narrow second line has no flag of its own.
      Line line;
      line.present = true;
      line.src_line = n;
      line.text = rtrim(rest);
      *target = line;
    } else if (auto line = parse_flagged(rest, n, faults)) {
      *target = *line;
    }
  }
  return msgs;
}

void check_text(const Line& line, int width, const char* what, Faults& faults) {
  if (line.text.empty()) faults.add(line.src_line, std::string(what) + " is empty");
  if (static_cast<int>(line.text.size()) > width)
    faults.add(line.src_line, std::string(what) + " is " + std::to_string(line.text.size()) +
                                  " characters long; at most " + std::to_string(width) + " fit");
  if (!printable(line.text))
    faults.add(line.src_line, std::string(what) + " holds a character outside plain ASCII");
}

void check(const std::map<int, Message>& msgs, Faults& faults) {
  for (int no = first_no; no <= last_no; ++no) {
    auto it = msgs.find(no);
    if (it == msgs.end()) {
      faults.add(0, "message " + std::to_string(no) + " is missing");
      continue;
    }
    const Message& m = it->second;
    if (!m.wide1.present) faults.add(m.src_line, "W1 (wide line 1) is missing");
    if (!m.narrow1.present) faults.add(m.src_line, "N1 (narrow line 1) is missing");
    if (m.wide1.present) {
      check_text(m.wide1, text_width, "wide line 1", faults);
      if (m.wide2.present && m.wide1.flag != '+')
        faults.add(m.wide1.src_line, "wide line 1 has a second line, so its flag must be +");
      if (!m.wide2.present && m.wide1.flag == '+')
        faults.add(m.wide1.src_line, "wide line 1 is flagged + but W2 is missing");
    }
    if (m.wide2.present) {
      check_text(m.wide2, text_width, "wide line 2", faults);
      if (m.wide2.flag == '+') faults.add(m.wide2.src_line, "a second line must not be flagged +");
    }
    if (m.narrow1.present) {
      check_text(m.narrow1, narrow_width, "narrow line 1", faults);
      if (m.narrow2.present && m.narrow1.flag != '+')
        faults.add(m.narrow1.src_line, "narrow line 1 has a second line, so its flag must be +");
      if (!m.narrow2.present && m.narrow1.flag == '+')
        faults.add(m.narrow1.src_line, "narrow line 1 is flagged + but N2 is missing");
    }
    if (m.narrow2.present) check_text(m.narrow2, narrow_width, "narrow line 2", faults);
  }
}

// Two decimal digits; the checks keep every length below 100.
std::string length_field(const std::string& text) {
  int n = static_cast<int>(text.size());
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

void put(std::string& rec, size_t at, const std::string& s) {
  rec.replace(at, s.size(), s);
}

// A line record: length (2), flag (1), text (75), spare (2).
std::string line_record(const Line& line) {
  std::string rec(rec_len, ' ');
  if (!line.present) return rec;
  put(rec, 0, length_field(line.text));
  rec[2] = line.flag;
  put(rec, 3, line.text);
  return rec;
}

// The narrow record: line 1 in text positions 1-37, the length of line 2
// in positions 38-39 and line 2 in positions 41-75.
std::string narrow_record(const Line& l1, const Line& l2) {
  std::string rec = line_record(l1);
  if (l2.present) {
    put(rec, 3 + 37, length_field(l2.text));
    put(rec, 3 + 40, l2.text);
  }
  return rec;
}

std::vector<std::string> build(const std::map<int, Message>& msgs) {
  std::vector<std::string> recs(records, std::string(rec_len, ' '));
  std::string header(rec_len, ' ');
  put(header, 0, "MOX-TAB.MSG");
  put(header, 12, "3.0  ");
  recs[0] = header;
  for (const auto& [no, m] : msgs) {
    recs[3 * no - 6] = line_record(m.wide1);
    recs[3 * no - 5] = line_record(m.wide2);
    recs[3 * no - 4] = narrow_record(m.narrow1, m.narrow2);
  }
  return recs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: moxtab_msggen <source> <output>\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  Faults faults{argv[1]};
  std::map<int, Message> msgs = parse(in, faults);
  check(msgs, faults);
  if (faults.count > 0) {
    std::cerr << argv[1] << ": " << faults.count << " fault(s); no message file written\n";
    return 1;
  }
  std::string out = argv[2];
  std::string tmp = out + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    for (const std::string& r : build(msgs))
      f.write(r.data(), static_cast<std::streamsize>(r.size()));
    f.flush();
    if (!f) {
      std::cerr << tmp << ": cannot be written\n";
      std::remove(tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::cerr << out << ": cannot be replaced\n";
    std::remove(tmp.c_str());
    return 1;
  }
  return 0;
}
