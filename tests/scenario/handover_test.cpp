// Hand-overs between the programs: the silent stop without the start-up
// program, the common return of MOXTAB3 and MOXTAB4, the menu's hand-over
// from MOXTAB2, and what a hand-over keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configprint/moxtab3.h"
#include "harness/test_system.h"
#include "store/cellstore.h"

namespace mox::test {
namespace {

using Programs = std::vector<std::string>;

TEST(HandOver, ProgramsStartedWithoutTheStartUpProgramStopSilently) {
  struct {
    const char* program;
    int16_t key_code;
  } const table[] = {
      {"MOXTAB2", 0},   {"MOXTAB3", 'C'}, {"MOXTAB3", 'P'},
      {"MOXTAB4", 'A'}, {"MOXTAB4", 'L'}, {"MOXTAB4", 'S'},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(std::string(c.program) + " with key_code " + std::to_string(c.key_code));
    TestSystem t;
    t.st.key_code = c.key_code;
    t.type("/L");
    t.run(c.program);
    EXPECT_EQ(t.started(), Programs{c.program});
    EXPECT_FALSE(t.script_ended());
    EXPECT_TRUE(t.screen_untouched());
    EXPECT_EQ(t.terminal.presents, 0);
    EXPECT_EQ(t.terminal.bells, 0);
    EXPECT_EQ(t.keys.keys.size(), 2u);
    EXPECT_EQ(t.st.main_started, 0);
    EXPECT_EQ(t.st.scratch_open, 0);
    EXPECT_EQ(t.st.key_code, c.key_code);
  }
}

// Puts a command path on the entry line, as MOXTAB2 leaves it when it hands
// over, so that the return can be seen to erase it.
void dirty_entry_line(TestSystem& t) {
  t.platform.video.write_string_direct("A1   >/Load,NAME", t.st.entry_line, 1, 0x3E);
}

TEST(HandOver, UnknownCommandLettersReturnAtOnceThroughTheCommonReturn) {
  struct {
    const char* program;
    int16_t key_code;
  } const table[] = {
      {"MOXTAB3", 'X'}, {"MOXTAB3", 0}, {"MOXTAB3", 'c'}, {"MOXTAB3", 'L'}, {"MOXTAB3", 339},
      {"MOXTAB4", 'X'}, {"MOXTAB4", 0}, {"MOXTAB4", 'l'}, {"MOXTAB4", 'C'}, {"MOXTAB4", -1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(std::string(c.program) + " with key_code " + std::to_string(c.key_code));
    TestSystem t;
    t.prepare_worksheet();
    t.st.key_code = c.key_code;
    t.st.page_number = 7;
    dirty_entry_line(t);
    t.run(c.program);
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.started(), (Programs{c.program, "MOXTAB2"}));
    // The return message gives way to the description of the cursor cell
    // (empty A1) as soon as the worksheet is back at its prompt.
    ASSERT_FALSE(TestSystem::message(14).empty());
    EXPECT_EQ(t.text(t.st.status_line, 6, 75), std::string(75, ' ')) << t.screen();
    EXPECT_EQ(t.text(t.st.entry_line, 1, 6), "A1   >");
    EXPECT_EQ(t.text(t.st.entry_line, 7, 74), std::string(74, ' '));
    EXPECT_EQ(t.attr(t.st.entry_line, 9), t.st.entry_color);
    EXPECT_EQ(t.st.page_number, std::string(c.program) == "MOXTAB3" ? 1 : 7);
  }
}

// The letters MOXTAB2's menu hands over, and where each lands.
TEST(HandOver, MenuLettersHandOverAndTheProgramReturns) {
  struct {
    const char* keys;
    const char* program;
    int16_t letter;
    const char* word;
  } const table[] = {
      {"/A", "MOXTAB4", 'A', "Arrange,"}, {"/l", "MOXTAB4", 'L', "Load,"},
      {"/S", "MOXTAB4", 'S', "Save,"},    {"/C", "MOXTAB3", 'C', "Configure,"},
      {"/p", "MOXTAB3", 'P', "Print,"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.keys);
    TestSystem t;
    // The command's first question is cancelled, which ends it through its
    // program's common return.
    t.type(c.keys).key(3);
    t.start();
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.started(), (Programs{"MOXTAB", "MOXTAB2", c.program, "MOXTAB2"}));
    EXPECT_EQ(t.text(t.st.status_line, 6, 75), std::string(75, ' ')) << t.screen();
    EXPECT_EQ(t.text(t.st.entry_line, 6, 1), ">");
    EXPECT_EQ(t.cursor_line(), t.st.entry_line);
    EXPECT_EQ(t.cursor_col(), 7);
  }
}

TEST(HandOver, MissingProgramIsReportedAndTheWorksheetStays) {
  struct {
    const char* keys;
    const char* missing;
    int msg;
  } const table[] = {
      {"/L", "MOXTAB4", 23}, {"/A", "MOXTAB4", 23}, {"/S", "MOXTAB4", 23},
      {"/C", "MOXTAB3", 22}, {"/P", "MOXTAB3", 22},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.keys);
    TestSystem t;
    t.without_program(c.missing);
    t.type(c.keys);
    t.start();
    ASSERT_TRUE(t.script_ended());
    EXPECT_EQ(t.started(), (Programs{"MOXTAB", "MOXTAB2"}));
    const std::string m = TestSystem::message(c.msg);
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(t.text(t.st.status_line, 6, static_cast<int>(m.size())), m) << t.screen();

    // A key after the report goes back to the prompt, and Quit still works.
    TestSystem u;
    u.without_program(c.missing);
    u.type(c.keys).type(" /QY");
    u.start();
    EXPECT_FALSE(u.script_ended());
    EXPECT_EQ(u.started(), (Programs{"MOXTAB", "MOXTAB2"}));
  }
}

