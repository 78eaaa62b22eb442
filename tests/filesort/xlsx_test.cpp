// Workbook (.XLSX) files: the formula translation both ways, a save and
// load of a worksheet, workbooks written by hand the way other programs
// write them, files that are no workbook or are hostile, and the Load and
// Save dialogues with the extension XLSX.
#include "filesort/xlsx.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "console/screen.h"
#include "exchange_fixture.h"
#include "filesort/xlsx_formula.h"
#include "filesort/xlsx_library.h"
#include "filesort/xlsx_parts.h"
#include "formula/formula.h"
#include "harness/zip_of.h"
#include "platform/filesystem.h"
#include "shared/trap.h"
#include "shared/utf8.h"

namespace mox::test {
namespace {

using Parts = ZipParts;

// The main namespace goes on the workbook, worksheet, sst and styleSheet elements. The
// relationships one serves twice: as the r: prefix in the workbook part and, with "/worksheet",
// "/sharedStrings" or "/styles" added, as the Type of a relationship.
constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kRel[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook of worksheets (name, sheetData and what follows it), with
// shared strings and styles when given.
std::string workbook(const std::vector<std::pair<std::string, std::string>>& sheets,
                     const std::string& shared = "", const std::string& styles = "") {
  // Two texts grow side by side, the sheet list and the relationships. A sheet is found by
  // matching the r:id of the one with the Id of the other, so both must get the same number for
  // the same sheet.
  std::string book =
      std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\"><sheets>";
  std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  Parts parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    // Numbering starts at 1: sheets[0] becomes sheetId 1, rId1 and worksheets/sheet1.xml. XlsxTest
    // reads that last name back as a literal path in some tests.
    const std::string n = std::to_string(i + 1);
    book += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRel +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    // A part given with its own prolog stands as it is.
    const bool whole = sheets[i].second.rfind("<?", 0) == 0 || sheets[i].second.rfind("<!", 0) == 0;
    // Worksheets are added before the other parts, so the first sheet is the first entry of the
    // archive. The damaged-part case below computes a byte offset from that order.
    parts.push_back({"xl/worksheets/sheet" + n + ".xml",
                     whole ? sheets[i].second
                           : std::string("<worksheet xmlns=\"") + kMain + "\">" + sheets[i].second +
                                 "</worksheet>"});
  }
  // Without shared strings neither the part nor its relationship is written, so a test that leaves
  // them out gets a workbook that does not mention them. The ids rS and rY cannot meet an rId with
  // a number.
  if (!shared.empty()) {
    rels += std::string("<Relationship Id=\"rS\" Type=\"") + kRel +
            "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts.push_back(
        {"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMain + "\">" + shared + "</sst>"});
  }
  if (!styles.empty()) {
    rels +=
        std::string("<Relationship Id=\"rY\" Type=\"") + kRel + "/styles\" Target=\"styles.xml\"/>";
    parts.push_back({"xl/styles.xml", std::string("<styleSheet xmlns=\"") + kMain + "\">" + styles +
                                          "</styleSheet>"});
  }
  // These two come last because their texts are complete only after the loop and the optional
  // parts have added to them.
  parts.push_back({"xl/workbook.xml", book + "</sheets></workbook>"});
  parts.push_back({"xl/_rels/workbook.xml.rels", rels + "</Relationships>"});
  return zip_of(parts);
}

// Fixture for the workbook tests. The formula helpers go through the real encoder and parser, the
// load helpers through the real loader, and the results are read back from the state in t.st.
// Helpers give "-" or "" where there is no result, so that tables can compare plain strings.
class XlsxTest : public ExchangeTest {
 protected:
  // The workbook text of this system's formula `text`, or "-" when it has
  // none.
  std::string to_workbook(const std::string& text) {
    // The text takes the same path as a typed formula: ENCODE rewrites work_text in place, PARSER
    // turns the encoded text into code, and the translation starts from that code, not from the
    // text. A parse error is reported but does not stop the test.
    State& st = t.st;
    st.work_text = text;
    ENCODE(st);
    const std::string encoded = st.work_text;
    std::string code;
    PARSER(st, encoded, code);
    EXPECT_EQ(st.formula_error, 0) << text;
    return xlsx::formula_to_workbook(code).value_or("-");
  }
  // This system's text of a workbook formula, or "-"; the text must be one
  // the parser takes.
  std::string from_workbook(const std::string& text, xlsx::Placement at = {}, int dc = 0,
                            int dr = 0) {
    // A refused translation ends here with "-". Otherwise the text is run through ENCODE and
    // PARSER for their verdict alone; the code they produce is dropped and the text itself is
    // returned for comparison.
    const auto own = xlsx::formula_from_workbook(text, at, dc, dr);
    if (!own) return "-";
    State& st = t.st;
    st.work_text = *own;
    ENCODE(st);
    const std::string encoded = st.work_text;
    std::string code;
    PARSER(st, encoded, code);
    EXPECT_EQ(st.formula_error, 0) << text << " gave " << *own;
    return *own;
  }

