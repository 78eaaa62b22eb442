/*
 * Drives the cell store through UPDATE, RETRIEVE, fetch_value and ZAP and checks the pool, the
 * cell index and the shared state st. A store packs the st.cell_ fields into a byte record,
 * spreads it over a chain of 16-byte blocks and puts the signed number of the head block in the
 * index; a read refills the same fields from that chain. With keep_values at 1 records carry
 * number values and formula code; when the pool runs out it becomes 0, records are rewritten in a
 * compact form, and memory_full is raised if too little is gained. ZAP sizes the pool, so memory
 * settings are changed before it runs.
 */
#include "store/cellstore.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace mox::testing_store {
namespace {

Decimal num(const char* text) {
  return Decimal::parse(text);
}

// Gives the 8 bytes that a value takes up inside a record. The full number "12.5" is therefore 14
// bytes long: 2 of header, 8 of value and 4 of text.
std::string image(const Decimal& d) {
  return d.image_string();
}

// Part of the pool is held back: pool_blocks and free_slots leave out the reserve, which stores
// may use once the normal blocks are gone. The free hint starts at 1 because an index entry of 0
// means an empty cell, so block 0 can't be the head of a record.
TEST_F(StoreTest, ZapSizesThePoolFromTheMemory) {
  EXPECT_EQ(st.pool_blocks, max_pool_blocks - reserve_blocks);
  EXPECT_EQ(st.free_slots, st.pool_blocks);
  EXPECT_EQ(st.free_hint, 1);
  EXPECT_EQ(st.index_cols, 64);
  EXPECT_EQ(st.index_rows, 256);
  EXPECT_EQ(st.cell_index.size(), 64u * 256u);

  setup(2001);
  // The bounds are compared as unsigned 16-bit numbers, so a bound above 32767 does not turn
  // negative in the subtraction. pool_end_num must hold that same unsigned reading.
  EXPECT_EQ(static_cast<uint16_t>(st.pool_end) - static_cast<uint16_t>(st.pool_base), 2000);
  EXPECT_EQ(st.pool_end_num.to_decimal(), Decimal::from_int(static_cast<uint16_t>(st.pool_end)));
  EXPECT_EQ(st.pool_blocks, 2000 - reserve_blocks);
  EXPECT_GE(pool_block_count(st), 2001);
}

TEST_F(StoreTest, TooLittleMemoryStopsTheProgram) {
  platform.memory_paragraphs = 2000;
  pool_bounds(st);
  EXPECT_THROW(ZAP(st), pc::HandOver);
  EXPECT_NE(std::string(platform.video.line_bytes(3))
                .find("There is not enough RAM memory for MOX-TAB to run."),
            std::string::npos);
  platform.memory_paragraphs = 0;
  pool_bounds(st);
  EXPECT_EQ(st.pool_base, 0);
  EXPECT_EQ(st.pool_end, 0);
  EXPECT_THROW(ZAP(st), pc::HandOver);
}

// Dirties the cursor, titles, window and one cell, then expects ZAP to put each back. Column
// widths follow the screen while default_width is 0, giving 9 at 40 columns and 11 at 80; a
// default_width of 7 overrides both.
TEST_F(StoreTest, ZapResetsTheWorksheet) {
  put(3, 4, 3, "text");
  st.cursor_col = 9;
  st.top_row = 30;
  st.title_row1 = 5;
  st.title_rows = 2;
  st.window_rows = 18;
  st.default_width = 0;
  st.screen_width = 40;
  ZAP(st);
  EXPECT_EQ(index_entry(st, 3, 4), 0);
  EXPECT_EQ(st.cursor_col, 1);
  EXPECT_EQ(st.top_row, 1);
  EXPECT_EQ(st.title_row1, 0);
  EXPECT_EQ(st.window_rows, 20);
  EXPECT_EQ(st.last_col, 1);
  EXPECT_EQ(st.sheet_changed, 0);
  EXPECT_EQ(st.redraw_pending, 1);
  EXPECT_EQ(st.col_width[1], 9);
  EXPECT_EQ(st.col_width[255], 9);
  st.screen_width = 80;
  ZAP(st);
  EXPECT_EQ(st.col_width[200], 11);
  st.default_width = 7;
  ZAP(st);
  EXPECT_EQ(st.col_width[1], 7);
}

// One cell as handed to UPDATE, with the exact bytes expected in the pool. A keep_values of 1 asks
// for the full form and 0 for the compact one.
struct RecordCase {
  const char* what;
  int16_t keep_values;
  int16_t type;
  std::string text;
  Decimal value;
  std::string code;
  std::string xref;
  int16_t word1;
  int16_t word2;
  std::string record;
};

// The first record byte is the cell type plus flags: 8 for code, 16 for an external reference, 32
// for a value, 64 for format word 2 and 128 for word 1. The second is the length of the whole
// record. The parts follow in the order word 1, word 2, value, code, reference, text, with a
// length byte before code and reference. A full formula thus starts with 41 = 32 + 8 + 1 and has 2
// + 8 + 1 + 13 + 1 = 25 bytes.
TEST_F(StoreTest, RecordLayouts) {
  const std::string v125 = image(num("12.5"));
  const std::string v7 = image(num("7"));
  // A formula whose value is the error marker is stored with the 4-byte marker code in place of
  // its own code, in both forms. Its record is 2 + 8 + 1 + 4 + 1 = 16 bytes long even where the
  // caller passed no code.
  const std::string mark = image(Decimal::error_marker());
  const std::string code = bytes({1}) + v7 + bytes({255, 0, 1, 0});
  const RecordCase cases[] = {
      {"compact number", 0, 2, "12.5", num("12.5"), "", "", 0, 0, bytes({2, 6}) + "12.5"},
      {"full number", 1, 2, "12.5", num("12.5"), "", "", 0, 0, bytes({34, 14}) + v125 + "12.5"},
      {"text", 1, 3, "Hello", Decimal(), "", "", 0, 0, bytes({3, 7}) + "Hello"},
      {"text keeps no code", 1, 3, "Hi", Decimal(), "abc", "", 0, 0, bytes({3, 4}) + "Hi"},
      {"compact formula", 0, 1, "X", num("7"), code, "", 0, 0, bytes({33, 11}) + v7 + "X"},
      {"full formula", 1, 1, "X", num("7"), code, "", 0, 0,
       bytes({41, 25}) + v7 + bytes({13}) + code + "X"},
      {"full formula, error", 1, 1, "X", Decimal::error_marker(), code, "", 0, 0,
       bytes({41, 16}) + mark + bytes({4, 255, 0, 1, 0}) + "X"},
      {"compact formula, error", 0, 1, "X", Decimal::error_marker(), "", "", 0, 0,
       bytes({41, 16}) + mark + bytes({4, 255, 0, 1, 0}) + "X"},
      {"formats", 1, 3, "T", Decimal(), "", "", 0x1234, 0x0203,
       bytes({195, 7, 0x34, 0x12, 3, 2}) + "T"},
      {"word 2 only", 0, 2, "5", num("5"), "", "", 0, 0x0003, bytes({66, 5, 3, 0}) + "5"},
      {"formatted empty", 1, 0, "", Decimal(), "", "", 0x2000, 0, bytes({128, 4, 0, 0x20})},
      {"external", 1, 1, "X", num("7"), "", "REF", 0, 0,
       bytes({49, 15}) + v7 + bytes({3}) + "REFX"},
      {"external with code", 1, 1, "X", num("7"), code, "REF", 0, 0,
       bytes({57, 29}) + v7 + bytes({13}) + code + bytes({3}) + "REFX"},
  };
  // Each case gets a row of its own, so no record is written over the one of an earlier case.
  int16_t row = 1;
  for (const auto& c : cases) {
    st.keep_values = c.keep_values;
    st.cell_type = c.type;
    st.cell_text = c.text;
    st.cell_value = c.value;
    st.cell_code = c.code;
    st.cell_xref = c.xref;
    st.cell_fmt_word1 = c.word1;
    st.cell_fmt_word2 = c.word2;
    UPDATE(st, 1, row);
    EXPECT_EQ(record_of(1, row), c.record) << c.what;
    // UPDATE works out the external flag from whether a reference is present, and leaves the
    // caller's text as it was.
    EXPECT_EQ(st.cell_is_external, c.xref.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(st.cell_text, c.text) << c.what;
    ++row;
  }
}

// The limit applies to text and code together: 80 + 100 = 180 bytes are kept, while with 81 + 100
// = 181 the code is dropped. The text stays whole in both cases.
TEST_F(StoreTest, CodeIsLeftOutWhenTextAndCodePassTheLimit) {
  std::string code(100, 'c');
  for (int len : {80, 81}) {
    put(1, 1, 1, std::string(len, 'x'), num("1"), code);
    RETRIEVE(st, 1, 1);
    EXPECT_EQ(st.cell_code, len == 80 ? code : "") << len;
    EXPECT_EQ(st.cell_text, std::string(len, 'x'));
  }
}

// The two header bytes count towards the limit of 200, so 198 of the 250 text bytes remain.
TEST_F(StoreTest, OverlongRecordsAreCutTo200Bytes) {
  put(1, 1, 3, std::string(250, 'y'));
  EXPECT_EQ(st.rec_len, record_max);
  RETRIEVE(st, 1, 1);
  EXPECT_EQ(st.cell_text, std::string(198, 'y'));
}

// A cell as stored and as it must read back. The read_ fields differ from the stored ones where
// the compact form drops something.
struct RetrieveCase {
  const char* what;
  int16_t keep_values;
  int16_t type;
  std::string text;
  Decimal value;
  std::string code;
  std::string xref;
  int16_t decimals_word;  // format word 2
  Decimal read_value;
  std::string read_code;
};

// A compact number has no value in its record, so reading parses the text and rounds to the cell's
// decimals. Format word 2 holds the decimals plus one: with 2 the text "1.25" reads as 1.3, while
// 0 means the worksheet's own setting, which turns 1.255 into 1.26. Formulas keep their value in
// both forms and lose just the code in the compact one.
TEST_F(StoreTest, StoreAndRetrieve) {
  const std::string code = bytes({1}) + image(num("7")) + bytes({255, 0, 1, 0});
  const RetrieveCase cases[] = {
      {"full number keeps its value", 1, 2, "1.25", num("1.25"), "", "", 2, num("1.25"), ""},
      {"compact number from text", 0, 2, "1.25", num("1.25"), "", "", 2, num("1.3"), ""},
      {"compact number global places", 0, 2, "1.255", num("1.255"), "", "", 0, num("1.26"), ""},
      {"compact number, blank first", 0, 2, " 4", num("4"), "", "", 1, num("4"), ""},
      {"formula with code", 1, 1, "A", num("7"), code, "", 0, num("7"), code},
      {"compact formula drops code", 0, 1, "A", num("7"), code, "", 0, num("7"), ""},
      {"text", 1, 3, "abc", Decimal(), "", "", 0, Decimal(), ""},
      {"external", 1, 1, "A", num("2"), "", "DB", 0, num("2"), ""},
  };
  for (const auto& c : cases) {
    st.keep_values = c.keep_values;
    st.cell_type = c.type;
    st.cell_text = c.text;
    st.cell_value = c.value;
    st.cell_code = c.code;
    st.cell_xref = c.xref;
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = c.decimals_word;
    UPDATE(st, 5, 6);
    // Reading the empty cell first wipes the fields that UPDATE was given, so what is checked next
    // must have come from the pool.
    RETRIEVE(st, 1, 1);
    RETRIEVE(st, 5, 6);
    EXPECT_EQ(st.cell_type, c.type) << c.what;
    EXPECT_EQ(st.cell_text, c.text) << c.what;
    EXPECT_EQ(st.cell_value, c.read_value) << c.what;
    EXPECT_EQ(st.cell_code, c.read_code) << c.what;
    EXPECT_EQ(st.cell_xref, c.xref) << c.what;
    EXPECT_EQ(st.cell_is_external, c.xref.empty() ? 0 : 1) << c.what;
    EXPECT_EQ(st.cell_decimals, c.decimals_word - 1) << c.what;
    EXPECT_NE(st.cell_slot, 0) << c.what;
    // fetch_value takes a shorter way than RETRIEVE but must arrive at the same value, rounding
    // included.
    fetch_value(st, 5, 6);
    EXPECT_EQ(st.cell_value, c.read_value) << c.what;
  }
}

// A read of an empty cell must clear what the last read left behind. The index covers columns 1 to
// 64 and rows 1 to 256, so one step past either end, zero and negative positions have to read like
// an empty cell instead of reaching outside the index.
TEST_F(StoreTest, EmptyAndOutsideCellsReadAsEmpty) {
  st.cell_type = 3;
  st.cell_text = "x";
  st.cell_fmt_word1 = 0x2000;
  st.cell_fmt_word2 = 0x0005;
  UPDATE(st, 2, 2);
  for (auto [col, row] : {std::pair<int16_t, int16_t>{1, 1}, {0, 1}, {65, 1}, {1, 257}, {-3, -3}}) {
    // Loads the formatted cell before each case, so the justification of 1 is there to be cleared.
    // Without this the later cases would pass on fields already emptied by the first.
    RETRIEVE(st, 2, 2);
    ASSERT_EQ(st.cell_justify, 1);
    RETRIEVE(st, col, row);
    EXPECT_EQ(st.cell_type, 0);
    EXPECT_EQ(st.cell_slot, 0);
    EXPECT_EQ(st.cell_value, Decimal());
    EXPECT_TRUE(st.cell_text.empty());
    EXPECT_EQ(st.cell_justify, 0);
    EXPECT_EQ(st.cell_decimals, -1);
  }
}

// The sign of an index entry tells about the contents without reading the pool: text and number
// cells are negative, formulas positive. The head block is the absolute value, so code that
// follows an entry must drop the sign first.
TEST_F(StoreTest, IndexSignsAndFreeing) {
  int32_t before = st.free_slots;
  put(1, 1, 3, "a text cell");
  EXPECT_LT(index_entry(st, 1, 1), 0);
  put(2, 1, 2, "5", num("5"));
  EXPECT_LT(index_entry(st, 2, 1), 0);
  put(3, 1, 1, "A", num("5"), std::string(40, 'k'));
  EXPECT_GT(index_entry(st, 3, 1), 0);
  // The three records have 13, 11 and 2 + 8 + 1 + 40 + 1 = 52 bytes. The first two fit in one
  // block each and the last needs four.
  EXPECT_EQ(before - st.free_slots, 1 + 1 + 4);
  EXPECT_EQ(st.last_col, 3);
  EXPECT_EQ(st.sheet_changed, 1);

  // Storing the same contents again takes as many blocks as it gives back.
  int32_t now = st.free_slots;
  put(3, 1, 1, "A", num("5"), std::string(40, 'k'));
  EXPECT_EQ(st.free_slots, now);

  st.sheet_changed = 0;
  // A formula's entry is positive, so it serves directly as the number of the head block after the
  // cell is gone.
  CellEntry slot = index_entry(st, 3, 1);
  put(3, 1, 0, "");
  EXPECT_EQ(index_entry(st, 3, 1), 0);
  // Emptying a cell gives back its blocks but does not set the changed mark.
  EXPECT_EQ(st.sheet_changed, 0);
  EXPECT_TRUE(block_is_free(st, slot));
  put(1, 1, 0, "");
  put(2, 1, 0, "");
  EXPECT_EQ(st.free_slots, before);
  for (int32_t k = 0; k < 20; ++k) EXPECT_TRUE(block_is_free(st, k)) << k;
}

// A position outside the index must be refused before a block is taken or last_col is moved;
// otherwise blocks would be used up with no entry leading to them.
TEST_F(StoreTest, StoresOutsideTheLimitsDoNothing) {
  int32_t before = st.free_slots;
  put(65, 1, 3, "x");
  put(1, 257, 3, "x");
  put(0, 1, 3, "x");
  EXPECT_EQ(st.free_slots, before);
  EXPECT_EQ(st.last_col, 1);
  EXPECT_EQ(st.sheet_changed, 0);
}

// A block that links onward gives 2 of its 16 bytes to the link and holds 14 record bytes, while
// the last block uses all 16. So n blocks hold 14 * (n - 1) + 16 bytes: 30 for two and 44 for
// three, and one byte more starts another block. The full 200 bytes take 15.
TEST_F(StoreTest, ChainLengths) {
  const std::pair<int, int> cases[] = {{3, 1},  {16, 1}, {17, 2}, {30, 2}, {31, 3},
                                       {44, 3}, {45, 4}, {58, 4}, {59, 5}, {200, 15}};
  for (auto [len, blocks] : cases) {
    int32_t before = st.free_slots;
    std::string text;
    // Varied letters show up blocks joined in the wrong order, which a run of one letter would
    // hide.
    for (int i = 0; i < len - 2; ++i) text.push_back(static_cast<char>('a' + i % 26));
    put(1, 1, 3, text);
    EXPECT_EQ(before - st.free_slots, blocks) << len;
    std::string rec = record_of(1, 1);
    EXPECT_EQ(rec, bytes({3, len}) + text) << len;
    RETRIEVE(st, 1, 1);
    EXPECT_EQ(st.cell_text, text) << len;
    EXPECT_EQ(st.rec_len, len);
    put(1, 1, 0, "");
    EXPECT_EQ(st.free_slots, before) << len;
  }
}

TEST_F(StoreTest, ChainLayoutInBlocks) {
  // 17 bytes: the first block holds 14 record bytes and the link, the
  // second the bytes 15 to 17.
  put(1, 1, 3, "abcdefghijklmno");
  // The entry of a text cell is negative, so its sign is turned before it is used as a block
  // number.
  int32_t first = index_entry(st, 1, 1);
  first = -first;
  std::string b;
  read_block(st, first, b);
  EXPECT_EQ(b.substr(0, 14), bytes({3, 17}) + "abcdefghijkl");
  // The link sits in the last two bytes of the block, low byte first. The casts to unsigned keep a
  // byte above 127 from being sign-extended into the number.
  int32_t link = static_cast<uint8_t>(b[14]) | static_cast<uint8_t>(b[15]) << 8;
  read_block(st, link, b);
  EXPECT_EQ(b.substr(0, 3), "mno");
}

// Packs the separate format fields into two words and reads them back through the store. Word 1
// has justification in steps of 0x2000, commas of 0x0800, bar graph of 0x0100, dollar of 0x40,
// parentheses of 0x10 and percent of 0x04. A nonzero bar graph n is kept as 8 - n, so 1, 1, 1
// gives 0x2000 + 0x0800 + 0x0700 = 0x2F00. Word 2 has hide in steps of 0x2000, protection at
// 0x0800, zero handling in steps of 0x0200 and the decimals plus one, so 1, 0, 1, 12 gives 0x220D.
TEST_F(StoreTest, FormatWordsRoundTrip) {
  struct Fmt {
    int16_t justify, commas, bargraph, dollar, parens, percent, hide, prot, zero, decimals;
    int16_t word1, word2;
  };
  const Fmt cases[] = {
      {0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0},      {3, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0x6000, 0},
      {2, 2, 0, 0, 0, 0, 0, 0, 0, -1, 0x5000, 0}, {1, 1, 1, 0, 0, 0, 0, 0, 0, -1, 0x2F00, 0},
      {0, 0, 2, 0, 0, 0, 0, 0, 0, -1, 0x0600, 0}, {0, 0, 3, 0, 0, 0, 0, 0, 0, -1, 0x0500, 0},
      {0, 0, 4, 2, 1, 2, 0, 0, 0, -1, 0x0498, 0}, {0, 0, 0, 1, 2, 1, 0, 0, 0, -1, 0x0064, 0},
      {0, 0, 0, 0, 0, 0, 3, 1, 2, 0, 0, 0x6C01},  {0, 0, 0, 0, 0, 0, 1, 0, 1, 12, 0, 0x220D},
      {0, 0, 0, 0, 0, 0, 2, 0, 0, 14, 0, 0x400F}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0x0010},
  };
  for (const auto& f : cases) {
    st.cell_justify = f.justify;
    st.cell_commas = f.commas;
    st.cell_bargraph = f.bargraph;
    st.cell_dollar = f.dollar;
    st.cell_parens = f.parens;
    st.cell_percent = f.percent;
    st.cell_hide = f.hide;
    st.cell_protected = f.prot;
    st.cell_zero_blank = f.zero;
    st.cell_decimals = f.decimals;
    // UPDATE stores the two words, not the separate fields, so packing has to come before it.
    pack_format_words(st);
    EXPECT_EQ(st.cell_fmt_word1, f.word1);
    EXPECT_EQ(st.cell_fmt_word2, f.word2);
    st.cell_type = 2;
    st.cell_text = "1";
    st.cell_value = num("1");
    UPDATE(st, 4, 4);
    RETRIEVE(st, 4, 4);
    EXPECT_EQ(st.cell_fmt_word1, f.word1);
    EXPECT_EQ(st.cell_fmt_word2, f.word2);
    EXPECT_EQ(st.cell_justify, f.justify);
    EXPECT_EQ(st.cell_commas, f.commas);
    EXPECT_EQ(st.cell_bargraph, f.bargraph);
    EXPECT_EQ(st.cell_dollar, f.dollar);
    EXPECT_EQ(st.cell_parens, f.parens);
    EXPECT_EQ(st.cell_percent, f.percent);
    EXPECT_EQ(st.cell_hide, f.hide);
    EXPECT_EQ(st.cell_protected, f.prot);
    EXPECT_EQ(st.cell_zero_blank, f.zero);
    EXPECT_EQ(st.cell_decimals, f.decimals);
  }
}

// A cell without contents still keeps a record when a format word is set, because the index entry
// is what leads to the format. Here 0x0801 means protected with no decimals. The entry is
// positive, unlike that of a text or number cell.
TEST_F(StoreTest, FormattedEmptyCellStays) {
  st.cell_type = 0;
  st.cell_text.clear();
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 0x0801;
  UPDATE(st, 2, 3);
  EXPECT_GT(index_entry(st, 2, 3), 0);
  RETRIEVE(st, 2, 3);
  EXPECT_EQ(st.cell_type, 0);
  EXPECT_EQ(st.cell_protected, 1);
  EXPECT_EQ(st.cell_decimals, 0);
}

// fetch_value may be called while the caller is still using the other cell fields, so it must
// leave text and format alone. Positions outside the index raise value_error, but an empty cell
// inside it does not. The compact "2.6" with word 2 at 1 has no decimals and comes back as 3.
TEST_F(StoreTest, FetchValueTouchesOnlyTypeAndValue) {
  put(1, 1, 1, "A", num("3.5"), "code");
  put(2, 1, 3, "words");
  st.keep_values = 0;
  st.cell_type = 2;
  st.cell_text = "2.6";
  st.cell_value = num("2.6");
  st.cell_fmt_word2 = 0x0001;
  UPDATE(st, 3, 1);
  st.cell_text = "untouched";
  st.cell_justify = 2;
  st.value_error = 0;
  const std::tuple<int16_t, int16_t, int16_t, Decimal, int16_t> cases[] = {
      {1, 1, 1, num("3.5"), 0}, {2, 1, 3, Decimal(), 0},  {3, 1, 2, num("3"), 0},
      {4, 1, 0, Decimal(), 0},  {65, 1, 0, Decimal(), 1}, {1, 300, 0, Decimal(), 1},
  };
  for (auto [col, row, type, value, verr] : cases) {
    st.value_error = 0;
    fetch_value(st, col, row);
    EXPECT_EQ(st.cell_type, type) << col << "," << row;
    EXPECT_EQ(st.cell_value, value) << col << "," << row;
    EXPECT_EQ(st.value_error, verr) << col << "," << row;
  }
  EXPECT_EQ(st.cell_text, "untouched");
  EXPECT_EQ(st.cell_justify, 2);
}

// With value_only set, UPDATE replaces just the value in the existing record. The fields need not
// hold the rest of the cell, so a caller can follow fetch_value with a store. UPDATE clears the
// flag itself, and it must be set again before each such store.
TEST_F(StoreTest, ValueOnlyStore) {
  st.cell_fmt_word1 = 0x2000;
  st.cell_fmt_word2 = 0x0003;
  st.cell_type = 1;
  st.cell_text = "formula";
  st.cell_value = num("1");
  st.cell_code = "code";
  UPDATE(st, 2, 2);
  std::string before = record_of(2, 2);
  int32_t free_before = st.free_slots;

  fetch_value(st, 2, 2);
  st.cell_value = num("42.5");
  st.value_only = 1;
  UPDATE(st, 2, 2);
  EXPECT_EQ(st.value_only, 0);
  std::string after = record_of(2, 2);
  std::string expected = before;
  // The value begins after 2 header bytes and two 2-byte format words, at offset 6, and is 8 bytes
  // long. The bytes around it must not change.
  expected.replace(6, 8, image(num("42.5")));
  EXPECT_EQ(after, expected);
  EXPECT_EQ(st.free_slots, free_before);
  fetch_value(st, 2, 2);
  EXPECT_EQ(st.cell_value, num("42.5"));

  // The error marker is stored in full: the record gains the marker code.
  RETRIEVE(st, 2, 2);
  // This store replaces the code as well as the value, so the record is built anew. Text and
  // format must survive that, as the checks after the second read show.
  st.cell_value = Decimal::error_marker();
  st.value_only = 1;
  UPDATE(st, 2, 2);
  RETRIEVE(st, 2, 2);
  EXPECT_TRUE(st.cell_value.is_error_marker());
  EXPECT_EQ(st.cell_code, st.marker_code);
  EXPECT_EQ(st.cell_text, "formula");
  EXPECT_EQ(st.cell_justify, 1);
}

// A text record has no place for a value and an empty cell has no record, so both value-only
// stores must come to nothing. In particular the second must not create a cell.
TEST_F(StoreTest, ValueOnlyStoreOnACellWithoutValueWritesNothing) {
  put(1, 1, 3, "text");
  std::string before = record_of(1, 1);
  st.cell_value = num("9");
  st.value_only = 1;
  UPDATE(st, 1, 1);
  EXPECT_EQ(record_of(1, 1), before);
  st.cell_value = num("9");
  st.value_only = 1;
  UPDATE(st, 7, 7);
  EXPECT_EQ(index_entry(st, 7, 7), 0);
}

// After blocks 1 to 3 are taken and 1 is freed, the next store takes 4, because the search goes on
// from the hint rather than back to the lowest free block. Once the last normal block is used, the
// search wraps round and finds block 1.
TEST_F(StoreTest, FreeBlockSearchIsCircularFromTheHint) {
  put(1, 1, 3, "a");
  put(2, 1, 3, "b");
  put(3, 1, 3, "c");
  EXPECT_EQ(-index_entry(st, 1, 1), 1);
  EXPECT_EQ(-index_entry(st, 3, 1), 3);
  put(1, 1, 0, "");
  put(4, 1, 3, "d");
  EXPECT_EQ(-index_entry(st, 4, 1), 4);
  st.free_hint = static_cast<int16_t>(st.pool_blocks - 1);
  put(5, 1, 3, "e");
  EXPECT_EQ(-index_entry(st, 5, 1), st.pool_blocks - 1);
  put(6, 1, 3, "f");
  EXPECT_EQ(-index_entry(st, 6, 1), 1);
}

// The figure is redrawn on one store in 21: a store that finds the counter at 0 draws it and sets
// 20, and the next 20 stores count it down. 64 blocks make 1K, rounded to the nearest.
TEST_F(StoreTest, FreeMemoryFigureOnTheStatusLine) {
  put(1, 1, 3, "x");
  EXPECT_EQ(screen_text(st.status_line, 1, 5), "511K ");
  EXPECT_EQ(platform.video.at(st.status_line, 1).attr, st.message_color);
  EXPECT_EQ(st.mem_show_count, 20);
  // Overwrites the figure on the screen, so a redraw that comes too early would show.
  platform.video.write_string_direct("-----", st.status_line, 1, 7);
  for (int i = 0; i < 20; ++i) put(1, 2, 3, "x");
  EXPECT_EQ(screen_text(st.status_line, 1, 5), "-----");
  EXPECT_EQ(st.mem_show_count, 0);
  put(1, 2, 3, "x");
  EXPECT_EQ(screen_text(st.status_line, 1, 5), "511K ");

  setup(2001);
  put(1, 1, 3, "x");
  EXPECT_EQ(screen_text(st.status_line, 1, 5), "31K  ");
}

// Works on a pool small enough for a test to fill.
class SmallPoolTest : public StoreTest {
 protected:
  void SetUp() override { setup(2001); }
  // A formula of two blocks in the full form and one in the compact form.
  void put_formula(int16_t col, int16_t row) {
    // The full record has 2 + 8 + 1 + 10 + 1 = 22 bytes and needs two blocks. Without the code it
    // has 11 bytes and needs one, so compaction frees about half of the blocks in use.
    put(col, row, 1, "F", num("3"), std::string(10, 'c'));
  }
};

// Fills the pool with two-block formulas until a store finds no room and starts the compaction,
// which shows as keep_values falling to 0. That store must then complete in the space gained,
// without raising memory_full.
TEST_F(SmallPoolTest, ExhaustionCompactsTheStore) {
  const int16_t normal = static_cast<int16_t>(st.pool_blocks - 1);
  int cells = 0;
  for (int16_t row = 1; row <= 256 && st.keep_values == 1; ++row) {
    for (int16_t col = 1; col <= 64 && st.keep_values == 1; ++col) {
      put_formula(col, row);
      ++cells;
    }
  }
  EXPECT_EQ(st.keep_values, 0);
  // Half of the normal blocks give the number of formulas that fit; the one added is the store
  // that set off the compaction.
  EXPECT_EQ(cells, normal / 2 + 1);
  EXPECT_EQ(st.memory_full, 0);
  EXPECT_GT(st.free_slots, normal / 3);
  // Every cell is still there, with its value and without its code.
  int found = 0;
  for (int16_t row = 1; row <= st.last_row; ++row) {
    for (int16_t col = 1; col <= 64; ++col) {
      if (index_entry(st, col, row) == 0) continue;
      RETRIEVE(st, col, row);
      EXPECT_EQ(st.cell_value, num("3"));
      EXPECT_EQ(st.cell_text, "F");
      EXPECT_TRUE(st.cell_code.empty());
      ++found;
    }
  }
  EXPECT_EQ(found, cells);
  // The progress display showed the last row; the figure was refreshed.
  EXPECT_EQ(st.coord_text, "A" + std::to_string(st.last_row));
  // Rounds to the nearest K in the way the status line does.
  int k = (st.free_slots + 32) / 64;
  EXPECT_EQ(screen_text(st.status_line, 1, 3), std::to_string(k) + "K");
}

// A one-letter text takes one block in either form, so compacting gains nothing. keep_values still
// goes to 0 before memory_full and message 17 are set. free_slots counts just the normal blocks,
// which is why it is 0 while stores can still go into the reserve.
TEST_F(SmallPoolTest, MemoryFullWhenNothingCanBeGained) {
  int16_t col = 1, row = 1;
  auto next = [&] {
    if (++col > 64) {
      col = 1;
      ++row;
    }
  };
  while (st.memory_full == 0 && row <= 256) {
    put(col, row, 3, "t");
    next();
  }
  EXPECT_EQ(st.memory_full, 1);
  EXPECT_EQ(st.msg_no, 17);
  EXPECT_EQ(st.free_slots, 0);
  EXPECT_EQ(st.keep_values, 0);
  // Stores go on into the reserve until it is used up; then a store leaves
  // its cell empty and nothing else is disturbed.
  for (int i = 0; i < 40; ++i) {
    // Each of these records has 62 bytes and needs five blocks, so 40 of them ask for 200 and run
    // the reserve dry.
    put(col, row, 3, std::string(60, 'r'));
    next();
  }
  EXPECT_EQ(st.memory_full, 1);
  EXPECT_GE(st.free_slots, 0);
  RETRIEVE(st, 1, 1);
  EXPECT_EQ(st.cell_text, "t");
  // Freeing cells makes room again.
  for (int16_t c = 1; c <= 64; ++c) put(c, 1, 0, "");
  put(1, 1, 3, "again");
  EXPECT_EQ(st.memory_full, 0);
  RETRIEVE(st, 1, 1);
  EXPECT_EQ(st.cell_text, "again");
}

// Compaction shows message 120 from column 6 of the status line and must blank it afterwards,
// along with any older message there. The 18 columns checked are the length of that message.
TEST_F(SmallPoolTest, CompactionClearsItsMessageAndMemoryFullLeavesOne) {
  install_messages({{17, "Memory is full."}, {120, "Compacting memory."}});
  platform.video.write_string_direct("old message", st.status_line, 6, 7);
  for (int16_t row = 1; st.keep_values == 1; ++row)
    for (int16_t col = 1; col <= 64 && st.keep_values == 1; ++col) put_formula(col, row);
  EXPECT_EQ(screen_text(st.status_line, 6, 18), std::string(18, ' '));
  EXPECT_EQ(st.msg_no, 0);
  // Text cells until nothing is left: message 17 waits for the key reader.
  for (int16_t row = 40; st.memory_full == 0 && row <= 256; ++row)
    for (int16_t col = 1; col <= 64 && st.memory_full == 0; ++col) put(col, row, 3, "t");
  EXPECT_EQ(st.memory_full, 1);
  EXPECT_EQ(st.msg_no, 17);
  EXPECT_EQ(screen_text(st.status_line, 1, 5), "0K   ");
}

// Compaction runs in the middle of a store and works on other cells, yet the caller must find its
// own fields unchanged. The code is still in the state here although the compact record no longer
// has it.
TEST_F(SmallPoolTest, CompactionKeepsTheCallersCell) {
  for (int16_t row = 1; st.keep_values == 1; ++row)
    for (int16_t col = 1; col <= 64 && st.keep_values == 1; ++col) put_formula(col, row);
  EXPECT_EQ(st.cell_text, "F");
  EXPECT_EQ(st.cell_code, std::string(10, 'c'));
  EXPECT_EQ(st.cell_type, 1);
}

// A number cell of the compact form is worked out from its text at every
// read; reading it again must follow every change of the text, of the
// decimals and of the position, whatever was read before.
TEST_F(StoreTest, CompactNumbersReadAgainFollowTheirTextAndDecimals) {
  st.keep_values = 0;
  put(1, 1, 2, "12345.674");
  const auto value = [&](int16_t col, int16_t row) {
    fetch_value(st, col, row);
    return st.cell_value;
  };
  // 12345.674 is rounded to the worksheet's 2 decimals at first. The repeated read must agree, and
  // a change of glob_decimals must take effect at the next read although the record is the same.
  EXPECT_EQ(value(1, 1), num("12345.67"));
  EXPECT_EQ(value(1, 1), num("12345.67"));
  st.glob_decimals = 1;
  EXPECT_EQ(value(1, 1), num("12345.7"));
  st.glob_decimals = 2;
  EXPECT_EQ(value(1, 1), num("12345.67"));
  // Another text of the same length, in the same block, differing only in
  // its last digit.
  const CellEntry entry = index_entry(st, 1, 1);
  put(1, 1, 2, "12345.676");
  ASSERT_EQ(index_entry(st, 1, 1), entry);
  EXPECT_EQ(value(1, 1), num("12345.68"));
  put(2, 1, 2, "7.5");
  // Its own decimals.
  st.cell_type = 2;
  st.cell_text = "8.125";
  st.cell_value = Decimal();
  st.cell_code.clear();
  st.cell_xref.clear();
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 1;  // no decimals
  UPDATE(st, 1, 1);
  EXPECT_EQ(value(1, 1), num("8"));
  // Cells moved in the index read as what they hold.
  std::swap(st.cell_index[0], st.cell_index[1]);
  EXPECT_EQ(value(1, 1), num("7.5"));
  EXPECT_EQ(value(2, 1), num("8"));
  // A cleared worksheet holding other numbers in the same blocks.
  ZAP(st);
  // No value is passed, so 1.01 can come just from parsing the new text and rounding it to two
  // decimals.
  put(1, 1, 2, "1.005");
  put(2, 1, 2, "9");
  EXPECT_EQ(value(1, 1), num("1.01"));
  EXPECT_EQ(value(2, 1), num("9"));
}

// In the compact form a number text can overflow at read time, which sets error 6 and waits for a
// key, so Enter is queued before each read. RETRIEVE then gives an entirely empty cell, while
// fetch_value keeps type 2 and sets the value to zero.
TEST_F(StoreTest, AnOverflowingNumberTextIsReportedAndReadsAsEmpty) {
  st.keep_values = 0;
  put(2, 2, 2, "9E99");
  keys.key(13);
  st.err_code = 0;
  RETRIEVE(st, 2, 2);
  EXPECT_EQ(st.err_code, 6);
  EXPECT_EQ(st.cell_type, 0);
  EXPECT_EQ(st.cell_slot, 0);
  EXPECT_TRUE(st.cell_text.empty());
  keys.key(13);
  st.err_code = 0;
  st.cell_value = num("5");
  fetch_value(st, 2, 2);
  EXPECT_EQ(st.err_code, 6);
  EXPECT_EQ(st.cell_type, 2);
  EXPECT_EQ(st.cell_value, Decimal());
}

TEST_F(StoreTest, AnErrorNumberCellKeepsItsValueInTheCompactForm) {
  // A file's 1E999 loads as a number cell holding the error marker with
  // the field as its text; reading it again must not parse that text.
  st.keep_values = 0;
  st.cell_type = 2;
  st.cell_text = "1E999";
  st.cell_value = Decimal::error_marker();
  // The marker has to be written as a value even with keep_values at 0, because a compact number
  // is otherwise rebuilt from its text.
  UPDATE(st, 3, 3);
  st.err_code = 0;
  RETRIEVE(st, 3, 3);
  EXPECT_EQ(st.err_code, 0);
  EXPECT_EQ(st.cell_type, 2);
  EXPECT_TRUE(st.cell_value.is_error_marker());
  EXPECT_EQ(st.cell_text, "1E999");
}

// Fills pool and index with noise and then reads and stores through them. Chains may loop, lead
// anywhere or carry false lengths, and each call must still return with type and decimals in
// range. Contents are not compared, as none are meaningful.
TEST_F(StoreTest, DamagedPoolAndIndexNeverBreakTheStore) {
  // A damaged number text may overflow; the error report then waits for
  // Enter.
  for (int i = 0; i < 1000; ++i) keys.key(13);
  // A fixed seed makes the noise the same in each run, so a failure can be repeated. The shift
  // drops the low bits, which vary least in a generator of this kind.
  uint32_t seed = 99;
  auto rnd = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 3; ++round) {
    for (size_t i = 0; i < 4000 * 16; ++i) st.pool[i] = static_cast<uint8_t>(rnd());
    // These entries lie between -2500 and 2499, so their head blocks fall within the 4000 blocks
    // of noise. The last round widens them to any 16-bit number.
    for (auto& e : st.cell_index) e = static_cast<int16_t>(rnd() % 5000) - 2500;
    if (round == 2)
      for (auto& e : st.cell_index) e = static_cast<int16_t>(rnd());
    for (int16_t row = 1; row <= 256; ++row) {
      for (int16_t col = 1; col <= 64; ++col) {
        RETRIEVE(st, col, row);
        EXPECT_LE(st.cell_type, 3);
        EXPECT_GE(st.cell_decimals, -1);
        EXPECT_LE(st.cell_decimals, 15);
        fetch_value(st, col, row);
      }
    }
    for (int16_t row = 1; row <= 40; ++row) {
      for (int16_t col = 1; col <= 64; ++col) {
        RETRIEVE(st, col, row);
        // Picks between full and value-only stores, so both the freeing of a damaged chain and the
        // rewriting of a value inside one are exercised.
        st.value_only = static_cast<int16_t>(rnd() % 2);
        UPDATE(st, col, row);
      }
    }
  }
  // The sizes now claim 64 by 64 cells while the index has one entry. Cell (10, 10) passes a check
  // against the sizes but lies past the end of the vector, so the length of the vector has to be
  // checked too.
  st.cell_index.assign(1, 0);
  st.index_cols = st.index_rows = 64;
  RETRIEVE(st, 10, 10);
  fetch_value(st, 10, 10);
  put(10, 10, 3, "x");
  EXPECT_EQ(index_entry(st, 10, 10), 0);
}

}  // namespace
}  // namespace mox::testing_store

