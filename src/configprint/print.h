// The Print command of MOXTAB3: prints a range of the worksheet to the
// printer or to a disk file, with headings, footings, margins, copies and
// printer directives, or lists its cells. It returns to MOXTAB3, which ends
// it through its exit sequence.
//
// The dialogue asks on the entry line, after "/Print,": the range, the
// width, the page length, the option letters, then for each option that
// has one its question (S pitch, O left margin, M copies, T top margin, H
// and F the first and last heading and footing rows), the destination, and
// for disk output the file name and what to do with an existing file. Every
// answer is stored back into its setting. Ctrl-C or Esc in any question
// after the range starts the dialogue again; Backspace goes back one
// question (from any option question, and from the destination, to the
// options); Esc, Ctrl-C or Backspace at the range leaves the command.
//
// Disk output is written through the file table's temporary file and takes
// the file's place only when the printout is complete: a failed or
// cancelled printout leaves the previous file (and, with Backup, its old
// backup) as it was. Disk failures are raised for MOXTAB3's error trap,
// which drops the unfinished file.
#pragma once

#include "shared/state.h"

namespace mox {

void print(State& st);

}  // namespace mox
