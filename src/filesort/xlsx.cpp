// Saving and loading workbook files, and their part of the Load and Save
// dialogues.
#include "filesort/xlsx.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "filesort/exchange_store.h"
#include "filesort/filename.h"
#include "filesort/load.h"
#include "filesort/xlsx_formula.h"
#include "filesort/xlsx_library.h"
#include "filesort/xlsx_parts.h"
#include "formula/formula.h"
#include "platform/filesystem.h"
#include "platform/platform.h"
#include "shared/files.h"
#include "shared/msgfile.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "shared/utf8.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::xlsx {

namespace {

// Serves both as the cached result of a formula that shows an error and as the formula itself when
// the cell's own has no equal.
constexpr std::string_view kError = "#VALUE!";
// Not every cell of the file found room in memory.
constexpr int16_t kMemoryFullMsg = 82;

// ---- Formats ----

bool flag_on(int16_t cell, int16_t global) {
  // A cell value of 0 means not set and defers to the global one. Cell 1 (no) with global 2 (yes)
  // gives false, cell 0 with global 2 gives true.
  return (cell != 0 ? cell : global) == 2;
}

// How the current cell's number shows, in the terms a workbook can say.
NumberLook current_look(const State& st) {
  NumberLook look;
  // Decimals use -1 for not set, because 0 is a real choice.
  const int16_t d = st.cell_decimals >= 0 ? st.cell_decimals : st.glob_decimals;
  look.known = true;
  // Only 0 to 12 pass as they are; 13, 14 and 15 all go out as 14.
  look.decimals = d >= 0 && d <= 12 ? d : 14;
  look.commas = flag_on(st.cell_commas, st.glob_commas);
  look.dollar = flag_on(st.cell_dollar, st.glob_dollar);
  look.percent = flag_on(st.cell_percent, st.glob_percent);
  look.parens = flag_on(st.cell_parens, st.glob_parens);
  look.zero_blank = flag_on(st.cell_zero_blank, st.glob_zero_blank);
  return look;
}

// Sets the current cell's format fields so that it shows as `look` (and is
// placed as `justify`), leaving a field unset where the worksheet's
// default already shows it so.
void apply_look(State& st, const CellLook* look, bool number) {
  // Every format field is reset first, or a cell without a look would inherit the format of the
  // cell loaded before it.
  st.cell_justify = 0;
  st.cell_decimals = -1;
  st.cell_commas = st.cell_dollar = st.cell_percent = st.cell_parens = 0;
  st.cell_zero_blank = st.cell_bargraph = st.cell_hide = st.cell_protected = 0;
  if (look != nullptr) {
    st.cell_justify = look->justify;
    if (number) {
      NumberLook n = look->number;
      // A look that is not known is replaced by the default one, marked as known, so the
      // comparisons below still have something to work with.
      if (!n.known) n = NumberLook{true};
      if (n.decimals != st.glob_decimals) st.cell_decimals = n.decimals;
      auto set = [](int16_t& field, bool want, int16_t global) {
        // With a global yes, a wanted yes leaves the field at 0 and a wanted no sets 1; with any
        // other global, a wanted yes sets 2.
        if (want != (global == 2)) field = want ? 2 : 1;
      };
      set(st.cell_commas, n.commas, st.glob_commas);
      set(st.cell_dollar, n.dollar, st.glob_dollar);
      set(st.cell_percent, n.percent, st.glob_percent);
      set(st.cell_parens, n.parens, st.glob_parens);
      set(st.cell_zero_blank, n.zero_blank, st.glob_zero_blank);
    }
  }
  // Has to come last, after the fields have their final values.
  pack_format_words(st);
}

// ---- Numbers ----

// The double for a 14-digit value, chosen so that the 16-digit text the
// writer prints is as short as the value's own text where a neighbouring
// double allows it; every choice reads back to the same 14 digits.
double number_for(const Decimal& value) {
  const std::string text = number_text(value.to_text());
  const double x = std::strtod(text.c_str(), nullptr);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.16G", x);
  // The nearest double is taken when its text is at most one character longer than the value's
  // own; only longer ones make it worth trying the neighbours.
  if (std::strlen(buf) <= text.size() + 1) return x;
  double best = x;
  size_t best_len = std::strlen(buf);
  for (const double y : {std::nextafter(x, HUGE_VAL), std::nextafter(x, -HUGE_VAL)}) {
    std::snprintf(buf, sizeof buf, "%.16G", y);
    // A neighbour must be both shorter in print and equal to the value once parsed again, so a
    // nicer text never changes the number.
    if (std::strlen(buf) < best_len && Decimal::parse(buf) == value) {
      best = y;
      best_len = std::strlen(buf);
    }
  }
  return best;
}

// ---- Save ----

// A private temporary file for libxlsxwriter, removed on every way out
// (a signal included: it is noted with the other temporary files).
struct TempFile {
  // Holds a reference to the file system, which must outlive it. If the constructor raises because
  // no file could be made, the destructor does not run, and there is nothing to remove.
  pc::FileSystem& fs;
  std::string path;
  explicit TempFile(pc::FileSystem& f) : fs(f) {
    path = (std::filesystem::temp_directory_path() / "moxtab-xlsx-XXXXXX").string();
    const int fd = fs.create_temp(path);
    if (fd < 0) raise_error(error_for_errno(errno));
    // The library opens the file by its path, so only the reserved name is needed and the
    // descriptor is closed at once.
    fs.close(fd);
    pc::note_temp(path);
  }
  ~TempFile() {
    // Removed before it is forgotten: a signal between the two steps still finds the path noted.
    fs.remove(path);
    pc::forget_temp(path);
  }
};

// The bytes of the file at `path`, read through the platform's file
// system; no more than `limit` of them.
std::string read_bytes(pc::FileSystem& fs, const std::string& path, int64_t limit) {
  const int fd = fs.open(path, O_RDONLY, 0);
  if (fd < 0) raise_error(error_for_errno(errno));
  std::string bytes;
  std::string piece(1 << 16, '\0');
  for (;;) {
    const ssize_t got = fs.read(fd, piece.data(), piece.size());
    if (got < 0) {
      // `errno` is kept before the close, which may overwrite it.
      const int e = errno;
      fs.close(fd);
      raise_error(error_for_errno(e));
    }
    if (got == 0) break;
    bytes.append(piece.data(), static_cast<size_t>(got));
    // Tested after each piece, so at most one piece of 64 KB is held beyond the limit. Too large a
    // file is refused with a message, unlike a read error, which is raised as a trap.
    if (static_cast<int64_t>(bytes.size()) > limit) {
      fs.close(fd);
      throw Refused{std::string(kTooLarge)};
    }
  }
  fs.close(fd);
  return bytes;
}

// The state of one workbook being written. `write_book` reads each cell into the current-cell
// fields and then calls `cell`, which writes it from there. The format pointers belong to the
// workbook and are of no use after it is closed.
struct Writer {
  State& st;
  const Library& lib;
  lxw_workbook* book = nullptr;
  lxw_worksheet* sheet = nullptr;
  std::map<std::string, lxw_format*> formats;
  SaveReport report;

