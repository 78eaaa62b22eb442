// Code page 437 text to UTF-8 and back, for the files other programs read
// and write.
//
// Inside the system every text is code page 437 bytes. Files of today's
// spreadsheets are UTF-8. The bytes 0-127 are the same in both (tabs and
// other control codes stay control codes, not the glyphs the PC screen
// shows for them); the bytes 128-255 become the characters they show.
// Decoding is the exact inverse for everything `encode_utf8` writes; a
// character the code page lacks becomes "?" and is counted.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mox {

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// `text` (code page 437 bytes) as UTF-8.
std::string cp437_to_utf8(std::string_view text);

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF) and holds at least one multi-byte sequence:
// the test for a file that should be decoded rather than read as code page
// 437 bytes.
bool is_multibyte_utf8(std::string_view bytes);

// `bytes` (well-formed UTF-8) as code page 437. Each character the code
// page has no byte of its own for (a control glyph counts as missing, so
// that decoded text never gains control codes) becomes "?" and adds one to
// `*missing` when it is given. Malformed sequences decode byte by byte as
// "?" too.
std::string utf8_to_cp437(std::string_view bytes, size_t* missing = nullptr);

}  // namespace mox
