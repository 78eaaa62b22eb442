// The shared state block: the one record every program and routine sees.
//
// `State` carries every field of the system's state block under its name
// and with its type (integers are 16-bit, decimals 8-byte `Decimal`, short
// decimals `Decimal4`, strings raw bytes). The comment before each field
// gives its kind: K a constant set once at start-up, P state that lasts
// across program hand-overs, T a work field of the running program. Arrays
// keep the index ranges of the block (element 0 unused where the range
// starts at 1). Where one storage place once served two purposes there are
// two fields.
//
// Besides the block, the state owns what survives every hand-over: the cell
// index and the pool of 16-byte cell blocks, the file table, and the
// platform through which the screen, keyboard, clock, printer and program
// switch are reached.
//
// Hand-over data and work fields. The K and P fields, the cell index and
// pool, the open files and the named blocks at the end are the hand-over
// data: what one program leaves for the next (`key_code` carries the
// command letter, `recompute_errors`, `redraw_pending`, `border_drawn`, a
// 1 x 1 index and `mem_show_count` the return flags). The T fields are work
// fields of the running program. A routine takes what it reads as
// arguments (the screen and cursor places of POSCURSR and PRTSCRN, the
// field and switches of the line editor, the column, default and "VALUES"
// of the range prompt, the message of SHOWMSG and ask_key); the work
// fields that remain shared are the interfaces that name them in their
// contracts:
// - the current cell (`cell_*`), filled by RETRIEVE and stored by UPDATE;
// - the print position and text of the screen primitives (`out_line`,
//   `out_col`, `out_attr`, `out_text`), left after every print and cursor
//   move, which ERASEOL and the message display's return to the cursor use;
// - the line editor's buffer `input_buf` (the answer after an edit) and its
//   place `edit_col`, the pending message (`msg_no`, `msg_text`), the key
//   just read (`key_code`, `last_key`, `prev_key`);
// - the range prompt's answer (`range_spec`, `all_range`), read through
//   decode_range_answer;
// - the formula engine's `work_text` and result flags (`value_error`,
//   `formula_error`, `is_constant`);
// - the error trap's `err_code` and `err_line`.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "shared/decimal.h"
#include "shared/files.h"

