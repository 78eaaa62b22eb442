#include "shared/utf8.h"

#include <gtest/gtest.h>

namespace mox {
namespace {

struct Case {
  const char* cp437;  // code page 437 bytes
  const char* utf8;   // the same text in UTF-8
};

// Texts that go out and come back unchanged.
const Case kRoundTrips[] = {
    {"", ""},
    {"plain ASCII, with \"quotes\"", "plain ASCII, with \"quotes\""},
    {"tab\there", "tab\there"},
    {"M\x81ller", "M\xC3\xBCller"},  // u umlaut
    {"caf\x82", "caf\xC3\xA9"},      // e acute
    {"Stra\xE1"
     "e",
     "Stra\xC3\x9F"
     "e"},  // sharp s
    {"\x9C"
     "5",
     "\xC2\xA3"
     "5"},                                                     // pound sign
    {"\xC4\xB3\xDB", "\xE2\x94\x80\xE2\x94\x82\xE2\x96\x88"},  // box and block
};

TEST(Utf8, RoundTrips) {
  for (const Case& c : kRoundTrips) {
    EXPECT_EQ(cp437_to_utf8(c.cp437), c.utf8) << c.cp437;
    size_t missing = 0;
    EXPECT_EQ(utf8_to_cp437(c.utf8, &missing), c.cp437) << c.utf8;
    EXPECT_EQ(missing, 0u);
  }
}

TEST(Utf8, CharactersTheCodePageLacksBecomeQuestionMarks) {
  size_t missing = 0;
  // Euro sign, a smiley (a control glyph on the PC screen), a Chinese letter.
  EXPECT_EQ(utf8_to_cp437("5\xE2\x82\xAC \xE2\x98\xBA \xE4\xB8\xAD", &missing), "5? ? ?");
  EXPECT_EQ(missing, 3u);
}

TEST(Utf8, MalformedSequencesDecodeByteByByte) {
  size_t missing = 0;
  EXPECT_EQ(utf8_to_cp437("a\xC3", &missing), "a?");          // cut short
  EXPECT_EQ(utf8_to_cp437("\xC0\xAF", &missing), "??");       // overlong
  EXPECT_EQ(utf8_to_cp437("\xED\xA0\x80", &missing), "???");  // surrogate
  EXPECT_EQ(missing, 6u);
}

TEST(Utf8, MultibyteTest) {
  EXPECT_FALSE(is_multibyte_utf8("plain"));
  EXPECT_TRUE(is_multibyte_utf8("M\xC3\xBCller"));
  EXPECT_FALSE(is_multibyte_utf8("M\x81ller"));          // code page 437 bytes
  EXPECT_FALSE(is_multibyte_utf8("M\xC3\xBCller\xFF"));  // mixed: not UTF-8
}

}  // namespace
}  // namespace mox
