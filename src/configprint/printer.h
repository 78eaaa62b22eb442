// PRINTER, the output routine of the Print command.
//
// `PRINTER` sends the text in `out_buffer` to the destination `print_dest`
// names: "D" the open data file, anything else printer 1. Every character
// passes through the print translation table first (`xlat_code` entries 1
// to 50, up to the first empty one): a character with an entry is replaced
// by the entry's text with its bracketed codes expanded, and the characters
// of that text are translated in turn.
//
// Guarantees:
// - Translation always ends: a character that came from an entry's text is
//   never translated again by that entry or by an entry it came through,
//   and once a call has produced `xlat_budget` characters more than it was
//   given, the rest is sent as it stands.
// - A printer that does not take a byte shows message 56 and waits for a
//   key: Ctrl-C or Esc sets `print_aborted` to 1 and the routine returns;
//   any other key shows message 48 and sends the same byte again. No byte is
//   lost or sent twice.
// - Disk output is written with the same bytes a printer would get; a disk
//   failure is raised (the error trap of the program reports it).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/state.h"

namespace mox {

inline constexpr size_t xlat_budget = 1 << 20;

// The text as the printer gets it after the print translation.
std::string translate_print(State& st, std::string_view text);

void PRINTER(State& st);

// Ends the job on printer 1. While the printer reports the job not printed
// (its command failed, its last block could not be written), message 56
// is shown with what the printer said on the second message line, and a
// key is read: Ctrl-C or Esc sets `print_aborted` to 1; any other key
// shows message 48 and sends the whole job again.
void finish_print_job(State& st);

}  // namespace mox
