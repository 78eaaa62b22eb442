// The worksheet loop on the virtual screen: cursor movement with its edge
// rules, paging and scrolling, go-to, the status lines, recalculation on
// request, the start steps, hand-overs and Quit.
#include "worksheet/mainloop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/formula.h"
#include "harness/put_cell.h"
#include "harness/test_system.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "worksheet/commands.h"

namespace mox::test {
namespace {

// Scripted keys go into the worksheet loop, and the tests read back the state and the virtual
// screen. A case builds a Sheet, sets cells, cursor and window straight in the state, queues keys
// and calls run(), which comes back once the loop asks for a key the script does not have. The
// state outlives a run, so a test can look, queue more keys and run again. Commands that may leave
// the program are called directly through handed_over, which turns the exception that ends them
// into a word to compare. The constants are control codes, numbered by the letter's place in the
// alphabet.
constexpr int ctrl_c = 3, ctrl_d = 4, ctrl_e = 5, ctrl_n = 14, ctrl_q = 17, ctrl_r = 18,
              ctrl_s = 19, ctrl_w = 23, ctrl_x = 24, ctrl_z = 26;

// A worksheet at its prompt, with helpers to fill cells through the store.
struct Sheet {
  TestSystem t;
  // Refers into t, so t has to stay declared above it: members are initialised in the order of
  // their declaration.
  State& st = t.st;

  // `missing`: a program the switch does not know, as if its file were not
  // on the disk.
  explicit Sheet(const char* missing = nullptr) {
    if (missing != nullptr) t.without_program(missing);
    t.prepare_worksheet();
  }