  // Gives one shared format per pair of number code and alignment, so a thousand cells that look
  // alike add a single format. No code and no alignment gives null, which the library takes as the
  // default format.
  lxw_format* format(const std::string& code, int16_t justify) {
    if (code.empty() && justify == 0) return nullptr;
    // The separator keeps the two parts apart: a code ending in a digit cannot run into the
    // alignment number.
    const std::string key = code + '\x01' + std::to_string(justify);
    const auto found = formats.find(key);
    if (found != formats.end()) return found->second;
    lxw_format* f = lib.workbook_add_format(book);
    if (!code.empty()) lib.format_set_num_format(f, code.c_str());
    if (justify != 0)
      lib.format_set_align(f, justify == 1   ? LXW_ALIGN_CENTER
                              : justify == 2 ? LXW_ALIGN_RIGHT
                                             : LXW_ALIGN_LEFT);
    formats[key] = f;
    return f;
  }

  lxw_format* number_format() {
    // The brackets set in the state are used when they are printable ASCII other than a blank (33
    // to 126); otherwise round ones stand in.
    const char open =
        st.bracket_open > 32 && st.bracket_open < 127 ? static_cast<char>(st.bracket_open) : '(';
    const char close =
        st.bracket_close > 32 && st.bracket_close < 127 ? static_cast<char>(st.bracket_close) : ')';
    const NumberLook look = current_look(st);
    return format(format_code(look, open, close), st.cell_justify);
  }

  void check(lxw_error e) {
    if (e != LXW_NO_ERROR) raise_error(err::device_io);
  }

