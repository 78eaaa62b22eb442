/*
 * Turns a zip archive and the XML in it into plain values: part names, styles, strings and a
 * stream of raw cells. Decompressed pieces go from the archive straight into an XML reader, whose
 * handlers are lambdas that gather state in the local variables of the function that set them. The
 * workbook part is the natural first step, since it yields the part names that the style, string
 * and sheet readers take as arguments. One byte total runs across all parts streamed from the same
 * archive, so reading a part twice counts twice. Number format codes are also translated in both
 * directions here.
 */
#include "filesort/xlsx_parts.h"

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "filesort/xlsx_library.h"
#include "shared/text.h"
#include "shared/utf8.h"

namespace mox::xlsx {

namespace {

[[noreturn]] void refuse(std::string_view message) {
  throw Refused{std::string(message)};
}

// The buffer size for one read of a part. It also keeps the length of each streamed piece far
// inside the int that the XML parser takes.
constexpr size_t kPiece = 64 * 1024;

}  // namespace

// ---- Archive ----

struct Archive::Zip {
  // Held by reference, so the function table must outlive the archive.
  const Library& lib;
  zip_t* za = nullptr;
  explicit Zip(const Library& l) : lib(l) {}
  // Runs even when a constructor of the archive refuses, because zip_ is already built by then;
  // the handle is still null if the open itself failed. Discarding closes the archive without
  // writing anything back.
  ~Zip() {
    if (za != nullptr) lib.zip_discard(za);
  }
};

Archive::Archive(const Library& lib, const std::string& path, const Limits& limits)
    : zip_(std::make_unique<Zip>(lib)), limits_(limits) {
  // The error code is required by the call but not looked at: whatever the cause, the user gets
  // the same message.
  int error = 0;
  zip_->za = lib.zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (zip_->za == nullptr) refuse(kNotWorkbook);
  check_entries();
}

// The bytes are copied into memory_ because the zip source below is created with a free flag of 0:
// it reads from that buffer while the archive is open and does not own it. The last parameter is
// not read; it only tells this overload from the one that takes a path.
Archive::Archive(const Library& lib, std::string_view bytes, const Limits& limits, bool)
    : zip_(std::make_unique<Zip>(lib)), memory_(bytes), limits_(limits) {
  zip_error_t error;
  lib.zip_error_init(&error);
  zip_source_t* src = lib.zip_source_buffer_create(memory_.data(), memory_.size(), 0, &error);
  if (src == nullptr) {
    lib.zip_error_fini(&error);
    refuse(kNotWorkbook);
  }
  // Ownership of the source moves to the archive only on success. After a failure it still belongs
  // to this function, which is why it is freed below before refusing.
  zip_->za = lib.zip_open_from_source(src, ZIP_RDONLY, &error);
  lib.zip_error_fini(&error);
  if (zip_->za == nullptr) {
    lib.zip_source_free(src);
    refuse(kNotWorkbook);
  }
  check_entries();
}

Archive::~Archive() = default;

void Archive::check_entries() {
  const zip_int64_t n = zip_->lib.zip_get_num_entries(zip_->za, 0);
  // A negative count means that the library could not tell, and is refused like one past the
  // limit.
  if (n < 0 || n > limits_.entries) refuse(kNotWorkbook);
}

bool Archive::has(std::string_view part) const {
  // The copy gives the C function its terminating NUL. Case is ignored, so "XL/Workbook.xml" is
  // found under "xl/workbook.xml".
  return zip_->lib.zip_name_locate(zip_->za, std::string(part).c_str(), ZIP_FL_NOCASE) >= 0;
}

bool Archive::stream(std::string_view part, const std::function<void(std::string_view)>& sink,
                     bool required) {
  const zip_int64_t index =
      zip_->lib.zip_name_locate(zip_->za, std::string(part).c_str(), ZIP_FL_NOCASE);
  if (index < 0) {
    if (required) refuse(kNotWorkbook);
    return false;
  }
  zip_file_t* f = zip_->lib.zip_fopen_index(zip_->za, static_cast<zip_uint64_t>(index), 0);
  if (f == nullptr) refuse(kDamaged);
  // Closes the entry on every way out, including a refusal in the loop and an exception thrown by
  // the sink.
  struct Closer {
    const Library& lib;
    zip_file_t* f;
    ~Closer() { lib.zip_fclose(f); }
  } closer{zip_->lib, f};
  std::string piece(kPiece, '\0');
  // Two counts are kept: this one starts at zero for each part, while total_ lives as long as the
  // archive.
  int64_t part_bytes = 0;
  for (;;) {
    const zip_int64_t got = zip_->lib.zip_fread(f, piece.data(), piece.size());
    if (got < 0) refuse(kDamaged);
    if (got == 0) break;
    part_bytes += got;
    total_ += got;
    // Checked before the sink sees the piece, so nothing beyond a limit is passed on and at most
    // one extra piece is decompressed.
    if (part_bytes > limits_.part_bytes || total_ > limits_.total_bytes) refuse(kTooLarge);
    sink(std::string_view(piece.data(), static_cast<size_t>(got)));
  }
  return true;
}

// ---- XML ----

struct XmlReader::Impl {
  XML_Parser parser = nullptr;
  bool declaration = false;
  // A failure inside a handler (a refusal, a run-time error of the store)
  // stops the parser and is raised again once control is back here, so no
  // exception crosses the XML library.
  std::exception_ptr failure;
  ~Impl() {
    if (parser != nullptr) XML_ParserFree(parser);
  }
};

template <class F>
void XmlReader::guarded(F&& f) {
  // Expat may still deliver a few events after it has been told to stop. Skipping them keeps the
  // first failure from being overwritten and keeps handlers from running on half-updated state.
  if (impl_->failure) return;
  try {
    f();
  } catch (...) {
    impl_->failure = std::current_exception();
    // XML_FALSE makes the stop final; the parser cannot be resumed afterwards.
    XML_StopParser(impl_->parser, XML_FALSE);
  }
}

namespace {

// The three callbacks have the plain function form expat requires and find their reader through
// the user data pointer. An unset handler is skipped, so a reader sets only those it needs.
void XMLCALL start_element(void* data, const XML_Char* name, const XML_Char** attrs) {
  auto* r = static_cast<XmlReader*>(data);
  if (r->on_start) r->guarded([&] { r->on_start(XmlReader::local(name), attrs); });
}

void XMLCALL end_element(void* data, const XML_Char* name) {
  auto* r = static_cast<XmlReader*>(data);
  if (r->on_end) r->guarded([&] { r->on_end(XmlReader::local(name)); });
}

void XMLCALL characters(void* data, const XML_Char* s, int len) {
  auto* r = static_cast<XmlReader*>(data);
  if (r->on_text) r->guarded([&] { r->on_text(std::string_view(s, static_cast<size_t>(len))); });
}

}  // namespace

XmlReader::XmlReader() : impl_(std::make_unique<Impl>()) {
  // Names arrive as "namespace|local"; only the local part counts.
  impl_->parser = XML_ParserCreateNS(nullptr, '|');
  // The parser keeps this address, so the reader must not move while it lives; copying is deleted
  // in the class for that reason among others.
  XML_SetUserData(impl_->parser, this);
  XML_SetElementHandler(impl_->parser, start_element, end_element);
  XML_SetCharacterDataHandler(impl_->parser, characters);
  // A document type declaration is where entities (external ones, or a
  // billion nested ones) are declared; a workbook part never needs one.
  XML_SetStartDoctypeDeclHandler(
      impl_->parser, [](void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* r = static_cast<XmlReader*>(data);
        // The flag lets feed tell this stop from malformed XML, since both come back as an error
        // status.
        r->impl_->declaration = true;
        XML_StopParser(r->impl_->parser, XML_FALSE);
      });
  XML_SetParamEntityParsing(impl_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlReader::~XmlReader() = default;

void XmlReader::stop() {
  if (stopped_) return;
  // Must be set for feed to take the error status that follows as a wanted end and not as damage.
  stopped_ = true;
  XML_StopParser(impl_->parser, XML_FALSE);
}

void XmlReader::feed(std::string_view bytes, bool last) {
  if (stopped_) return;
  const XML_Status status =
      XML_Parse(impl_->parser, bytes.data(), static_cast<int>(bytes.size()), last ? 1 : 0);
  // The order of these tests matters. A handler failure, a declaration and a wanted stop each make
  // the parse call report an error too, so the bare status may be judged only after the three have
  // been ruled out.
  if (impl_->failure) std::rethrow_exception(impl_->failure);
  if (impl_->declaration) refuse(kEntities);
  if (stopped_) return;
  if (status != XML_STATUS_OK) refuse(kDamaged);
}

std::string_view XmlReader::local(std::string_view name) {
  // Searches from the end because the namespace itself might contain the separator: "a|b|row"
  // gives "row".
  const size_t bar = name.rfind('|');
  return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

std::string_view XmlReader::attr(Attrs attrs, std::string_view name) {
  // The array alternates names and values and ends with a null name. The returned view points into
  // the parser's memory, so a handler must copy what it wants to keep. A missing attribute and an
  // empty one look alike.
  for (size_t i = 0; attrs[i] != nullptr; i += 2) {
    if (local(attrs[i]) == name) return attrs[i + 1];
  }
  return {};
}

bool read_part(Archive& archive, std::string_view part, XmlReader& reader, bool required) {
  const bool found = archive.stream(
      part, [&](std::string_view piece) { reader.feed(piece, false); }, required);
  // The empty last piece makes expat check that the document is complete; a part cut off in the
  // middle, or one with no element at all, is refused here.
  if (found) reader.feed({}, true);
  return found;
}

// ---- Positions and numbers ----

bool cell_position(std::string_view ref, int64_t& col, int64_t& row) {
  size_t p = 0;
  col = 0;
  while (p < ref.size() && std::isalpha(static_cast<unsigned char>(ref[p]))) {
    // Letters count in base 26 with digits from 1 to 26, without a zero: "AB" is 1, then 1 * 26 +
    // 2 = 28.
    col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[p])) - 'A' + 1);
    // Up to three letters pass; a fourth ends the attempt. On a false return col and row may hold
    // partial values.
    if (++p > 3) return false;
  }
  // Both halves are needed: "12" has no letters and "AB" no digits.
  if (p == 0 || p == ref.size()) return false;
  row = 0;
  for (; p < ref.size(); ++p) {
    if (!std::isdigit(static_cast<unsigned char>(ref[p]))) return false;
    row = row * 10 + (ref[p] - '0');
    // Tested after each digit, so a long run of digits cannot overflow.
    if (row > 10000000) return false;
  }
  return row >= 1;
}

namespace {

// Reads unsigned decimal digits only, so "-1" fails. Twelve digits at most cannot overflow 64
// bits. Empty or overlong text leaves v untouched, which lets callers ignore the result and keep
// their default for a missing attribute; "12a" fails too but leaves 12 in v.
bool read_long(std::string_view text, int64_t& v) {
  text = trim_blanks_view(text);
  if (text.empty() || text.size() > 12) return false;
  v = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

double read_double(std::string_view text) {
  const std::string s(trim_blanks_view(text));
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Text that does not start with a number, and infinities or NaN, count as zero, so callers
  // always get a finite value.
  return end == s.c_str() || !std::isfinite(v) ? 0.0 : v;
}

}  // namespace

// ---- Number formats ----

NumberLook read_format_code(std::string_view code) {
  // known stays false until the whole code has been accepted. An early return may leave other
  // flags set, so they mean nothing unless known is true.
  NumberLook look;
  if (ascii_upper(code) == "GENERAL" || code.empty()) {
    look.known = true;
    return look;
  }
  // The sections, split at ";" outside quotes and escapes.
  std::vector<std::string> sections(1);
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // Quoted runs and escaped characters are copied whole, with their quotes or backslash, so that
    // a ";" inside them starts no section and the scan below still recognises them as literal
    // text.
    if (c == '"') {
      const size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) return look;
      sections.back() += code.substr(i, close - i + 1);
      i = close;
    } else if (c == '\\' && i + 1 < code.size()) {
      sections.back() += code.substr(i, 2);
      ++i;
    } else if (c == ';') {
      sections.emplace_back();
    } else {
      sections.back() += c;
    }
  }
  if (sections.size() > 4) return look;
  // Only the first section, for positive numbers, is read sign by sign. The second and third are
  // consulted at the end for parentheses and a blank zero.
  const std::string& pos = sections[0];
  bool digits = false, point = false;
  int decimals = 0;
  for (size_t i = 0; i < pos.size(); ++i) {
    const char c = pos[i];
    if (c == '"' || c == '\\') {
      const size_t close = c == '"' ? pos.find('"', i + 1) : i + 1;
      // A literal may add a dollar or percent sign, or harmless spacing and signs; any other text,
      // such as "kg", makes the format unknown. A quoted percent sign is accepted because it only
      // displays the sign and does not scale the number.
      const std::string_view lit =
          std::string_view(pos).substr(i + 1, c == '"' ? close - i - 1 : 1);
      for (const char l : lit) {
        if (l == '$')
          look.dollar = true;
        else if (l == '%')
          look.percent = true;
        else if (l != ' ' && l != '(' && l != ')' && l != '-')
          return look;
      }
      i = close;
    } else if (c == '0' || c == '#' || c == '?') {
      digits = true;
      if (point) ++decimals;
    } else if (c == '.') {
      point = true;
    } else if (c == ',') {
      if (digits && !point) look.commas = true;
    } else if (c == '$') {
      look.dollar = true;
    } else if (c == '_') {
      ++i;  // the width of the next character
    } else if (c == '[') {
      const size_t close = pos.find(']', i);
      if (close == std::string::npos) return look;
      const std::string inner = pos.substr(i + 1, close - i - 1);
      // "[$$-409]" is a currency tag whose symbol is the dollar. The colours red and black are
      // dropped without effect.
      if (inner.rfind("$$", 0) == 0)
        look.dollar = true;
      else if (!inner.empty() && inner[0] != '$' && ascii_upper(inner) != "RED" &&
               ascii_upper(inner) != "BLACK")
        return look;  // conditions and elapsed times have no equal
      i = close;
    } else if (c == '%') {
      return look;  // a percentage that multiplies by 100 has no equal
    } else if (c == '(' || c == ')' || c == ' ' || c == '-' || c == '+') {
      // Plain characters around the number.
    } else {
      return look;  // dates, times, exponents, texts
    }
  }
  if (!digits || decimals > 12) return look;
  look.decimals = static_cast<int16_t>(decimals);
  // For "0.00;(0.00);" the sections are "0.00", "(0.00)" and an empty third one, which gives two
  // decimals, parentheses for negatives and a blank zero.
  if (sections.size() >= 2 && sections[1].find('(') != std::string::npos) look.parens = true;
  if (sections.size() >= 3 && sections[2].empty()) look.zero_blank = true;
  look.known = true;
  return look;
}

