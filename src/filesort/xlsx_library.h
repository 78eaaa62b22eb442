// The functions of the libraries behind workbook (.XLSX) files: libzip
// opens the archive a workbook is read from, libxlsxwriter writes one.
//
// They are loaded when a workbook file is first read or written, not at
// start: together with what they bring along (a cryptography library
// among them) they would make up a good part of the program's resident
// memory, for a form most sessions never use. The functions are resolved
// once, all of them, into one table; every workbook call goes through it.
// When a library or one of its functions cannot be had, the Load or Save
// of the workbook is refused with a message and everything else works on.
#pragma once

#include <xlsxwriter.h>
#include <zip.h>

#include "platform/platform.h"

namespace mox::xlsx {

struct Library {
  // Reading: libzip.
  decltype(&::zip_open) zip_open = nullptr;
  decltype(&::zip_open_from_source) zip_open_from_source = nullptr;
  decltype(&::zip_discard) zip_discard = nullptr;
  decltype(&::zip_error_init) zip_error_init = nullptr;
  decltype(&::zip_error_fini) zip_error_fini = nullptr;
  decltype(&::zip_source_buffer_create) zip_source_buffer_create = nullptr;
  decltype(&::zip_source_free) zip_source_free = nullptr;
  decltype(&::zip_get_num_entries) zip_get_num_entries = nullptr;
  decltype(&::zip_name_locate) zip_name_locate = nullptr;
  decltype(&::zip_fopen_index) zip_fopen_index = nullptr;
  decltype(&::zip_fread) zip_fread = nullptr;
  decltype(&::zip_fclose) zip_fclose = nullptr;
  // Writing: libxlsxwriter.
  decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
  decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
  decltype(&::workbook_add_format) workbook_add_format = nullptr;
  decltype(&::workbook_close) workbook_close = nullptr;
  decltype(&::format_set_num_format) format_set_num_format = nullptr;
  decltype(&::format_set_align) format_set_align = nullptr;
  decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
  decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
  decltype(&::worksheet_write_formula_str) worksheet_write_formula_str = nullptr;
  decltype(&::worksheet_write_formula_num) worksheet_write_formula_num = nullptr;
  decltype(&::worksheet_set_column_opt) worksheet_set_column_opt = nullptr;
  decltype(&::worksheet_freeze_panes) worksheet_freeze_panes = nullptr;
};

// The workbook functions, loaded through the libraries of `platform` (the
// dynamic loader when it has none) the first time they are asked for.
// Raises Refused, naming the library, when one cannot be loaded or lacks
// a function.
const Library& library(const pc::Platform* platform);

}  // namespace mox::xlsx