  // The text a formula whose value is the error marker shows: the text of
  // the one cell it names when that is a text cell.
  bool referenced_text(const std::string& code, std::string& text) {
    // Accepts only code made of one four-byte reference and nothing else, so a sum of two cells
    // does not qualify.
    if (code.size() != 4 || static_cast<uint8_t>(code[0]) != ref_mark_byte) return false;
    const int col = item_col(code);
    const int16_t row = item_row(code);
    if (col < 1 || row < 1) return false;
    // This read replaces the current-cell fields with those of the other cell. The caller must
    // have taken value, format and code beforehand.
    RETRIEVE(st, static_cast<int16_t>(col), row);
    if (st.cell_type != st.type_text) return false;
    text = st.cell_text;
    return true;
  }

  // Writes the current cell, which must have been read already. The library counts rows and
  // columns from 0, so A1 goes to 0, 0.
  void cell(int16_t col, int16_t row) {
    const lxw_row_t r = static_cast<lxw_row_t>(row - 1);
    const lxw_col_t c = static_cast<lxw_col_t>(col - 1);
    if (st.cell_type == st.type_text) {
      ++report.cells;
      check(lib.worksheet_write_string(sheet, r, c,
                                       escape_cell_text(cp437_to_utf8(st.cell_text)).c_str(),
                                       format({}, st.cell_justify)));
      return;
    }
    lxw_format* f = number_format();
    // The value is copied, and the format fetched above, before `referenced_text` can load another
    // cell over them.
    const Decimal value = st.cell_value;
    ++report.cells;
    if (st.cell_type == st.type_number) {
      check(lib.worksheet_write_number(sheet, r, c, number_for(value), f));
      return;
    }
    std::string code = st.cell_code;
    // No stored code means that the entry text has to be parsed again here.
    if (code.empty()) {
      const std::string text = st.cell_text;
      PARSER(st, text, code);
      // An entry that fails to parse is left without code, and the error flags are cleared so that
      // one bad formula does not end the save or mark later cells.
      if (st.formula_error == 1 || st.value_error == 1) code.clear();
      st.formula_error = st.value_error = 0;
      st.msg_no = 0;
    }
    const std::optional<std::string> formula = formula_to_workbook(code);
    if (!formula) ++report.formulas_as_values;
    // There are two ways to write an error. A formula naming just one text cell keeps that text as
    // its cached result; any other gets the error text, and where the formula has no equal the
    // error text is the formula too.
    if (value.is_error_marker()) {
      std::string shown;
      if (formula && referenced_text(code, shown)) {
        check(lib.worksheet_write_formula_str(sheet, r, c, formula->c_str(), f,
                                              escape_cell_text(cp437_to_utf8(shown)).c_str()));
      } else {
        // The workbook's error value, as the formula that gives it.
        const std::string text = formula ? *formula : std::string(kError);
        // `data()` can serve as a C string here because `kError` views a literal that ends in a
        // zero byte.
        check(lib.worksheet_write_formula_str(sheet, r, c, text.c_str(), f, kError.data()));
      }
      return;
    }
    if (formula) {
      check(lib.worksheet_write_formula_num(sheet, r, c, formula->c_str(), f, number_for(value)));
    } else {
      check(lib.worksheet_write_number(sheet, r, c, number_for(value), f));
    }
  }
};

void write_book(State& st, const Library& lib, const std::string& path, const ExchangeBlock& b,
                SaveReport& report) {
  lxw_workbook_options options{};
  // In this mode libxlsxwriter keeps only the current row in memory, so cells must arrive row by
  // row. Turning the two loops below inside out would lose cells.
  options.constant_memory = LXW_TRUE;
  Writer w{st, lib};
  w.book = lib.workbook_new_opt(path.c_str(), &options);
  if (w.book == nullptr) raise_error(err::device_io);
  // Closes the workbook, which also frees it, when a trap leaves this function early. Such a close
  // has its result ignored because the trap is already on its way.
  struct Closer {
    Writer& w;
    bool closed = false;
    ~Closer() {
      if (!closed) w.lib.workbook_close(w.book);
    }
  } closer{w};
  w.sheet = lib.workbook_add_worksheet(w.book, nullptr);
  // Cells beyond the used area need no visit. The width loop below still runs to the end of the
  // block, so empty columns keep their widths.
  const int16_t c2 = std::min<int16_t>(b.c2, st.last_col);
  const int16_t r2 = std::min<int16_t>(b.r2, st.last_row);
  for (int16_t col = b.c1; col <= b.c2 && col <= 255; ++col) {
    const int width = st.col_width[static_cast<size_t>(col)];
    lxw_row_col_options hidden{};
    hidden.hidden = LXW_TRUE;
    // Width 0 becomes a hidden column with the workbook default of 8.43, so that it has a usable
    // width when shown again.
    w.check(lib.worksheet_set_column_opt(w.sheet, static_cast<lxw_col_t>(col - 1),
                                         static_cast<lxw_col_t>(col - 1), width == 0 ? 8.43 : width,
                                         nullptr, width == 0 ? &hidden : nullptr));
  }
  if (st.title_row1 != 0 || st.title_col1 != 0) {
    // The first free row is the one after the titles: 4 means that three rows are frozen. A
    // direction without titles gives 0.
    const int rows = st.title_row1 != 0 ? st.first_free_row - 1 : 0;
    const int cols = st.title_col1 != 0 ? st.first_free_col - 1 : 0;
    lib.worksheet_freeze_panes(w.sheet, static_cast<lxw_row_t>(std::max(rows, 0)),
                               static_cast<lxw_col_t>(std::max(cols, 0)));
  }
  for (int row = b.r1; row <= r2; ++row) {
    for (int16_t col = b.c1; col <= c2; ++col) {
      if (index_entry(st, col, row) == 0) continue;
      RETRIEVE(st, col, row);
      if (st.cell_type == 0) continue;
      w.cell(col, row);
    }
    show_address(st, 1, static_cast<int16_t>(std::min(row + 1, 32767)));
  }
  // Set before the close, since the library frees the workbook even when closing fails; a raise on
  // the next line must not close it a second time.
  closer.closed = true;
  if (lib.workbook_close(w.book) != LXW_NO_ERROR) raise_error(err::device_io);
  report = w.report;
}

}  // namespace

