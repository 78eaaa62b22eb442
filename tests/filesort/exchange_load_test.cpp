// Loading DIF and mail-merge files into a block: positions, directions,
// what each line or field becomes, where a load stops, and the end of Load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixture.h"

namespace mox::test {
namespace {

class ExchangeLoadTest : public ExchangeTest {
 protected:
  // A DIF file with the given data lines between the header and "-1,0",
  // "EOD"; the first record's "-1,0" and "BOT" come with the header.
  static std::string dif(const std::vector<std::string>& data) {
    std::vector<std::string> lines = {"TABLE", "0,1",  "\"\"", "VECTORS", "0,2",  "\"\"", "TUPLES",
                                      "0,2",   "\"\"", "DATA", "0,0",     "\"\"", "-1,0", "BOT"};
    lines.insert(lines.end(), data.begin(), data.end());
    lines.push_back("-1,0");
    lines.push_back("EOD");
    return crlf(lines);
  }
  // The whole worksheet, from A1 on, as a block by rows or by columns.
  static ExchangeBlock from(int16_t col, int16_t row, bool by_rows = true) {
    return {col, row, 255, 32767, by_rows};
  }
};

TEST_F(ExchangeLoadTest, DifRoundTripByRowsGivesValuesAndTexts) {
  put_number(1, 1, "12.5");
  put_text(2, 1, "Say \"hi\"");
  put_formula(3, 1, "A1*2", num("25"));
  put_formula(1, 2, "1/0", Decimal::error_marker());
  put_number(3, 2, "-3");
  put_text(2, 2, "x");
  write_block_as(ExchangeKind::dif, {1, 1, 3, 2, true});
  ZAP(t.st);
  EXPECT_EQ(read_block_as(ExchangeKind::dif, "T.DIF", from(1, 1)), LoadEnd::finished);
  const std::vector<std::vector<std::string>> expected = {
      {"N:12.5= 12.5", "T:Say \"hi\"", "N:25= 25"},
      {"T:ERROR", "T:x", "N:-3=-3"},
  };
  for (int16_t r = 1; r <= 2; ++r)
    for (int16_t c = 1; c <= 3; ++c) EXPECT_EQ(show(c, r), expected[r - 1][c - 1]) << c << "," << r;
  EXPECT_EQ(cells_stored(), 6);
}

TEST_F(ExchangeLoadTest, DifWrittenByRowsLoadedByColumnsIsTransposed) {
  put_number(1, 1, "1");
  put_number(2, 1, "2");
  put_number(3, 1, "3");
  put_text(1, 2, "a");
  put_text(2, 2, "b");
  put_text(3, 2, "c");
  write_block_as(ExchangeKind::dif, {1, 1, 3, 2, true});
  ZAP(t.st);
  read_block_as(ExchangeKind::dif, "T.DIF", from(2, 3, false));
  EXPECT_EQ(show(2, 3), "N:1= 1");
  EXPECT_EQ(show(2, 4), "N:2= 2");
  EXPECT_EQ(show(2, 5), "N:3= 3");
  EXPECT_EQ(show(3, 3), "T:a");
  EXPECT_EQ(show(3, 4), "T:b");
  EXPECT_EQ(show(3, 5), "T:c");
  EXPECT_EQ(cells_stored(), 6);
}

TEST_F(ExchangeLoadTest, DifLinesAndWhatTheyStore) {
  struct Case {
    std::vector<std::string> data;
    std::vector<std::string> a1_b1_a2;  // what A1, B1 and A2 hold afterwards
  } cases[] = {
      // A value indicator other than NA or ERROR is not used; the text is the
      // standard form.
      {{"0,1.50", "X"}, {"N:1.5= 1.5", "was B1", "was A2"}},
      {{"0,-0.25", "V", "0,1E3", "V"}, {"N:-.25=-.25", "N:1000= 1000", "was A2"}},
      {{"0,", "V"}, {"N:0= 0", "was B1", "was A2"}},
      // Exponents with either letter; the cell text has "E".
      {{"0,1.5e+20", "V", "0,2.5D-3", "V"}, {"N:1.5E+20= 1.5D+20", "N:.0025= .0025", "was A2"}},
      // A number beyond the range of numbers is the error value.
      {{"0,1E999", "V", "0,-9E99", "V"}, {"N:1E999=-1D-15", "N:-9E99=-1D-15", "was A2"}},
      // So are the value indicators of a cell without a value.
      {{"0,0", "NA", "0,0", "ERROR"}, {"N:NA=-1D-15", "N:ERROR=-1D-15", "was A2"}},
      // Strings lose one quote at each end where present, and a doubled
      // quote inside is one.
      {{"1,0", "\"abc\""}, {"T:abc", "was B1", "was A2"}},
      {{"1,0", "abc"}, {"T:abc", "was B1", "was A2"}},
      {{"1,0", "\"a\"b\""}, {"T:a\"b", "was B1", "was A2"}},
      {{"1,0", "\"\"\"\""}, {"T:\"", "was B1", "was A2"}},
      {{"1,0", "\"He said \"\"yes\"\"\""}, {"T:He said \"yes\"", "was B1", "was A2"}},
      // A string that goes on over lines, as other programs write a text of
      // several lines: one cell, each line end a blank, and the fields
      // after it in their places.
      {{"1,0", "\"Main St 1", "Berlin\"", "0,5", "V"}, {"T:Main St 1 Berlin", "N:5= 5", "was A2"}},
      {{"1,0", "\"a", "", "say \"\"hi\"\"\"", "1,0", "\"x\""},
       {"T:a  say \"hi\"", "T:x", "was A2"}},
      {{"1,0", "\"", "b\"", "0,5", "V"}, {"T: b", "N:5= 5", "was A2"}},
      // The error value as this system writes it, and as it wrote it before.
      {{"1,0", "\"ERROR\"", "1,0", "ERROR"}, {"T:ERROR", "T:ERROR", "was A2"}},
      // An empty string stores nothing but takes its position.
      {{"1,0", "\"\"", "0,7", "V"}, {"was A1", "N:7= 7", "was A2"}},
      // Types other than -1, 0 and 1 take a position and store nothing.
      {{"2,5", "V", "0,7", "V"}, {"was A1", "N:7= 7", "was A2"}},
      {{"x,5", "V", "0,7", "V"}, {"was A1", "N:7= 7", "was A2"}},
      {{"99999999999999999999,5", "V", "0,7", "V"}, {"was A1", "N:7= 7", "was A2"}},
      // BOT starts the next record at the first field; other special items
      // are ignored.
      {{"0,1", "V", "-1,0", "BOT", "0,2", "V"}, {"N:1= 1", "was B1", "N:2= 2"}},
      {{"-1,0", "NOTE", "0,1", "V"}, {"N:1= 1", "was B1", "was A2"}},
      {{"-5,0", "BOT", "0,2", "V"}, {"was A1", "was B1", "N:2= 2"}},
      // EOD ends the data even when more lines follow.
      {{"0,1", "V", "-1,0", "EOD", "0,2", "V"}, {"N:1= 1", "was B1", "was A2"}},
      // A number line whose text line is missing at the end of the file.
      {{"0,4"}, {"N:4= 4", "was B1", "was A2"}},
  };
  for (const Case& c : cases) {
    ZAP(t.st);
    put_text(1, 1, "was A1");
    put_text(2, 1, "was B1");
    put_text(1, 2, "was A2");
    std::string file = dif(c.data);
    if (c.data.size() == 1) file = file.substr(0, file.find("0,4\r\n") + 5);
    t.write_file("T.DIF", file);
    read_block_as(ExchangeKind::dif, "T.DIF", from(1, 1));
    const std::string at = c.data.front() + " " + (c.data.size() > 1 ? c.data[1] : "");
    EXPECT_EQ(show(1, 1), c.a1_b1_a2[0].rfind("was", 0) == 0 ? "T:" + c.a1_b1_a2[0] : c.a1_b1_a2[0])
        << at;
    EXPECT_EQ(show(2, 1), c.a1_b1_a2[1].rfind("was", 0) == 0 ? "T:" + c.a1_b1_a2[1] : c.a1_b1_a2[1])
        << at;
    EXPECT_EQ(show(1, 2), c.a1_b1_a2[2].rfind("was", 0) == 0 ? "T:" + c.a1_b1_a2[2] : c.a1_b1_a2[2])
        << at;
  }
}

TEST_F(ExchangeLoadTest, DifWithoutDataOrWithEodFirstReadsNothing) {
  for (const std::string& file :
       {crlf({"TABLE", "0,1", "\"\"", "EOD", "DATA", "0,0", "\"\"", "-1,0", "BOT", "0,1", "V"}),
        crlf({"TABLE", "0,1", "\"\""}), std::string(),
        crlf({"data", "0,0", "\"\"", "-1,0", "BOT", "0,1", "V"}), crlf({"DATA", "0,0", "\"\""})}) {
    ZAP(t.st);
    t.write_file("T.DIF", file);
    t.st.sheet_file = "OTHER";
    EXPECT_EQ(read_block_as(ExchangeKind::dif, "T.DIF", from(1, 1)), LoadEnd::finished);
    EXPECT_EQ(cells_stored(), 0);
    EXPECT_EQ(t.st.sheet_file, "T.DIF");
  }
}

TEST_F(ExchangeLoadTest, FieldsAndRecordsBeyondTheBlockAreDropped) {
  t.write_file("T.DIF", dif({"0,1", "V", "0,2", "V", "0,3", "V", "-1,0", "BOT", "0,4", "V", "0,5",
                             "V", "0,6", "V", "-1,0", "BOT", "0,7", "V"}));
  read_block_as(ExchangeKind::dif, "T.DIF", {2, 2, 3, 3, true});
  EXPECT_EQ(show(2, 2), "N:1= 1");
  EXPECT_EQ(show(3, 2), "N:2= 2");
  EXPECT_EQ(show(2, 3), "N:4= 4");
  EXPECT_EQ(show(3, 3), "N:5= 5");
  EXPECT_EQ(cells_stored(), 4);
  ZAP(t.st);
  t.write_file("T.WS", crlf({"1,2,3", "4,5,6", "7,8,9"}));
  read_block_as(ExchangeKind::mailmerge, "T.WS", {2, 2, 3, 3, false});
  EXPECT_EQ(show(2, 2), "N:1= 1");
  EXPECT_EQ(show(2, 3), "N:2= 2");
  EXPECT_EQ(show(3, 2), "N:4= 4");
  EXPECT_EQ(show(3, 3), "N:5= 5");
  EXPECT_EQ(cells_stored(), 4);
}

TEST_F(ExchangeLoadTest, SingleCellStartFillsAsFarAsTheWorksheetGoes) {
  // Columns past max_cols and rows past max_rows have no cell to go to.
  t.write_file("T.WS", crlf({"1,2,3", "4,5,6", "7,8,9"}));
  t.type(kClear).type("BK255").type(kEnter).type(kEnter);
  ASSERT_TRUE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.st.max_cols, 64);
  EXPECT_EQ(t.st.max_rows, 256);
  EXPECT_EQ(show(63, 255), "N:1= 1");
  EXPECT_EQ(show(64, 255), "N:2= 2");
  EXPECT_EQ(show(63, 256), "N:4= 4");
  EXPECT_EQ(show(64, 256), "N:5= 5");
  EXPECT_EQ(cells_stored(), 4);
  EXPECT_EQ(t.st.cmd_params[3], "BK255");
}

TEST_F(ExchangeLoadTest, EndOfLoadThroughTheDialogue) {
  put_text(1, 1, "kept");
  t.st.sheet_changed = 0;
  t.st.left_col = 3;
  t.st.border_drawn = 1;
  t.st.redraw_pending = 0;
  t.st.recompute_errors = 0;
  t.write_file("T.DIF", dif({"1,0", "\"\"", "0,5", "V"}));
  t.type(kEnter).type(",");
  ExchangeEnd end = ExchangeEnd::restart;
  ASSERT_TRUE(run_load(ExchangeKind::dif, "T.DIF", &end));
  EXPECT_EQ(end, ExchangeEnd::done);
  EXPECT_EQ(t.st.cmd_params[4], "Row");
  EXPECT_EQ(show(1, 1), "T:kept");
  EXPECT_EQ(show(2, 1), "N:5= 5");
  EXPECT_EQ(t.st.sheet_changed, 0);
  EXPECT_EQ(t.st.left_col, 0);
  EXPECT_EQ(t.st.border_drawn, 0);
  EXPECT_EQ(t.st.redraw_pending, 1);
  EXPECT_EQ(t.st.recompute_errors, 0);
  EXPECT_EQ(t.st.sheet_file, "T.DIF");
}

TEST_F(ExchangeLoadTest, LoadedCellsLoseTheirFormatAndNumbersGetTheirCode) {
  put_text(1, 1, "old");
  RETRIEVE(t.st, 1, 1);
  t.st.cell_justify = 3;
  t.st.cell_decimals = 4;
  pack_format_words(t.st);
  UPDATE(t.st, 1, 1);
  t.write_file("T.DIF", dif({"0,2.5", "V"}));
  read_block_as(ExchangeKind::dif, "T.DIF", from(1, 1));
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_type, 2);
  EXPECT_EQ(t.st.cell_fmt_word1, 0);
  EXPECT_EQ(t.st.cell_fmt_word2, 0);
  EXPECT_FALSE(t.st.cell_code.empty());
  EXPECT_EQ(t.st.cell_value, num("2.5"));
  // In the compact form numbers keep only their text.
  t.st.keep_values = 0;
  t.write_file("T.DIF", dif({"0,3.5", "V"}));
  read_block_as(ExchangeKind::dif, "T.DIF", from(1, 1));
  RETRIEVE(t.st, 1, 1);
  EXPECT_TRUE(t.st.cell_code.empty());
  EXPECT_EQ(t.st.cell_value, num("3.5"));
}

