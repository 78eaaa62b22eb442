// Workbook (.XLSX) files, the fourth exchange form: one worksheet of a
// workbook written from a block of cells, or read into the worksheet.
//
// Unlike DIF and mail-merge, a workbook carries formulas, column widths,
// number formats and frozen panes, so cells keep their places: Save writes
// each cell of the block at its own address, and Load puts the workbook's
// A1 at the block's first cell, moving every reference of a loaded formula
// by the same offset. There is no question of rows or columns.
//
// Saving writes numbers (as the double nearest to the 14-digit value),
// texts (code page 437 as UTF-8), formulas the workbook syntax can say
// (with their values cached), other formulas as their values, error values
// as the workbook's #VALUE!, widths, the number formats that have an equal,
// and the frozen titles. The file is made by libxlsxwriter in a private
// temporary file and copied through the data file, so the target is
// replaced only by the complete file.
//
// Loading reads a workbook from a zip archive (libzip) of XML parts (expat).
// The file is outside input: entries and bytes read are limited (a zip
// bomb stops at the limit), XML with a document type declaration (the only
// way to entities, external or not) is refused, and every cell position,
// index and number is checked. A file that is not a workbook, or a damaged
// part, is refused with a message before any cell is stored. Cells that do
// not fit the block or the worksheet are counted, not stored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filesort/exchange.h"
#include "shared/state.h"

namespace mox::xlsx {

// Limits on what a load reads from one file: entries of the archive,
// bytes of one part and of all parts as they expand, entries of the string
// table. Tests set small ones.
struct Limits {
  int64_t entries = 10000;
  int64_t part_bytes = int64_t{512} << 20;
  int64_t total_bytes = int64_t{1} << 30;
  int64_t shared_strings = int64_t{4} << 20;
};

// A load or save refused as a whole, with the message for the user.
struct Refused {
  std::string message;
};

// What a save did besides writing cells.
struct SaveReport {
  int32_t formulas_as_values = 0;  // formulas without an equal, written as values
  int32_t cells = 0;
};

// Writes the cells of the block (at their own addresses), the widths of
// its columns, the number formats and the frozen titles to the workbook
// file `name` through the data file. Run-time errors are raised; the
// previous file then stays.
// With `backup` the file replaced is kept under its backup name. Raises
// Refused when the workbook libraries cannot be loaded.
SaveReport save_workbook(State& st, std::string_view name, const ExchangeBlock& block,
                         bool backup = false);

// What a load did.
struct LoadReport {
  int32_t cells = 0;               // cells stored
  int32_t outside = 0;             // cells beyond the block or the worksheet
  int32_t unreadable = 0;          // numbers beyond the range, strings not in the table
  int32_t formulas_as_values = 0;  // formulas without an equal, loaded as values
  LoadCounts counts;               // texts cut, characters code page 437 lacks
  bool stopped = false;            // Esc or Ctrl-C, or memory full
  bool memory_full = false;        // cells were left out for lack of memory
  LoadEnd end = LoadEnd::finished;
};

// The names (UTF-8) of the worksheets of the workbook `name`, in order.
// Raises Refused for a file that is not a workbook.
std::vector<std::string> sheet_names(State& st, std::string_view name, const Limits& limits = {});

// Loads worksheet `sheet` (from 0) of the workbook `name` into the block:
// its A1 goes to the block's first cell. Raises Refused for a file that is
// not a workbook or a damaged part, before any cell is stored when the
// fault is found in the workbook's structure; a part damaged within the
// cells ends the load there and is refused after the cells before it.
LoadReport load_workbook(State& st, std::string_view name, int sheet, const ExchangeBlock& block,
                         const Limits& limits = {});

// What the user is told at the end of a save (empty when nothing) or a
// load (one message each; the cut texts and missing characters of
// `counts` are told as for the other loads).
std::string save_summary(const SaveReport& r);
std::vector<std::string> load_summary(const LoadReport& r);

// The dialogue pieces of the Load and Save commands: the block question
// (as for the other forms), the worksheet question on Load when the
// workbook has more than one, the transfer, and its summary.
ExchangeEnd save_dialogue(State& st, ExchangeBlock& block, bool backup);
ExchangeEnd load_dialogue(State& st, ExchangeBlock& block);

}  // namespace mox::xlsx