// Works in two stages because the library writes to a path of its own, while the data file has its
// own way of replacing or backing up the old file. The existing file is not touched until the
// whole workbook has been built and read back.
SaveReport save_workbook(State& st, std::string_view name, const ExchangeBlock& block,
                         bool backup) {
  const Library& lib = library(st.pc);
  SHOWMSG(st, "Saving workbook file . . .");
  SaveReport report;
  pc::FileSystem& fs = pc::file_system(st.pc);
  TempFile temp(fs);
  write_book(st, lib, temp.path, block, report);
  const std::string bytes = read_bytes(fs, temp.path, INT64_MAX);
  st.files.open_output(st.data_file, name, backup);
  try {
    st.files.write(st.data_file, bytes);
    st.files.close(st.data_file);
  } catch (const Trap&) {
    st.files.discard(st.data_file);
    throw;
  }
  return report;
}

// ---- Load ----

namespace {

// Takes the cells of a sheet one by one as the reader finds them and stores them in the worksheet.
// `strings` and `looks` are references, so both vectors must live as long as the loader.
struct Loader {
  State& st;
  ExchangeBlock block;
  Placement at;
  const std::vector<std::string>& strings;
  const std::vector<CellLook>& looks;
  LoadReport report;
  // The formula text and cell of each shared formula's first cell.
  struct Shared {
    std::string text;
    int64_t col, row;
  };
  std::map<int64_t, Shared> shared;
  uint32_t polls = 0;
  int64_t shown_row = 0;

  std::string text_of(std::string_view utf8) {
    // A cell of one line: the breaks and tabs of a wrapped text become
    // blanks.
    std::string flat = unescape_cell_text(utf8);
    for (char& ch : flat) {
      if (ch == '\r' || ch == '\n' || ch == '\t') ch = ' ';
    }
    size_t missing = 0;
    std::string t = utf8_to_cp437(flat, &missing);
    report.counts.missing_chars += static_cast<int64_t>(missing);
    // Cutting by bytes cannot split a character, as the text is in a one-byte code page by now.
    if (t.size() > kLoadedTextMax) {
      t.resize(kLoadedTextMax);
      ++report.counts.cut_texts;
    }
    return t;
  }