  // The RETRIEVE loads the cell's present format words into the state, and put_cell stores the
  // same words back, so filling a cell keeps its format.
  void put_text(int col, int row, const std::string& text) {
    RETRIEVE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
    put_cell(st, static_cast<int16_t>(col), static_cast<int16_t>(row), celltype::text, text,
             Decimal(), "", st.cell_fmt_word1, st.cell_fmt_word2);
  }
  // A number or formula as typed: encoded and evaluated as cell entry does.
  void put_entry(int col, int row, const std::string& text) {
    RETRIEVE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
    st.work_text = text;
    // ENCODE works in place: it takes the typed text from work_text and leaves the encoded form
    // there, which is copied out before FORMULA runs.
    ENCODE(st);
    std::string encoded = st.work_text;
    std::string code;
    Decimal value;
    FORMULA(st, encoded, code, value);
    // FORMULA reports through the state whether the entry was a plain constant. The answer is
    // saved here, before the next RETRIEVE works on the same state.
    const bool constant = st.is_constant == 1;
    // Loads the target cell once more, so that the format words handed to put_cell are its own,
    // whatever cells the evaluation has read.
    RETRIEVE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
    put_cell(st, static_cast<int16_t>(col), static_cast<int16_t>(row),
             constant ? celltype::number : celltype::formula, encoded, value, code,
             st.cell_fmt_word1, st.cell_fmt_word2);
  }
  // Sets the cursor only. The window stays where it is, so a test that needs another part of the
  // worksheet in view sets top_row or left_col itself.
  void at(int col, int row) {
    st.cursor_col = static_cast<int16_t>(col);
    st.cursor_row = static_cast<int16_t>(row);
  }
  // Runs the worksheet program (as on a return from another program) until
  // the script is used up.
  void run() {
    t.run("MOXTAB2");
    // A failed ASSERT leaves only this helper, not the test that called it, so the checks after
    // run() still execute and may fail as well.
    ASSERT_TRUE(t.script_ended()) << t.screen();
  }
  // The description runs from column 6 to the right edge: 80 - 5 = 75 characters on the wide
  // screen, 40 - 5 = 35 on the narrow one.
  std::string status1() const { return t.text(st.status_line, 6, st.screen_width - 5); }
  std::string status2() const { return t.text(st.status_line + 1, 6, st.screen_width - 5); }
  // The name field is five columns wide and filled up with blanks: "A1   ", while "BL236" takes
  // all of it.
  std::string cell_name() const { return t.text(st.entry_line, 1, 5); }
};

// Text read from the screen comes back with its blanks, so expected strings are filled up to the
// same width. A string longer than n is cut.
std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// A move refused at an edge leaves the cell alone but turns the direction round: Up on row 1 gives
// down, Right in column 64 gives left. The last case goes from 2,2 by way of 3,2 and 4,2 to 4,3
// and back to 3,3, so the direction is that of the last key.
TEST(MainLoop, MovementKeysAndTheirEdgesSetTheLastDirection) {
  const int16_t U = keys::up, D = keys::down, L = keys::left, R = keys::right;
  struct {
    int col, row;
    std::vector<int> keys;
    int want_col, want_row;
    int16_t direction;
  } const table[] = {
      {3, 5, {keys::up}, 3, 4, U},
      {3, 5, {ctrl_e}, 3, 4, U},
      {3, 1, {keys::up}, 3, 1, D},
      {3, 5, {keys::down}, 3, 6, D},
      {3, 5, {ctrl_x}, 3, 6, D},
      {3, 256, {keys::down}, 3, 256, U},
      {3, 5, {keys::left}, 2, 5, L},
      {3, 5, {keys::backspace}, 2, 5, L},
      {3, 5, {ctrl_s}, 2, 5, L},
      {3, 5, {keys::shift_tab}, 2, 5, L},
      {3, 5, {127}, 2, 5, L},
      {1, 5, {keys::left}, 1, 5, R},
      {3, 5, {keys::right}, 4, 5, R},
      {3, 5, {ctrl_d}, 4, 5, R},
      {3, 5, {keys::tab}, 4, 5, R},
      {64, 5, {keys::right}, 64, 5, L},
      {2, 2, {keys::right, keys::right, keys::down, keys::left}, 3, 3, L},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message()
                 << "from " << c.col << "," << c.row << " first key " << c.keys[0]);
    Sheet s;
    s.at(c.col, c.row);
    for (int k : c.keys) s.t.key(k);
    s.run();
    EXPECT_EQ(s.st.cursor_col, c.want_col);
    EXPECT_EQ(s.st.cursor_row, c.want_row);
    EXPECT_EQ(s.st.last_direction, c.direction);
    // The highlighted cell must have caught up with the cursor by the time the loop waits for a
    // key.
    EXPECT_EQ(s.st.lit_col, c.want_col);
    EXPECT_EQ(s.st.lit_row, c.want_row);
  }
}

TEST(MainLoop, SmartCursorEnterWalksTheLastDirectionAndShowsItsArrow) {
  Sheet s;
  s.st.smart_cursor = 2;
  s.at(2, 1);
  // Up is refused on row 1 and turns the direction to down, so the two Enters walk from row 1 to
  // row 3.
  s.t.key(keys::up).key(keys::enter).key(keys::enter);
  s.run();
  EXPECT_EQ(s.st.cursor_row, 3);
  EXPECT_EQ(s.st.last_direction, keys::down);
  EXPECT_EQ(s.t.text(s.st.status_line + 1, 1, 1), std::string(1, '\x19'));
  // A go-to leaves no direction, and the arrow goes, also beside a long text.
  s.put_text(3, 7, std::string(90, 'x'));
  // The label (Text), two blanks and the quote take 9 of the 75 columns, so 66 of the 90 letters
  // fit on the first status line and 24 go on to the second, the line whose first column holds the
  // arrow.
  s.t.type("=C7\r");
  s.run();
  EXPECT_EQ(s.st.last_direction, 0);
  EXPECT_EQ(s.t.text(s.st.status_line + 1, 1, 1), " ");

  // Without smart cursor 2, Enter moves nothing and no arrow is shown.
  Sheet n;
  n.st.smart_cursor = 1;
  n.at(2, 1);
  n.t.key(keys::up).key(keys::enter);
  n.run();
  EXPECT_EQ(n.st.cursor_row, 1);
  EXPECT_EQ(n.t.text(n.st.status_line + 1, 1, 1), " ");

  // Codes 0x18 to 0x1b are the up, down, right and left arrows of the PC character set.
  const struct {
    int key;
    char arrow;
  } arrows[] = {
      {keys::up, '\x18'}, {keys::down, '\x19'}, {keys::right, '\x1a'}, {keys::left, '\x1b'}};
  for (const auto& a : arrows) {
    Sheet m;
    m.st.smart_cursor = 2;
    m.at(5, 5);
    m.t.key(a.key);
    m.run();
    EXPECT_EQ(m.t.text(m.st.status_line + 1, 1, 1), std::string(1, a.arrow)) << a.key;
  }
}

// The top moves by 21 - 3 = 18 rows, from 1 to 19, and the cursor lands ten rows below it, on 29,
// whether it stood on row 1 or 10. At the end of the worksheet the top stops at 256 - 21 + 1 =
// 236. The cursor is then held at 256, as 230 + 18 + 10 would be 258.
TEST(MainLoop, PagingMovesTheWindowByItsHeightLessThree) {
  // 25-line screen: 21 scrolling rows.
  struct {
    int row, top;
    std::vector<int> keys;
    int want_row, want_top;
  } const table[] = {
      {1, 1, {keys::pgdn}, 29, 19},
      {1, 1, {ctrl_c}, 29, 19},
      {1, 1, {keys::pgdn, keys::pgdn}, 47, 37},
      {10, 1, {keys::pgdn}, 29, 19},
      {250, 230, {keys::pgdn}, 256, 236},
      {256, 236, {keys::pgdn}, 256, 236},
      {47, 37, {keys::pgup}, 29, 19},
      {47, 37, {ctrl_r}, 29, 19},
      {29, 19, {keys::pgup}, 11, 1},
      {5, 1, {keys::pgup}, 1, 1},
      {1, 1, {keys::pgup}, 1, 1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " top " << c.top << " key " << c.keys[0]
                                    << " x" << c.keys.size());
    Sheet s;
    s.st.top_row = static_cast<int16_t>(c.top);
    s.at(1, c.row);
    // The top row was changed behind the loop's back, so the screen does not match it until a
    // redraw is asked for.
    s.st.redraw_pending = 1;
    for (int k : c.keys) s.t.key(k);
    s.run();
    EXPECT_EQ(s.st.cursor_row, c.want_row);
    EXPECT_EQ(s.st.top_row, c.want_top);
    // The last row in view may be the last of the worksheet but not beyond it: 236 + 21 - 1 = 256
    // just fits.
    EXPECT_LE(s.st.top_row + s.st.window_rows - 1, s.st.max_rows);
    EXPECT_EQ(s.st.redraw_pending, 0);
    // The row numbers follow the window.
    EXPECT_EQ(s.t.text(s.st.sheet_top_line + 1, 1, 3), padded(std::to_string(c.want_top), 3));
  }
}

TEST(MainLoop, PagingOnAShortScreenMovesTwoRowsFurther) {
  Sheet s;
  s.st.screen_lines = 10;
  s.st.window_rows = 6;
  s.at(1, 1);
  s.t.key(keys::pgdn);
  s.run();
  // 1 + 6 + 3 - 4 + 2.
  EXPECT_EQ(s.st.cursor_row, 8);

  Sheet u;
  u.st.screen_lines = 10;
  u.st.window_rows = 6;
  u.st.top_row = 20;
  // The sum below starts from the top row, 20. The cursor's own row, 22, does not enter into it.
  u.at(1, 22);
  u.t.key(keys::pgup);
  u.run();
  // 20 - 6 + 3 + 2 - 2.
  EXPECT_EQ(u.st.cursor_row, 17);
}

// With row 11 on top the window shows rows 11 to 31 and columns A to G, so Home goes to 1,11 and
// End to 7,31. Only the same key twice running reaches the worksheet's corner: End before Home, or
// Down between two Homes, makes the next Home count as a first one.
TEST(MainLoop, HomeAndEndGoToTheWindowCornersAndTwiceToTheSheetCorners) {
  struct {
    std::vector<int> keys;
    int want_col, want_row;
  } const table[] = {
      {{keys::home}, 1, 11},
      {{keys::home, keys::home}, 1, 1},
      {{keys::end}, 7, 31},
      {{keys::end, keys::end}, 30, 200},
      {{keys::end, keys::home}, 1, 11},
      {{keys::home, keys::down, keys::home}, 1, 11},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << c.keys.size() << " keys, first " << c.keys[0]);
    Sheet s;
    // Sets the extent of the used worksheet, which is where the second End has to go.
    s.put_text(30, 200, "far");
    s.st.top_row = 11;
    s.at(3, 15);
    s.st.redraw_pending = 1;
    for (int k : c.keys) s.t.key(k);
    s.run();
    EXPECT_EQ(s.st.cursor_col, c.want_col);
    EXPECT_EQ(s.st.cursor_row, c.want_row);
  }
}

