// Code page 437: the character set of the PC text screen.
//
// Every byte 0-255 has one Unicode form, the glyph the PC showed for it (the
// control codes are the smileys, arrows and card suits of the screen font,
// 127 is the house). The mapping is one to one, so `unicode_to_cp437` is its
// exact inverse. Keyboard input uses `typed_cp437`, which also accepts a few
// look-alike characters and never turns a typed glyph into a control code.
#pragma once

#include <cstdint>

namespace mox::pc {

// The Unicode code point shown for `byte` (byte 0 gives U+0000: the screen
// shows it as a blank).
char32_t cp437_to_unicode(uint8_t byte);

// The byte whose glyph is `cp`, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t cp);

// The byte a typed character stands for: like `unicode_to_cp437`, with
// common look-alikes accepted (Greek beta for sharp s, micro for mu, ...),
// and -1 for anything that would give a control code (0-31, 127).
int typed_cp437(char32_t cp);

}  // namespace mox::pc