  // A block is first column, first row, last column, last row. The default therefore starts at A1
  // and reaches column 255 and row 32767, the far corner of the worksheet. Sheet 0 is the first
  // one in the workbook.
  xlsx::LoadReport load(const std::string& name, ExchangeBlock block = {1, 1, 255, 32767, true},
                        int sheet = 0, xlsx::Limits limits = {}) {
    return xlsx::load_workbook(t.st, name, sheet, block, limits);
  }
  // The refusal message of loading `bytes`, or "" when it loads.
  std::string refusal(const std::string& bytes, xlsx::Limits limits = {}) {
    // The worksheet is cleared before the load, so a caller can look at a cell afterwards and know
    // that any content came from this file. Only Refused is caught: another exception, such as a
    // Trap, fails the test instead of passing as a refusal.
    t.write_file("BAD.XLSX", bytes);
    ZAP(t.st);
    try {
      load("BAD.XLSX", {1, 1, 255, 32767, true}, 0, limits);
    } catch (const xlsx::Refused& r) {
      return r.message;
    }
    return "";
  }
  // The format of a cell as one string: decimals, then the five switches commas, dollar, percent,
  // parentheses and zero-as-blank as single digits, then justification. "0,02020,1" is 0 decimals,
  // dollar 2, parentheses 2, the other switches 0, justification 1.
  std::string look(int16_t col, int16_t row) {
    RETRIEVE(t.st, col, row);
    const State& st = t.st;
    return std::to_string(st.cell_decimals) + "," + std::to_string(st.cell_commas) +
           std::to_string(st.cell_dollar) + std::to_string(st.cell_percent) +
           std::to_string(st.cell_parens) + std::to_string(st.cell_zero_blank) + "," +
           std::to_string(st.cell_justify);
  }
};

TEST_F(XlsxTest, FormulasTranslateBothWays) {
  // Each row holds a formula of this system, its workbook text and what that text gives on the way
  // back. Some rows lose their first spelling: 50%B1 asks what percentage 50 is of B1 and is
  // written 50*100/B1, which stays that way. IF without ELSE gets an explicit 0, and LOOKUP's
  // offset becomes a second range, one column to the right by default.
  struct Case {
    const char* own;
    const char* theirs;
    const char* back;  // nullptr: the formula comes back as written
  } cases[] = {
      {"A1+B2*3", "A1+B2*3", nullptr},
      {"(A1+B2)*3", "(A1+B2)*3", nullptr},
      {"A1-(B1-C1)", "A1-(B1-C1)", nullptr},
      {"2^3^2", "(2^3)^2", nullptr},
      // A leading minus binds weaker than the power here, stronger there.
      {"-2^2", "-(2^2)", nullptr},
      {"(-2)^2", "-2^2", nullptr},
      {"-A1*B1", "-(A1*B1)", nullptr},
      {"A1*(-B1)", "A1*-B1", nullptr},
      {"50%B1", "50*100/B1", "50*100/B1"},
      {".5*A1+1E20", "0.5*A1+1E+20", "0.5*A1+1E+20"},
      {"A1 MOD 3+1", "(ROUND(A1,0)-ROUND(3,0)*TRUNC(ROUND(A1,0)/ROUND(3,0)))+1", nullptr},
      // Truth values are 1 and 0 here: a comparison standing as a value
      // is turned into a number there.
      {"A1>=2", "IF(A1>=2,1,0)", nullptr},
      {"(A1=1)+(B1<>2)", "(A1=1)+(B1<>2)", nullptr},
      {"(A1=1)=(B1=2)", "IF(IF(A1=1,1,0)=IF(B1=2,1,0),1,0)", "A1=1=(B1=2)"},
      {"NOT A1=5", "IF(NOT(A1=5),1,0)", nullptr},
      {"A1>0 AND B1<2 OR C1", "IF(OR(AND(A1>0,B1<2),C1),1,0)", nullptr},
      {"IF A1>0 THEN 2 ELSE 3+4", "IF(A1>0,2,3+4)", "IF(A1>0,2,3+4)"},
      {"IF A1 THEN B1>1", "IF(A1,IF(B1>1,1,0),0)", "IF(A1,B1>1,0)"},
      {"1+IF(A1,2,3)", "1+IF(A1,2,3)", "1+(IF(A1,2,3))"},
      {"ABS(A1)+ATN(1)+COS(0)+EXP(1)", "ABS(A1)+ATAN(1)+COS(0)+EXP(1)", nullptr},
      {"FIX(A1)+INT(A1)+LOG(A1)+SGN(A1)", "TRUNC(A1)+INT(A1)+LN(A1)+SIGN(A1)", nullptr},
      {"SIN(A1)*SQR(A2)/TAN(A3)", "SIN(A1)*SQRT(A2)/TAN(A3)", nullptr},
      {"SUM(A1:B3)+MIN(A1:A3)-MAX(A1.A3)", "SUM(A1:B3)+MIN(A1:A3)-MAX(A1:A3)",
       "SUM(A1:B3)+MIN(A1:A3)-MAX(A1:A3)"},
      {"COUNT(A1:A3)/AVERAGE(A1:A3)", "COUNT(A1:A3)/AVERAGE(A1:A3)", nullptr},
      {"STDEV(A1:A8)", "STDEVP(A1:A8)", nullptr},
      {"NPV(0.1,A1:A2)", "NPV(0.1,A1:A2)", nullptr},
      {"LOOKUP(5,A1:A3)", "LOOKUP(5,A1:A3,B1:B3)", "LOOKUP(5,A1:A3,1)"},
      {"LOOKUP(A9,A1:C1,2)", "LOOKUP(A9,A1:C1,A3:C3)", nullptr},
      {"ROUND(A1,2)", "ROUND(A1,2)", nullptr},
      {"RANDOM", "RAND()", nullptr},
      // The financial functions as the expressions they compute.
      {"PAYMENT(1000,0.01,12)", "1000*0.01/(1-(1+0.01)^-12)+0.004",
       "1000*0.01/(1-(1+0.01)^(-12))+0.004"},
      {"PRINCIPAL(100,0.01,12)", "100*(1-(1+0.01)^-12)/0.01", "100*(1-(1+0.01)^(-12))/0.01"},
      {"TERM(1000,100,0.01)", "LN(1-1000*0.01/100)/LN(1/(1+0.01))",
       "LOG(1-1000*0.01/100)/LOG(1/(1+0.01))"},
  };
  // The way back starts from the expected workbook text, not from what to_workbook returned, so a
  // failure in one direction does not hide or cause one in the other.
  for (const Case& c : cases) {
    EXPECT_EQ(to_workbook(c.own), c.theirs) << c.own;
    EXPECT_EQ(from_workbook(c.theirs), c.back != nullptr ? c.back : c.own) << c.theirs;
  }
}

TEST_F(XlsxTest, FormulasWithoutAnEqualGiveNoText) {
  // RATE is found by halving to a tolerance; a print directive, a place
  // count or an offset that is not a constant have no equal.
  for (const char* own : {"RATE(1000,100,12)", "NOPRINT", "ROUND(A1,B1)", "LOOKUP(5,A1:A3,B1)",
                          "LOOKUP(5,A1:A3,1E20)"})
    EXPECT_EQ(to_workbook(own), "-") << own;
  // Forms this system has no counterpart for: texts, other worksheets, whole columns, names,
  // arrays, functions it lacks, several arguments to SUM, a negative place count. IV is column
  // 256, one past the last, and row 40000 is past 32767. The last rows are broken or reversed
  // formulas, which must be refused too and not be half translated.
  for (const char* theirs :
       {"\"a\"&\"b\"", "Sheet2!A1", "'My sheet'!A1", "A:A", "SUM(A1,B1)", "PI()", "MyName", "{1,2}",
        "IV1", "A40000", "SUM(A1:B2 B1:C3)", "ROUND(A1,-1)", "VLOOKUP(1,A1:B3,2,FALSE)", "#REF!+1",
        "A1+", "(A1", "SUM(B2:A1)"})
    EXPECT_EQ(from_workbook(theirs), "-") << theirs;
  // More nesting than any formula of this system holds.
  EXPECT_EQ(from_workbook(std::string(5000, '(') + "1" + std::string(5000, ')')), "-");
}

// The placement gives the shift in columns and rows, then the last column and row a reference may
// reach; dc and dr are the distance from the first cell of a shared formula. With dc 1 and dr 2,
// A1 becomes B3, $B$1 stays B1, B$2 moves by column to C2 and $C3 by row to C5. The $ signs are
// dropped in this system's text.
TEST_F(XlsxTest, LoadedFormulasMoveWithTheirCell) {
  // A shared formula is written once for a range: the other cells move its
  // relative references by their distance from the first.
  EXPECT_EQ(from_workbook("A1*$B$1+B$2+$C3", {}, 1, 2), "B3*B1+C2+C5");
  // A load starting at C2 moves every reference.
  EXPECT_EQ(from_workbook("SUM(A1:B2)", {2, 1, 255, 32767}), "SUM(C2:D3)");
  // H is column 8; moved by 1 it would be column 9, past the limit of 8, so the whole formula is
  // refused.
  EXPECT_EQ(from_workbook("H1+1", {1, 0, 8, 8}), "-");
  // Moved one column to the left, A1 would land in column 0, which does not exist.
  EXPECT_EQ(from_workbook("A1", {-1, 0, 8, 8}), "-");
}

// Eight cells in row 1, a cell format, column widths and a title row are saved, wiped and loaded
// again. The cells are picked so that each takes another route through the file: extended
// characters, full-length numbers, a formula with an equal, one without, two with an error value,
// and a text that needs escaping.
TEST_F(XlsxTest, SavedWorksheetLoadsBack) {
  State& st = t.st;
  put_text(1, 1, "Caf\x82 \x8e\x9c");
  put_number(2, 1, "12345678901234");
  put_number(3, 1, "-0.1234567890123");
  // The value given has 17 digits and shows as 12345678901234 after the load, that is, rounded to
  // 14 digits.
  put_formula(4, 1, "B1+C1", num("12345678901233.877"));
  // RATE has no workbook equal, so this cell is the one counted in formulas_as_values and comes
  // back as the number .0292 without a formula.
  put_formula(5, 1, "RATE(1000,100,12)", num("0.0292"));
  put_formula(6, 1, "A1", Decimal::error_marker());
  put_formula(7, 1, "B1/0", Decimal::error_marker());
  put_text(8, 1, "a\x02\x1f_x0041_");
  // RETRIEVE brings B1 into the cell_ fields, the settings are changed there, and UPDATE stores
  // the cell again. pack_format_words has to come after the last change and before UPDATE, or the
  // packed form would still hold the old settings.
  RETRIEVE(st, 2, 1);
  st.cell_dollar = 2;
  st.cell_parens = 2;
  st.cell_decimals = 0;
  st.cell_justify = 1;
  pack_format_words(st);
  UPDATE(st, 2, 1);
  // One wide column and one of width 0, with column B between them left as it was; its width is
  // kept in width_b for the comparison at the end.
  st.col_width[1] = 20;
  st.col_width[3] = 0;
  const int16_t width_b = st.col_width[2];
  // Row 1 is made a fixed title. The fields belong together: the scrolling part starts at row 2,
  // one row is taken by titles, and the window has one row less.
  st.title_row1 = 1;
  st.first_free_row = 2;
  st.title_rows = 1;
  st.window_rows = static_cast<int16_t>(st.window_rows - 1);
  const xlsx::SaveReport saved = xlsx::save_workbook(st, "T.XLSX", {1, 1, 8, 1, true});
  // B1/0 and A1 hold error values too, but both have an equal in a workbook and are saved as
  // formulas, so the count stays at 1.
  EXPECT_EQ(saved.formulas_as_values, 1);
  EXPECT_EQ(xlsx::save_summary(saved), "1 formula has no equal in a workbook: saved as its value.");

  // The widths and the titles are reset as well as the cells. What the checks below find of column
  // widths 20 and 0 and of the title row must then come from the file.
  ZAP(st);
  st.input_buf = "B";
  CLRTITLE(st);
  st.col_width.fill(9);
  const xlsx::LoadReport r = load("T.XLSX");
  EXPECT_EQ(r.cells, 8);
  EXPECT_EQ(show(1, 1), "T:Caf\x82 \x8e\x9c");
  EXPECT_EQ(show(2, 1), "N:12345678901234= 12345678901234");
  // Decimals 0, dollar 2, parentheses 2 and justification 1, as set on B1 before the save.
  EXPECT_EQ(look(2, 1), "0,02020,1");
  EXPECT_EQ(show(3, 1), "N:-.1234567890123=-.1234567890123");
  EXPECT_EQ(show(4, 1), "F:B1+C1= 12345678901234");
  EXPECT_EQ(show(5, 1), "N:.0292= .0292");
  // A formula showing another cell's text keeps its formula; an error
  // value comes back as the formula that gives it.
  EXPECT_EQ(show(6, 1), "F:A1=" + Decimal::error_marker().to_text());
  EXPECT_EQ(show(7, 1), "F:B1/0=" + Decimal::error_marker().to_text());
  // Control characters, which the file holds escaped, come back as they
  // were, and so does a text that looks like such an escape.
  EXPECT_EQ(show(8, 1), "T:a\x02\x1f_x0041_");
  EXPECT_EQ(st.col_width[1], 20);
  EXPECT_EQ(st.col_width[2], width_b);
  EXPECT_EQ(st.col_width[3], 0);
  EXPECT_EQ(st.title_row1, 1);
  EXPECT_EQ(st.first_free_row, 2);
  EXPECT_EQ(st.title_rows, 1);
}

TEST_F(XlsxTest, NumbersAreWrittenInTheirShortestText) {
  // Values that tempt a writer into long texts: 0.1 has no exact binary form, several use all 14
  // digits, and two need an exponent.
  const char* values[] = {"0.1",   "9.9999999999999", "12345678901234",   "-0.0000012345678901234",
                          "1D+40", "3.3333333333333", "0.30000000000001", "1D-60"};
  // After the loop col is 9, one past the last number. The saved range thus includes an empty
  // column, which must not add a cell to the file.
  int16_t col = 1;
  for (const char* v : values) put_number(col++, 1, v);
  xlsx::save_workbook(t.st, "N.XLSX", {1, 1, col, 1, true});
  // The file is read at the level below load_workbook, because the test is about the characters in
  // the file and a loaded Decimal no longer shows them.
  xlsx::Archive archive(xlsx::library(nullptr), t.dir() + "/N.XLSX", xlsx::Limits{});
  xlsx::SheetLayout layout;
  std::vector<std::string> written;
  xlsx::read_sheet(archive, "xl/worksheets/sheet1.xml", layout, [&](const xlsx::RawCell& c) {
    written.push_back(c.value);
    return true;
  });
  // An assertion that stops the test, since the loop below uses the index of a written cell to
  // look up its value.
  ASSERT_EQ(written.size(), std::size(values));
  for (size_t i = 0; i < written.size(); ++i) {
    const Decimal d = num(values[i]);
    // Short must not mean inexact: the text has to parse to the very Decimal that was saved. The
    // length may exceed this system's own text by two characters at most, which a 17-digit form
    // such as 0.10000000000000001 would break.
    EXPECT_EQ(Decimal::parse(written[i]), d) << values[i] << " written as " << written[i];
    EXPECT_LE(written[i].size(), xlsx::number_text(d.to_text()).size() + 2)
        << values[i] << " written as " << written[i];
  }
  EXPECT_EQ(written[0], "0.1");
  EXPECT_EQ(written[2], "12345678901234");
}

// One workbook with many habits of other writers: rich text, inline strings, cells without a
// reference, styles by index, shared formulas, missing values, and cells that cannot be loaded.
// Each is checked on the cell it lands in, then in the counts and the summary of the report.
TEST_F(XlsxTest, PartsAsOtherProgramsWriteThem) {
  // Strings are addressed by position from 0. The runs of the second are joined and its phonetic
  // part (rPh) is skipped, giving "rich text". In the fourth, _x005F_ stands for an underscore, so
  // _x005F_x0041_ yields the literal _x0041_ and not "A"; _x0000_ and _xZZ are left as they are.
  const std::string shared =
      "<si><t>plain</t></si>"
      "<si><r><t>rich </t></r><r><rPr><b/></rPr><t>text</t></r><rPh><t>skip</t></rPh></si>"
      "<si><t>\xe2\x82\xac \xc3\xa9</t></si>"
      // Characters XML cannot hold, and an underscore before "x", escaped.
      "<si><t>a_x0002_b _x005F_x0041_ _x00e9_ _xD83D__xDE00_ _x0000_ _xZZ</t></si>";
  // The s attribute of a cell counts the xf entries of cellXfs from 0, so s="1" means format 164.
  // The xf inside cellStyleXfs must not be counted; if it were, every index would be off by one.
  const std::string styles =
      "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/>"
      "<numFmt numFmtId=\"165\" "
      "formatCode=\"&quot;$&quot;#,##0.00_);\\(&quot;$&quot;#,##0.00\\)\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"yyyy-mm-dd\"/></numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"3\"/></cellStyleXfs>"
      "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
      "<xf numFmtId=\"166\"/><xf numFmtId=\"4\"><alignment horizontal=\"right\"/></xf></cellXfs>";
  // The fifth cell of row 1 has no r attribute and takes the column after D1, so it loads into E1.
  // D1 asks for string 7 of a table of four. G2 has a style but no value, and D3 and F3 are
  // formulas without a stored value.
  const std::string data =
      "<cols><col min=\"2\" max=\"3\" width=\"15.7109375\" customWidth=\"1\"/>"
      "<col min=\"4\" max=\"4\" hidden=\"1\"/></cols>"
      "<sheetData><row r=\"1\">"
      "<c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
      "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>7</v></c>"
      "<c t=\"inlineStr\"><is><t>next\nline</t></is></c><c r=\"F1\" t=\"s\"><v>3</v></c></row>"
      "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" s=\"1\"><v>0.1234</v></c>"
      "<c r=\"C2\" s=\"2\"><v>-5</v></c><c r=\"D2\" s=\"3\"><v>45352</v></c>"
      "<c r=\"E2\" s=\"4\"><v>1e400</v></c><c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c>"
      "<c r=\"G2\" s=\"4\"/></row>"
      "<row r=\"3\"><c r=\"A3\"><f t=\"shared\" ref=\"A3:C3\" si=\"0\">A2*2</f><v>2</v></c>"
      "<c r=\"B3\"><f t=\"shared\" si=\"0\"/><v>0.2468</v></c>"
      "<c r=\"C3\" t=\"str\"><f>A1&amp;B1</f><v>plainrich text</v></c>"
      "<c r=\"D3\"><f>D2+1</f></c><c r=\"E3\"><f>5</f></c><c r=\"F3\"><f>-2^2</f></c></row>"
      "<row r=\"40000\"><c r=\"A40000\"><v>1</v></c></row></sheetData>";
  t.write_file("P.XLSX", workbook({{"One", data}}, shared, styles));
  State& st = t.st;
  const xlsx::LoadReport r = load("P.XLSX");
  EXPECT_EQ(show(1, 1), "T:plain");
  EXPECT_EQ(show(2, 1), "T:rich text");
  // The euro sign has no place in the character set used here and becomes "?", while the accented
  // letter maps to 0x82.
  EXPECT_EQ(show(3, 1), "T:? \x82");
  // A line break inside a cell text is loaded as a space.
  EXPECT_EQ(show(5, 1), "T:next line");
  EXPECT_EQ(show(6, 1),
            "T:a\x02"
            "b _x0041_ \x82 ? _x0000_ _xZZ");
  // A workbook truth value becomes the number 1, in keeping with truth values being 1 and 0 here.
  EXPECT_EQ(show(1, 2), "N:1= 1");
  EXPECT_EQ(show(2, 2), "N:.1234= .1234");
  // The format 0.000 gives 3 decimals and commas 1, an explicit no, where 0 would leave the choice
  // to the worksheet's own setting.
  EXPECT_EQ(look(2, 2), "3,10000,0");
  // Two decimals and separators come back as -1 and 0, the "not set" codes, so the cell follows
  // the worksheet's settings; dollar and parentheses are set to 2, yes.
  EXPECT_EQ(look(3, 2), "-1,02020,0");
  EXPECT_EQ(show(4, 2), "N:45352= 45352");
  EXPECT_EQ(look(4, 2), "14,10000,0");  // a date shows as its serial number
  EXPECT_EQ(show(6, 2), "T:#DIV/0!");
  EXPECT_EQ(show(1, 3), "F:A2*2= 2");
  // B3 carries just the index of the shared formula. Its text comes from A3, moved by one column:
  // A2*2 becomes B2*2.
  EXPECT_EQ(show(2, 3), "F:B2*2= .2468");
  // Joining texts with & has no equal here, so the stored result is loaded as a text.
  EXPECT_EQ(show(3, 3), "T:plainrich text");
  EXPECT_EQ(show(4, 3), "F:D2+1=" + Decimal::error_marker().to_text());
  // A formula that is a lone number is a number cell.
  EXPECT_EQ(show(5, 3), "N:5= 5");
  EXPECT_EQ(show(6, 3), "F:(-2)^2=" + Decimal::error_marker().to_text());
  // The value is 1 although two cells, D3 and F3, came without a result and hold the error marker.
  EXPECT_EQ(st.recompute_errors, 1);
  // A width of 15.7109375 is loaded as 15, and the one col element applies to both columns from
  // min to max. A hidden column gets width 0.
  EXPECT_EQ(st.col_width[2], 15);
  EXPECT_EQ(st.col_width[3], 15);
  EXPECT_EQ(st.col_width[4], 0);
  // The cell in row 40000, past the last row 32767.
  EXPECT_EQ(r.outside, 1);
  EXPECT_EQ(r.unreadable, 2);  // the string 7 and the number 1e400
  EXPECT_EQ(r.formulas_as_values, 1);
  // The euro sign in C1 and the surrogate pair in F1, which counts as one character. The summary
  // below has no line for them.
  EXPECT_EQ(r.counts.missing_chars, 2);
  EXPECT_EQ(
      xlsx::load_summary(r),
      (std::vector<std::string>{"1 cell lies beyond the worksheet: not loaded.",
                                "2 cells could not be read: not loaded.",
                                "1 formula has no equal here: loaded as its value or text."}));
}

TEST_F(XlsxTest, LoadIntoABlockMovesCellsAndFormulas) {
  put_number(1, 1, "1");
  put_number(2, 1, "2");
  put_formula(1, 2, "A1+B1", num("3"));
  put_number(2, 2, "4");
  xlsx::save_workbook(t.st, "B.XLSX", {1, 1, 2, 2, true});
  ZAP(t.st);
  put_text(1, 1, "sentinel");
  // Start at C3, but only the block C3:D3 is loaded.
  const xlsx::LoadReport r = load("B.XLSX", {3, 3, 4, 3, true});
  EXPECT_EQ(show(1, 1), "T:sentinel");
  EXPECT_EQ(show(3, 3), "N:1= 1");
  EXPECT_EQ(show(4, 3), "N:2= 2");
  EXPECT_EQ(show(3, 4), "");
  EXPECT_EQ(r.outside, 2);
  ZAP(t.st);
  // The same start with the block open to the far corner: the formula saved in A2 arrives in C4,
  // and its references move with it, A1+B1 to C3+D3.
  load("B.XLSX", {3, 3, 255, 32767, true});
  EXPECT_EQ(show(3, 4), "F:C3+D3= 3");
}

TEST_F(XlsxTest, FilesThatAreNoWorkbookAreRefused) {
  const std::string sheet = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
  const std::string good = workbook({{"S", sheet}});
  std::string corrupt = good;
  // The first part's deflated data, changed: its check sum fails.
  // (The local header of 30 bytes and the part's name come first.)
  const size_t data = 30 + std::string("xl/worksheets/sheet1.xml").size();
  // The name has 24 characters, so the data starts at byte 54 and bytes 56 and 57 are changed.
  // Sizes and directory stay intact: the archive still opens as a workbook and the fault shows up
  // when the part is read, hence kDamaged and not kNotWorkbook.
  corrupt[data + 2] = static_cast<char>(corrupt[data + 2] ^ 0x55);
  corrupt[data + 3] = static_cast<char>(corrupt[data + 3] ^ 0x55);
  // Starts with "<?", so workbook() stores it without wrapping it in a worksheet element. The
  // expansion would be tiny, eight times "lol"; the file is refused for declaring entities,
  // whatever their size.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
      "<sheetData><row><c><is><t>&lol2;</t></is></c></row></sheetData>";
  // Kept unwrapped as well, because of the leading "<!". The refusal is the same as for an entity
  // defined inside the file.
  const std::string external =
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><sheetData>&e;</sheetData>";
  // In the "expands too far" row the part holds 3 MiB of blanks, which deflate to very little,
  // against 1 MiB (1 << 20) in the second limit. In "too many entries" the first limit is 2, while
  // the good workbook has at least three parts. The last row shows that the file the others are
  // derived from does load.
  struct Case {
    std::string what, bytes, message;
    xlsx::Limits limits;
  } cases[] = {
      {"text", "MOX-TAB 3.0\r\n", std::string(xlsx::kNotWorkbook), {}},
      {"empty", "", std::string(xlsx::kNotWorkbook), {}},
      {"truncated", good.substr(0, good.size() / 2), std::string(xlsx::kNotWorkbook), {}},
      {"zip of other files",
       zip_of({{"readme.txt", "hello"}}),
       std::string(xlsx::kNotWorkbook),
       {}},
      {"damaged part", corrupt, std::string(xlsx::kDamaged), {}},
      {"broken XML", workbook({{"S", "<sheetData><row>"}}), std::string(xlsx::kDamaged), {}},
      {"nested entities", workbook({{"S", laughs}}), std::string(xlsx::kEntities), {}},
      {"external entity", workbook({{"S", external}}), std::string(xlsx::kEntities), {}},
      {"expands too far",
       workbook({{"S", "<sheetData>" + std::string(3 << 20, ' ') + "</sheetData>"}}),
       std::string(xlsx::kTooLarge),
       {10000, 1 << 20, 1 << 30, 1000}},
      {"too many entries", good, std::string(xlsx::kNotWorkbook), {2, 1 << 20, 1 << 30, 1000}},
      {"well formed", good, "", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(refusal(c.bytes, c.limits), c.message) << c.what;
    // A refusal must leave the worksheet as empty as refusal() made it, even if the fault appears
    // late in the file.
    if (!c.message.empty()) {
      EXPECT_EQ(show(1, 1), "") << c.what << ": nothing loaded";
    }
  }
}

TEST_F(XlsxTest, AFailedSaveKeepsThePreviousFile) {
  put_number(1, 1, "5");
  t.write_file("K.XLSX", "previous");
  // The platform holds a plain pointer to this local object, so the pointer is taken back before
  // the test ends.
  pc::FaultyFileSystem faulty;
  t.platform.fs = &faulty;
  struct Case {
    // The steps that can fail when a file is written beside the old one and then renamed over it,
    // in that order. Whichever fails, the old content must still be readable under its name.
    pc::FaultyFileSystem::Op op;
    int error;
  } cases[] = {{pc::FaultyFileSystem::Op::create, ENOSPC},
               {pc::FaultyFileSystem::Op::write, ENOSPC},
               {pc::FaultyFileSystem::Op::fsync, EIO},
               {pc::FaultyFileSystem::Op::rename, EIO}};
  for (const Case& c : cases) {
    faulty.clear();
    // The first call of this kind fails. clear() comes first so that the fault of the round before
    // is not still armed.
    faulty.fail(c.op, 1, c.error);
    EXPECT_THROW(xlsx::save_workbook(t.st, "K.XLSX", {1, 1, 1, 1, true}), Trap)
        << static_cast<int>(c.op);
    EXPECT_EQ(t.read_file("K.XLSX"), "previous") << static_cast<int>(c.op);
  }
  faulty.clear();
  // With the last argument true the file that is replaced is kept as K.BAK.
  xlsx::save_workbook(t.st, "K.XLSX", {1, 1, 1, 1, true}, true);
  EXPECT_EQ(t.read_file("K.BAK"), "previous");
  // Zip archives begin with the letters PK.
  EXPECT_EQ(t.read_file("K.XLSX").substr(0, 2), "PK");
  t.platform.fs = nullptr;
}

TEST_F(XlsxTest, SaveDialogueAsksForTheRangeOnly) {
  put_number(1, 1, "5");
  put_formula(2, 1, "RATE(1000,100,12)", num("0.0292"));
  // Keys are queued before the dialogue runs, in the order in which it will ask for them.
  t.type(kEnter);  // ALL
  t.type(kEnter);  // the summary of the formula saved as its value
  ExchangeEnd end{};
  ASSERT_TRUE(run_save(ExchangeKind::workbook, "D.XLSX", &end));
  EXPECT_EQ(end, ExchangeEnd::done);
  EXPECT_TRUE(t.has_file("D.XLSX"));
  // The row or column order that DIF asks for does not apply to a workbook, and its parameter
  // stays empty.
  EXPECT_EQ(t.st.cmd_params[4], "");
  ZAP(t.st);
  load("D.XLSX");
  EXPECT_EQ(show(1, 1), "N:5= 5");
  EXPECT_EQ(show(2, 1), "N:.0292= .0292");
}

TEST_F(XlsxTest, LoadDialogueAsksWhichWorksheet) {
  const std::string one = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
  const std::string two = "<sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData>";
  t.write_file("W.XLSX", workbook({{"First", one}, {"Second", two}}));
  t.type(kEnter);  // from A1
  // The field already offers a name, so it is cleared before typing. The lower-case "second" must
  // find the worksheet "Second".
  t.type(kClear).type("second").type(kEnter);
  ExchangeEnd end{};
  ASSERT_TRUE(run_load(ExchangeKind::workbook, "W.XLSX", &end));
  EXPECT_EQ(end, ExchangeEnd::done);
  EXPECT_EQ(show(1, 1), "N:2= 2");
  EXPECT_EQ(t.st.sheet_file, "W.XLSX");

  // A file that is no workbook goes back to the file name with a message.
  t.write_file("X.XLSX", "not a workbook");
  // run_load returns true for a refused file as well; how the dialogue ended is told by end. No
  // keys are queued, since the refusal comes before any question.
  ASSERT_TRUE(run_load(ExchangeKind::workbook, "X.XLSX", &end));
  EXPECT_EQ(end, ExchangeEnd::back_to_name);
  EXPECT_EQ(t.st.msg_text, "*" + std::string(xlsx::kNotWorkbook));
}

TEST_F(XlsxTest, WithoutTheLibrariesWorkbooksAreRefusedAndTheRestWorks) {
  put_number(1, 1, "5");
  t.write_file("W.XLSX", workbook({{"One",
                                    "<sheetData><row r=\"1\"><c r=\"B1\"><v>7</v></c>"
                                    "</row></sheetData>"}}));
  pc::MissingLibraries missing;
  t.platform.libs = &missing;
  // Just the start of the message is compared, as the rest depends on which library is named.
  const std::string refused = "*Workbook files need lib";
  ExchangeEnd end{};
  // No keys are queued: the missing library has to be noticed before the dialogue asks for a
  // range, and no file may be left behind.
  ASSERT_TRUE(run_save(ExchangeKind::workbook, "D.XLSX", &end));
  EXPECT_EQ(end, ExchangeEnd::back_to_name);
  EXPECT_EQ(t.st.msg_text.substr(0, refused.size()), refused);
  EXPECT_FALSE(t.has_file("D.XLSX"));
  ASSERT_TRUE(run_load(ExchangeKind::workbook, "W.XLSX", &end));
  EXPECT_EQ(end, ExchangeEnd::back_to_name);
  EXPECT_EQ(t.st.msg_text.substr(0, refused.size()), refused);
  EXPECT_EQ(show(2, 1), "");
  // The other forms need no library.
  t.type(kEnter).type(kEnter);  // ALL, by rows
  ASSERT_TRUE(run_save(ExchangeKind::dif, "D.DIF", &end));
  EXPECT_EQ(end, ExchangeEnd::done);
  EXPECT_TRUE(t.has_file("D.DIF"));
  // A refusal is not kept: with the libraries there the workbook loads.
  t.platform.libs = nullptr;
  load("W.XLSX");
  EXPECT_EQ(show(2, 1), "N:7= 7");
}

TEST_F(XlsxTest, SaveAndLoadCommandsTakeTheExtension) {
  put_number(1, 1, "1.5");
  put_formula(2, 1, "A1*2", num("3"));
  // The name, Enter to confirm it, and Enter to accept the offered range.
  t.type("T.XLSX").type(kEnter).type(kEnter);
  t.st.key_code = 'S';
  // Here the command runs as a whole program, not just the dialogue. It takes the command from
  // key_code, S to save and L to load, and hands over to MOXTAB2 when it is done.
  t.run("MOXTAB4");
  EXPECT_EQ(t.started().back(), "MOXTAB2");
  EXPECT_EQ(t.read_file("T.XLSX").substr(0, 2), "PK");
  ZAP(t.st);
  // Loaded from C3: the formula moves with its cells.
  t.type("T.XLSX").type(kEnter).type(kClear).type("C3").type(kEnter);
  t.st.key_code = 'L';
  t.run("MOXTAB4");
  EXPECT_EQ(t.started().back(), "MOXTAB2");
  EXPECT_EQ(show(3, 3), "N:1.5= 1.5");
  // A1*2 was moved by two columns and two rows to C3*2, and the value 3 is the saved result.
  EXPECT_EQ(show(4, 3), "F:C3*2= 3");
  EXPECT_EQ(t.st.sheet_file, "T.XLSX");
}

TEST_F(XlsxTest, TheExtensionChoosesTheWorkbook) {
  ExchangeKind kind{};
  // Upper, lower and mixed case, and a name with a drive and a directory in front, both for
  // loading and for saving.
  for (const char* name : {"A.XLSX", "a.xlsx", "B:DIR/X.XlSx"}) {
    for (const bool loading : {true, false}) {
      ASSERT_TRUE(exchange_kind_for(name, loading, kind)) << name;
      EXPECT_EQ(kind, ExchangeKind::workbook) << name;
    }
  }
  // The match is on the whole extension: XLS, the first three letters of it, is not taken.
  EXPECT_FALSE(exchange_kind_for("A.XLS", true, kind));
}

}  // namespace
}  // namespace mox::test
