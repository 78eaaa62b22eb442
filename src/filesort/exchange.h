// Exchange of a block of cells with other programs: DIF files and
// mail-merge files, read and written, and MOX-DEX databases, read. The Load
// and Save dialogues hand over here once the file is named (and, for Save,
// the overwrite or backup question is answered; for Load the file is open
// for reading as the data file). Values and texts only: no formats, widths
// or settings travel.
//
// Contract with the dialogues: on entry element 1 of the command path
// (`cmd_params`) is the command word and element 2 the file name as the
// dialogue completed it; the block dialogue asks for elements 3 (the range)
// and 4 ("Row" or "Column").
//
// Characters: DIF and mail-merge files are written in UTF-8, or in code
// page 437 bytes when the profile asks for them (`exchange_cp437`). Their
// readers decode a file that is well-formed UTF-8 and holds multi-byte
// sequences; any other file is read as code page 437 bytes.
//
// Guarantees: files are outside input and never trusted. A load stores
// cells only inside the block and inside the worksheet limits, reads every
// line and record within what the file holds, and ends on a truncated or
// foreign file as at its end; a number beyond the range of numbers is read
// as the error value; an index entry naming a data record the file does
// not have is a run-time error for the error report. A load never writes
// to its files. Saves go through the file table's temporary-file output,
// so a failed save leaves the previous file as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/decimal.h"
#include "shared/state.h"

namespace mox {

enum class ExchangeKind { dif, mailmerge, database, workbook };

// How the block dialogue ended: the transfer ran (or stopped early), the
// user cancelled (the command starts again from its file-name question with
// a fresh dialogue), or the user went back to the file-name question with
// the name kept.
enum class ExchangeEnd { done, restart, back_to_name };

// The form a file name asks for by its extension: "DIF", "WS", "XLSX" and
// (for Load only) "HDR"; anything else is the worksheet format (false).
bool exchange_kind_for(std::string_view file_name, bool loading, ExchangeKind& kind);

// Save a block as DIF or mail-merge; `sheet_changed` is not touched.
ExchangeEnd save_exchange(State& st, ExchangeKind kind, bool backup = false);
// Load a block from DIF, mail-merge or a database, then the end of Load
// (window placed again, `sheet_file`, redraw).
ExchangeEnd load_exchange(State& st, ExchangeKind kind);

// ---- The transfers without the dialogue (also for benchmarks and tools) ----

// A block of cells and the direction of the transfer. By rows a record is
// the worksheet row r1 + k - 1 and its field j the cell of column
// c1 + j - 1; by columns a record is the column c1 + k - 1 and its field j
// the cell of row r1 + j - 1.
struct ExchangeBlock {
  int16_t c1 = 1;
  int16_t r1 = 1;
  int16_t c2 = 1;
  int16_t r2 = 1;
  bool by_rows = true;
};

// How a load ended: `finished` when the file, the block, a key (Esc or
// Ctrl-C) or the memory ran out, and the end of Load follows; `failed` when
// storing a cell raised a run-time error, which the store has reported, and
// the command ends through the common return.
enum class LoadEnd { finished, failed };

// What a load changed in the texts it read, for the messages at its end:
// texts cut to what a cell record holds, and characters of a UTF-8 file
// that code page 437 lacks (each read as "?").
struct LoadCounts {
  int64_t cut_texts = 0;
  int64_t missing_chars = 0;
  // Cells of a worksheet file whose place lies beyond this worksheet's
  // columns or rows (a file saved from a larger worksheet).
  int64_t outside = 0;
};

// Shows a message for each count that is not 0, with the count, and waits
// for Enter after each, as the memory-full message of a Load does.
void report_load_counts(State& st, const LoadCounts& counts);

// The range question, then (except for workbooks, whose cells keep their
// places) the question of rows or columns: elements 3 and 4 of the command
// path. `done` with the block set, or how the user left.
ExchangeEnd block_dialogue(State& st, ExchangeKind kind, bool loading, ExchangeBlock& block);

// "DIF file", "Mail-merge file", "MOX-DEX database" or "workbook file".
std::string_view exchange_kind_name(ExchangeKind kind);

// Shows the saving message, writes the block to the file `name` (DIF or
// mail-merge) through the data file and closes it. A run-time error is
// raised to the caller with the data file still open; the caller discards
// it (so the previous file stays) and reports the error.
// With `backup` the file replaced is kept under its backup name, once the
// new one is complete (FileTable::open_output).
void save_block(State& st, ExchangeKind kind, std::string_view name, const ExchangeBlock& block,
                bool backup = false);

// The writers of the two text forms on the data file, which the caller has
// opened for output.
void write_dif(State& st, const ExchangeBlock& block);
void write_mailmerge(State& st, const ExchangeBlock& block);

// Loads a database: `name` is the file name typed; the database is the
// name up to its first "." with the extensions HDR, DTA and INX. A missing
// data or index file shows its message and waits for a key. On every way
// out the three database files are closed and `xdb_open` is empty; the
// description read stays in `xdb_fields`, `xdb_field_name`,
// `xdb_field_len` and `xdb_rec_len`.
LoadEnd read_database(State& st, std::string_view name, const ExchangeBlock& block,
                      LoadCounts& counts);

// Loads the block from `name` in the given form; DIF and mail-merge files
// are read as the data file (opened again after a first pass that finds
// their characters' form). Adds what the load changed to `counts` when it
// is given; the caller reports it. Run-time errors are raised to the
// caller.
LoadEnd load_block(State& st, ExchangeKind kind, std::string_view name, const ExchangeBlock& block,
                   LoadCounts* counts = nullptr);

// The end of Load for these forms: the window's columns placed again, the
// border drawn again, `sheet_file` = `name`, a redraw pending.
void end_of_load(State& st, std::string_view name);

}  // namespace mox