TEST_F(ExchangeLoadTest, MailMergeFieldsAndWhatTheyStore) {
  struct Case {
    const char* line;
    std::vector<std::string> a1_to_d1;  // "" means the cell was emptied; "=" unchanged
  } cases[] = {
      {"1,2,3,4", {"N:1= 1", "N:2= 2", "N:3= 3", "N:4= 4"}},
      // Quoted texts as they stand, blanks and commas included; a doubled
      // quote is one.
      {"\"a\",\" b \",\"c, d\"", {"T:a", "T: b ", "T:c, d", "="}},
      {"\"He said \"\"yes\"\"\",\"\"\"\"\"\",1", {"T:He said \"yes\"", "T:\"\"", "N:1= 1", "="}},
      // Two double quotes clear the cell; an empty unquoted field leaves it.
      {"\"\",,x", {"", "=", "T:x", "="}},
      {",,,5", {"=", "=", "=", "N:5= 5"}},
      {"   ,5", {"=", "N:5= 5", "=", "="}},
      // An unquoted field is a number only when it is one as a whole
      // (blanks aside), and a text as written otherwise: never a formula.
      {"A1+B1,42,hello,-7", {"T:A1+B1", "N:42= 42", "T:hello", "N:-7=-7"}},
      {"2*3, 1.50 ,SUM(A1:A3),(1", {"T:2*3", "N:1.5= 1.5", "T:SUM(A1:A3)", "T:(1"}},
      {"2004-03-05,555-1234,12345-6789, lead",
       {"T:2004-03-05", "T:555-1234", "T:12345-6789", "T: lead"}},
      {"1e5,+2.5E-3,1.5D+20,1E",
       {"N:100000= 100000", "N:.0025= .0025", "N:1.5E+20= 1.5D+20", "T:1E"}},
      // No closing quote: the rest of the line is the text.
      {"1,\"open, \"\"text", {"N:1= 1", "T:open, \"text", "=", "="}},
      // Blanks before an opening quote are dropped.
      {"1, \"a, b\",  \"\",x", {"N:1= 1", "T:a, b", "", "T:x"}},
      // What follows a closing quote up to the next comma is dropped.
      {"\"a\"b,c", {"T:a", "T:c", "=", "="}},
      // A trailing comma takes no further field.
      {"1,", {"N:1= 1", "=", "=", "="}},
      // An empty line is a record with nothing stored.
      {"", {"=", "=", "=", "="}},
      // A number beyond the range of numbers is the error value.
      {"1E99,5", {"N:1E99=-1D-15", "N:5= 5", "=", "="}},
  };
  for (const Case& c : cases) {
    ZAP(t.st);
    for (int16_t col = 1; col <= 4; ++col) put_text(col, 1, "old");
    t.write_file("T.WS", crlf({c.line}));
    read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1));
    for (int16_t col = 1; col <= 4; ++col) {
      const std::string& want = c.a1_to_d1[col - 1];
      EXPECT_EQ(show(col, 1), want == "=" ? "T:old" : want) << c.line << " column " << col;
    }
  }
}

