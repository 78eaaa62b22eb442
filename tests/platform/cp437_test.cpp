/*
 * Checks the mapping between code page 437 bytes and Unicode in both directions, and the separate
 * mapping for typed characters, which refuses some glyphs the code page has.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace mox::pc {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    char32_t u = cp437_to_unicode(static_cast<uint8_t>(b));
    // Two bytes with one glyph could not both be restored on the way back.
    EXPECT_TRUE(seen.insert(u).second) << "byte " << b << " shares its glyph";
    EXPECT_EQ(unicode_to_cp437(u), b) << "byte " << b;
  }
}

TEST(Cp437, KnownGlyphs) {
  struct {
    int byte;
    char32_t glyph;
  } const cases[] = {
      {0x01, 0x263A}, {0x07, 0x2022}, {0x18, 0x2191}, {0x1F, 0x25BC}, {'A', 'A'},
      {'~', '~'},     {0x7F, 0x2302}, {0x80, 0x00C7}, {0x9B, 0x00A2}, {0x9E, 0x20A7},
      {0xB0, 0x2591}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xDA, 0x250C},
      {0xDB, 0x2588}, {0xE1, 0x00DF}, {0xE6, 0x00B5}, {0xF9, 0x2219}, {0xFA, 0x00B7},
      {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_to_unicode(static_cast<uint8_t>(c.byte)), c.glyph);
}

// A typed look-alike gives the byte it resembles: 0x03B2 gives 0xE1, whose glyph is 0x00DF.
// 0x263A, the glyph of control code 0x01, gives -1, but 0x2022 goes to 0xF9 and not to its own
// byte 0x07.
TEST(Cp437, TypedCharacters) {
  struct {
    char32_t typed;
    int byte;
  } const cases[] = {
      {'a', 'a'},   {0x00E9, 0x82}, {0x2500, 0xC4}, {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2022, 0xF9},
      {0x263A, -1}, {0x2302, -1},   {0x20AC, -1},   {0x1F600, -1},  {0x0000, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(typed_cp437(c.typed), c.byte) << std::hex << static_cast<uint32_t>(c.typed);
}

}  // namespace
}  // namespace mox::pc