namespace mox {

struct State;

// The kinds of cell that `cell_type` (and a stored cell record) holds. An
// unscoped enum in its own namespace: `celltype::formula` compares with and
// assigns to the 16-bit field as it stands.
namespace celltype {
enum Kind : int16_t { empty = 0, formula = 1, number = 2, text = 3 };
}  // namespace celltype

// One entry of the cell index: 0 empty, otherwise the first block of the
// cell's record, negative for number and text cells.
using CellEntry = int32_t;

// Allocates zeroed memory. Large requests are mapped straight from the
// system, which supplies zero pages only as they are first written, so a
// large cell pool costs only the pages its cells use.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n);
  void deallocate(T* p, size_t n) noexcept;
  // Elements made without a value keep the zero bytes they were given.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

void* zeroed_allocate(size_t bytes);
void zeroed_free(void* p, size_t bytes) noexcept;

template <class T>
T* ZeroedAllocator<T>::allocate(size_t n) {
  return static_cast<T*>(zeroed_allocate(n * sizeof(T)));
}
template <class T>
void ZeroedAllocator<T>::deallocate(T* p, size_t n) noexcept {
  zeroed_free(p, n * sizeof(T));
}

using PoolBytes = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;
using CellChanges = std::vector<uint32_t, ZeroedAllocator<uint32_t>>;

// Lets a lower layer have a cell drawn without knowing who draws it: the
// worksheet program installs its cell drawing here (recalculation redraws
// each cell it changes); with none installed nothing is drawn.
//
// ShownCells says where a drawer can draw at all, so that a caller drawing
// many cells (a recalculation pass) calls it only for cells that may show:
// a cell may show when its column lies in one of the two column spans and
// its row in one of the two row spans (a span whose first is past its last
// is empty).
struct ShownCells {
  int16_t col1 = 1, col2 = 32767, title_col1 = 1, title_col2 = 0;
  int16_t row1 = 1, row2 = 32767, title_row1 = 1, title_row2 = 0;
  static ShownCells none() { return ShownCells{1, 0, 1, 0, 1, 0, 1, 0}; }
  bool may_show(int col, int row) const { return col_may_show(col) && row_may_show(row); }
  bool col_may_show(int col) const {
    return (col >= col1 && col <= col2) || (col >= title_col1 && col <= title_col2);
  }
  bool row_may_show(int row) const {
    return (row >= row1 && row <= row2) || (row >= title_row1 && row <= title_row2);
  }
  // The first column (`cols`) or row from `from` on that may show; past
  // every one, INT32_MAX.
  int next_shown(int from, bool cols) const {
    const auto first_in = [from](int lo, int hi) {
      return lo <= hi && hi >= from ? std::max(lo, from) : INT32_MAX;
    };
    return cols ? std::min(first_in(col1, col2), first_in(title_col1, title_col2))
                : std::min(first_in(row1, row2), first_in(title_row1, title_row2));
  }
};

class CellDrawer {
 public:
  virtual ~CellDrawer() = default;
  virtual void draw_cell(State& st, int16_t col, int16_t row) = 0;
  // Where draw_cell may draw, as the screen stands now; every cell unless
  // the drawer says less.
  virtual ShownCells shown(const State&) const { return ShownCells{}; }
};

// What the formula engine keeps between evaluations of one worksheet
// (formula code taken apart for running, cell values already decoded). The
// State owns it, so it lives and dies with its worksheet and two States
// never share one; the engine makes it on first use.
class FormulaCache {
 public:
  virtual ~FormulaCache() = default;
};

struct State {
  // ---- The state block, in its order ----
  // T: Replicate: for each reference of the copied formula, the adjustment chosen (entries in
  // groups of three).
  std::vector<int16_t> replic_answers{};
  // P: 1 = the worksheet changed since it was last loaded or saved; Quit asks before leaving.
  int16_t sheet_changed{};
  // K: Character code of "&".
  int16_t ch_ampersand{};
  // T: 1 = a movement key arrived while the screen was being drawn; drawing stops.
  int16_t key_waiting{};
  // T: 1 = the movement keys end the line editor and are returned (set before an entry when
  // smart_cursor > 0).
  int16_t arrows_end_entry{};
  // K: The keys that interrupt drawing: Up, Down, Left, Right, PgUp, PgDn, Home, End, Backspace,
  // and the control codes 3, 4, 5, 18, 19, 23, 24, 26.
  std::array<int16_t, 17> move_keys{};
  // K: Character code of "0"; ch_1, ch_2, ch_3 and ch_9 follow in the same way.
  int16_t ch_0{};
  int16_t ch_1{};
  int16_t ch_2{};
  int16_t ch_3{};
  int16_t ch_9{};
  // K: Character code of "A" (ch_Z: "Z").
  int16_t ch_A{};
  int16_t ch_Z{};
  // K: Character code of "*" (ch_at: the at sign).
  int16_t ch_star{};
  int16_t ch_at{};
  // T: Current cell: packed format word 1.
  int16_t cell_fmt_word1{};
  // T: Current cell: packed format word 2.
  int16_t cell_fmt_word2{};
  // T: Line editor switch: typing past the end of the field ends the edit.
  int16_t auto_enter{};
  // K: Character code of "\".
  int16_t ch_backslash{};
  // K: 8, Backspace.
  int16_t k_backspace{};
  // K: 271, Shift-Tab.
  int16_t k_shift_tab{};
  // K: 7.
  int16_t k_bell{};
  // K: Character code of the blank.
  int16_t ch_space{};
  // P: Colour of the row and column borders.
  int16_t border_color{};
  // P: Screen line of the column-letter border.
  int16_t sheet_top_line{};
  // P: 1 = borders show column letters and row numbers (Global B toggles).
  int16_t border_on{};
  // P: Number of screen lines (start-up default 25).
  int16_t screen_lines{};
  // P: 1 = the monochrome colour set is in use.
  int16_t black_and_white{};
  // K: File number 3: the worksheet file named in an Xternal command, opened to test its first
  // line.
  int16_t file_ext{};
  // K: Character code of "^".
  int16_t ch_caret{};
  // T: Current cell: absolute value of its index entry (0 = empty). Block
  // numbers are 32-bit so that a pool chosen with MEMORY can pass 32767
  // blocks.
  int32_t cell_slot{};
  // T: Current cell format: commas (0 not set, 1 no, 2 yes).
  int16_t cell_commas{};
  // T: Current cell format: dollar sign (0, 1, 2).
  int16_t cell_dollar{};
  // T: Current cell format: bar graph (0 not set, 1 none, 2 to 4 style 1 to 3).
  int16_t cell_bargraph{};
  // T: Current cell format: 0 none, 1 hidden when printed, 2 on screen, 3 both.
  int16_t cell_hide{};
  // T: Current cell format: 0 not set, 1 centre, 2 right, 3 left.
  int16_t cell_justify{};
  // P: Column of the cell cursor, 1 to max_cols.
  int16_t cursor_col{};
  // P: Row of the cell cursor, 1 to max_rows.
  int16_t cursor_row{};
  // T: Current cell format: negative numbers in parentheses (0, 1, 2).
  int16_t cell_parens{};
  // T: Current cell format: percent (0, 1, 2).
  int16_t cell_percent{};
  // T: Current cell: 1 = protected.
  int16_t cell_protected{};
  // P: Cell index: per cell 0 = empty, > 0 block number of a formula cell (or a formatted empty
  // cell), < 0 minus the block number of a number or text cell. A 1 × 1 index tells MOXTAB2 to
  // re-create it. Entries are 32-bit block numbers (see cell_slot).
  std::vector<CellEntry> cell_index{};
  // T: Current cell: 1 = external cell.
  int16_t cell_is_external{};
  // T: Current cell format: zero shown blank (0, 1, 2).
  int16_t cell_zero_blank{};
  // K: 1, justification code centre (just_right 2, just_left 3).
  int16_t just_centre{};
  // P: Set to 1 by the start-up program just before it starts MOXTAB2; every other program stops
  // at once when it is 0.
  int16_t started_ok{};
  // T: Screen column for the print and cursor routines.
  int16_t out_col{};
  // K: Character code of ":".
  int16_t ch_colon{};
  // T: Colour for the next print.
  int16_t out_attr{};
  // P: 1 = a colour adapter was found at start-up.
  int16_t color_adapter{};
  // P: Column widths, 0 to 75. Element 0 is used separately as recolour_only.
  std::array<int16_t, 256> col_width{};
  int16_t recolour_only{};
  // K: Character code of ",".
  int16_t ch_comma{};
  // T: Line editor switch: a comma ends the edit like Enter.
  int16_t comma_ends{};
  // T: 1 = the last encoded entry was a plain number.
  int16_t is_constant{};
  // P: 1 = the screen cursor needs the program's own shape.
  int16_t cursor_quirk{};
  // K: 3, the cancel key code (Escape is turned into it by the key reader).
  int16_t k_cancel{};
  // P: Print setting: number of copies.
  int16_t copies{};
  // T: Last key read.
  int16_t last_key{};
  // P: Column of the cell drawn highlighted.
  int16_t lit_col{};
  // P: Row of the cell drawn highlighted.
  int16_t lit_row{};
  // T: Number of the command answer being asked for.
  int16_t cmd_param_next{};
  // P: Colour of the cell cursor and of error messages.
  int16_t cursor_color{};
  // P: Normal cursor shape, last scan line.
  int16_t cursor_end{};
  // P: Normal cursor shape, first scan line.
  int16_t cursor_start{};
  // K: Character code of "-".
  int16_t ch_minus{};
  // T: 1 = the last evaluation failed.
  int16_t value_error{};
  // P: Number of fields of the open database.
  int16_t xdb_fields{};
  // P: Field lengths of the open database, elements 1 to xdb_fields; element 0 holds the record
  // length of its index file (2 × fields + 2).
  std::vector<int16_t> xdb_field_len{};
  // P: Record length of the open database's data file (1 + sum of the field lengths).
  int16_t xdb_rec_len{};
  // P: 1 = the profile's debug setting is on: Alt-Z and the error prompt hand over to the outside
  // program "DEBUG".
  int16_t debug_on{};
  // T: Current cell format: decimals (−1 not set, 0 to 12, 14 floating, 15 scientific).
  int16_t cell_decimals{};
  // P: Default column width (Format Width ALL; profile).
  int16_t default_width{};
  // P: Global format: commas (0 not set, 1 no, 2 yes; start-up default 2).
  int16_t glob_commas{};
  // P: Global decimals (start-up default 2).
  int16_t glob_decimals{};
  // P: Global format: dollar sign (0, 1, 2).
  int16_t glob_dollar{};
  // P: Global format: bar graph (0, 1 none, 2 to 4).
  int16_t glob_bargraph{};
  // P: Global justification (0 not set, 1 centre, 2 right, 3 left).
  int16_t glob_justify{};
  // P: Global format: parentheses (0, 1, 2).
  int16_t glob_parens{};
  // P: Global format: percent (0, 1, 2).
  int16_t glob_percent{};
  // P: Screen width from the profile (0 = from the display mode).
  int16_t width_setting{};
  // P: Screen lines asked for by the profile or Configure (0 = none: the
  // screen has 25 lines, or the terminal's height when that is less).
  int16_t lines_setting{};
  // P: Global format: zero shown blank (0, 1, 2).
  int16_t glob_zero_blank{};
  // P: Delay of queued keystrokes.
  int16_t key_delay{};
  // T: Row handed to the delete routine by Ctrl-Y.
  int16_t delete_at{};
  // K: 339, Del.
  int16_t k_del{};
  // K: File number 1, the data file of Load, Save and Print.
  int16_t data_file{};
  // P: Colour of the worksheet area.
  int16_t display_color{};
  // P: Number of scrolling worksheet rows in the window.
  int16_t window_rows{};
  // K: Character code of "$".
  int16_t ch_dollar{};
  // T: 0 = the key reader turns Tab into Right and Shift-Tab into Backspace.
  int16_t tab_raw{};
  // K: 336, Down.
  int16_t k_down{};
  // K: File number 5: data file of the open database.
  int16_t file_db_dta{};
  // K: 335, End.
  int16_t k_end{};
  // K: 13, Enter.
  int16_t k_enter{};
  // P: Colour of the entry line.
  int16_t entry_color{};
  // P: Screen line of the entry line.
  int16_t entry_line{};
  // K: Character code of "=".
  int16_t ch_equals{};
  // K: 20, Ctrl-T.
  int16_t k_ctrl_t{};
  // T: 1 = the entry line holds echoed text to erase at the next prompt.
  int16_t entry_dirty{};
  // K: 27, Escape.
  int16_t k_escape{};
  // K: Character code of "!".
  int16_t ch_exclaim{};
  // T: Screen column where the line editor's field starts.
  int16_t edit_col{};
  // P: 0 until MOXTAB2 has made its first start after the start-up program (and after Zap); 1
  // afterwards, so that returns from MOXTAB3/MOXTAB4 keep the worksheet and the screen.
  int16_t main_started{};
  // P: Print setting.
  int16_t footing_bottom{};
  // P: Print setting.
  int16_t footing_top{};
  // K: 1, cell type formula (type_number 2, type_text 3).
  int16_t type_formula{};
  // T: 1 = parsing of the last formula failed.
  int16_t formula_error{};
  // P: 1 = cells show their formulas instead of values (Global F).
  int16_t global_formulas{};
  // P: Printed character of bar style 1 (graph2_print, graph3_print for styles 2, 3).
  int16_t graph1_print{};
  int16_t graph2_print{};
  int16_t graph3_print{};
  // P: Screen character of bar style 1 (graph2_screen, graph3_screen).
  int16_t graph1_screen{};
  int16_t graph2_screen{};
  int16_t graph3_screen{};
  // P: Colour of bar style 1 (graph2_color, graph3_color).
  int16_t graph1_color{};
  int16_t graph2_color{};
  int16_t graph3_color{};
  // T: Bar style chosen by the number formatter for the cell being drawn.
  int16_t bar_style{};
  // K: Character code of ">".
  int16_t ch_greater{};
  // K: File number 4: header file of the open database.
  int16_t file_db_hdr{};
  // P: Print setting.
  int16_t heading_bottom{};
  // P: Print setting.
  int16_t heading_top{};
  // P: Colour of help text.
  int16_t help_color{};
  // K: 255, the reference mark code.
  int16_t k_255{};
  // P: Highest column holding a cell.
  int16_t last_col{};
  // P: Highest row holding a cell.
  int16_t last_row{};
  // K: 327, Home.
  int16_t k_home{};
  // T: Row or column where Insert opens a new line.
  int16_t insert_at{};
  // K: 338, Ins.
  int16_t k_ins{};
  // T: Line editor: 1 = insert mode.
  int16_t insert_mode{};
  // P: Profile setting for the Ins key.
  int16_t insert_one_space{};
  // T: Number formatter result.
  int16_t fits_int{};
  // T: Evaluator's table: formula constants, then intermediate results.
  std::array<Decimal, 101> num_slots{};
  // K: File number 6: index file of the open database.
  int16_t file_db_inx{};
  // P: The key just read (character code, or 256 + scan code). When one program starts another,
  // it holds the command letter to run: "A", "L", "S" for MOXTAB4, "C", "P" for MOXTAB3.
  int16_t key_code{};
  // P: Recalculation passes.
  int16_t iterations{};
  // T: Effective justification of the cell being drawn.
  int16_t show_justify{};
  // P: Smart Key codes.
  std::array<int16_t, 51> smart_key{};
  // P: Key code of the last cursor move.
  int16_t last_direction{};
  // K: 3, justification code left.
  int16_t just_left{};
  // K: 331, Left.
  int16_t k_left{};
  // P: Opening bracket character used in number display.
  int16_t bracket_open{};
  // P: First scrolling column shown (0 = place again).
  int16_t left_col{};
  // K: Character code of "(".
  int16_t ch_lparen{};
  // T: Length of the cell record being read or written.
  int16_t rec_len{};
  // K: Character code of "<".
  int16_t ch_less{};
  // K: Character code of "A"; letter_B to letter_Z follow, 26 integers holding 65 to 90.
  int16_t letter_A{};
  int16_t letter_B{};
  int16_t letter_C{};
  int16_t letter_D{};
  int16_t letter_E{};
  int16_t letter_F{};
  int16_t letter_G{};
  int16_t letter_H{};
  int16_t letter_I{};
  int16_t letter_J{};
  int16_t letter_K{};
  int16_t letter_L{};
  int16_t letter_M{};
  int16_t letter_N{};
  int16_t letter_O{};
  int16_t letter_P{};
  int16_t letter_Q{};
  int16_t letter_R{};
  int16_t letter_S{};
  int16_t letter_T{};
  int16_t letter_U{};
  int16_t letter_V{};
  int16_t letter_W{};
  int16_t letter_X{};
  int16_t letter_Y{};
  int16_t letter_Z{};
  // P: First memory block of the cell pool.
  int16_t pool_base{};
  // P: pool_base as an unsigned number.
  Decimal4 pool_base_num{};
  // P: 0 = recalculate after every entry (Auto), 1 = only on "!" (Manual).
  int16_t manual_recalc{};
  // P: Number of usable pool blocks.
  int32_t pool_blocks{};
  // P: Number of columns of the worksheet (start-up default 64, at most 255).
  int16_t max_cols{};
  // P: Number of rows (start-up default 256).
  int16_t max_rows{};
  // P: Free blocks left in the cell pool; 0 or less = full.
  int32_t free_slots{};
  // P: Stores left until the free-memory figure is shown again; 0 = at the next store.
  int16_t mem_show_count{};
  // P: 1 = the cell store is full; the status line shows message 17.
  int16_t memory_full{};
  // T: 1 = the last UPDATE found no room for the record even after
  // compaction; the cell kept the record it had before.
  int16_t store_failed{};
  // T: Number of the message to show.
  int16_t msg_no{};
  // P: Colour of the two status lines.
  int16_t message_color{};
  // P: Screen line of the first status line.
  int16_t status_line{};
  // T: 1 = the message routine shows without waiting for a key.
  int16_t show_only{};
  // P: First column right of the frozen title columns (1 when none).
  int16_t first_free_col{};
  // P: First row below the frozen title rows (1 when none).
  int16_t first_free_row{};
  // K: File number 2: the message file, opened by the start-up program and kept open by all
  // programs.
  int16_t msg_file{};
  // T: Statement number of the last trapped error, shown by the error report.
  Decimal4 err_line{};
  // T: Number of the last trapped error, 0 = none.
  int16_t err_code{};
  // P: Block where the next free-block search starts.
  int32_t free_hint{};
  // K: 0, used as "no".
  int16_t k_zero{};
  // T: Line editor switch.
  int16_t space_clears{};
  // T: 1 = the next key skips the key mapping.
  int16_t raw_next_key{};
  // T: Set when a printed cell holds the no-line-feed code.
  int16_t cell_nolf{};
  // T: Set when a printed cell holds the no-print code.
  int16_t cell_noprint{};
  // T: Line editor switch: digits only.
  int16_t digits_only{};
  // K: 0, the draw-plain flag of the cell routine.
  int16_t k_unlit{};
  // P: Print setting.
  int16_t left_margin{};
  // P: 0, 1 or 2; profile and Global S.
  int16_t smart_cursor{};
  // P: 0, 1 or 2: how entries become text.
  int16_t entry_mode{};
  // T: Screen columns covered by the spill-over of the cell just drawn.
  int16_t overflow_used{};
  // K: Number (7) that identifies the 256-byte scratch record area.
  int16_t scratch_file{};
  // P: 1 = the scratch record area exists (it is set up once).
  int16_t scratch_open{};
  // K: 329, PgUp.
  int16_t k_pgup{};
  // K: 337, PgDn.
  int16_t k_pgdn{};
  // P: Page number shown by a page keyword cell.
  int16_t page_number{};
  // K: Character code of "%" (ch_dot: ".", ch_plus: "+").
  int16_t ch_percent{};
  int16_t ch_dot{};
  int16_t ch_plus{};
  // T: Line editor: cursor position in input_buf.
  int16_t edit_pos{};
  // P: Print translation key codes; element 0 is used separately as edit_exit_pos, the line
  // editor's cursor position at the end of the last edit.
  std::array<int16_t, 51> xlat_code{};
  int16_t edit_exit_pos{};
  // T: Key read before last_key.
  int16_t prev_key{};
  // T: 1 = the user cancelled printing at a printer error.
  int16_t print_aborted{};
  // K: File number 8: the profile (start-up program only).
  int16_t file_no_8{};
  // P: Colour of protected cells.
  int16_t protect_color{};
  // P: Print setting.
  int16_t page_lines{};
  // P: Print setting.
  int16_t print_width{};
  // K: 34, the quotation mark.
  int16_t ch_quote{};
  // T: 1 = the next recalculation also re-evaluates number cells (set when decimals change).
  int16_t recalc_values{};
  // P: Set to 1 by MOXTAB4 when a loaded formula holds the error value; MOXTAB2 then evaluates
  // such cells again at its start and clears it.
  int16_t recompute_errors{};
  // K: 2, justification code right.
  int16_t just_right{};
  // K: 333, Right.
  int16_t k_right{};
  // P: Closing bracket character.
  int16_t bracket_close{};
  // P: Last column shown in the window.
  int16_t right_col{};
  // K: Character code of ")".
  int16_t ch_rparen{};
  // T: Screen line for the print and cursor routines.
  int16_t out_line{};
  // P: 1 = recalculation goes row by row, 0 = column by column.
  int16_t calc_by_rows{};
  // P: Paragraph of the display memory.
  Decimal4 video_base{};
  // P: 0 = window complete; else a full redraw is due (progress mark). Set by any program that
  // changes what the window shows.
  int16_t redraw_pending{};
  // P: Screen width in characters.
  int16_t screen_width{};
  // K: Character code of "/".
  int16_t ch_slash{};
  // T: Clear-screen switch.
  int16_t clear_full{};
  // P: Sort settings: letter case rule; sort_empty, sort_lower, sort_negative, sort_numerals,
  // sort_positive, sort_spaces, sort_special, sort_upper, sort_zero follow, the rank of each kind
  // of value.
  int16_t sort_case{};
  int16_t sort_empty{};
  int16_t sort_lower{};
  int16_t sort_negative{};
  int16_t sort_numerals{};
  int16_t sort_positive{};
  int16_t sort_spaces{};
  int16_t sort_special{};
  int16_t sort_upper{};
  int16_t sort_zero{};
  // K: Character code of the blank (second copy).
  int16_t ch_blank{};
  // T: Line editor switch: control characters are text.
  int16_t control_chars{};
  // T: Line editor switch.
  int16_t lead_char_ends{};
  // P: 1 = cells are stored with value and evaluation code; 0 = compact form.
  int16_t keep_values{};
  // K: 9, Tab.
  int16_t k_tab{};
  // K: 3, cell type text.
  int16_t type_text{};
  // P: Profile timing setting.
  int16_t timing_on{};
  // P: 1 = DIF and mail-merge files are written in code page 437 bytes
  // (profile EXCHANGE CODE PAGE 437); 0 = in UTF-8.
  int16_t exchange_cp437{};
  // P: Number of frozen title rows.
  int16_t title_rows{};
  // P: First frozen title column, 0 = none.
  int16_t title_col1{};
  // P: First frozen title row, 0 = none.
  int16_t title_row1{};
  // P: Number of frozen title columns.
  int16_t title_cols{};
  // T: Bottom line of the region scrolled by the line insert/delete routines.
  int16_t scroll_bottom{};
  // P: 0 = the next window drawing also draws the column border.
  int16_t border_drawn{};
  // P: First scrolling row shown in the window.
  int16_t top_row{};
  // P: Print setting.
  int16_t top_margin{};
  // T: Line editor switch: Escape cancels only when pressed twice.
  int16_t double_escape{};
  // T: Current cell: 0 empty, 1 formula, 2 number, 3 text.
  int16_t cell_type{};
  // P: 1 = direct display memory writes, 2 = through the display services.
  int16_t display_method{};
  // K: 328, Up.
  int16_t k_up{};
  // T: 1 = the next store rewrites only a formula's value.
  int16_t value_only{};
  // P: Last memory block available to the pool.
  int16_t pool_end{};
  // P: pool_end as an unsigned number.
  Decimal4 pool_end_num{};
  // T: 1 = single-key reads are folded to upper case.
  int16_t key_upper{};
  // K: 2, cell type number.
  int16_t type_number{};
  // T: Current cell: its value (−1E−15 = error value).
  Decimal cell_value{};
  // T: Display width of the cell being drawn.
  int16_t draw_width{};
  // K: 1, used as "yes".
  int16_t k_one{};
  // K: Character 7.
  std::string s_bell{};
  // P: Keystrokes waiting to be read (type-ahead, Smart Keys, start-up keystrokes).
  std::string key_queue{};
  // T: 8-byte views of rec_buf holding formula constants.
  std::array<std::string, 26> const_fields{};
  // T: Cell name produced for display.
  std::string coord_text{};
  // P: Profile computer name.
  std::string computer_name{};
  // K: Character 13.
  std::string s_cr{};
  // K: Characters 13 and 10.
  std::string s_crlf{};
  // P: Field names of the open database, elements 1 to xdb_fields.
  std::vector<std::string> xdb_field_name{};
  // P: Profile default drive letter.
  std::string default_drive{};
  // P: Profile default file extension.
  std::string default_ext{};
  // P: Name of the worksheet file last loaded or saved.
  std::string sheet_file{};
  // K: Sixteen zero bytes: a free pool block.
  std::string empty_block = std::string(16, '\0');
  // T: Line editor buffer and answer text.
  std::string input_buf{};
  // K: Character 27.
  std::string s_esc{};
  // T: Formula engine work string.
  std::string formula_work{};
  // K: Character 12.
  std::string s_ff{};
  // T: Formula text handed to the encoder, decoder and evaluator.
  std::string work_text{};
  // K: Character 255, the reference mark.
  std::string ref_mark{};
  // T: Encoded range from A1 to (last_col, last_row).
  std::string all_range{};
  // T: Evaluation code kept with a cell whose value is the error value.
  std::string marker_code{};
  // P: Smart Key expansions.
  std::array<std::string, 51> smart_text{};
  // P: Keystrokes given to the start-up program.
  std::string keyin_text{};
  // T: The scratch record area's 200-byte view.
  std::string rec_buf = std::string(200, '\0');
  // T: The one-byte views of rec_buf, positions 1 to 200: the byte itself,
  // not a copy. A position outside the buffer gives an empty view.
  std::string_view rec_byte(int pos) const {
    if (pos < 1 || static_cast<size_t>(pos) > rec_buf.size()) return {};
    return std::string_view(rec_buf).substr(static_cast<size_t>(pos - 1), 1);
  }
  // K: Encoded range from A1 to column 255, row 32767.
  std::string whole_range{};
  // T: Message text shown instead of a numbered message.
  std::string msg_text{};
  // K: "January" to "December".
  std::array<std::string, 12> month_names{};
  // P: Program started when the user quits (profile).
  std::string exit_program{};
  // P: Print options set by the profile.
  std::string print_options{};
  // T: Answers of the running command.
  std::array<std::string, 17> cmd_params{};
  // T: Current cell: evaluation code of its formula.
  std::string cell_code{};
  // P: Name of the database whose files are open for external cells, "" = none.
  std::string xdb_open{};
  // P: Print translation texts.
  std::array<std::string, 51> xlat_text{};
  // T: Text for the print routines.
  std::string out_text{};
  // T: Print destination: "P" printer, "D" disk file.
  std::string print_dest{};
  // P: Printer settings: initialisation text; printer_name, pr_10cpi, pr_12cpi, pr_17cpi,
  // pr_6lpi, pr_8lpi follow.
  std::string pr_init{};
  std::string printer_name{};
  std::string pr_10cpi{};
  std::string pr_12cpi{};
  std::string pr_17cpi{};
  std::string pr_6lpi{};
  std::string pr_8lpi{};
  // T: Profile name or statements for the profile reader.
  std::string profile_arg{};
  // T: Text handed to the print output routine.
  std::string out_buffer{};
  // T: Line of column letters printed above the cells when the printout has borders.
  std::string print_border{};
  // T: Answer of the range prompt.
  std::string range_spec{};
  // P: Screen layout letters, start-up default "DME".
  std::string layout{};
  // T: One pool block.
  std::string block_buf = std::string(16, '\0');
  // T: Current cell: text, or the encoded formula or number.
  std::string cell_text{};
  // T: Current cell: external reference text.
  std::string cell_xref{};

