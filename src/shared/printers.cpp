/*
 * Keeps a constant table of control codes for each printer model, finds a row by exact name, and
 * copies its codes into the state's own strings.
 */
#include "shared/printers.h"

#include "shared/state.h"

namespace mox {

namespace {

// The codes are C strings, so copying stops at a zero byte; no code may contain one.
constexpr PrinterCodes models[] = {
    {"EPSON", "\x1BP\x12", "\x1BM", "\x1BP\x0F", "\x1B\x32", "\x1B\x30"},
    {"COMREX", "\x1BP\x12", "\x1BM", "\x1BP\x0F", "\x1B\x32", "\x1B\x30"},
    {"OKIDATA", "\x1E", "\x1C", "\x1D", "\x1B\x36", "\x1B\x38"},
    {"MPI", "\x1B^", "\x1B]", "\x1B_", "\x1B\x32", "\x1B\x30"},
    {"TOSHIBA", "\x1B*2\x1B\x45\x31\x32", "\x1B*1\x1B\x45\x31\x30", "\x1B*0\x1B[\x1B\x45\x31\x32",
     "\x1BL08", "\x1BL06"},
};

}  // namespace

const PrinterCodes* printer_codes(std::string_view upper_name) {
  for (const PrinterCodes& p : models)
    if (upper_name == p.name) return &p;
  return nullptr;
}

void set_printer_codes(State& st, const PrinterCodes& codes) {
  st.pr_10cpi = codes.cpi10;
  st.pr_12cpi = codes.cpi12;
  st.pr_17cpi = codes.cpi17;
  st.pr_6lpi = codes.lpi6;
  st.pr_8lpi = codes.lpi8;
}

}  // namespace mox
