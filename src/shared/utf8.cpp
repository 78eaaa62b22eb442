/*
 * Converts strings between code page 437 bytes and UTF-8, one character at a time and with no
 * state kept between calls. Both readers of UTF-8 step through their input with the same strict
 * decoder, which reports a malformed sequence as length 0. The check gives up at that point, while
 * the conversion writes a question mark and goes on.
 */
#include "shared/utf8.h"

#include <cstdint>

#include "platform/cp437.h"

namespace mox {

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+2554 gives E2 95 94: the top four bits go into the lead byte, then six bits into each of
    // the next two.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {

// Decodes the sequence starting at `bytes[i]`; gives its length and sets
// `cp`, or gives 0 when it is malformed.
size_t decode_one(std::string_view bytes, size_t i, char32_t& cp) {
  const auto b0 = static_cast<uint8_t>(bytes[i]);
  size_t len = 0;
  char32_t min = 0;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  } else if ((b0 & 0xE0) == 0xC0) {
    // `min` is the smallest code point that needs this length. C1 81 would give 0x41, below 0x80,
    // so it is refused as overlong.
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads up to `bytes[i + len - 1]`.
  if (i + len > bytes.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80)
      out += c;
    else
      append_utf8(out, pc::cp437_to_unicode(b));
  }
  return out;
}

bool is_multibyte_utf8(std::string_view bytes) {
  bool multibyte = false;
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const size_t len = decode_one(bytes, i, cp);
    if (len == 0) return false;
    multibyte = multibyte || len > 1;
    i += len;
  }
  return multibyte;
}

std::string utf8_to_cp437(std::string_view bytes, size_t* missing) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    size_t len = decode_one(bytes, i, cp);
    int b = -1;
    if (len == 0) {
      len = 1;
    } else if (cp < 0x80) {
      b = static_cast<int>(cp);
    } else {
      b = pc::unicode_to_cp437(cp);
      // A result below 0x80 counts as no match, so the second lookup is tried.
      if (b < 0x80) b = pc::typed_cp437(cp);
      if (b < 0x80) b = -1;
    }
    if (b < 0) {
      out += '?';
      if (missing) ++*missing;
    } else {
      out += static_cast<char>(b);
    }
    i += len;
  }
  return out;
}

}  // namespace mox
