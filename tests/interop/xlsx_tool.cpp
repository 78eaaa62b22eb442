// A command-line driver of the workbook form on a bare worksheet, for the
// interoperation tests with other spreadsheet programs.
//
//   xlsx_tool save FILE          writes the sample sheet below to FILE
//   xlsx_tool formulas FILE      writes formulas of every translated operator
//                                and function to FILE, with the values this
//                                system computes, and prints "F1 value" ...
//   xlsx_tool compute FILE       loads FILE, evaluates its formulas and
//                                prints "F1 value" ... for column F
//   xlsx_tool load FILE [SHEET]  loads worksheet SHEET (from 1; default 1)
//                                of FILE at A1 and prints every cell, one
//                                per line: "A1 T text" (text, as UTF-8),
//                                "B2 N 12.5 [look]" (number) or
//                                "D2 F B2*C2 = 37.5 [look]" (formula and
//                                value, ERROR for the error value); then
//                                "width A 14" for columns whose width is
//                                not the default, "titles ROWS COLS", and
//                                the summary line of the load, if any.
//   [look] lists the cell's own number format: dN decimals (F floating),
//   "," commas, "$", "%", "()" and "z" zero shown blank.
//
// Exit status 0 on success, 1 on a usage error, 2 on a run-time error, 3
// when the file is refused (the message is printed).
#include <cstdio>
#include <string>

#include "bare_state.h"
#include "filesort/exchange.h"
#include "filesort/xlsx.h"
#include "formula/formula.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "shared/utf8.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using namespace mox;

struct Bare : BareState {
  void put(const char* at, int16_t type, const std::string& text, const char* value,
           void (*look)(State&) = nullptr) {
    int16_t col = 0, row = 0;
    std::string name = at;
    col = static_cast<int16_t>(name[0] - 'A' + 1);
    row = static_cast<int16_t>(std::stoi(name.substr(1)));
    st.cell_type = type;
    st.work_text = text;
    if (type != st.type_text) ENCODE(st);
    st.cell_text = st.work_text;
    st.cell_value = value == nullptr ? Decimal::error_marker() : Decimal::parse(value);
    st.cell_code.clear();
    st.cell_xref.clear();
    st.marker_code.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    unpack_format_words(st);
    if (look != nullptr) {
      look(st);
      pack_format_words(st);
    }
    UPDATE(st, col, row);
  }
};

// The sample sheet: texts (with letters beyond ASCII), numbers to the last
// of their 14 digits, formulas that translate and two that do not (RATE,
// and one whose value is the error value), formats, widths, a title row.
int save(Bare& b, const std::string& file) {
  State& st = b.st;
  const int16_t F = st.type_formula, N = st.type_number, T = st.type_text;
  b.put("A1", T, "Item", "0");
  b.put("B1", T, "Amount", "0");
  b.put("C1", T, "Price", "0");
  b.put("D1", T, "Total", "0");
  b.put("E1", T, "Check", "0");
  b.put("A2", T, "Caf\x82 \x8e", "0");
  b.put("B2", N, "12.5", "12.5");
  b.put("C2", N, "3", "3");
  b.put("D2", F, "B2*C2", "37.5");
  b.put("E2", F, "IF B2>10 THEN 1 ELSE 0", "1");
  b.put("A3", T, "Tea", "0");
  b.put("B3", N, "-3", "-3");
  b.put("C3", N, "0.1", "0.1");
  b.put("D3", F, "B3*C3", "-0.3");
  b.put("E3", F, "B3 MOD 2", "-1");
  b.put("B4", F, "SUM(B2:B3)", "9.5");
  b.put("C4", F, "AVERAGE(C2:C3)", "1.55");
  b.put("D4", F, "ABS(B3)+SQR(16)", "7");
  b.put("E4", F, "RATE(1000,100,12)", "0.02922");
  b.put("A5", N, "12345678901234", "12345678901234");
  b.put("B5", N, "0.1234567890123", "0.1234567890123");
  b.put("C5", F, "-B2^2", "-156.25");
  b.put("D5", F, "(B2>1) AND (C2<5)", "1");
  b.put("E5", F, "RATE(1,1,1)", nullptr);
  b.put("A6", N, "-5", "-5", [](State& s) {
    s.cell_dollar = 2;
    s.cell_parens = 2;
  });
  b.put("B6", N, "0.25", "0.25", [](State& s) {
    s.cell_percent = 2;
    s.cell_decimals = 1;
    s.cell_commas = 1;
  });
  b.put("C6", N, "0", "0", [](State& s) { s.cell_zero_blank = 2; });
  b.put("D6", F, "MAX(B2:D3)", "37.5", [](State& s) { s.cell_decimals = 0; });
  st.col_width[1] = 14;
  st.col_width[2] = 10;
  st.col_width[3] = 9;
  st.col_width[4] = 12;
  st.col_width[5] = 6;
  st.title_row1 = 1;
  st.first_free_row = 2;
  st.title_rows = 1;
  const xlsx::SaveReport r = xlsx::save_workbook(st, file, {1, 1, st.last_col, st.last_row, true});
  const std::string summary = xlsx::save_summary(r);
  if (!summary.empty()) std::printf("%s\n", summary.c_str());
  return 0;
}