TEST(MainLoop, SmallMovesOutOfTheWindowScrollLargeOnesRedraw) {
  struct {
    int row;
    int key;
    int want_top;
  } const table[] = {
      {21, keys::down, 2},  // one row below the window: scrolled by one
      {1, keys::up, 1},     // refused at the top
  };
  for (const auto& c : table) {
    Sheet s;
    s.put_text(1, 22, "new row");
    s.at(1, c.row);
    s.t.key(c.key);
    s.run();
    EXPECT_EQ(s.st.top_row, c.want_top);
  }
  // Scrolling down by one row: the window shows rows 2 to 22 and the new
  // last line holds row 22 with its text.
  Sheet s;
  s.put_text(1, 22, "new row");
  s.at(1, 21);
  s.t.key(keys::down);
  s.run();
  // sheet_top_line holds the column letters, so the nth row of the window is on sheet_top_line +
  // n. The row number fills the first three columns and the cells begin in column 4.
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 1, 1, 3), "2  ");
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 21, 1, 11), "22 new row ");
  EXPECT_EQ(s.t.attr(s.st.sheet_top_line + 21, 4), s.st.cursor_color);
  // The row the cursor came from must be back in the normal colour after the scroll, or two cells
  // would look like the cursor.
  EXPECT_EQ(s.t.attr(s.st.sheet_top_line + 20, 4), s.st.display_color);

  // Go-to six rows below the window: the window is redrawn around the cursor.
  Sheet r;
  r.t.type("=A27\r");
  r.run();
  EXPECT_EQ(r.st.cursor_row, 27);
  // A redraw puts the cursor ten rows below the top: 27 - 10 = 17.
  EXPECT_EQ(r.st.top_row, 17);
  // Five rows below the window still scrolls.
  Sheet q;
  q.t.type("=A26\r");
  q.run();
  // Scrolling goes only as far as it must, until row 26 is the last in view: 26 - 21 + 1 = 6. A
  // redraw around the cursor would have given 16.
  EXPECT_EQ(q.st.top_row, 6);
  EXPECT_EQ(q.t.text(q.st.sheet_top_line + 1, 1, 3), "6  ");
  EXPECT_EQ(q.t.text(q.st.sheet_top_line + 21, 1, 3), "26 ");
}

TEST(MainLoop, ColumnsRightOfTheWindowMakeTheCursorColumnTheRightmost) {
  Sheet s;
  // Columns A to G fill the window, so G is the last one in view. The step to H drops A on the
  // left and shows B to H.
  s.at(7, 1);
  s.t.key(keys::right);
  s.run();
  EXPECT_EQ(s.st.cursor_col, 8);
  EXPECT_EQ(s.st.right_col, 8);
  EXPECT_EQ(s.st.left_col, 2);
  EXPECT_EQ(s.t.text(s.st.sheet_top_line, 1, 10), "        B ");

  Sheet l;
  l.st.left_col = 5;
  l.st.redraw_pending = 1;
  l.at(5, 1);
  // On the left side the cursor column becomes the leftmost: from E, with E first in view, the
  // window moves to start at D.
  l.t.key(keys::left);
  l.run();
  EXPECT_EQ(l.st.left_col, 4);
  EXPECT_EQ(l.t.text(l.st.sheet_top_line, 1, 10), "        D ");
}

TEST(MainLoop, CtrlZAndCtrlWScrollTheWindowByOneRow) {
  struct {
    int top, row;
    std::vector<int> keys;
    int want_top, want_row;
  } const table[] = {
      {1, 5, {ctrl_z}, 2, 5},
      {1, 1, {ctrl_z}, 2, 2},  // the cursor is pushed down with the top row
      {1, 1, {ctrl_z, ctrl_z, ctrl_z}, 4, 4},
      {5, 10, {ctrl_w}, 4, 10},
      {5, 25, {ctrl_w}, 4, 24},        // the cursor is pushed up with the last row
      {1, 5, {ctrl_w}, 1, 5},          // the top of the worksheet: nothing
      {236, 240, {ctrl_z}, 236, 240},  // the last row is in view: nothing
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << "top " << c.top << " row " << c.row << " key " << c.keys[0]);
    Sheet s;
    s.put_text(1, c.top + 21, "below");
    s.st.top_row = static_cast<int16_t>(c.top);
    s.st.redraw_pending = 1;
    s.at(1, c.row);
    // The window is drawn first: scrolling waits for a complete window.
    s.run();
    // These keys are queued only after the first run has drawn the window. In the same script they
    // could meet the pending redraw and not scroll.
    for (int k : c.keys) s.t.key(k);
    s.run();
    EXPECT_EQ(s.st.top_row, c.want_top);
    EXPECT_EQ(s.st.cursor_row, c.want_row);
    EXPECT_EQ(s.t.text(s.st.sheet_top_line + 1, 1, 3), padded(std::to_string(c.want_top), 3));
    const int cursor_line = s.st.sheet_top_line + c.want_row - c.want_top + 1;
    EXPECT_EQ(s.t.attr(cursor_line, 4), s.st.cursor_color);
    EXPECT_EQ(s.cell_name(), padded("A" + std::to_string(c.want_row), 5));
  }
  // The row that scrolls into view is drawn with its contents.
  Sheet s;
  s.put_text(1, 22, "below");
  s.t.key(ctrl_z);
  s.run();
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 21, 1, 8), "22 below");
  // While a redraw is due, Ctrl-Z does not scroll.
  Sheet p;
  p.st.redraw_pending = 1;
  p.t.key(ctrl_z);
  p.run();
  EXPECT_EQ(p.st.top_row, 1);
}