TEST_F(ExchangeLoadTest, MailMergeTextWithAQuoteComesBackWithABlank) {
  put_text(1, 1, "He said \"no\"");
  put_number(2, 1, "0.5");
  write_block_as(ExchangeKind::mailmerge, {1, 1, 2, 1, true});
  ZAP(t.st);
  read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1));
  EXPECT_EQ(show(1, 1), "T:He said  no ");
  EXPECT_EQ(show(2, 1), "N:.5= .5");
}

TEST_F(ExchangeLoadTest, MailMergeRecordsByRowsAndByColumns) {
  t.write_file("T.WS", crlf({"1,2", "3", "", "4"}));
  read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1));
  EXPECT_EQ(show(1, 1), "N:1= 1");
  EXPECT_EQ(show(2, 1), "N:2= 2");
  EXPECT_EQ(show(1, 2), "N:3= 3");
  EXPECT_EQ(show(1, 4), "N:4= 4");
  EXPECT_EQ(cells_stored(), 4);
  ZAP(t.st);
  t.write_file("T.WS", "1,2\n3");  // line feeds alone, no ending on the last line
  read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1, false));
  EXPECT_EQ(show(1, 1), "N:1= 1");
  EXPECT_EQ(show(1, 2), "N:2= 2");
  EXPECT_EQ(show(2, 1), "N:3= 3");
}