  // ---- What survives a hand-over besides the block ----
  // The cell index holds index_cols x index_rows entries, row by row with
  // the column varying fastest: (col, row) at (row - 1) x index_cols + col - 1.
  int16_t index_cols = 0;
  int16_t index_rows = 0;
  // The cell pool: blocks of 16 bytes, block n at bytes 16n .. 16n + 15.
  PoolBytes pool;
  // The cell memory the MEMORY statement asked for, in kilobytes; 0 keeps
  // the simulated paragraph range of the platform (the written default).
  int64_t memory_kb = 0;
  // Bytes of the link at the end of a chained block: 2 while the pool has
  // at most 65535 blocks, 4 beyond (set by ZAP).
  int16_t link_bytes = 2;
  // The change counter of each index position (the same size as
  // `cell_index`): whenever the store writes the record of a cell, the
  // position gets the next number of `change_sequence` (never 0; 0 = not
  // written since the index was made), and a record moved to another
  // position (Insert, Delete, Arrange) takes its number with it. What is
  // kept about the cell at a position under that number is stale exactly
  // when the number has moved on. Freeing blocks moves the sequence on too.
  // When the sequence runs out it starts again and `change_epoch` moves on:
  // everything kept under the old numbers is then forgotten, as it is after
  // a raw write of pool blocks.
  CellChanges cell_changes;
  uint32_t change_sequence = 0;
  uint32_t change_epoch = 0;
  // The sequence and epoch at which a search for a free block last went
  // through the whole pool in vain (sequence 0: none since the pool was
  // made). Every freeing of a block moves the sequence on, so while both
  // still hold, the only free blocks outside the reserve are those a store
  // that could not complete gave back since (`given_back`).
  uint32_t full_at_sequence = 0;
  uint32_t full_at_epoch = 0;
  std::vector<int32_t> given_back{};
  std::unique_ptr<FormulaCache> formula_cache;