TEST(MainLoop, FrozenTitlesLimitTheCursorAndAreClearedWhenItIsInside) {
  // Two title rows and one title column frozen.
  Sheet s;
  s.st.title_row1 = 1;
  s.st.title_rows = 2;
  s.st.title_col1 = 1;
  s.st.title_cols = 1;
  s.st.first_free_row = 3;
  s.st.first_free_col = 2;
  // The title rows take their lines from the scrolling part, which is left with 21 - 2 = 19 rows.
  // This field and top_row, title_rows and first_free_row have to agree, as they are all set by
  // hand here.
  s.st.window_rows = static_cast<int16_t>(s.st.window_rows - 2);
  s.st.top_row = 3;
  s.st.left_col = 2;
  s.st.border_drawn = 0;
  s.st.redraw_pending = 1;
  s.at(2, 3);
  // B3 is the first free cell and also the window's corner, so none of the four keys can move the
  // cursor. Up turns the direction to down, Left turns it to right, and the two Homes leave it at
  // that.
  s.t.key(keys::up).key(keys::left).key(keys::home).key(keys::home);
  s.run();
  EXPECT_EQ(s.st.cursor_col, 2);
  EXPECT_EQ(s.st.cursor_row, 3);
  EXPECT_EQ(s.st.title_rows, 2);
  EXPECT_EQ(s.st.last_direction, keys::right);

  // A cursor inside the titles (after a go-to) clears them at the next key.
  Sheet g;
  g.st.title_row1 = 1;
  g.st.title_rows = 2;
  g.st.first_free_row = 3;
  g.st.window_rows = static_cast<int16_t>(g.st.window_rows - 2);
  g.st.top_row = 3;
  g.st.redraw_pending = 1;
  g.at(1, 1);
  // The key that clears the titles still does its own work: the cursor goes on from column A to B.
  g.t.key(keys::right);
  g.run();
  EXPECT_EQ(g.st.title_row1, 0);
  EXPECT_EQ(g.st.first_free_row, 1);
  EXPECT_EQ(g.st.cursor_col, 2);
}

// A name is read in either case and ended by Enter or a comma. Keys that cannot start a name are
// passed over, so 1 and % before E5 vanish. A column past the last becomes 64 (BZ), a row past the
// last 256, and a missing row or row 0 becomes 1. Instead of a name, one control or arrow key goes
// to a corner of the worksheet or an edge of the window.
TEST(MainLoop, GoToWithEachSecondKey) {
  struct {
    std::vector<int> keys;
    int want_col, want_row;
    int16_t direction;
    const char* typed;  // as the entry line echoes it
  } const table[] = {
      {{'=', 'B', '1', '2', '\r'}, 2, 12, 0, "=B12"},
      {{'=', 'b', '1', '2', '\r'}, 2, 12, 0, "=B12"},
      {{ctrl_q, 'C', '7', ','}, 3, 7, 0, "=C7"},
      {{'=', 'B', 'Z', '0', '\r'}, 64, 1, 0, "=BZ0"},
      {{'=', 'A', 'B', '9', '9', '9', '9', '\r'}, 28, 256, 0, "=AB9999"},
      {{'=', 'A', 'A', '\r'}, 27, 1, 0, "=AA"},
      {{'=', 'D', '\r'}, 4, 1, 0, "=D"},
      {{'=', '\r'}, 3, 15, 9, "="},
      {{'=', 27}, 3, 15, 9, "="},
      {{'=', 'B', ctrl_c}, 3, 15, 9, "=B"},
      {{'=', 'B', keys::backspace}, 3, 15, 9, "=B"},
      {{'=', 'B', '4', keys::backspace, keys::backspace}, 3, 15, 9, "=B4"},
      {{'=', 'B', 'C', ctrl_c}, 3, 15, 9, "=BC"},
      {{'=', '1', '%', 'E', '5', '\r'}, 5, 5, 0, "=E5"},
      {{'=', 'C', '!', '5', '\r'}, 3, 1, 0, "=C!5"},
      {{'=', 'C', '0', '0', '7', '\r'}, 3, 7, 0, "=C007"},
      {{'=', ctrl_r}, 1, 1, 0, "=^R"},
      {{'=', ctrl_c}, 30, 200, 0, "=^C"},
      {{'=', ctrl_e}, 3, 11, keys::up, "=^E"},
      {{'=', keys::up}, 3, 11, keys::up, "=^E"},
      {{'=', ctrl_x}, 3, 31, keys::down, "=^X"},
      {{'=', keys::down}, 3, 31, keys::down, "=^X"},
      {{'=', ctrl_s}, 1, 15, keys::left, "=^S"},
      {{'=', keys::left}, 1, 15, keys::left, "=^S"},
      {{'=', keys::backspace}, 1, 15, keys::left, "=^S"},
      {{'=', ctrl_d}, 7, 15, keys::right, "=^D"},
      {{'=', keys::right}, 7, 15, keys::right, "=^D"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.typed);
    Sheet s;
    s.put_text(30, 200, "far");
    s.st.top_row = 11;
    // The value 9 is no direction, so finding it afterwards proves that a go-to was given up
    // without touching the direction. A completed jump to a named cell leaves 0.
    s.st.last_direction = 9;
    s.at(3, 15);
    s.st.redraw_pending = 1;
    for (int k : c.keys) s.t.key(k);
    // Stop at the prompt after the go-to to look at the echo.
    s.st.key_code = 0;
    s.run();
    EXPECT_EQ(s.st.cursor_col, c.want_col);
    EXPECT_EQ(s.st.cursor_row, c.want_row);
    EXPECT_EQ(s.st.last_direction, c.direction);
  }
}

TEST(MainLoop, GoToShowsItsMessageAndEchoesTheKeys) {
  Sheet s;
  // Without Enter the script runs out inside the go-to, so its message and the keys typed so far
  // are still on the screen.
  s.t.type("=B1");
  s.run();
  EXPECT_EQ(s.t.text(s.st.entry_line, 7, 5), "=B1  ");
  EXPECT_EQ(s.status1().substr(0, TestSystem::message(49).size()), TestSystem::message(49));
  // After the go-to the entry line is clean again.
  Sheet d;
  d.t.type("=B1\r");
  d.run();
  EXPECT_EQ(d.t.text(d.st.entry_line, 1, 10), "B1   >    ");
  EXPECT_EQ(d.t.cursor_line(), d.st.entry_line);
  // At the prompt the cell name takes columns 1 to 5 and the > column 6, so typing starts in
  // column 7.
  EXPECT_EQ(d.t.cursor_col(), 7);
}