// Formulas of every operator and function that has an equal, over a few
// data cells, each evaluated by this system (floating decimals, so nothing
// is rounded away) and saved with its value. Prints "F<n> value" for each,
// for comparison with what another program computes from the file.
int formulas(Bare& b, const std::string& file) {
  State& st = b.st;
  const int16_t N = st.type_number;
  const char* data[][2] = {{"A1", "2"}, {"A2", "4"},   {"A3", "4"},   {"A4", "4"},  {"A5", "5"},
                           {"A6", "5"}, {"A7", "7"},   {"A8", "9"},   {"B1", "1"},  {"B2", "4"},
                           {"B3", "9"}, {"C1", "110"}, {"C2", "121"}, {"C3", "90"}, {"D1", "-7.6"},
                           {"D2", "3"}, {"D3", "0.5"}};
  for (const auto& d : data) b.put(d[0], N, d[1], d[1]);
  const char* list[] = {"A1+A2*3",
                        "-2^2",
                        "(-2)^2",
                        "2^3^2",
                        "-D1^2+D2",
                        "D1 MOD D2",
                        "-7 MOD 3",
                        "7.6 MOD 2",
                        "NOT D3=0.5",
                        "(A1>1)+(A2<1)",
                        "(D1<0)=(D2>0)",
                        "D1>0 OR D2>0 AND D3>0",
                        "IF D1<0 THEN ABS(D1) ELSE 0",
                        "IF(A1=2,A2,A3)*2",
                        "INT(D1)+FIX(D1)*10",
                        "SGN(D1)*SQR(D2)",
                        "ATN(1)*4",
                        "LOG(EXP(2))+EXP(1)",
                        "SIN(1)^2+COS(1)^2+TAN(0.5)",
                        "SUM(A1:A8)",
                        "AVERAGE(A1:A8)",
                        "STDEV(A1:A8)",
                        "MIN(A1:A8)+MAX(A1:A8)*COUNT(A1:D3)",
                        "NPV(0.1,C1:C2)",
                        "LOOKUP(5,B1:B3)",
                        "LOOKUP(100,B1:B3,1)",
                        "LOOKUP(4,A1:C1,2)",
                        "PAYMENT(1000,0.01,12)",
                        "PRINCIPAL(100,0.01,12)",
                        "TERM(1000,100,0.01)",
                        "ROUND(D1,0)+ROUND(2.345,2)",
                        "50%A2",
                        "1E20*D3+.5"};
  int16_t row = 1;
  for (const char* f : list) {
    st.cell_type = st.type_formula;
    st.work_text = f;
    ENCODE(st);
    st.cell_text = st.work_text;
    st.cell_code.clear();
    st.cell_xref.clear();
    st.marker_code.clear();
    st.cell_fmt_word1 = st.cell_fmt_word2 = 0;
    unpack_format_words(st);
    st.cell_decimals = 14;
    pack_format_words(st);
    Decimal v;
    const std::string text = st.cell_text;
    std::string code;
    FORMULA(st, text, code, v);
    if (st.formula_error == 1 || st.value_error == 1) {
      std::fprintf(stderr, "%s does not evaluate\n", f);
      return 2;
    }
    // Evaluation reads other cells through the current-cell fields.
    st.cell_type = st.type_formula;
    st.cell_text = text;
    st.cell_code = code;
    st.cell_value = v;
    st.cell_xref.clear();
    st.cell_fmt_word1 = st.cell_fmt_word2 = 0;
    unpack_format_words(st);
    st.cell_decimals = 14;
    pack_format_words(st);
    UPDATE(st, 6, row);
    std::printf("F%d %s\n", row, v.to_cell_text().c_str());
    ++row;
  }
  const xlsx::SaveReport r = xlsx::save_workbook(st, file, {1, 1, st.last_col, st.last_row, true});
  return r.formulas_as_values == 0 ? 0 : 2;
}