// Everything the block, the cell store and the file table hold passes
// through a hand-over and back unchanged; only the data file is closed.
TEST(HandOver, KeepsTheStateBlockTheCellsAndTheOpenFiles) {
  for (const char* program : {"MOXTAB3", "MOXTAB4"}) {
    SCOPED_TRACE(program);
    TestSystem t;
    t.prepare_worksheet();
    State& st = t.st;
    ASSERT_EQ(st.main_started, 1);

    // One cell through the store, and a few entries and blocks by hand.
    st.cell_type = st.type_text;
    st.cell_text = "Hello";
    UPDATE(st, 2, 3);
    ASSERT_LT(st.cell_index[(3 - 1) * 64 + 2 - 1], 0);
    ASSERT_EQ(st.cell_index.size(), 64u * 256u);
    ASSERT_GT(st.pool.size(), 16u * 400);
    st.cell_index[0] = 300;
    st.cell_index[64 * 256 - 1] = -301;
    for (int i = 0; i < 16; ++i) st.pool[16 * 300 + i] = static_cast<uint8_t>(i + 1);
    st.pool[16 * 301] = 3;

    st.key_code = '?';
    st.cursor_col = 5;
    st.cursor_row = 9;
    st.top_row = 3;
    st.left_col = 2;
    st.glob_decimals = 4;
    st.sheet_changed = 1;
    st.last_col = 12;
    st.last_row = 40;
    st.col_width[7] = 20;
    st.smart_key[1] = 376;
    st.smart_text[1] = "Hello[13]";
    st.sheet_file = "BUDGET.MOX";
    st.xdb_open = "CLIENTS";
    const int32_t free_before = st.free_slots;
    const std::vector<CellEntry> index_before = st.cell_index;
    const PoolBytes pool_before = st.pool;

    t.write_file("CLIENTS.HDR", "first\r\nsecond\r\n");
    st.files.open_input(st.file_db_hdr, "CLIENTS.HDR");
    ASSERT_EQ(st.files.input_line(st.file_db_hdr), "first");
    t.write_file("DATA.MOX", "x\r\n");
    st.files.open_input(st.data_file, "DATA.MOX");

    t.run(program);
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.started(), (Programs{program, "MOXTAB2"}));
    EXPECT_EQ(st.started_ok, 1);
    EXPECT_EQ(st.free_slots, free_before);
    EXPECT_EQ(st.main_started, 1);
    EXPECT_EQ(st.cursor_col, 5);
    EXPECT_EQ(st.cursor_row, 9);
    EXPECT_EQ(st.top_row, 3);
    EXPECT_EQ(st.left_col, 2);
    EXPECT_EQ(st.glob_decimals, 4);
    EXPECT_EQ(st.sheet_changed, 1);
    EXPECT_EQ(st.last_col, 12);
    EXPECT_EQ(st.last_row, 40);
    EXPECT_EQ(st.col_width[7], 20);
    EXPECT_EQ(st.col_width[8], 11);
    EXPECT_EQ(st.smart_key[1], 376);
    EXPECT_EQ(st.smart_text[1], "Hello[13]");
    EXPECT_EQ(st.sheet_file, "BUDGET.MOX");
    EXPECT_EQ(st.xdb_open, "CLIENTS");
    EXPECT_EQ(st.border_color, 0x1F);
    EXPECT_EQ(st.index_cols, 64);
    EXPECT_EQ(st.index_rows, 256);
    EXPECT_EQ(st.cell_index, index_before);
    EXPECT_EQ(st.pool, pool_before);

    EXPECT_TRUE(st.files.is_open(st.msg_file));
    EXPECT_TRUE(st.files.is_open(st.file_db_hdr));
    EXPECT_EQ(st.files.input_line(st.file_db_hdr), "second");
    EXPECT_FALSE(st.files.is_open(st.data_file));
  }
}

