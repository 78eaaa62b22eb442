// The pieces of a workbook file the loader reads, taken apart from the zip
// archive and its XML without touching any cell: the archive with its
// limits, a streaming XML reader, the number formats of the styles part,
// and the cells of one worksheet part as they stream past.
//
// Everything here treats the file as hostile: sizes come from what is
// actually read, never from the archive's own figures, and every fault
// raises Refused with the message for the user.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesort/xlsx.h"

namespace mox::xlsx {

inline constexpr std::string_view kNotWorkbook = "File is not a workbook (.XLSX) file.";
inline constexpr std::string_view kDamaged = "The workbook file is damaged; it cannot be read.";
inline constexpr std::string_view kTooLarge = "The workbook file expands too far to be read.";
inline constexpr std::string_view kEntities = "The workbook file uses XML declarations; not read.";

struct Library;

// A zip archive opened for reading with the functions of `lib`. Parts are
// read whole or streamed in pieces; every byte counts against the part and
// total limits.
class Archive {
 public:
  Archive(const Library& lib, const std::string& path, const Limits& limits);
  // Opens the archive from bytes in memory.
  Archive(const Library& lib, std::string_view bytes, const Limits& limits, bool in_memory);
  const Limits& limits() const { return limits_; }
  ~Archive();
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  bool has(std::string_view part) const;
  // Streams the part in pieces to `sink`; raises Refused for a missing
  // part (when `required`), a damaged one or one past the limits. False
  // when the part is missing and not required.
  bool stream(std::string_view part, const std::function<void(std::string_view)>& sink,
              bool required);

 private:
  void check_entries();
  struct Zip;
  std::unique_ptr<Zip> zip_;
  std::string memory_;
  Limits limits_;
  int64_t total_ = 0;
};

// A streaming XML reader for one part. Element and attribute names are
// given without their namespace prefix. A document type declaration is
// refused.
class XmlReader {
 public:
  using Attrs = const char**;
  std::function<void(std::string_view name, Attrs attrs)> on_start;
  std::function<void(std::string_view name)> on_end;
  std::function<void(std::string_view text)> on_text;

  XmlReader();
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;
  void feed(std::string_view bytes, bool last);
  // Stops at the next piece: the caller found what it needed.
  void stop();
  bool stopped() const { return stopped_; }

  // The value of the attribute with local name `name`, or empty.
  static std::string_view attr(Attrs attrs, std::string_view name);
  static std::string_view local(std::string_view name);

  // Runs a handler; a failure stops the parser and is raised by `feed`.
  template <class F>
  void guarded(F&& f);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool stopped_ = false;
};

// Streams `part` of `archive` through `reader`; false when the part is
// missing and not required.
bool read_part(Archive& archive, std::string_view part, XmlReader& reader, bool required);

// A number format as this system's format fields can show it.
struct NumberLook {
  bool known = false;     // false: no equal here; the cell keeps the defaults
  int16_t decimals = 14;  // 0..12, or 14 for the general (floating) form
  bool commas = false, dollar = false, percent = false, parens = false, zero_blank = false;
};
// The format code of a workbook ("#,##0.00", "0.00;(0.00);") read as one.
NumberLook read_format_code(std::string_view code);
// The format code that shows numbers as `look` does here.
std::string format_code(const NumberLook& look, char open, char close);

// What a style (index into the cell formats of the styles part) says.
struct CellLook {
  NumberLook number;
  int16_t justify = 0;  // 0 none, 1 centre, 2 right, 3 left
};
std::vector<CellLook> read_styles(Archive& archive, std::string_view part);

// A cell as it streams past in a worksheet part.
struct RawCell {
  int64_t col = 0, row = 0;  // from 1
  std::string type;          // the t attribute: "", "n", "s", "b", "e", "str", "inlineStr", "d"
  std::string value;         // text of <v>
  std::string inline_text;   // text of <is>
  bool has_formula = false;
  std::string formula;       // text of <f>
  std::string formula_type;  // "shared", "array", ...
  int64_t shared_index = -1;
  int64_t style = 0;
};

// The rest of a worksheet part besides the cells.
struct SheetLayout {
  std::map<int64_t, double> widths;  // column (from 1) to width in characters; 0 hidden
  int64_t frozen_cols = 0, frozen_rows = 0;
};

// Streams the cells of a worksheet part to `cell`, in file order; the
// callback returns false to stop. Raises Refused for a damaged part.
void read_sheet(Archive& archive, std::string_view part, SheetLayout& layout,
                const std::function<bool(const RawCell&)>& cell);

// The shared strings (UTF-8) of a workbook.
std::vector<std::string> read_shared_strings(Archive& archive, std::string_view part);

// A cell text of the file (UTF-8) with each escape _xHHHH_ replaced by the
// character it stands for: writers put a character that XML cannot hold
// (a control character) and an underscore before "x" that way. A pair of
// escapes for one character beyond the 16-bit range is read as one; an
// escape that stands for no character (a lone half of such a pair, or
// NUL) is left as written.
std::string unescape_cell_text(std::string_view text);

// A cell text (UTF-8) as it goes into the file: each underscore that
// begins what reads as such an escape is itself escaped, so that the text
// reads back as written. (The writing library escapes control characters.)
std::string escape_cell_text(std::string_view text);

// The worksheets of a workbook: their names and the parts holding them;
// the parts of the shared strings and styles.
struct WorkbookParts {
  std::vector<std::string> names;
  std::vector<std::string> sheets;
  std::string shared_strings;
  std::string styles;
};
WorkbookParts read_workbook(Archive& archive);

// "AB12" as (28, 12); false for anything else.
bool cell_position(std::string_view ref, int64_t& col, int64_t& row);

}  // namespace mox::xlsx
