// The printer models the system knows by name, with their control codes for
// the three pitches (10, 12 and 17 characters per inch) and the two line
// spacings (6 and 8 lines per inch). The profile's PRINTER NAME, the
// start-up defaults (Epson) and Configure's Printer menu all take the codes
// from here.
#pragma once

#include <string_view>

namespace mox {

struct State;

struct PrinterCodes {
  const char* name;  // upper case, as the profile compares it
  const char* cpi10;
  const char* cpi12;
  const char* cpi17;
  const char* lpi6;
  const char* lpi8;
};

// The model called `upper_name` (already upper-cased), or nullptr.
const PrinterCodes* printer_codes(std::string_view upper_name);

// Sets the five printer codes of the state from `codes`.
void set_printer_codes(State& st, const PrinterCodes& codes);

}  // namespace mox