  FileTable files;
  pc::Platform* pc = nullptr;
  CellDrawer* cell_drawer = nullptr;
  // The worksheet program's drawer, when it installed its own.
  std::unique_ptr<CellDrawer> own_cell_drawer;

  // The generator behind the formula language's random numbers, seeded once
  // per run.
  DecimalRandom random;
  bool random_seeded = false;

  // The exit status of the process when the run ends (non-zero when the
  // start-up program stops on an error such as a missing profile).
  int exit_status = 0;

  // ---- Console layer: private state of the key reader ----
  // While queued keys are played back slowly (key_delay), the monotonic time
  // at which the countdown for the next queued key started; -1 = none running.
  int64_t key_delay_start_ms = -1;
  // Smart Key expansions made since the key reader last found the queue
  // empty. A text that holds its own key after its first character (itself
  // or through other Smart Keys) refills the queue on every expansion; the
  // reader counts them and stops expanding at its limit until the queue has
  // run dry, so the keyboard is read again.
  int32_t smart_key_run = 0;

  // ---- Display layer: private state of the window drawing ----
  // The window origin when a whole-window drawing was interrupted. A resumed
  // drawing that finds the window moved since then starts again from its
  // first line instead of skipping lines drawn for the old origin.
  int16_t redraw_from_top_row = 0;
  int16_t redraw_from_left_col = 0;

