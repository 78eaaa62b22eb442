// Key decoding: the bytes a terminal sends, turned into PC keys.
//
// A terminal sends ordinary keys as their character codes and the cursor,
// editing and function keys as escape sequences, which differ between
// terminal types. `key_sequences()` is the one table of those sequences
// (xterm in both cursor modes, tmux and screen, rxvt, the Linux console);
// each entry names a key of the PC keyboard, and `pc_key` gives the scan
// code of that key with its modifiers as the PC keyboard services would
// report it (Up 72, F1 59, Ctrl-Left 115, Shift-F1 84 ...).
//
// `KeyDecoder` is the pure decoding machine: bytes go in, `BiosKey`s come
// out in order. It guarantees:
// - Esc followed by a letter, a digit, '-' or '=' is that key with Alt
//   (Alt-Q scan 16, Alt-1 scan 120, Alt-= scan 131); Esc before a known
//   sequence adds Alt to it.
// - A lone Esc is held until more bytes show what it starts; when the
//   caller reports that the wait is over (`time_passed`) it becomes key 27.
// - Line feed arrives as Enter (13); Ctrl-@ (byte 0) as the PC's Ctrl-2
//   (character 0, scan 3); every other control code as itself.
// - UTF-8 characters become their code page 437 bytes; characters the code
//   page lacks are dropped.
// - A sequence that is not in the table, or malformed UTF-8, is dropped
//   whole, and the keys before and after it are kept. No input makes it
//   hold more than a bounded number of bytes.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace mox::pc {

// The keys that terminals send as sequences.
enum class SeqKey : uint8_t {
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PgUp,
  PgDn,
  Ins,
  Del,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  BackTab,
  // Keys of the numeric keypad in application mode, which give characters.
  KpEnter,
  KpStar,
  KpPlus,
  KpComma,
  KpMinus,
  KpDot,
  KpSlash,
  KpEqual,
  Kp0,
  Kp1,
  Kp2,
  Kp3,
  Kp4,
  Kp5,
  Kp6,
  Kp7,
  Kp8,
  Kp9,
};

// Modifier bits, numbered as in xterm's modifier parameter (parameter - 1).
inline constexpr uint8_t kModShift = 1;
inline constexpr uint8_t kModAlt = 2;
inline constexpr uint8_t kModCtrl = 4;
inline constexpr uint8_t kModMeta = 8;

struct KeySequence {
  // The bytes; '_' stands for a modifier parameter (one or more digits).
  std::string_view bytes;
  SeqKey key;
  // Modifiers the sequence itself implies (rxvt marks them by its final).
  uint8_t mods = 0;
};

std::span<const KeySequence> key_sequences();

// The PC key for `key` held with `mods`: extended keys as character 0 and
// the scan code, keypad keys as their character.
BiosKey pc_key(SeqKey key, uint8_t mods);

// The PC scan code of Alt with the character `c` (letters of either case,
// digits, '-' and '='), or 0 when the PC has no such key.
uint8_t alt_scan(uint8_t c);

class KeyDecoder {
 public:
  // The longest escape sequence held; longer ones are dropped.
  static constexpr size_t kMaxSequence = 48;

  void feed(uint8_t byte);
  void feed(std::string_view bytes);
  // The wait for the rest of a sequence is over: a held Esc becomes key 27,
  // a sequence cut short is dropped.
  void time_passed();
  // True while bytes are held waiting for what follows them.
  bool holding() const { return !held_.empty(); }
  // How many bytes are held; never more than kMaxSequence.
  size_t bytes_held() const { return held_.size(); }

  bool has_key() const { return !keys_.empty(); }
  // The oldest decoded key; call only when `has_key()`.
  BiosKey next_key();
  size_t keys_ready() const { return keys_.size(); }

 private:
  void decode(bool timed_out);
  std::string held_;
  std::deque<BiosKey> keys_;
  bool discarding_ = false;
};

}  // namespace mox::pc