// Each status line has 75 columns. The text label with its quote takes 9 and leaves 66 for the
// text; (PROTECTED) and its blank take 12 more and leave 54. What is left of a long text goes on
// the second line behind five blanks.
TEST(MainLoop, StatusLinesDescribeTheCursorCell) {
  const std::string long_text = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += static_cast<char>('a' + i % 26);
    return s;
  }();
  struct {
    const char* name;
    std::string text;  // "" with entry for numbers and formulas
    const char* entry;
    bool protect;
    std::string line1, line2;
  } const table[] = {
      {"text", "Sales", nullptr, false, "(Text)  \"Sales", ""},
      {"number", "", "12.5", false, "(Value)  12.5", ""},
      {"formula", "", "A1+B2*2", false, "(Formula)  A1+B2*2", ""},
      {"long text", long_text, nullptr, false, "(Text)  \"" + long_text.substr(0, 66),
       "     " + long_text.substr(66)},
      {"protected text", "Sales", nullptr, true, "(PROTECTED) (Text)  \"Sales", ""},
      {"protected long", long_text, nullptr, true,
       "(PROTECTED) (Text)  \"" + long_text.substr(0, 54), "     " + long_text.substr(54)},
      {"protected empty", "", nullptr, true, "(PROTECTED) ", ""},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    Sheet s;
    if (c.entry != nullptr)
      s.put_entry(1, 1, c.entry);
    else if (!c.text.empty())
      s.put_text(1, 1, c.text);
    if (c.protect) {
      RETRIEVE(s.st, 1, 1);
      s.st.cell_protected = 1;
      // The stored cell keeps its protection in the packed format words, so they must be packed
      // from the single fields before UPDATE writes the cell.
      pack_format_words(s.st);
      UPDATE(s.st, 1, 1);
    }
    // Leaving the cell and coming back makes the loop describe it afresh.
    s.t.key(keys::right).key(keys::left);
    s.run();
    EXPECT_EQ(s.status1(), padded(c.line1, 75));
    EXPECT_EQ(s.status2(), padded(c.line2, 75));
    if (c.protect) {
      EXPECT_EQ(s.t.attr(s.st.status_line, 6), s.st.cursor_color);
      // The word (PROTECTED) covers columns 6 to 16, so column 17 is the first one back in the
      // message colour.
      EXPECT_EQ(s.t.attr(s.st.status_line, 17), s.st.message_color);
    } else {
      EXPECT_EQ(s.t.attr(s.st.status_line, 6), s.st.message_color);
    }
  }
}

TEST(MainLoop, StatusLinesOnAFortyColumnScreen) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += static_cast<char>('A' + i % 26);
  Sheet s;
  s.st.screen_width = 40;
  s.t.platform.video.set_mode(40, 25);
  // Beside the three columns of row numbers, four cells of width 9 fit on the line: 3 + 4 * 9 = 39
  // of 40. That is why D is the rightmost column below, and why the fourth Right moves the window
  // to B to E.
  for (int c = 1; c <= 255; ++c) s.st.col_width[c] = 9;
  s.st.clear_full = 0;
  CLRSCRN(s.st);
  s.st.border_drawn = 0;
  s.st.redraw_pending = 1;
  s.put_text(1, 1, text);
  s.run();
  EXPECT_EQ(s.t.text(s.st.status_line, 6, 35), "(Text)  \"" + text.substr(0, 26));
  // Behind the five blanks there is room for 30 more letters. The remaining 44 of the 100 are not
  // shown.
  EXPECT_EQ(s.t.text(s.st.status_line + 1, 6, 35), "     " + text.substr(26, 30));
  EXPECT_EQ(s.st.right_col, 4);
  s.t.key(keys::right).key(keys::right).key(keys::right).key(keys::right);
  s.run();
  EXPECT_EQ(s.st.cursor_col, 5);
  EXPECT_EQ(s.st.right_col, 5);
  EXPECT_EQ(s.st.left_col, 2);
}

TEST(MainLoop, StatusLinesOfALongFormulaGoOnOnTheSecondLine) {
  std::string formula = "A1";
  while (formula.size() < 100) formula += "+A1";
  Sheet s;
  s.put_entry(2, 2, formula);
  s.at(2, 2);
  s.st.redraw_pending = 1;
  s.run();
  // The formula grows to 101 characters and the label adds 11, so 75 stand on the first line and
  // 37 on the second. Unlike a text, a formula goes on without the five blanks.
  const std::string shown = "(Formula)  " + formula;
  EXPECT_EQ(s.status1(), shown.substr(0, 75));
  EXPECT_EQ(s.status2(), padded(shown.substr(75), 75));
}

TEST(MainLoop, StatusLinesOfExternalCells) {
  // A reference is one kind letter followed by fields of fixed width. After C come 14 columns of
  // file name and then the cell; after F come fields of 14, 12, 25, 3 and 12 columns. The status
  // line drops the filling blanks and puts commas between the fields.
  struct {
    std::string xref;
    std::string line2;
  } const table[] = {
      {"CBUDGET.MOX    B12", "(External) MOX-TAB,BUDGET.MOX,B12"},
      {"CBUDGET.MOX    AB1234", "(External) MOX-TAB,BUDGET.MOX,AB1234"},
      {"F" + padded("CLIENTS", 14) + padded("NAME", 12) + padded("SMITH", 25) + "ALL" +
           padded("PHONE", 12),
       "(External) MOX-DEX,CLIENTS,NAME,SMITH,ALL,PHONE"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.line2);
    Sheet s;
    // The fields are set one by one because put_cell, as used here, takes no external reference.
    // RETRIEVE first fills the others with what the cell holds.
    RETRIEVE(s.st, 1, 1);
    s.st.cell_type = s.st.type_number;
    s.st.cell_text = "42";
    s.st.cell_value = Decimal::from_int(42);
    s.st.cell_xref = c.xref;
    UPDATE(s.st, 1, 1);
    s.st.redraw_pending = 1;
    s.run();
    EXPECT_EQ(s.status1(), padded("(Value)  42", 75));
    EXPECT_EQ(s.status2(), padded(c.line2, 75));
  }
}

TEST(MainLoop, MemoryFullShowsItsMessageBeforeTheDescription) {
  Sheet s;
  s.put_text(1, 1, "Note");
  s.st.redraw_pending = 1;
  s.run();
  // Set after the start (whose own store finds room and clears it), and the
  // status lines shown again.
  s.st.memory_full = 1;
  EXPECT_EQ(loop::status_display(s.st), loop::Next::prompt);
  const std::string m = TestSystem::message(17);
  EXPECT_EQ(s.t.text(s.st.status_line, 6, static_cast<int>(m.size())), m);
  // The message comes first and pushes the description from column 6 to column 20.
  EXPECT_EQ(s.t.text(s.st.status_line, 20, 13), "(Text)  \"Note");
}

