#include "platform/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mox::pc {
namespace {

// A marker in a list of input parts: the wait for more bytes is over.
const std::string kTime = "<time passes>";

int code(BiosKey k) {
  return k.ch ? k.ch : 256 + k.scan;
}

std::vector<int> drain(KeyDecoder& d) {
  std::vector<int> out;
  while (d.has_key()) out.push_back(code(d.next_key()));
  return out;
}

struct Case {
  const char* what;
  std::vector<std::string> parts;  // fed in order; kTime where time passes
  std::vector<int> keys;           // key codes: character, or 256 + scan
  bool waits = false;              // the end is held until time passes
};

const std::vector<Case>& cases() {
  static const std::vector<Case> c = {
      // Characters and control keys arrive as themselves.
      {"letter", {"a"}, {97}},
      {"text", {"Ab1 "}, {65, 98, 49, 32}},
      {"carriage return", {"\r"}, {13}},
      {"line feed is Enter", {"\n"}, {13}},
      {"the Backspace key (DEL) is backspace", {"\x7f"}, {8}},
      {"backspace", {"\x08"}, {8}},
      {"tab", {"\t"}, {9}},
      {"Ctrl-C Ctrl-S Ctrl-Q Ctrl-V Ctrl-Y Ctrl-Z",
       {"\x03\x13\x11\x16\x19\x1a"},
       {3, 19, 17, 22, 25, 26}},
      {"Ctrl-@ is the PC's Ctrl-2", {std::string(1, '\0')}, {256 + 3}},
      // Cursor and editing keys, both cursor modes and the VT220 forms.
      {"arrows CSI", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, {328, 336, 331, 333}},
      {"arrows SS3", {"\x1bOA\x1bOB\x1bOD\x1bOC"}, {328, 336, 331, 333}},
      {"Home", {"\x1b[H\x1bOH\x1b[1~\x1b[7~"}, {327, 327, 327, 327}},
      {"End", {"\x1b[F\x1bOF\x1b[4~\x1b[8~"}, {335, 335, 335, 335}},
      {"PgUp PgDn", {"\x1b[5~\x1b[6~"}, {329, 337}},
      {"Ins Del", {"\x1b[2~\x1b[3~"}, {338, 339}},
      {"Shift-Tab", {"\x1b[Z"}, {271}},
      // Function keys in the xterm, rxvt and Linux console forms.
      {"F1-F4 SS3", {"\x1bOP\x1bOQ\x1bOR\x1bOS"}, {315, 316, 317, 318}},
      {"F1-F5 rxvt", {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~"}, {315, 316, 317, 318, 319}},
      {"F1-F5 console", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {315, 316, 317, 318, 319}},
      {"F6-F10", {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"}, {320, 321, 322, 323, 324}},
      {"F11 F12", {"\x1b[23~\x1b[24~"}, {389, 390}},
      // Modifiers: the PC codes where the PC has them, else the plain key.
      {"Ctrl-Left Ctrl-Right", {"\x1b[1;5D\x1b[1;5C"}, {371, 372}},
      {"Ctrl-Home Ctrl-End", {"\x1b[1;5H\x1b[1;5F"}, {375, 373}},
      {"Ctrl-PgUp Ctrl-PgDn", {"\x1b[5;5~\x1b[6;5~"}, {388, 374}},
      {"Shift-Up is Up", {"\x1b[1;2A"}, {328}},
      {"Alt-Down is Down", {"\x1b[1;3B"}, {336}},
      {"Shift-F1 Ctrl-F1 Alt-F1", {"\x1b[1;2P\x1b[1;5P\x1b[1;3P"}, {340, 350, 360}},
      {"Meta counts as Alt", {"\x1b[1;9P"}, {360}},
      {"Ctrl-F10", {"\x1b[21;5~"}, {359}},
      {"old SS3 modifier form", {"\x1bO5D\x1bO2Q"}, {371, 341}},
      {"rxvt Ctrl and Shift finals", {"\x1b[11^\x1b[11$\x1b[3^\x1b[5@"}, {350, 340, 339, 388}},
      {"rxvt shifted and controlled arrows", {"\x1b[d\x1bOd\x1bOc"}, {331, 371, 372}},
      {"keypad application mode", {"\x1bOM\x1bOp\x1bOy\x1bOn\x1bOk"}, {13, '0', '9', '.', '+'}},
      // Alt: Esc followed by the key.
      {"Alt top row", {"\x1bq\x1bw\x1bp"}, {272, 273, 281}},
      {"Alt middle row",
       {"\x1b"
        "a\x1bs\x1bl"},
       {286, 287, 294}},
      {"Alt bottom row", {"\x1bz\x1bx\x1bm"}, {300, 301, 306}},
      {"Alt with Shift", {"\x1bQ\x1bZ"}, {272, 300}},
      {"Alt digits",
       {"\x1b"
        "1\x1b"
        "2\x1b"
        "9\x1b"
        "0"},
       {376, 377, 384, 385}},
      {"Alt minus equals", {"\x1b-\x1b="}, {386, 387}},
      {"Alt-O after the wait", {"\x1bO"}, {280}, true},
      {"Alt before a sequence", {"\x1b\x1b[A\x1b\x1bOP\x1b\x1b[3~"}, {328, 360, 339}},
      {"Esc then a key with no Alt form", {"\x1b\x03\x1b\r\x1b "}, {27, 3, 27, 13, 27, 32}},
      // A lone Esc waits for what follows it.
      {"lone Esc", {"\x1b"}, {27}, true},
      {"Esc Esc", {"\x1b\x1b"}, {27, 27}, true},
      {"Esc then a letter later", {"\x1b", kTime, "a"}, {27, 97}},
      {"Esc [ after the wait", {"\x1b["}, {27, '['}, true},
      {"Esc Esc then Alt-x", {"\x1b\x1bx"}, {27, 301}},
      // Sequences split across reads.
      {"split arrow", {"\x1b", "[", "A"}, {328}},
      {"split modifier", {"\x1b[1;", "5", "D"}, {371}},
      {"split F5", {"\x1b[1", "5~"}, {319}},
      // Undecodable input is dropped; the keys around it stay.
      {"unknown tilde key", {"a\x1b[99~b"}, {97, 98}},
      {"device attributes reply", {"a\x1b[?1;2cb"}, {97, 98}},
      {"bracketed paste markers", {"\x1b[200~hi\x1b[201~"}, {'h', 'i'}},
      {"mouse report", {"\x1b[<0;10;5Mz"}, {'z'}},
      {"focus events", {"\x1b[I\x1b[Ox"}, {'x'}},
      {"unknown SS3", {"\x1bO5Zq"}, {'q'}},
      {"unknown console key", {"\x1b[[Zq"}, {'q'}},
      {"sequence cut by a key", {"\x1b[1;5\x03"}, {3}},
      {"sequence cut by the wait", {"\x1b[1;5", kTime, "x"}, {'x'}},
      {"overlong sequence", {"\x1b[" + std::string(200, '1') + "Ab"}, {'b'}},
      {"overlong then wait", {"\x1b[" + std::string(100, '2'), kTime, "12"}, {'1', '2'}},
      // UTF-8 back to code page 437.
      {"accented letters", {"\xc3\xa9\xc3\x87\xc3\xbf"}, {130, 128, 152}},
      {"pound and box line", {"\xc2\xa3\xe2\x94\x80"}, {156, 196}},
      {"no-break space", {"\xc2\xa0"}, {255}},
      {"look-alike beta", {"\xce\xb2"}, {225}},
      {"not in the code page",
       {"a\xe2\x82\xac"
        "b"},
       {97, 98}},
      {"emoji", {"\xf0\x9f\x98\x80z"}, {'z'}},
      {"glyph of a control code is not a key", {"\xe2\x98\xba\xe2\x8c\x82q"}, {'q'}},
      {"split character", {"\xe2\x94", "\x80"}, {196}},
      {"truncated character", {"\xc3", kTime, "a"}, {97}},
      {"bad continuation",
       {"\xc3"
        "a"},
       {97}},
      {"overlong encoding", {"\xc0\x80\xe0\x80\x80x"}, {'x'}},
      {"surrogate", {"\xed\xa0\x80x"}, {'x'}},
      {"stray bytes", {"\x80\xff\xfex"}, {'x'}},
      {"mixed", {"ab\x1b[Acd\xc3\xa9"}, {97, 98, 328, 99, 100, 130}},
  };
  return c;
}

TEST(KeyDecoder, DecodesTable) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    KeyDecoder d;
    for (const std::string& p : c.parts) {
      if (p == kTime)
        d.time_passed();
      else
        d.feed(p);
    }
    EXPECT_EQ(d.holding(), c.waits);
    d.time_passed();
    EXPECT_FALSE(d.holding());
    EXPECT_EQ(drain(d), c.keys);
  }
}

TEST(KeyDecoder, CompleteKeysNeedNoWait) {
  KeyDecoder d;
  d.feed("\x1b[A");
  EXPECT_FALSE(d.holding());
  EXPECT_EQ(drain(d), std::vector<int>{328});
  d.feed("\x1b");
  EXPECT_TRUE(d.holding());
  EXPECT_FALSE(d.has_key());
  d.feed("x");
  EXPECT_EQ(drain(d), std::vector<int>{301});
}

// Every sequence of the table, with its modifier parameter filled in, gives
// exactly one key on its own: no entry is cut short by another one.
TEST(KeyDecoder, EveryTableEntryDecodesAlone) {
  for (const KeySequence& s : key_sequences()) {
    std::string bytes(s.bytes);
    for (char& ch : bytes)
      if (ch == '_') ch = '5';
    SCOPED_TRACE(bytes.substr(1));
    KeyDecoder d;
    d.feed(bytes);
    EXPECT_FALSE(d.holding());
    EXPECT_EQ(d.keys_ready(), 1u);
  }
}

// Every key the PC has with Alt: the 26 letters in either case, the digits
// of the top row, minus and equals, each by its scan code on the PC
// keyboard, whether the terminal sends it alone or among other keys.
TEST(KeyDecoder, AltWithEveryLetterDigitMinusAndEquals) {
  const struct {
    char key;
    int scan;
  } table[] = {
      {'q', 16},  {'w', 17},  {'e', 18},  {'r', 19},  {'t', 20},  {'y', 21},  {'u', 22},
      {'i', 23},  {'o', 24},  {'p', 25},  {'a', 30},  {'s', 31},  {'d', 32},  {'f', 33},
      {'g', 34},  {'h', 35},  {'j', 36},  {'k', 37},  {'l', 38},  {'z', 44},  {'x', 45},
      {'c', 46},  {'v', 47},  {'b', 48},  {'n', 49},  {'m', 50},  {'1', 120}, {'2', 121},
      {'3', 122}, {'4', 123}, {'5', 124}, {'6', 125}, {'7', 126}, {'8', 127}, {'9', 128},
      {'0', 129}, {'-', 130}, {'=', 131},
  };
  std::string all;
  std::vector<int> expected;
  for (const auto& t : table) {
    SCOPED_TRACE(std::string("Alt-") + t.key);
    EXPECT_EQ(alt_scan(static_cast<uint8_t>(t.key)), t.scan);
    std::vector<char> forms = {t.key};
    if (t.key >= 'a' && t.key <= 'z') forms.push_back(static_cast<char>(t.key - 'a' + 'A'));
    for (char form : forms) {
      KeyDecoder d;
      d.feed(std::string("\x1b") + form);
      d.time_passed();
      EXPECT_EQ(drain(d), std::vector<int>{256 + t.scan}) << form;
      all += std::string("\x1b") + form + "!";
      expected.push_back(256 + t.scan);
      expected.push_back('!');
    }
  }
  KeyDecoder d;
  d.feed(all);
  d.time_passed();
  EXPECT_EQ(drain(d), expected);
  // Characters the PC has no Alt key for.
  for (char c : std::string("[];',./`\\")) EXPECT_EQ(alt_scan(static_cast<uint8_t>(c)), 0) << c;
}

// Whatever a terminal sends, the decoder holds a bounded number of bytes,
// and once the wait for more is over it holds nothing: the next key typed
// comes through as itself, and a key typed before the noise is not lost.
TEST(KeyDecoder, AnyInputStaysBoundedAndKeepsTheKeysAroundIt) {
  uint64_t seed = 0x2545F4914F6CDD1DULL;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  // Bytes that start or continue sequences come often, so the noise is
  // mostly broken sequences rather than plain characters.
  const std::string likely = "\x1b[O;0123456789~ABCDPQ\xc3\xe2\x94\x80\xf0";
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder d;
    d.feed("k");
    const int length = static_cast<int>(next() % 120);
    for (int i = 0; i < length; ++i) {
      const uint64_t r = next();
      const uint8_t b = (r & 3) != 0 ? static_cast<uint8_t>(likely[(r >> 8) % likely.size()])
                                     : static_cast<uint8_t>(r >> 16);
      d.feed(b);
      if ((r >> 24) % 16 == 0) d.time_passed();
      ASSERT_LE(d.bytes_held(), KeyDecoder::kMaxSequence) << "round " << round;
    }
    d.time_passed();
    ASSERT_FALSE(d.holding()) << "round " << round;
    ASSERT_TRUE(d.has_key());
    EXPECT_EQ(code(d.next_key()), 'k') << "round " << round;
    while (d.has_key()) d.next_key();
    d.feed("z");
    ASSERT_TRUE(d.has_key()) << "round " << round;
    EXPECT_EQ(code(d.next_key()), 'z') << "round " << round;
    EXPECT_FALSE(d.has_key());
  }
}

TEST(KeyDecoder, ExtendedKeysAreCharacterZero) {
  KeyDecoder d;
  d.feed("\x1b[A\x1bOP");
  while (d.has_key()) EXPECT_EQ(d.next_key().ch, 0);
}

}  // namespace
}  // namespace mox::pc