// Loads FILE at A1 and evaluates each loaded formula (row by row, with
// floating decimals); prints "F<row> value" for the formulas of column F,
// "-" for one that did not come as a formula.
int compute(Bare& b, const std::string& file) {
  State& st = b.st;
  try {
    xlsx::load_workbook(st, file, 0, {1, 1, st.max_cols, st.max_rows, true});
  } catch (const xlsx::Refused& refused) {
    std::printf("refused: %s\n", refused.message.c_str());
    return 3;
  }
  for (int row = 1; row <= st.last_row; ++row) {
    for (int16_t col = 1; col <= st.last_col; ++col) {
      RETRIEVE(st, col, row);
      if (st.cell_type != st.type_formula) continue;
      st.cell_decimals = 14;
      Decimal v;
      const std::string text = st.cell_text;
      std::string code;
      FORMULA(st, text, code, v);
      if (st.formula_error == 1 || st.value_error == 1) v = Decimal::error_marker();
      // Evaluation reads other cells through the current-cell fields.
      RETRIEVE(st, col, row);
      st.cell_value = v;
      UPDATE(st, col, row);
    }
  }
  for (int row = 1; row <= st.last_row; ++row) {
    RETRIEVE(st, 6, row);
    if (st.cell_type == 0) continue;
    const bool value = st.cell_type == st.type_formula && !st.cell_value.is_error_marker();
    std::printf("F%d %s\n", row, value ? st.cell_value.to_cell_text().c_str() : "-");
  }
  return 0;
}

std::string look_of(const State& st) {
  std::string s;
  if (st.cell_decimals >= 0)
    s += st.cell_decimals == 14 ? "dF" : "d" + std::to_string(st.cell_decimals);
  if (st.cell_commas != 0) s += st.cell_commas == 2 ? "," : "-,";
  if (st.cell_dollar == 2) s += "$";
  if (st.cell_percent == 2) s += "%";
  if (st.cell_parens == 2) s += "()";
  if (st.cell_zero_blank == 2) s += "z";
  return s;
}

int load(Bare& b, const std::string& file, int sheet) {
  State& st = b.st;
  const int16_t default_width = st.col_width[1];
  xlsx::LoadReport r;
  try {
    r = xlsx::load_workbook(st, file, sheet, {1, 1, st.max_cols, st.max_rows, true});
  } catch (const xlsx::Refused& refused) {
    std::printf("refused: %s\n", refused.message.c_str());
    return 3;
  }
  for (int row = 1; row <= st.last_row; ++row) {
    for (int16_t col = 1; col <= st.last_col; ++col) {
      RETRIEVE(st, col, row);
      if (st.cell_type == 0) continue;
      std::string name;
      CELCOORD(st, col, row, name);
      if (st.cell_type == st.type_text) {
        std::printf("%s T %s\n", name.c_str(), cp437_to_utf8(st.cell_text).c_str());
        continue;
      }
      const std::string value =
          st.cell_value.is_error_marker() ? "ERROR" : st.cell_value.to_cell_text();
      const std::string look = look_of(st);
      if (st.cell_type == st.type_formula) {
        st.work_text = st.cell_text;
        DECODE(st);
        std::printf("%s F %s = %s [%s]\n", name.c_str(), st.work_text.c_str(), value.c_str(),
                    look.c_str());
      } else {
        std::printf("%s N %s [%s]\n", name.c_str(), value.c_str(), look.c_str());
      }
    }
  }
  for (int c = 1; c <= st.last_col; ++c) {
    if (st.col_width[static_cast<size_t>(c)] != default_width)
      std::printf("width %s %d\n", col_letters(c).c_str(), st.col_width[static_cast<size_t>(c)]);
  }
  std::printf("titles %d %d\n", st.title_row1 != 0 ? st.first_free_row - 1 : 0,
              st.title_col1 != 0 ? st.first_free_col - 1 : 0);
  for (const std::string& line : xlsx::load_summary(r)) std::printf("%s\n", line.c_str());
  if (r.counts.missing_chars > 0)
    std::printf("%d characters read as ?\n", static_cast<int>(r.counts.missing_chars));
  return r.end == LoadEnd::finished ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string action = argc >= 3 ? argv[1] : "";
  if (!(((action == "save" || action == "formulas" || action == "compute") && argc == 3) ||
        (action == "load" && (argc == 3 || argc == 4)))) {
    std::fprintf(stderr, "usage: %s save|formulas|compute FILE | load FILE [SHEET]\n", argv[0]);
    return 1;
  }
  Bare b;
  try {
    if (action == "formulas") return formulas(b, argv[2]);
    if (action == "compute") return compute(b, argv[2]);
    return action == "save" ? save(b, argv[2])
                            : load(b, argv[2], argc == 4 ? std::stoi(argv[3]) - 1 : 0);
  } catch (const Trap& trap) {
    std::fprintf(stderr, "error %d at line %d\n", trap.code, static_cast<int>(trap.line));
    return 2;
  }
}
