#include "platform/keydecode.h"

#include <algorithm>
#include <array>

#include "platform/cp437.h"

namespace mox::pc {

namespace {

constexpr uint8_t kEsc = 0x1B;

// A PC key with the scan codes of its shifted forms (0: the PC has no
// separate code, the plain one is used), or a keypad key giving `ch`.
struct PcKeyDef {
  uint8_t plain, shift, ctrl, alt, ch;
};

// Indexed by SeqKey.
constexpr PcKeyDef kPcKeys[] = {
    {72, 0, 0, 0, 0},         // Up
    {80, 0, 0, 0, 0},         // Down
    {75, 0, 115, 0, 0},       // Left
    {77, 0, 116, 0, 0},       // Right
    {71, 0, 119, 0, 0},       // Home
    {79, 0, 117, 0, 0},       // End
    {73, 0, 132, 0, 0},       // PgUp
    {81, 0, 118, 0, 0},       // PgDn
    {82, 0, 0, 0, 0},         // Ins
    {83, 0, 0, 0, 0},         // Del
    {59, 84, 94, 104, 0},     // F1
    {60, 85, 95, 105, 0},     // F2
    {61, 86, 96, 106, 0},     // F3
    {62, 87, 97, 107, 0},     // F4
    {63, 88, 98, 108, 0},     // F5
    {64, 89, 99, 109, 0},     // F6
    {65, 90, 100, 110, 0},    // F7
    {66, 91, 101, 111, 0},    // F8
    {67, 92, 102, 112, 0},    // F9
    {68, 93, 103, 113, 0},    // F10
    {133, 135, 137, 139, 0},  // F11
    {134, 136, 138, 140, 0},  // F12
    {15, 0, 0, 0, 0},         // BackTab
    {0, 0, 0, 0, 13},         // KpEnter
    {0, 0, 0, 0, '*'},        // KpStar
    {0, 0, 0, 0, '+'},        // KpPlus
    {0, 0, 0, 0, ','},        // KpComma
    {0, 0, 0, 0, '-'},        // KpMinus
    {0, 0, 0, 0, '.'},        // KpDot
    {0, 0, 0, 0, '/'},        // KpSlash
    {0, 0, 0, 0, '='},        // KpEqual
    {0, 0, 0, 0, '0'},       {0, 0, 0, 0, '1'}, {0, 0, 0, 0, '2'}, {0, 0, 0, 0, '3'},
    {0, 0, 0, 0, '4'},       {0, 0, 0, 0, '5'}, {0, 0, 0, 0, '6'}, {0, 0, 0, 0, '7'},
    {0, 0, 0, 0, '8'},       {0, 0, 0, 0, '9'},
};
static_assert(std::size(kPcKeys) == static_cast<size_t>(SeqKey::Kp9) + 1);

// The keys that VT220-style terminals send as ESC [ n ~, in the plain form,
// the xterm form with a modifier parameter, and rxvt's forms whose final
// byte says Ctrl (^), Shift ($) or both (@).
#define MOX_TILDE(n, k)                                                                \
  {"\x1b[" #n "~", SeqKey::k}, {"\x1b[" #n ";_~", SeqKey::k},                          \
      {"\x1b[" #n "^", SeqKey::k, kModCtrl}, {"\x1b[" #n "$", SeqKey::k, kModShift}, { \
    "\x1b[" #n "@", SeqKey::k, kModCtrl | kModShift                                    \
  }

// Keys sent as CSI or SS3 with a final letter: the plain forms, xterm's
// modifier forms (CSI 1 ; m X) and the older SS3 m X forms.
#define MOX_FINAL(f, k)                                                        \
  {"\x1b[" f, SeqKey::k}, {"\x1b[1;_" f, SeqKey::k}, {"\x1bO" f, SeqKey::k}, { \
    "\x1bO_" f, SeqKey::k                                                      \
  }

constexpr KeySequence kSequences[] = {
    // Cursor keys, Home and End in xterm's normal and application cursor
    // modes (tmux, screen and most emulators send the same).
    MOX_FINAL("A", Up),
    MOX_FINAL("B", Down),
    MOX_FINAL("C", Right),
    MOX_FINAL("D", Left),
    MOX_FINAL("H", Home),
    MOX_FINAL("F", End),
    // F1 to F4 as SS3 P to S (xterm, tmux, screen, VT100).
    MOX_FINAL("P", F1),
    MOX_FINAL("Q", F2),
    MOX_FINAL("R", F3),
    MOX_FINAL("S", F4),
    // The editing keypad and the function keys as ESC [ n ~ (VT220, xterm,
    // tmux, screen, rxvt, the Linux console); Home and End are 1 and 4
    // there, 7 and 8 in rxvt; F1 to F5 are 11 to 15 in rxvt and old xterm.
    MOX_TILDE(1, Home),
    MOX_TILDE(2, Ins),
    MOX_TILDE(3, Del),
    MOX_TILDE(4, End),
    MOX_TILDE(5, PgUp),
    MOX_TILDE(6, PgDn),
    MOX_TILDE(7, Home),
    MOX_TILDE(8, End),
    MOX_TILDE(11, F1),
    MOX_TILDE(12, F2),
    MOX_TILDE(13, F3),
    MOX_TILDE(14, F4),
    MOX_TILDE(15, F5),
    MOX_TILDE(17, F6),
    MOX_TILDE(18, F7),
    MOX_TILDE(19, F8),
    MOX_TILDE(20, F9),
    MOX_TILDE(21, F10),
    MOX_TILDE(23, F11),
    MOX_TILDE(24, F12),
    // The Linux console's F1 to F5.
    {"\x1b[[A", SeqKey::F1},
    {"\x1b[[B", SeqKey::F2},
    {"\x1b[[C", SeqKey::F3},
    {"\x1b[[D", SeqKey::F4},
    {"\x1b[[E", SeqKey::F5},
    // rxvt's shifted and controlled cursor keys.
    {"\x1b[a", SeqKey::Up, kModShift},
    {"\x1b[b", SeqKey::Down, kModShift},
    {"\x1b[c", SeqKey::Right, kModShift},
    {"\x1b[d", SeqKey::Left, kModShift},
    {"\x1bOa", SeqKey::Up, kModCtrl},
    {"\x1bOb", SeqKey::Down, kModCtrl},
    {"\x1bOc", SeqKey::Right, kModCtrl},
    {"\x1bOd", SeqKey::Left, kModCtrl},
    // Shift-Tab.
    {"\x1b[Z", SeqKey::BackTab},
    {"\x1b[1;_Z", SeqKey::BackTab},
    // The numeric keypad in application mode.
    {"\x1bOM", SeqKey::KpEnter},
    {"\x1bOj", SeqKey::KpStar},
    {"\x1bOk", SeqKey::KpPlus},
    {"\x1bOl", SeqKey::KpComma},
    {"\x1bOm", SeqKey::KpMinus},
    {"\x1bOn", SeqKey::KpDot},
    {"\x1bOo", SeqKey::KpSlash},
    {"\x1bOX", SeqKey::KpEqual},
    {"\x1bOp", SeqKey::Kp0},
    {"\x1bOq", SeqKey::Kp1},
    {"\x1bOr", SeqKey::Kp2},
    {"\x1bOs", SeqKey::Kp3},
    {"\x1bOt", SeqKey::Kp4},
    {"\x1bOu", SeqKey::Kp5},
    {"\x1bOv", SeqKey::Kp6},
    {"\x1bOw", SeqKey::Kp7},
    {"\x1bOx", SeqKey::Kp8},
    {"\x1bOy", SeqKey::Kp9},
};

#undef MOX_TILDE
#undef MOX_FINAL

enum class Match { None, Prefix, Full };

bool is_digit(uint8_t c) {
  return c >= '0' && c <= '9';
}

// Matches `in` against the pattern `pat`. On a full match `used` is the
// number of bytes of `in` it covers and `param` the modifier parameter
// (0 when the pattern has none).
Match match(std::string_view pat, std::string_view in, size_t& used, int& param) {
  size_t i = 0, j = 0;
  param = 0;
  while (i < pat.size()) {
    if (j == in.size()) return Match::Prefix;
    if (pat[i] == '_') {
      if (!is_digit(static_cast<uint8_t>(in[j]))) return Match::None;
      int v = 0;
      while (j < in.size() && is_digit(static_cast<uint8_t>(in[j]))) {
        v = std::min(v * 10 + (in[j] - '0'), 1000);
        ++j;
      }
      param = v;
      ++i;
      continue;
    }
    if (pat[i] != in[j]) return Match::None;
    ++i;
    ++j;
  }
  used = j;
  return Match::Full;
}

uint8_t param_mods(int param) {
  if (param < 2) return 0;
  uint8_t m = static_cast<uint8_t>((param - 1) & 0x0F);
  if (m & kModMeta) m = static_cast<uint8_t>((m & ~kModMeta) | kModAlt);
  return m;
}

// One decoding step over the held bytes: how many of them were used (0:
// they are an unfinished sequence, wait for more) and the key they gave.
struct Step {
  size_t used = 0;
  bool emit = false;
  BiosKey key;
};

Step incomplete() {
  return Step{};
}
Step drop(size_t n) {
  return Step{n, false, {}};
}
Step key(size_t n, BiosKey k) {
  return Step{n, true, k};
}
Step esc_key(size_t n) {
  return key(n, BiosKey{kEsc, 0});
}

// What an escape sequence (starting with ESC, followed by something other
// than ESC) turned out to be.
enum class SeqKind { Incomplete, Key, Drop, NotSequence };
struct SeqResult {
  SeqKind kind;
  size_t used = 0;
  BiosKey key;
};

SeqResult sequence(std::string_view buf, bool timed_out, uint8_t extra_mods) {
  bool prefix = false;
  for (const KeySequence& s : kSequences) {
    size_t used = 0;
    int param = 0;
    Match m = match(s.bytes, buf, used, param);
    if (m == Match::Full)
      return {SeqKind::Key, used, pc_key(s.key, s.mods | param_mods(param) | extra_mods)};
    if (m == Match::Prefix) prefix = true;
  }
  auto unfinished = [&]() -> SeqResult {
    if (!timed_out) return {SeqKind::Incomplete};
    if (buf.size() <= 2) return {SeqKind::NotSequence};
    return {SeqKind::Drop, buf.size()};
  };
  if (prefix) return unfinished();
  const uint8_t intro = static_cast<uint8_t>(buf[1]);
  if (intro != '[' && intro != 'O') return {SeqKind::NotSequence};
  // An unknown CSI sequence: parameter and intermediate bytes, then a final
  // byte (the Linux console's ESC [ [ x has one more). An unknown SS3
  // sequence: digits, then a final byte. A byte that cannot belong to the
  // sequence ends it there and is kept.
  size_t i = 2;
  if (intro == '[' && buf.size() > 2 && buf[2] == '[') ++i;
  for (; i < buf.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(buf[i]);
    const bool middle = intro == '[' ? (c >= 0x20 && c <= 0x3F) : (is_digit(c) || c == ';');
    if (middle) continue;
    if (c >= 0x40 && c <= 0x7E) return {SeqKind::Drop, i + 1};
    if (i == 2) return {SeqKind::NotSequence};
    return {SeqKind::Drop, i};
  }
  return unfinished();
}

Step escape_step(std::string_view buf, bool timed_out) {
  if (buf.size() == 1) return timed_out ? esc_key(1) : incomplete();
  if (static_cast<uint8_t>(buf[1]) == kEsc) {
    // Esc before a sequence is Alt with that key; otherwise the first Esc
    // is a key of its own.
    if (buf.size() == 2) return timed_out ? esc_key(1) : incomplete();
    if (buf[2] != '[' && buf[2] != 'O') return esc_key(1);
    SeqResult r = sequence(buf.substr(1), timed_out, kModAlt);
    switch (r.kind) {
      case SeqKind::Incomplete:
        return incomplete();
      case SeqKind::Key:
        return key(1 + r.used, r.key);
      case SeqKind::Drop:
        return drop(1 + r.used);
      case SeqKind::NotSequence:
        return esc_key(1);
    }
  }
  SeqResult r = sequence(buf, timed_out, 0);
  switch (r.kind) {
    case SeqKind::Incomplete:
      return incomplete();
    case SeqKind::Key:
      return key(r.used, r.key);
    case SeqKind::Drop:
      return drop(r.used);
    case SeqKind::NotSequence:
      break;
  }
  if (uint8_t scan = alt_scan(static_cast<uint8_t>(buf[1]))) return key(2, BiosKey{0, scan});
  return esc_key(1);
}

Step utf8_step(std::string_view buf, bool timed_out) {
  const uint8_t b0 = static_cast<uint8_t>(buf[0]);
  size_t need = 0;
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    cp = b0 & 0x07;
  } else {
    return drop(1);
  }
  for (size_t i = 1; i < std::min(buf.size(), need); ++i) {
    const uint8_t c = static_cast<uint8_t>(buf[i]);
    if ((c & 0xC0) != 0x80) return drop(i);
    cp = (cp << 6) | (c & 0x3F);
  }
  if (buf.size() < need) return timed_out ? drop(buf.size()) : incomplete();
  const bool overlong = (need == 3 && cp < 0x800) || (need == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return drop(need);
  const int b = typed_cp437(cp);
  if (b < 0) return drop(need);
  return key(need, BiosKey{static_cast<uint8_t>(b), 0});
}

Step step(std::string_view buf, bool timed_out) {
  const uint8_t b0 = static_cast<uint8_t>(buf[0]);
  if (b0 == kEsc) return escape_step(buf, timed_out);
  if (b0 >= 0x80) return utf8_step(buf, timed_out);
  if (b0 == '\n') return key(1, BiosKey{13, 0});
  // The Backspace key of today's terminals sends DEL; on the PC it is
  // character 8, which the line editor takes as a step back.
  if (b0 == 0x7F) return key(1, BiosKey{8, 14});
  if (b0 == 0) return key(1, BiosKey{0, 3});
  return key(1, BiosKey{b0, 0});
}

}  // namespace

std::span<const KeySequence> key_sequences() {
  return kSequences;
}

BiosKey pc_key(SeqKey k, uint8_t mods) {
  const PcKeyDef& d = kPcKeys[static_cast<size_t>(k)];
  if (d.ch) return BiosKey{d.ch, 0};
  uint8_t scan = d.plain;
  if ((mods & kModCtrl) && d.ctrl)
    scan = d.ctrl;
  else if ((mods & (kModAlt | kModMeta)) && d.alt)
    scan = d.alt;
  else if ((mods & kModShift) && d.shift)
    scan = d.shift;
  return BiosKey{0, scan};
}

uint8_t alt_scan(uint8_t c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr uint8_t kRowStart[] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<uint8_t>(c - 'A' + 'a');
  for (size_t r = 0; r < 3; ++r) {
    size_t p = kRows[r].find(static_cast<char>(c));
    if (p != std::string_view::npos) return static_cast<uint8_t>(kRowStart[r] + p);
  }
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

void KeyDecoder::feed(uint8_t byte) {
  if (discarding_) {
    if (byte >= 0x20 && byte <= 0x3F) return;
    discarding_ = false;
    if (byte >= 0x40 && byte <= 0x7E) return;
  }
  held_.push_back(static_cast<char>(byte));
  decode(false);
}

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) feed(static_cast<uint8_t>(c));
}

void KeyDecoder::time_passed() {
  discarding_ = false;
  decode(true);
}

BiosKey KeyDecoder::next_key() {
  BiosKey k = keys_.front();
  keys_.pop_front();
  return k;
}

void KeyDecoder::decode(bool timed_out) {
  while (!held_.empty()) {
    Step s = step(held_, timed_out);
    if (s.used == 0) {
      // An overlong sequence: drop what is held and the rest of it as it
      // comes, up to its final byte.
      if (held_.size() > kMaxSequence) {
        held_.clear();
        discarding_ = true;
      }
      return;
    }
    if (s.emit) keys_.push_back(s.key);
    held_.erase(0, s.used);
  }
}

}  // namespace mox::pc