std::string format_code(const NumberLook& look, char open, char close) {
  // The general form, 14, ends up here; the other fields of the look are then not expressed.
  if (look.decimals < 0 || look.decimals > 12) return "General";
  // The system drops the zero before the point (0.5 shows as .50) but
  // shows a lone zero with no decimals.
  std::string digits =
      look.decimals == 0
          ? (look.commas ? "#,##0" : "0")
          : (look.commas ? "#,###." : "#.") + std::string(static_cast<size_t>(look.decimals), '0');
  // The signs are written as quoted literals. An unquoted percent sign would make the spreadsheet
  // multiply the value by 100.
  std::string pos = (look.dollar ? "\"$\"" : "") + digits + (look.percent ? "\"%\"" : "");
  // A double quote cannot stand inside quotes, so it is escaped with a backslash instead.
  auto quoted = [](char c) {
    return c == '"' ? std::string("\\\"") : "\"" + std::string(1, c) + "\"";
  };
  std::string code;
  if (look.parens) {
    // "_" followed by a character leaves a gap of that character's width, so positives line up
    // with negatives that end in the closing sign. With no decimals and "(" and ")" the result is
    // 0_);"("0")".
    code = pos + "_" + std::string(1, close == '"' ? ')' : close) + ";" + quoted(open) + pos +
           quoted(close);
  } else {
    code = pos;
    // The zero section is the third, so the negative one has to be spelled out first: "0" becomes
    // "0;-0;" once the final ";" is added.
    if (look.zero_blank) code += ";-" + pos;
  }
  if (look.zero_blank) code += ";";
  return code;
}

