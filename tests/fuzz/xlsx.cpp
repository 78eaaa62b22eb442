// Random bytes for the workbook reader: as the whole file, and as the XML
// of a worksheet part (and its string table) inside a well-formed archive,
// so that the XML and the formula translation are reached, not only the
// zip reader. Loaded into the block B2:G7 of a small worksheet in both
// storage forms: nothing may crash, hang or read out of bounds, no cell may
// land outside the block, and the file stays as it was. The bytes are also
// translated as one workbook formula.
#include "filesort/xlsx.h"

#include "exchange_world.h"
#include "filesort/xlsx_formula.h"
#include "harness/zip_of.h"

namespace {

std::string archive_around(std::string_view sheet, std::string_view strings) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return mox::zip_of({
      {"xl/workbook.xml", "<workbook xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"S\" r:id=\"a\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"a\" Type=\"" + rel +
           "/worksheet\" Target=\"s.xml\"/><Relationship Id=\"b\" Type=\"" + rel +
           "/sharedStrings\" Target=\"t.xml\"/></Relationships>"},
      {"xl/s.xml", std::string(sheet)},
      {"xl/t.xml", std::string(strings)},
  });
}

void load_file(mox::fuzz::World& w, const std::string& bytes) {
  w.write("FZ.XLSX", bytes);
  for (int16_t keep = 0; keep <= 1; ++keep) {
    w.fresh(keep);
    try {
      mox::xlsx::load_workbook(w.st, "T:FZ.XLSX", 0, mox::fuzz::kRows,
                               {100, 1 << 20, 4 << 20, 10000});
    } catch (const mox::xlsx::Refused&) {
    } catch (const mox::Trap& trap) {
      if (trap.code != mox::err::overflow) abort();
    }
    w.check(mox::fuzz::kRows);
  }
  if (w.read("FZ.XLSX") != bytes) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mox::fuzz::World w;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  mox::xlsx::formula_from_workbook(bytes, {1, 1, 8, 8});
  if (size > 0 && data[0] == 'P') {
    load_file(w, std::string(bytes));
  } else {
    const size_t half = bytes.find('\x01');
    load_file(w, archive_around(bytes.substr(0, half),
                                half == std::string_view::npos ? "" : bytes.substr(half + 1)));
  }
  return 0;
}