TEST_F(ExchangeLoadTest, MailMergeQuotedTextOverSeveralLinesIsOneCell) {
  // Other programs write a text of several lines inside its quotes; the
  // record goes on after it, and the next record keeps its own row.
  t.write_file("T.WS", "\"Main St 1\r\nBerlin\",5\r\n\"a\nb\nc\",\"\"\"x\"\"\r\ny\"\r\n7\r\n");
  read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1));
  EXPECT_EQ(show(1, 1), "T:Main St 1 Berlin");
  EXPECT_EQ(show(2, 1), "N:5= 5");
  EXPECT_EQ(show(1, 2), "T:a b c");
  EXPECT_EQ(show(2, 2), "T:\"x\" y");
  EXPECT_EQ(show(1, 3), "N:7= 7");
  EXPECT_EQ(cells_stored(), 5);
}

TEST_F(ExchangeLoadTest, EscapeOrCtrlCStopsTheLoad) {
  t.write_file("T.WS", crlf({"1", "2"}));
  t.write_file("T.DIF", dif({"0,1", "V", "-1,0", "BOT", "0,2", "V"}));
  for (const char* name : {"T.WS", "T.DIF"}) {
    const ExchangeKind kind = name[2] == 'W' ? ExchangeKind::mailmerge : ExchangeKind::dif;
    for (int key : {27, 3}) {
      ZAP(t.st);
      t.type(kEnter).type(kEnter).key(key);
      ASSERT_TRUE(run_load(kind, name));
      EXPECT_EQ(cells_stored(), 0) << name << " " << key;
      EXPECT_EQ(t.st.sheet_file, name);
    }
    // Other keys typed during the load do not stop it.
    ZAP(t.st);
    t.type(kEnter).type(kEnter).type("x");
    ASSERT_TRUE(run_load(kind, name));
    EXPECT_EQ(cells_stored(), 2) << name;
  }
}

TEST_F(ExchangeLoadTest, MemoryFullStopsTheLoadAndKeepsWhatWasStored) {
  std::vector<std::string> lines;
  const std::string text(60, 'x');
  for (int r = 0; r < 256; ++r) {
    std::string line;
    for (int c = 0; c < 64; ++c) line += (c ? ",\"" : "\"") + text + "\"";
    lines.push_back(line);
  }
  t.write_file("T.WS", crlf(lines));
  t.st.memory_full = 0;
  EXPECT_EQ(read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1)), LoadEnd::finished);
  EXPECT_EQ(t.st.memory_full, 1);
  const int stored = cells_stored();
  EXPECT_GT(stored, 100);
  EXPECT_LT(stored, 64 * 256);
  EXPECT_EQ(show(1, 1), "T:" + text);
  EXPECT_EQ(t.st.sheet_file, "T.WS");
  // With the memory already full, a load stops at its first cell.
  ZAP(t.st);
  t.st.memory_full = 1;
  read_block_as(ExchangeKind::mailmerge, "T.WS", from(1, 1));
  EXPECT_EQ(cells_stored(), 0);
}

}  // namespace
}  // namespace mox::test