// ---- Styles ----

namespace {

// Codes for format ids that a file may use without declaring them. Ids 5 and 6 lead to the same
// look, as the colour stands in the negative section, which is searched only for "(".
std::string builtin_format(int64_t id) {
  switch (id) {
    case 0:
      return "General";
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "$#,##0_);($#,##0)";
    case 6:
      return "$#,##0_);[Red]($#,##0)";
    case 7:
      return "$#,##0.00_);($#,##0.00)";
    case 8:
      return "$#,##0.00_);[Red]($#,##0.00)";
    case 37:
      return "#,##0_);(#,##0)";
    case 38:
      return "#,##0_);[Red](#,##0)";
    case 39:
      return "#,##0.00_);(#,##0.00)";
    case 40:
      return "#,##0.00_);[Red](#,##0.00)";
    default:
      return "?";  // dates, times, percentages, fractions
  }
}

}  // namespace

std::vector<CellLook> read_styles(Archive& archive, std::string_view part) {
  std::map<int64_t, std::string> codes;
  std::vector<CellLook> looks;
  bool in_xfs = false;
  XmlReader xml;
  xml.on_start = [&](std::string_view name, XmlReader::Attrs a) {
    if (name == "numFmt") {
      int64_t id = 0;
      // Definitions have to be stored before the cell formats that refer to them, since the part
      // is read in one pass. The cap bounds the memory a file can claim.
      if (read_long(XmlReader::attr(a, "numFmtId"), id) && codes.size() < 4096)
        codes[id] = std::string(XmlReader::attr(a, "formatCode"));
    } else if (name == "cellXfs") {
      // The styles part also lists "xf" elements for named styles. Counting those would shift the
      // indexes, because a cell's style number is a position within cellXfs alone.
      in_xfs = true;
    } else if (name == "xf" && in_xfs) {
      if (looks.size() >= 65536) return;
      CellLook look;
      int64_t id = 0;
      read_long(XmlReader::attr(a, "numFmtId"), id);
      const auto found = codes.find(id);
      look.number = read_format_code(found != codes.end() ? found->second : builtin_format(id));
      looks.push_back(look);
    } else if (name == "alignment" && in_xfs && !looks.empty()) {
      // The alignment element is nested in its "xf", so it belongs to the look added last.
      const std::string_view h = XmlReader::attr(a, "horizontal");
      looks.back().justify = h == "center" ? 1 : h == "right" ? 2 : h == "left" ? 3 : 0;
    }
  };
  xml.on_end = [&](std::string_view name) {
    if (name == "cellXfs") in_xfs = false;
  };
  if (!part.empty()) read_part(archive, part, xml, false);
  return looks;
}