TEST(HandOver, WorksheetProgramMakesACutIndexAnewAtTheWorksheetSize) {
  TestSystem t;
  t.prepare_worksheet();
  t.st.max_cols = 100;
  t.st.max_rows = 163;
  t.st.index_cols = 1;
  t.st.index_rows = 1;
  t.st.cell_index.assign(1, 5);
  t.run("MOXTAB2");
  EXPECT_EQ(t.st.index_cols, 100);
  EXPECT_EQ(t.st.index_rows, 163);
  EXPECT_EQ(t.st.cell_index, std::vector<CellEntry>(100 * 163, 0));
}

// On a return (main_started 1) the worksheet program keeps the screen; on
// its first start it clears it into its areas.
TEST(HandOver, ScreenKeptOnReturnClearedOnFirstStart) {
  for (int16_t main_started : {0, 1}) {
    SCOPED_TRACE(main_started);
    TestSystem t;
    if (main_started == 1)
      t.prepare_worksheet();
    else
      t.prepare();
    t.platform.video.write_string_direct("KEEP ME", 5, 10, 0x47);
    t.run("MOXTAB2");
    ASSERT_TRUE(t.script_ended());
    EXPECT_EQ(t.text(5, 10, 7), main_started ? "KEEP ME" : "       ");
    EXPECT_EQ(t.attr(5, 10), main_started ? 0x47 : 0x3E);
    EXPECT_EQ(t.st.main_started, 1);
  }
}

}  // namespace
}  // namespace mox::test

namespace mox::test {
namespace {

// Configure's change of the worksheet size: the exit sequence empties the
// worksheet and cuts the index, and MOXTAB2 comes back with an empty
// worksheet of the new size and the cursor on A1.
TEST(HandOver, SizeChangeEmptiesTheWorksheetAndMOXTAB2MakesTheNewIndex) {
  TestSystem t;
  t.prepare_worksheet();
  State& st = t.st;
  st.cell_type = st.type_text;
  st.cell_text = "Hello";
  UPDATE(st, 4, 6);
  st.cursor_col = 4;
  st.cursor_row = 6;
  st.max_cols = 100;
  st.max_rows = 163;
  t.programs.add("CONFIGURE-MATRIX", [](State& s) {
    Moxtab3Vars vars;
    vars.size_changed = 1;
    moxtab3_return(s, vars);
  });
  t.run("CONFIGURE-MATRIX");
  ASSERT_TRUE(t.script_ended());
  EXPECT_EQ(t.started(), (Programs{"MOXTAB2"}));
  EXPECT_EQ(st.index_cols, 100);
  EXPECT_EQ(st.index_rows, 163);
  EXPECT_EQ(st.cell_index, std::vector<CellEntry>(100 * 163, 0));
  EXPECT_EQ(st.cursor_col, 1);
  EXPECT_EQ(st.cursor_row, 1);
  EXPECT_EQ(st.sheet_changed, 0);
  EXPECT_EQ(t.text(st.entry_line, 1, 6), "A1   >");
}

}  // namespace
}  // namespace mox::test