TEST(MainLoop, ExclamationRecalculatesAManualWorksheet) {
  Sheet s;
  s.st.manual_recalc = 1;
  s.put_entry(1, 1, "5");
  s.put_entry(2, 1, "A1*2");
  // A1 changes behind the formula's back.
  s.put_entry(1, 1, "7");
  s.st.redraw_pending = 1;
  s.run();
  // A manual worksheet is not recalculated by the run itself, so B1 still shows 5 * 2. Only the !
  // brings 7 * 2 = 14.
  EXPECT_NE(s.t.line(s.st.sheet_top_line + 1).find("10.00"), std::string::npos) << s.t.screen();
  s.t.type("!");
  s.run();
  EXPECT_NE(s.t.line(s.st.sheet_top_line + 1).find("14.00"), std::string::npos) << s.t.screen();
  EXPECT_EQ(s.t.text(s.st.entry_line, 6, 3), ">  ");
}

TEST(MainLoop, IgnoredKeysLeaveEverythingAsItWas) {
  Sheet s;
  s.put_text(2, 2, "Keep");
  s.at(2, 2);
  s.st.redraw_pending = 1;
  for (int k : {7, 13, 22, int{keys::ins}, int{keys::del}, int{keys::f1}, 300, 256 + 0x3c})
    s.t.key(k);
  s.run();
  EXPECT_EQ(s.st.cursor_col, 2);
  EXPECT_EQ(s.st.cursor_row, 2);
  // An ignored key must also be silent; a bell would mean that it was refused as an error.
  EXPECT_EQ(s.t.bells(), 0);
  EXPECT_EQ(s.st.sheet_changed, 1);
  EXPECT_EQ(s.t.text(s.st.entry_line, 1, 7), "B2   > ");
}

TEST(MainLoop, EscapeAndControlKeysAtThePromptChangeNoCell) {
  Sheet s;
  s.put_text(2, 2, "Keep");
  s.at(2, 2);
  s.st.redraw_pending = 1;
  s.run();
  // Two Escapes follow each key, to get out of whatever question it may have opened before the
  // next one is tried.
  for (int k : {27, 1, 2, 6, 8 + 2, 12, 15, 16, 20, 21, 28, 29, 30, 31, 255})
    s.t.key(k).key(27).key(27);
  s.run();
  RETRIEVE(s.st, 2, 2);
  EXPECT_EQ(s.st.cell_text, "Keep");
  // The extent still ends at B2, so none of the keys has stored a cell further out either.
  EXPECT_EQ(s.st.last_col, 2);
  EXPECT_EQ(s.st.last_row, 2);
  EXPECT_EQ(s.t.text(s.st.entry_line, 1, 7), "B2   > ");
}

TEST(MainLoop, ABurstOfKeysMovesWithoutLosingAny) {
  Sheet s;
  for (int i = 0; i < 300; ++i) s.t.key(keys::down);
  for (int i = 0; i < 70; ++i) s.t.key(keys::right);
  for (int i = 0; i < 20; ++i) s.t.key(keys::up);
  s.run();
  // From row 1, 255 of the 300 Downs reach row 256 and the other 45 are refused; 20 Ups then give
  // 236. In the same way 63 of the 70 Rights reach column 64, which is BL.
  EXPECT_EQ(s.st.cursor_row, 236);
  EXPECT_EQ(s.st.cursor_col, 64);
  EXPECT_EQ(s.cell_name(), "BL236");
  EXPECT_EQ(s.st.redraw_pending, 0);
  // Wherever the window has ended up after the burst, the cursor's row must lie inside it.
  EXPECT_LE(s.st.top_row, 236);
  EXPECT_GE(s.st.top_row + s.st.window_rows - 1, 236);
}

TEST(MainLoop, RowsFrom950OnWidenTheRowBorder) {
  Sheet s;
  s.st.max_rows = 2000;
  s.st.index_rows = 2000;
  // The index has one entry for each cell, so its size has to follow index_rows. Filling it with
  // zeros drops what was there, and cells can be put in only after this.
  s.st.cell_index.assign(64u * 2000u, 0);
  s.put_text(1, 952, "wide");
  // The window shows rows 929 to 949, so the next Down brings in row 950 and moves the top by one.
  s.st.top_row = 929;
  s.at(1, 949);
  s.st.redraw_pending = 1;
  s.run();
  s.t.key(keys::down);
  s.run();
  EXPECT_EQ(s.st.top_row, 930);
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 21, 1, 4), "950 ");
  EXPECT_EQ(s.st.redraw_pending, 0);
  // Scrolling by Ctrl-Z to a top row of 950 redraws with the wider border.
  s.t.type("=A950\r");
  s.run();
  // From top row 930 it takes 20 steps to reach 950. The extra presses and the loose check below
  // leave room for keys that meet a pending redraw and do not scroll.
  for (int i = 0; i < 25; ++i) s.t.key(ctrl_z);
  s.run();
  EXPECT_GE(s.st.top_row, 950);
  EXPECT_EQ(s.t.text(s.st.sheet_top_line, 1, 5), "     ");
}

TEST(MainLoop, StartRecomputesFormulaCellsHoldingTheErrorValue) {
  Sheet s;
  // B1 is filled first because put_entry evaluates at once, and the two formulas that name it need
  // its 7.
  s.put_entry(2, 1, "7");
  s.put_entry(1, 1, "B1+1");
  s.put_entry(1, 2, "1/0");
  s.put_entry(3, 3, "B1*3");
  for (int row : {1, 2}) {
    RETRIEVE(s.st, 1, static_cast<int16_t>(row));
    s.st.cell_value = Decimal::error_marker();
    // With the code gone as well, the right value can come only from working out the cell's text
    // again. A1 then gives 7 + 1 = 8, while 1/0 fails again and keeps the error value.
    s.st.cell_code.clear();
    UPDATE(s.st, 1, static_cast<int16_t>(row));
  }
  s.st.recompute_errors = 1;
  s.st.sheet_changed = 0;
  s.st.redraw_pending = 1;
  s.run();
  EXPECT_EQ(s.st.recompute_errors, 0);
  RETRIEVE(s.st, 1, 1);
  EXPECT_EQ(s.st.cell_value, Decimal::from_int(8));
  EXPECT_EQ(s.st.cell_type, s.st.type_formula);
  RETRIEVE(s.st, 1, 2);
  EXPECT_TRUE(s.st.cell_value.is_error_marker());
  RETRIEVE(s.st, 3, 3);
  EXPECT_EQ(s.st.cell_value, Decimal::from_int(21));
  // Recomputing at the start does not count as a change by the user, so Quit would not ask about
  // it.
  EXPECT_EQ(s.st.sheet_changed, 0);
}