  // This system's formula for the cell, encoded and translated; false when
  // it has none.
  bool translate(const RawCell& c, int16_t& type) {
    std::string text = c.formula;
    int64_t dc = 0, dr = 0;
    if (c.formula_type == "shared" && c.shared_index >= 0) {
      const auto found = shared.find(c.shared_index);
      // A later cell of a shared formula has no text of its own and takes the first cell's, moved
      // by the distance between them. With the first at B2 and this one at B5, `dc` is 0 and `dr`
      // is 3.
      if (found != shared.end() && trim_blanks_view(text).empty()) {
        text = found->second.text;
        dc = c.col - found->second.col;
        dr = c.row - found->second.row;
      } else if (found == shared.end() && shared.size() < 100000) {
        // The first cell with a new index is remembered. The cap bounds the memory a file with
        // endless indexes can take.
        shared[c.shared_index] = Shared{text, c.col, c.row};
      }
    } else if (c.formula_type == "array" || c.formula_type == "dataTable") {
      // These kinds are not translated; the cell falls back to its cached value.
      return false;
    }
    // Also makes the casts to `int` below exact.
    if (dc < -32768 || dc > 32768 || dr < -1048576 || dr > 1048576) return false;
    const std::optional<std::string> own =
        formula_from_workbook(text, at, static_cast<int>(dc), static_cast<int>(dr));
    if (!own || own->size() > 100) return false;
    // `ENCODE` works on `work_text` in place and reports through `value_error`, which is why the
    // text is copied out right afterwards.
    st.work_text = *own;
    ENCODE(st);
    if (st.value_error == 1) return false;
    const std::string encoded = st.work_text;
    std::string code;
    PARSER(st, encoded, code);
    // The parser clears `is_constant` at an operator: what stays is a lone
    // number, which becomes a number cell.
    const int16_t constant = st.is_constant;
    const bool ok = st.formula_error == 0 && st.value_error == 0;
    // The flags are cleared on success and failure alike, after `ok` has noted them, so that a
    // formula this system cannot parse leaves no error behind for the next cell.
    st.formula_error = st.value_error = 0;
    st.msg_no = 0;
    if (!ok) return false;
    st.cell_text = encoded;
    // The code is kept only when `keep_values` asks for it; otherwise it is left empty, and a save
    // parses the entry again.
    st.cell_code = st.keep_values == 1 ? code : std::string();
    type = constant == 1 ? st.type_number : st.type_formula;
    return true;
  }

  // The cached value of a cell as a number; false for texts and errors.
  // Set when a cached number lies beyond the range of numbers.
  bool too_large = false;

  // A missing type counts as a number and a boolean becomes 1 or 0.
  bool cached_number(const RawCell& c, Decimal& v) {
    if (c.type == "b") {
      v = Decimal::from_int(trim_blanks_view(c.value) == "1" ? 1 : 0);
      return true;
    }
    if (!(c.type.empty() || c.type == "n") || trim_blanks_view(c.value).empty()) return false;
    const std::string_view t = trim_blanks_view(c.value);
    size_t used = 0;
    try {
      v = Decimal::parse(t, &used);
    } catch (const Trap&) {
      too_large = true;
      return false;
    }
    // The whole text must have been used: "12abc" is not taken as 12.
    return used == t.size();
  }