  // ---- Start-up and program hand-over ----
  // A program that stops the run on a fatal condition (a damaged message
  // file, a missing program) leaves its text here as well as on the screen;
  // the executable prints it on the error stream once the terminal is
  // restored, so the user still reads it after the screen is given back.
  std::string exit_note;
  // What the screen could not be given of the size the profile or
  // Configure asked for ("" when it got it all). The worksheet prompt shows
  // it once on the message lines and empties it.
  std::string screen_note;

  // ---- Start-up program: the profile reader ----
  // The name of the profile file the reader opened last ("" before any):
  // its invalid-statement dialogue names it, also for statements given on
  // the command line.
  std::string profile_file_name;

  // ---- File and sort program: Arrange ----
  // The string memory, in bytes, that the sort keys of one Arrange may fill.
  // When an item's key leaves less than 1000 bytes of it, Arrange stops with
  // its low-memory message and the worksheet unchanged. The default is far
  // above what the largest worksheet's keys need; tests set it small.
  int32_t sort_key_memory = 16 * 1024 * 1024;

  // ---- Print program ----
  // The file name last given for printing to disk, offered by the next
  // Print to disk ("" before any).
  std::string print_file;
};

// Sets every K field, and every P field to its start-up default.
void set_constants(State& st);
void set_defaults(State& st);

}  // namespace mox