namespace mox::testing_store {
namespace {

// A pool chosen with MEMORY: more than 65535 blocks, so chains link with
// 4-byte block numbers and linked blocks hold 12 record bytes.
class WidePoolTest : public StoreTest {
 protected:
  void SetUp() override {
    // The memory figure comes before setup, which builds the pool from it.
    st.memory_kb = 2048;
    setup(32767 + 2048);
  }
};

// At 64 blocks to the K, 2048 K give 131072 blocks. One block and the wide reserve are taken off
// for normal use, and the status line changes to M.
TEST_F(WidePoolTest, ZapSizesThePoolFromTheMemoryStatement) {
  EXPECT_EQ(pool_block_count(st), 2048 * 64);
  EXPECT_EQ(st.link_bytes, 4);
  EXPECT_EQ(st.pool_blocks, 2048 * 64 - 1 - wide_reserve_blocks);
  EXPECT_EQ(st.free_slots, st.pool_blocks);
  put(1, 1, 3, "x");
  EXPECT_EQ(screen_text(st.status_line, 1, 5), "2M   ");
}

TEST_F(WidePoolTest, ChainsBeyondBlock65535) {
  // Stores start high in the pool, so that links need more than 16 bits.
  st.free_hint = 70000;
  // A 4-byte link leaves 12 record bytes in a linking block, so n blocks hold 12 * (n - 1) + 16:
  // 28 for two, 40 for three. The full 200 bytes need 17 blocks, against 15 with short links.
  const std::pair<int, int> cases[] = {{16, 1}, {17, 2}, {28, 2},  {29, 3},
                                       {40, 3}, {41, 4}, {200, 17}};
  for (auto [len, blocks] : cases) {
    const int32_t before = st.free_slots;
    std::string text;
    for (int i = 0; i < len - 2; ++i) text.push_back(static_cast<char>('a' + i % 26));
    put(2, 3, 3, text);
    EXPECT_EQ(before - st.free_slots, blocks) << len;
    // Shows that the head really lies where a 16-bit number could not reach, without which the
    // test would prove nothing about wide links.
    EXPECT_GT(-index_entry(st, 2, 3), 65535) << len;
    EXPECT_EQ(record_of(2, 3), bytes({3, len}) + text) << len;
    RETRIEVE(st, 2, 3);
    EXPECT_EQ(st.cell_text, text) << len;
    put(2, 3, 0, "");
    EXPECT_EQ(st.free_slots, before) << len;
  }
  // A formula keeps its value and code over a wide chain, and the
  // value-only store rewrites the value in place.
  const std::string code = bytes({1}) + std::string(8, 'k') + std::string(30, 'p');
  put(1, 1, 1, std::string(40, 'f'), num("2.5"), code);
  RETRIEVE(st, 1, 1);
  EXPECT_EQ(st.cell_code, code);
  EXPECT_EQ(st.cell_value, num("2.5"));
  st.cell_value = num("7");
  st.value_only = 1;
  UPDATE(st, 1, 1);
  fetch_value(st, 1, 1);
  EXPECT_EQ(st.cell_value, num("7"));
}

// Fills a wide pool until a store fails, then reads each remaining cell back. Records of 154 to
// 157 bytes take 13 blocks each, so 70400 blocks hold over 5000 of them.
TEST_F(StoreTest, AWidePoolFillsCompactsAndKeepsEveryCell) {
  // 1100 K: 70400 blocks, past the 2-byte links.
  st.memory_kb = 1100;
  ZAP(st);
  ASSERT_EQ(st.link_bytes, 4);
  const std::string text(150, 'w');
  int stored = 0;
  for (int16_t r = 1; r <= 256 && st.store_failed == 0; ++r)
    for (int16_t c = 1; c <= 64 && st.store_failed == 0; ++c) {
      // The number added to the text differs for each position, so a cell that picked up another
      // cell's chain would be noticed.
      put(c, r, 3, text + std::to_string(r * 64 + c));
      if (st.store_failed == 0) ++stored;
    }
  EXPECT_EQ(st.keep_values, 0);
  EXPECT_EQ(st.memory_full, 1);
  EXPECT_GT(stored, 5000);
  int found = 0;
  for (int16_t r = 1; r <= 256; ++r)
    for (int16_t c = 1; c <= 64; ++c) {
      // The store that failed left its cell empty, and it was not counted in stored, so skipping
      // empty cells keeps the two counts comparable.
      if (index_entry(st, c, r) == 0) continue;
      RETRIEVE(st, c, r);
      EXPECT_EQ(st.cell_text, text + std::to_string(r * 64 + c));
      ++found;
    }
  EXPECT_EQ(found, stored);
}

// The figure takes five columns including trailing blanks, so a shorter one wipes out a longer
// one. It changes unit at 1000, not 1024, which keeps the number to three digits: 999K is followed
// by 1M. A negative count shows as 0K. The last case is about 60 thousand million blocks and needs
// the 64-bit count.
TEST(MemoryFigure, FitsItsFieldAtEverySize) {
  const std::pair<int64_t, const char*> cases[] = {{0, "0K   "},
                                                   {-5, "0K   "},
                                                   {32684, "511K "},
                                                   {64 * 999, "999K "},
                                                   {64 * 1000, "1M   "},
                                                   {64 * 1024 * 63, "63M  "},
                                                   {64 * 1048576, "1G   "},
                                                   {int64_t{64} * 1048576 * 900, "900G "}};
  for (auto [blocks, text] : cases) EXPECT_EQ(memory_figure(blocks), text) << blocks;
}

TEST_F(StoreTest, MemoryTheMachineCannotGiveStopsTheProgram) {
  // The three sizes fail in different ways: 1 K is too small to run in, 4096 K is more than the
  // 2048 K of the machine, and the last is above the permitted maximum.
  for (const int64_t kb : {int64_t{1}, int64_t{4096}, max_memory_kb + 1}) {
    SCOPED_TRACE(kb);
    platform.machine_kb = 2048;
    st.memory_kb = kb;
    EXPECT_THROW(ZAP(st), pc::HandOver);
    EXPECT_EQ(st.exit_status, 1);
    EXPECT_NE(std::string(st.exit_note).find("not enough RAM"), std::string::npos);
  }
}

// A store must know that the new record fits before it gives up the old one. Otherwise a cell that
// can't grow would be lost instead of keeping its contents.
TEST_F(SmallPoolTest, AStoreWithoutRoomLeavesTheOldRecord) {
  // Fill the compact pool and its reserve until a new cell finds no room;
  // that cell stays empty.
  st.keep_values = 0;
  // With the header this makes 16 bytes, exactly one block, so the cells fill the pool without
  // leaving part of a chain behind.
  const std::string text(14, 't');
  int16_t col = 0, row = 1;
  while (st.store_failed == 0) {
    if (++col > 64) {
      col = 1;
      ++row;
    }
    ASSERT_LE(row, 256);
    put(col, row, 3, text);
  }
  EXPECT_EQ(index_entry(st, col, row), 0);
  EXPECT_NE(index_entry(st, 1, row), 0);
  // A cell that grows past the room left keeps its old record.
  const std::string before = record_of(1, 1);
  // The record of 152 bytes needs 11 blocks, far more than the one the cell already has.
  put(1, 1, 3, std::string(150, 'g'));
  EXPECT_EQ(st.store_failed, 1);
  EXPECT_EQ(st.memory_full, 1);
  EXPECT_EQ(st.msg_no, 17);
  EXPECT_EQ(record_of(1, 1), before);
  RETRIEVE(st, 1, 1);
  EXPECT_EQ(st.cell_text, text);
  // A store that fits clears the flag again.
  put(1, 1, 3, "u");
  EXPECT_EQ(st.store_failed, 0);
  EXPECT_EQ(record_of(1, 1), bytes({3, 3}) + "u");
}

// While memory is full, a store goes through the whole pool for a block
// only when something was freed since the last search found none. The
// stores that follow must take exactly the blocks a whole search would:
// the same history is run with and without what the store knows, and the
// pools must match after every step.
TEST_F(SmallPoolTest, StoresInAFullPoolTakeTheBlocksASearchWould) {
  const std::string text(14, 't');
  int16_t col = 0, row = 1;
  // Builds the same full pool from scratch for each run. It also sets col and row to the cell that
  // found no room, which a later step stores into.
  const auto fill = [&] {
    setup(2001);
    st.keep_values = 0;
    st.store_failed = 0;
    col = 0;
    row = 1;
    while (st.store_failed == 0 && row <= 256) {
      if (++col > 64) {
        col = 1;
        ++row;
      }
      put(col, row, 3, text);
    }
  };
  struct Step {
    int16_t col, row, type;
    std::string text;
  };

  std::vector<std::string> pools;
  // The first run uses what the store remembers and records its states; the second is compared
  // with them.
  for (const bool searched : {false, true}) {
    fill();
    ASSERT_EQ(st.store_failed, 1);
    // The order matters. Growing stores fail, a small one fits in the cell's own block, a deletion
    // frees a block, and later stores compete for what is free. A store that relied on an outdated
    // finding would choose differently at one of these points.
    std::vector<Step> steps = {
        {1, 1, 3, std::string(150, 'g')},
        {2, 1, 3, std::string(150, 'g')},
        {3, 1, 3, "u"},
        {4, 1, 3, std::string(40, 'h')},
        {5, 1, 0, ""},
        {6, 1, 3, std::string(60, 'i')},
        {7, 1, 3, std::string(150, 'g')},
        {col, row, 3, "v"},
        {8, 1, 3, std::string(30, 'j')},
    };
    // The same stores failing again and again, as a recalculation of a
    // full pool tries them in every pass.
    for (int round = 0; round < 2; ++round)
      for (int16_t c = 10; c <= 49; ++c) steps.push_back({c, 2, 3, std::string(150, 'g')});
    for (size_t i = 0; i < steps.size(); ++i) {
      // Forgets that an earlier search found the pool full, so the next store has to search it
      // again.
      if (searched) st.full_at_sequence = 0;
      put(steps[i].col, steps[i].row, steps[i].type, steps[i].text);
      // The snapshot takes in the pool bytes, the index, the failure flag and the free hint. The
      // hint belongs here because a difference in it would show up in the blocks of later stores.
      const std::string pool(reinterpret_cast<const char*>(st.pool.data()), st.pool.size());
      std::string index;
      for (CellEntry e : st.cell_index) index += std::to_string(e) + ",";
      const std::string seen =
          pool + index + std::to_string(st.store_failed) + std::to_string(st.free_hint);
      if (!searched) {
        pools.push_back(seen);
      } else {
        // Compared as a truth value, so a mismatch reports the step number rather than printing
        // two whole pools.
        EXPECT_TRUE(seen == pools[i]) << "step " << i;
      }
    }
  }
}

// What a recalculation may take as known about a full pool: a store that
// cannot complete leaves the pool and its generation as they were, and
// every store that writes or frees moves the generation on, as does a new
// pool.
TEST_F(SmallPoolTest, OnlyAStoreThatChangesThePoolMovesItsGeneration) {
  setup(2001);
  st.keep_values = 0;
  st.store_failed = 0;
  for (int16_t c = 1; st.store_failed == 0 && c <= 64; ++c)
    for (int16_t r = 1; st.store_failed == 0 && r <= 256; ++r) put(c, r, 3, std::string(14, 't'));
  ASSERT_EQ(st.store_failed, 1);
  const auto pool = [&] {
    return std::string(reinterpret_cast<const char*>(st.pool.data()), st.pool.size());
  };
  struct Step {
    const char* what;
    std::function<void()> store;
    bool moves;
  };
  // The steps build on each other: the first two need the pool still full, and the new pool comes
  // last because it removes the cells the others use.
  const std::vector<Step> steps = {
      {"a longer text that finds no room", [&] { put(1, 1, 3, std::string(150, 'g')); }, false},
      {"the same store again", [&] { put(1, 1, 3, std::string(150, 'g')); }, false},
      {"a shorter text in place", [&] { put(1, 1, 3, "u"); }, true},
      {"a cell deleted", [&] { put(1, 2, 0, ""); }, true},
      {"a new pool", [&] { ZAP(st); }, true},
  };
  for (const Step& step : steps) {
    const uint64_t before = store_generation(st);
    const std::string bytes = pool();
    step.store();
    // Just a difference in generation is asked for, since a store may move it by more than one.
    // Where it stays, the pool bytes must be the same too, or a caller relying on the number would
    // work from outdated contents.
    EXPECT_EQ(store_generation(st) != before, step.moves) << step.what;
    if (!step.moves) EXPECT_TRUE(pool() == bytes) << step.what;
  }
}

}  // namespace
}  // namespace mox::testing_store