TEST(MainLoop, StartRebuildsACutIndexAndRecoversFromAnError) {
  Sheet s;
  s.st.index_cols = 1;
  s.st.index_rows = 1;
  // An index of a single entry cannot hold the worksheet. The start has to bring it back to 64
  // columns by 256 rows.
  s.st.cell_index.assign(1, 0);
  s.st.redraw_pending = 1;
  s.run();
  EXPECT_EQ(s.st.index_cols, 64);
  EXPECT_EQ(s.st.index_rows, 256);
  EXPECT_EQ(s.st.cell_index.size(), 64u * 256u);

  // A pending error puts the cursor back on A1.
  Sheet e;
  e.at(5, 9);
  e.st.err_code = 5;
  e.st.redraw_pending = 1;
  e.run();
  EXPECT_EQ(e.st.err_code, 0);
  EXPECT_EQ(e.st.cursor_col, 1);
  EXPECT_EQ(e.st.cursor_row, 1);
  EXPECT_EQ(e.cell_name(), "A1   ");
}

TEST(MainLoop, FirstStartClearsTheScreenAndWaitsAtThePrompt) {
  // Uses the bare TestSystem, as Sheet would already have prepared the worksheet that the
  // program's own first start must set up here.
  TestSystem t;
  t.start();
  ASSERT_TRUE(t.script_ended());
  EXPECT_EQ(t.text(t.st.sheet_top_line, 1, 10), "        A ");
  EXPECT_EQ(t.text(t.st.sheet_top_line + 1, 1, 3), "1  ");
  EXPECT_EQ(t.text(t.st.entry_line, 1, 7), "A1   > ");
  EXPECT_EQ(t.attr(t.st.sheet_top_line + 1, 4), t.st.cursor_color);
  EXPECT_EQ(t.cursor_line(), t.st.entry_line);
  EXPECT_EQ(t.cursor_col(), 7);
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.st.main_started, 1);
  EXPECT_NE(t.st.cell_drawer, nullptr);
}

TEST(MainLoop, ReturnKeepsCursorWindowAndCells) {
  for (const char* program : {"MOXTAB3", "MOXTAB4"}) {
    SCOPED_TRACE(program);
    Sheet s;
    s.put_text(5, 40, "kept");
    s.st.top_row = 30;
    s.st.left_col = 2;
    s.at(5, 40);
    s.st.redraw_pending = 1;
    s.st.border_drawn = 0;
    // X is not one of the letters that hand_over knows, so the started program finds no command to
    // carry out and goes on to MOXTAB2.
    s.st.key_code = 'X';
    s.t.run(program);
    ASSERT_TRUE(s.t.script_ended());
    EXPECT_EQ(s.t.started(), (std::vector<std::string>{program, "MOXTAB2"}));
    EXPECT_EQ(s.st.cursor_col, 5);
    EXPECT_EQ(s.st.cursor_row, 40);
    EXPECT_EQ(s.st.top_row, 30);
    EXPECT_EQ(s.st.left_col, 2);
    EXPECT_EQ(s.cell_name(), "E40  ");
    EXPECT_EQ(s.status1(), padded("(Text)  \"kept", 75));
    EXPECT_EQ(s.t.text(s.st.sheet_top_line + 11, 1, 3), "40 ");
  }
}

// Runs `body` and returns the program it handed over to ("" for the end of
// the run), "none" when it returned, or "waits" when it waited for a key the
// script did not have.
template <class F>
std::string handed_over(F body) {
  // Leaving a program and running out of keys both arrive as exceptions, so whatever follows that
  // point in the body does not run.
  try {
    body();
  } catch (const pc::HandOver& h) {
    return h.program;
  } catch (const pc::ScriptEnd&) {
    return "waits";
  }
  return "none";
}

TEST(MainLoop, HandOverNamesTheCommandAndChecksTheProgram) {
  struct {
    char letter;
    const char* program;
    const char* path;
    int missing_msg;
  } const table[] = {
      {'A', "MOXTAB4", "/Arrange,", 23}, {'L', "MOXTAB4", "/Load,", 23},
      {'S', "MOXTAB4", "/Save,", 23},    {'C', "MOXTAB3", "/Configure,", 22},
      {'P', "MOXTAB3", "/Print,", 22},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.path);
    Sheet s;
    s.run();
    EXPECT_EQ(handed_over([&] { hand_over(s.st, c.letter); }), c.program);
    EXPECT_EQ(s.st.key_code, c.letter);
    EXPECT_EQ(s.t.text(s.st.entry_line, 7, static_cast<int>(strlen(c.path))), c.path);
    const std::string m13 = TestSystem::message(13);
    EXPECT_EQ(s.status1().substr(0, m13.size()), m13);

    // A missing program is reported, and a key returns to the worksheet.
    Sheet m(c.program);
    m.run();
    // The script is empty, so the command stops at its message, waiting for a key. That wait ends
    // the call by an exception, which is why the command is called again from the beginning once a
    // key is there.
    EXPECT_EQ(handed_over([&] { hand_over(m.st, c.letter); }), "waits");
    const std::string missing = TestSystem::message(c.missing_msg);
    EXPECT_EQ(m.status1().substr(0, missing.size()), missing);
    m.t.type(" ");
    EXPECT_EQ(handed_over([&] { hand_over(m.st, c.letter); }), "none");
    EXPECT_EQ(m.st.key_code, 0);
    // The key that answers the message is used up and does not reach the worksheet as a typed
    // entry.
    EXPECT_TRUE(m.t.keys.keys.empty());
  }
}