// ---- Shared strings ----

namespace {

// The 16-bit unit of an escape _xHHHH_ at `at`, or -1 when none stands there.
int escaped_unit(std::string_view text, size_t at) {
  // An escape is exactly seven characters long. A position past the end fails the first test, so
  // callers may probe ahead without checking.
  if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
    return -1;
  int unit = 0;
  for (size_t i = at + 2; i < at + 6; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                             : -1;
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

}  // namespace

std::string escape_cell_text(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 7);
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the underscore is replaced and the rest follows unchanged: "_x0041_" becomes
    // "_x005F_x0041_". Each position is tested on its own because the closing underscore of one
    // escape can open the next.
    if (escaped_unit(text, i) >= 0)
      out += "_x005F_";
    else
      out.push_back(text[i]);
  }
  return out;
}

std::string unescape_cell_text(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const int unit = escaped_unit(text, i);
    // The -1 for no escape also takes this branch, and like NUL it fails the test for a positive
    // unit, so a single character is copied below.
    if (unit < 0xD800 || unit > 0xDFFF) {
      if (unit > 0) {
        append_utf8(out, static_cast<char32_t>(unit));
        i += 7;
        continue;
      }
    } else if (unit <= 0xDBFF) {
      // A high half needs its low half directly after it. For _xD83D__xDE00_ the sum is 0x10000 +
      // 0xF400 + 0x200 = 0x1F600.
      const int low = escaped_unit(text, i + 7);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
        i += 14;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::vector<std::string> read_shared_strings(Archive& archive, std::string_view part) {
  std::vector<std::string> strings;
  int in_t = 0, in_phonetic = 0;
  bool in_si = false;
  XmlReader xml;
  xml.on_start = [&](std::string_view name, XmlReader::Attrs) {
    if (name == "si") {
      in_si = true;
      if (static_cast<int64_t>(strings.size()) >= archive.limits().shared_strings)
        refuse(kTooLarge);
      // Cells refer to strings by position, so an entry is added even for an item without text.
      strings.emplace_back();
    } else if (name == "rPh") {
      // Phonetic guides carry "t" elements of their own, which must not be mixed into the visible
      // text.
      ++in_phonetic;
    } else if (name == "t") {
      ++in_t;
    }
  };
  xml.on_end = [&](std::string_view name) {
    if (name == "si")
      in_si = false;
    else if (name == "rPh")
      --in_phonetic;
    else if (name == "t")
      --in_t;
  };
  // Text is appended, as an item may consist of several formatted runs and expat may split even
  // one run over several calls.
  xml.on_text = [&](std::string_view text) {
    // A cell holds at most a few hundred characters; longer texts are cut
    // here so the table stays small.
    if (in_si && in_t > 0 && in_phonetic == 0 && strings.back().size() < 1024)
      strings.back() += text.substr(0, 1024 - strings.back().size());
  };
  if (!part.empty()) read_part(archive, part, xml, false);
  return strings;
}

// ---- Workbook ----

namespace {

// A relationship target relative to the folder "xl/", or absolute.
std::string part_path(std::string_view target) {
  // "/xl/styles.xml" becomes "xl/styles.xml", and "worksheets/sheet1.xml" becomes
  // "xl/worksheets/sheet1.xml"; archive names have no leading slash.
  if (!target.empty() && target[0] == '/') return std::string(target.substr(1));
  std::string t(target);
  while (t.rfind("./", 0) == 0) t.erase(0, 2);
  return "xl/" + t;
}

}  // namespace

WorkbookParts read_workbook(Archive& archive) {
  WorkbookParts parts;
  std::map<std::string, std::string> targets;
  XmlReader rels;
  rels.on_start = [&](std::string_view name, XmlReader::Attrs a) {
    if (name != "Relationship" || targets.size() >= 10000) return;
    const std::string_view type = XmlReader::attr(a, "Type");
    const std::string target = part_path(XmlReader::attr(a, "Target"));
    targets[std::string(XmlReader::attr(a, "Id"))] = target;
    // Only the tail of the type is compared, because the namespace in front of it differs between
    // the variants of the format.
    if (type.size() >= 14 && type.substr(type.size() - 14) == "/sharedStrings")
      parts.shared_strings = target;
    if (type.size() >= 7 && type.substr(type.size() - 7) == "/styles") parts.styles = target;
  };
  read_part(archive, "xl/_rels/workbook.xml.rels", rels, true);
  std::vector<std::string> ids;
  XmlReader book;
  book.on_start = [&](std::string_view name, XmlReader::Attrs a) {
    if (name != "sheet" || ids.size() >= 10000) return;
    parts.names.emplace_back(XmlReader::attr(a, "name"));
    // This is the relationship id, "r:id" with its prefix removed; the separate "sheetId"
    // attribute does not match.
    ids.emplace_back(XmlReader::attr(a, "id"));
  };
  read_part(archive, "xl/workbook.xml", book, true);
  for (const std::string& id : ids) {
    const auto t = targets.find(id);
    // An id without a relationship gets an empty part name, so that names and sheets keep the same
    // length and order.
    parts.sheets.push_back(t == targets.end() ? std::string() : t->second);
  }
  if (parts.sheets.empty()) refuse(kNotWorkbook);
  return parts;
}

// ---- Worksheet ----

void read_sheet(Archive& archive, std::string_view part, SheetLayout& layout,
                const std::function<bool(const RawCell&)>& cell) {
  RawCell c;
  // The running position, needed because the "r" attributes are optional. After a cell "C5", one
  // without a reference is taken as column 4 of row 5.
  int64_t row = 0, col = 0;
  enum class Text { none, value, formula, inline_text } text = Text::none;
  bool in_cell = false, in_is = false;
  int in_phonetic = 0;
  XmlReader xml;
  xml.on_start = [&](std::string_view name, XmlReader::Attrs a) {
    if (name == "row") {
      int64_t r = 0;
      row = read_long(XmlReader::attr(a, "r"), r) ? r : row + 1;
      col = 0;
    } else if (name == "c") {
      c = RawCell();
      in_cell = true;
      int64_t cc = 0, rr = 0;
      const std::string_view ref = XmlReader::attr(a, "r");
      if (!ref.empty() && cell_position(ref, cc, rr)) {
        col = cc;
        row = rr;
      } else {
        ++col;
      }
      c.col = col;
      c.row = row;
      c.type = std::string(XmlReader::attr(a, "t"));
      read_long(XmlReader::attr(a, "s"), c.style);
    } else if (!in_cell) {
      if (name == "col") {
        int64_t lo = 0, hi = 0;
        if (!read_long(XmlReader::attr(a, "min"), lo) || !read_long(XmlReader::attr(a, "max"), hi))
          return;
        const std::string_view hidden = XmlReader::attr(a, "hidden");
        const bool is_hidden = hidden == "1" || hidden == "true";
        const std::string_view w = XmlReader::attr(a, "width");
        if (w.empty() && !is_hidden) return;
        const double width = is_hidden ? 0.0 : read_double(w);
        // One element can cover a huge range, so the loop ends at column 255 whatever "max" says,
        // and a "min" of 0 is raised to 1.
        for (int64_t k = std::max<int64_t>(lo, 1); k <= hi && k <= 255; ++k)
          layout.widths[k] = width;
      } else if (name == "pane") {
        const std::string_view state = XmlReader::attr(a, "state");
        // Only frozen panes count in columns and rows; the split values of other panes are
        // distances.
        if (state == "frozen" || state == "frozenSplit") {
          auto count = [&](std::string_view attr_name) {
            // Clamped before the cast, since converting a double outside the integer's range is
            // undefined.
            return static_cast<int64_t>(
                std::clamp(read_double(XmlReader::attr(a, attr_name)), 0.0, 1e7));
          };
          layout.frozen_cols = count("xSplit");
          layout.frozen_rows = count("ySplit");
        }
      }
    } else if (name == "v") {
      text = Text::value;
    } else if (name == "f") {
      text = Text::formula;
      // Recorded apart from the text, because a cell that shares a formula may carry only the
      // index and leave the element empty.
      c.has_formula = true;
      c.formula_type = std::string(XmlReader::attr(a, "t"));
      int64_t si = 0;
      if (read_long(XmlReader::attr(a, "si"), si)) c.shared_index = si;
    } else if (name == "is") {
      in_is = true;
    } else if (name == "rPh") {
      ++in_phonetic;
    } else if (name == "t" && in_is) {
      text = Text::inline_text;
    }
  };
  xml.on_end = [&](std::string_view name) {
    if (name == "c" && in_cell) {
      in_cell = false;
      // The cell is handed over at its end tag, when value, formula and style are all present. The
      // callback gets a reference to c, which the next cell overwrites.
      if (!cell(c)) xml.stop();
    } else if (name == "v" || name == "f" || name == "t") {
      text = Text::none;
    } else if (name == "is") {
      in_is = false;
    } else if (name == "rPh") {
      --in_phonetic;
    }
  };
  xml.on_text = [&](std::string_view s) {
    std::string* into = text == Text::value                             ? &c.value
                        : text == Text::formula                         ? &c.formula
                        : text == Text::inline_text && in_phonetic == 0 ? &c.inline_text
                                                                        : nullptr;
    // Each of the three texts stops growing at 8192 bytes; the surplus is dropped without a
    // refusal.
    if (into != nullptr && into->size() < 8192) into->append(s.substr(0, 8192 - into->size()));
  };
  archive.stream(
      part,
      [&](std::string_view piece) {
        // Streaming goes on after the callback has stopped the reader: the remaining pieces are
        // ignored as XML but still count against the limits, and damage in them still refuses the
        // part.
        if (!xml.stopped()) xml.feed(piece, false);
      },
      true);
  if (!xml.stopped()) xml.feed({}, true);
}

}  // namespace mox::xlsx