  // Returns true to go on with the next cell, also after one that was skipped and counted, and
  // false to end the reading. The order of the cases matters: a translated formula wins over the
  // cached value, a cached number over texts, and the formula's own text comes last.
  bool store(const RawCell& c) {
    // The offsets move the sheet's A1 to the block's first cell. With a block starting at C5,
    // `dcol` is 2 and `drow` is 4, so the file's B2 lands in D6.
    const int64_t col = c.col + at.dcol;
    const int64_t row = c.row + at.drow;
    if (col < block.c1 || col > block.c2 || row < block.r1 || row > block.r2 || col > st.max_cols ||
        row > st.max_rows) {
      ++report.outside;
      return true;
    }
    // The keyboard is asked at every 256th cell inside the block, as asking for each one would
    // slow the load.
    if ((++polls & 255) == 0 && read_cancel_key(st)) {
      report.stopped = true;
      return false;
    }
    // A style number outside the table gives no look, and the cell takes the worksheet's defaults.
    const CellLook* look = c.style >= 0 && c.style < static_cast<int64_t>(looks.size())
                               ? &looks[static_cast<size_t>(c.style)]
                               : nullptr;
    // What the previous cell left in these fields would otherwise be stored with this one.
    st.cell_xref.clear();
    st.cell_is_external = 0;
    st.marker_code.clear();
    st.cell_code.clear();
    st.cell_value = Decimal();
    int16_t type = 0;
    Decimal number;
    too_large = false;
    const bool has_number = cached_number(c, number);
    bool formula = false;
    if (c.has_formula) {
      formula = translate(c, type);
      // A formula that is only an error value is that error value.
      if (!formula && !(trim_blanks_view(c.formula).substr(0, 1) == "#"))
        ++report.formulas_as_values;
    }
    if (formula && type == st.type_number) {
      // A formula that is a lone number is that number.
      st.cell_value = has_number ? number : Decimal::parse(st.cell_text);
    } else if (formula) {
      // Without a cached number the formula starts out as an error, and `recompute_errors` notes
      // that such cells are present.
      st.cell_value = has_number ? number : Decimal::error_marker();
      if (!has_number) st.recompute_errors = 1;
    } else if (has_number) {
      type = st.type_number;
      st.cell_value = number;
    } else if (c.type == "s") {
      int64_t k = -1;
      const std::string_view t = trim_blanks_view(c.value);
      // Fewer than twelve digits always fit `stoll`, so it cannot throw. An index past the end of
      // the string table makes the cell unreadable, not the file.
      if (!t.empty() && t.size() < 12 &&
          t.find_first_not_of("0123456789") == std::string_view::npos)
        k = std::stoll(std::string(t));
      if (k < 0 || k >= static_cast<int64_t>(strings.size())) {
        ++report.unreadable;
        return true;
      }
      type = st.type_text;
      st.cell_text = text_of(strings[static_cast<size_t>(k)]);
    } else if (c.type == "inlineStr") {
      type = st.type_text;
      st.cell_text = text_of(c.inline_text);
    } else if (c.type == "str" || c.type == "e") {
      type = st.type_text;
      st.cell_text = text_of(c.value);
    } else if (c.has_formula && !trim_blanks_view(c.formula).empty()) {
      // A formula with neither an equal nor a value is kept as its text,
      // so that the user sees what stood there (an error value as itself).
      type = st.type_text;
      const std::string_view f = trim_blanks_view(c.formula);
      st.cell_text = text_of(f.substr(0, 1) == "#" ? std::string(f) : "=" + std::string(f));
    }
    // Cells that carry only a format end here and are not stored.
    if (type == celltype::empty) {
      if (too_large) ++report.unreadable;
      return true;
    }
    if (type == st.type_number) {
      // A number too large to be rounded to the worksheet's decimals would
      // fail on every read of the cell.
      try {
        Decimal rounded = st.cell_value;
        // The rounding is a trial on a copy; the value itself keeps all its digits.
        ROUND(rounded, st.glob_decimals);
      } catch (const Trap&) {
        ++report.unreadable;
        return true;
      }
      // The entry text is made anew from the value, so that both agree whatever way the file wrote
      // the number.
      st.cell_text = st.cell_value.to_cell_text();
      if (st.keep_values == 1) {
        const std::string entry = st.cell_text;
        PARSER(st, entry, st.cell_code);
        st.formula_error = st.value_error = 0;
        st.msg_no = 0;
      }
    }
    st.cell_type = type;
    apply_look(st, look, type != st.type_text);
    // The flag is put back after `UPDATE`, so that storing a loaded cell does not by itself count
    // as an unsaved change.
    const int16_t changed = st.sheet_changed;
    st.err_code = 0;
    UPDATE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
    st.sheet_changed = changed;
    if (st.err_code != 0) {
      report.end = LoadEnd::failed;
      return false;
    }
    if (st.memory_full == 1 &&
        index_entry(st, static_cast<int16_t>(col), static_cast<int16_t>(row)) == 0) {
      report.stopped = true;
      return false;
    }
    ++report.cells;
    // Shown for cells in the block's first column only, about once a row, to keep the screen from
    // slowing the load.
    if (col == block.c1) show_address(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
    return true;
  }
};

// Workbook widths count characters of the default font plus a margin; the
// width shown is whole characters of the column as drawn.
int16_t width_chars(double w) {
  if (w <= 0) return 0;
  if (w > 1000) return 75;
  // Goes from the file's width to whole pixels, at 7 pixels a character, and then takes off a
  // margin of 5. A width of 10.7109375 gives 75 pixels, and 70 / 7 is 10 characters.
  const double pixels = std::trunc((256.0 * w + std::trunc(128.0 / 7.0)) / 256.0 * 7.0);
  const double chars = (pixels - 5.0) / 7.0;
  // At least 1, because 0 would hide a column that has a width in the file.
  return static_cast<int16_t>(std::clamp(std::lround(chars), 1L, 75L));
}

void apply_layout(State& st, const SheetLayout& layout, const Placement& at) {
  for (const auto& [col, width] : layout.widths) {
    const int64_t c = col + at.dcol;
    if (c >= 1 && c <= 255) st.col_width[static_cast<size_t>(c)] = width_chars(width);
  }
  // Frozen panes count from the sheet's first row and column, so they are taken over only when the
  // sheet is loaded at A1. The widths above are moved along with the cells instead.
  if (at.dcol != 0 || at.drow != 0) return;
  if (layout.frozen_rows <= 0 && layout.frozen_cols <= 0) return;
  st.input_buf = "B";
  CLRTITLE(st);
  if (layout.frozen_rows > 0 && layout.frozen_rows < st.max_rows) {
    st.title_row1 = 1;
    // Reverses what `write_book` does: two frozen rows make row 3 the first free one, and the
    // window starts there. The test above leaves at least one row free to scroll.
    st.first_free_row = static_cast<int16_t>(layout.frozen_rows + 1);
    st.top_row = st.first_free_row;
  }
  if (layout.frozen_cols > 0 && layout.frozen_cols < st.max_cols) {
    st.title_col1 = 1;
    st.first_free_col = static_cast<int16_t>(layout.frozen_cols + 1);
    st.left_col = st.first_free_col;
  }
  place_window(st);
}

}  // namespace

namespace {

// The archive of the workbook `name`, its bytes read through the
// platform's file system.
Archive open_archive(State& st, std::string_view name, const Limits& limits) {
  const Library& lib = library(st.pc);
  return Archive(lib,
                 read_bytes(pc::file_system(st.pc), host_path(st.pc, name), limits.total_bytes),
                 limits, true);
}

}  // namespace

std::vector<std::string> sheet_names(State& st, std::string_view name, const Limits& limits) {
  Archive archive = open_archive(st, name, limits);
  return read_workbook(archive).names;
}

LoadReport load_workbook(State& st, std::string_view name, int sheet, const ExchangeBlock& block,
                         const Limits& limits) {
  Archive archive = open_archive(st, name, limits);
  const WorkbookParts parts = read_workbook(archive);
  // The index is checked again because the file has been opened anew since the user chose from its
  // list of sheets.
  if (sheet < 0 || sheet >= static_cast<int>(parts.sheets.size()) || parts.sheets[sheet].empty())
    throw Refused{std::string(kNotWorkbook)};
  // Strings and styles come first, since cells refer to both by number as they are read.
  const std::vector<std::string> strings = read_shared_strings(archive, parts.shared_strings);
  const std::vector<CellLook> looks = read_styles(archive, parts.styles);
  SHOWMSG(st, "Loading workbook file . . .");
  Loader loader{st, block, Placement{block.c1 - 1, block.r1 - 1, st.max_cols, st.max_rows}, strings,
                looks};
  loader.report.end = LoadEnd::finished;
  SheetLayout layout;
  read_sheet(archive, parts.sheets[sheet], layout,
             [&](const RawCell& c) { return loader.store(c); });
  // The layout is left out after a failed store. A load ended by the cancel key still has the end
  // `finished`, so it gets its widths and titles.
  if (loader.report.end == LoadEnd::finished) apply_layout(st, layout, loader.at);
  return loader.report;
}

std::string save_summary(const SaveReport& r) {
  // An empty text means nothing to report; `tell` then returns without waiting for a key.
  if (r.formulas_as_values == 0) return {};
  return r.formulas_as_values == 1
             ? std::string("1 formula has no equal in a workbook: saved as its value.")
             : std::to_string(r.formulas_as_values) +
                   " formulas have no equal in a workbook: saved as values.";
}

std::vector<std::string> load_summary(const LoadReport& r) {
  std::vector<std::string> lines;
  // A count of 0 adds no line, 1 takes the singular wording and more the plural.
  auto add = [&](int64_t n, std::string_view one, std::string_view many) {
    if (n == 1) lines.push_back("1" + std::string(one));
    if (n > 1) lines.push_back(std::to_string(n) + std::string(many));
  };
  add(r.outside, " cell lies beyond the worksheet: not loaded.",
      " cells lie beyond the worksheet: not loaded.");
  add(r.unreadable, " cell could not be read: not loaded.",
      " cells could not be read: not loaded.");
  add(r.formulas_as_values, " formula has no equal here: loaded as its value or text.",
      " formulas have no equal here: loaded as values or texts.");
  return lines;
}

// ---- Dialogues ----

namespace {

// Shows `text` (when there is one) and waits for Enter, as the count
// messages at the end of the other loads do.
void tell(State& st, const std::string& text) {
  if (text.empty()) return;
  const std::string shown = "*" + text + " Press ENTER.";
  do {
    st.msg_text = shown;
    GETKEY(st);
  } while (st.key_code != keys::enter);
}

// The worksheet to load when the workbook has more than one: its name or
// number, the first offered. -1 when the user left the question.
int ask_sheet(State& st, const std::vector<std::string>& names, ExchangeEnd& end) {
  if (names.size() <= 1) return 0;
  std::vector<std::string> shown;
  for (const std::string& n : names) shown.push_back(utf8_to_cp437(n));
  for (;;) {
    filedlg::show_path(st, 4);
    const int16_t col = st.out_col;
    // The field is 31 characters wide, the longest name a workbook allows for a sheet.
    std::string field = shown[0].substr(0, 31);
    field.resize(31, ' ');
    print_entry_at(st, col, field);
    st.input_buf = field;
    st.msg_text = "The workbook has " + std::to_string(names.size()) +
                  " worksheets. Enter the name or number of the one to load.";
    EDITLINE(st, st.entry_line, col);
    if (st.key_code == keys::cancel) {
      end = ExchangeEnd::restart;
      return -1;
    }
    if (st.key_code == keys::backspace) {
      end = ExchangeEnd::back_to_name;
      return -1;
    }
    const std::string answer = trim_blanks(st.input_buf);
    // Names are tried before numbers: a sheet called "2" is found by its name even if it stands
    // first.
    for (size_t i = 0; i < shown.size(); ++i) {
      if (ascii_upper(shown[i]) == ascii_upper(answer)) return static_cast<int>(i);
    }
    // At most five digits, so `stoi` cannot overflow. Number 1 means the first sheet, which is
    // index 0.
    if (!answer.empty() && answer.size() < 6 &&
        answer.find_first_not_of("0123456789") == std::string::npos) {
      const int k = std::stoi(answer);
      if (k >= 1 && k <= static_cast<int>(names.size())) return k - 1;
    }
    beep(st);
  }
}

// Ends a failed load or save within the dialogue: the data file is dropped, then the trap is
// recorded for `ERROR` to report. Callers return `done` afterwards, so the name is not asked for
// again.
void report_trap(State& st, const Trap& trap) {
  st.files.discard(st.data_file);
  record_trap(st, trap);
  ERROR(st);
}

}  // namespace

ExchangeEnd save_dialogue(State& st, ExchangeBlock& block, bool backup) {
  // Without the workbook libraries the user hears so before the block
  // question, as a Load does, and can give another name.
  try {
    library(st.pc);
  } catch (const Refused& r) {
    st.msg_text = "*" + r.message;
    return ExchangeEnd::back_to_name;
  }
  const ExchangeEnd end = block_dialogue(st, ExchangeKind::workbook, false, block);
  // An error already noted during the block question ends the save here, before any file is
  // opened.
  if (end != ExchangeEnd::done || st.err_code != 0) return end;
  try {
    const SaveReport r = save_workbook(st, st.cmd_params[2], block, backup);
    tell(st, save_summary(r));
  } catch (const Trap& trap) {
    report_trap(st, trap);
  }
  return ExchangeEnd::done;
}

ExchangeEnd load_dialogue(State& st, ExchangeBlock& block) {
  const std::string name = st.cmd_params[2];
  std::vector<std::string> names;
  try {
    // The sheet names are read before any question, so a file that is not a workbook is refused
    // while the user can still give another name.
    names = sheet_names(st, name);
  } catch (const Refused& r) {
    st.msg_text = "*" + r.message;
    return ExchangeEnd::back_to_name;
  } catch (const Trap& trap) {
    report_trap(st, trap);
    return ExchangeEnd::done;
  }
  // Runs again only when Backspace at the sheet question leads back to the range; every other way
  // out returns.
  for (;;) {
    const ExchangeEnd end = block_dialogue(st, ExchangeKind::workbook, true, block);
    if (end != ExchangeEnd::done || st.err_code != 0) return end;
    ExchangeEnd left = ExchangeEnd::done;
    const int sheet = ask_sheet(st, names, left);
    if (sheet < 0) {
      if (left == ExchangeEnd::back_to_name) continue;  // back to the range
      return left;
    }
    try {
      const LoadReport r = load_workbook(st, name, sheet, block);
      if (r.memory_full) wait_for_enter(st, kMemoryFullMsg);
      for (const std::string& line : load_summary(r)) tell(st, line);
      report_load_counts(st, r.counts);
      if (r.end == LoadEnd::finished) end_of_load(st, name);
    } catch (const Refused& r) {
      // A part damaged within the cells: those before the damage stay.
      tell(st, r.message);
      // Cells are already in the worksheet at this point, so the load is finished off like a
      // complete one.
      end_of_load(st, name);
    } catch (const Trap& trap) {
      report_trap(st, trap);
    }
    return ExchangeEnd::done;
  }
}

}  // namespace mox::xlsx