TEST(MainLoop, HandOverOfAnUnknownLetterDoesNothing) {
  Sheet s;
  s.run();
  const std::string entry = s.t.entry();
  // The lower-case a shows that letters are compared as they stand, so a caller has to pass the
  // capital. Q is refused too, as Quit has a command of its own.
  for (char letter : {'X', 'a', '\0', 'Q'}) {
    EXPECT_EQ(handed_over([&] { hand_over(s.st, letter); }), "none") << letter;
    EXPECT_EQ(s.t.entry(), entry);
  }
}

TEST(MainLoop, QuitAsksOnlyWhenTheWorksheetChanged) {
  struct {
    int changed;
    const char* answer;
    const char* result;
  } const table[] = {
      {0, "", ""},         {1, "Y", ""},        {1, "y", ""},     {1, "N", "none"},
      {1, "\x1b", "none"}, {1, "S", "MOXTAB4"}, {1, "", "waits"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << c.changed << " answer " << c.answer);
    Sheet s;
    s.run();
    // Set after the first run, so that cmd_quit sees exactly this value and not one left by the
    // start.
    s.st.sheet_changed = static_cast<int16_t>(c.changed);
    s.t.type(c.answer);
    EXPECT_EQ(handed_over([&] { cmd_quit(s.st); }), c.result);
    // An empty result is the end of the run, which must leave a blank screen with the cursor in
    // its first position. Every other outcome still has a command path on the entry line.
    if (std::string(c.result).empty()) {
      EXPECT_EQ(s.t.screen().find_first_not_of(" \n"), std::string::npos) << s.t.screen();
      EXPECT_EQ(s.t.cursor_line(), 1);
      EXPECT_EQ(s.t.cursor_col(), 1);
    } else if (std::string(c.result) == "MOXTAB4") {
      EXPECT_EQ(s.t.text(s.st.entry_line, 7, 6), "/Save,");
      EXPECT_EQ(s.st.key_code, 'S');
    } else {
      EXPECT_EQ(s.t.text(s.st.entry_line, 7, 6), "/Quit,");
    }
    if (std::string(c.result) == "waits") {
      const std::string m7 = TestSystem::message(7);
      EXPECT_EQ(s.status1().substr(0, m7.size()), m7);
      // The path /Quit, takes columns 7 to 12, so the answer is typed in column 13.
      EXPECT_EQ(s.t.cursor_col(), 13);
    }
  }
}

TEST(MainLoop, QuitWithAMissingExitProgramSaysSo) {
  Sheet s;
  s.run();
  s.st.sheet_changed = 0;
  s.st.exit_program = "NOSUCH";
  // The run ends even though the program named for the exit cannot be started. The message is
  // written on the cleared screen and also kept in exit_note.
  EXPECT_EQ(handed_over([&] { cmd_quit(s.st); }), "");
  EXPECT_EQ(s.t.text(1, 1, 30), "NOSUCH.EXE is not on the disk.");
  EXPECT_EQ(s.st.exit_note, "NOSUCH.EXE is not on the disk.");
}

TEST(MainLoop, ControlYDeletesAndControlNInsertsTheCursorRow) {
  Sheet s;
  s.put_text(1, 1, "one");
  s.put_text(1, 2, "two");
  s.put_text(1, 3, "three");
  s.at(1, 2);
  s.st.redraw_pending = 1;
  s.run();
  // Code 25 is Ctrl-Y. Row 2 goes, "three" moves up into its place and the cursor stays on row 2.
  s.t.key(25);
  s.run();
  RETRIEVE(s.st, 1, 2);
  EXPECT_EQ(s.st.cell_text, "three");
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 2, 1, 8), "2  three");
  EXPECT_EQ(s.st.cursor_row, 2);

  s.t.key(ctrl_n);
  s.run();
  RETRIEVE(s.st, 1, 2);
  // Type 0 is an empty cell: the inserted row takes the cursor's place and pushes "three" back
  // down to row 3.
  EXPECT_EQ(s.st.cell_type, 0);
  RETRIEVE(s.st, 1, 3);
  EXPECT_EQ(s.st.cell_text, "three");
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 3, 1, 8), "3  three");
  EXPECT_EQ(s.t.text(s.st.entry_line, 6, 3), ">  ");
}

TEST(MainLoop, ZapStartsAgainWithAnEmptyWorksheet) {
  Sheet s;
  s.put_text(3, 4, "gone");
  s.st.top_row = 3;
  s.at(3, 8);
  s.st.redraw_pending = 1;
  s.run();
  // The slash opens the commands, Z chooses Zap and Y confirms it.
  s.t.type("/ZY");
  s.run();
  EXPECT_EQ(s.st.main_started, 1);
  EXPECT_EQ(s.st.cursor_col, 1);
  EXPECT_EQ(s.st.cursor_row, 1);
  EXPECT_EQ(s.st.top_row, 1);
  // An emptied worksheet has nothing to lose, so it counts as unchanged and Quit would not ask.
  EXPECT_EQ(s.st.sheet_changed, 0);
  RETRIEVE(s.st, 3, 4);
  EXPECT_EQ(s.st.cell_type, 0);
  EXPECT_FALSE(s.t.shows("gone"));
  EXPECT_EQ(s.t.text(s.st.sheet_top_line + 1, 1, 3), "1  ");
  EXPECT_EQ(s.t.attr(s.st.sheet_top_line + 1, 4), s.st.cursor_color);
  EXPECT_EQ(s.cell_name(), "A1   ");
}

TEST(MainLoop, TypedEntriesRecalculateAndTheStatusFollows) {
  TestSystem t;
  // Down ends an entry and moves on in one key, so 12 goes into A1, 30 into A2 and the formula
  // into A3, which shows 42.
  t.type("12").key(keys::down).type("30").key(keys::down).type("A1+A2\r");
  t.start();
  ASSERT_TRUE(t.script_ended()) << t.screen();
  const int first = t.st.sheet_top_line + 1;
  EXPECT_EQ(t.text(first + 2, 1, 14), "3        42.00");
  EXPECT_EQ(t.text(t.st.status_line, 6, 16), "(Formula)  A1+A2");
  t.type("=A1\r5\r");
  // Comes back to the worksheet program with the cells still in the store. The new 5 in A1 makes
  // A3 show 5 + 30 = 35, and the cursor is still on A1, so the status line describes that cell.
  t.run("MOXTAB2");
  EXPECT_EQ(t.text(first + 2, 1, 14), "3        35.00");
  EXPECT_EQ(t.text(t.st.status_line, 6, 10), "(Value)  5");
}

}  // namespace
}  // namespace mox::test
