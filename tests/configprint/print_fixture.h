// A worksheet at its prompt for the tests of the Print command: cells are
// put in directly (formulas evaluated, as cell entry leaves them), the
// dialogue answers are typed, MOXTAB3 runs the command as the worksheet
// program hands it over, and the test reads what the printer (or the disk
// file) received and what the screen shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual.h"
#include "formula/recalc.h"
#include "harness/cell_entry.h"
#include "harness/test_system.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test {

// Lets keys through only when the program waits for one: polls while
// printing see none, as when the user types only at a question or a pause.
class PatientKeys : public pc::KeySource {
 public:
  explicit PatientKeys(pc::ScriptedKeys& inner) : inner_(inner) {}
  bool key_waiting() override { return open_ && inner_.key_waiting(); }
  bool wait_key(int timeout_ms) override {
    open_ = true;
    return inner_.wait_key(timeout_ms);
  }
  pc::BiosKey read_key() override {
    open_ = false;
    return inner_.read_key();
  }

 private:
  pc::ScriptedKeys& inner_;
  bool open_ = false;
};

// A printer that is not ready for the first `failures` bytes it is offered.
class FlakyPrinter : public pc::PrinterPort {
 public:
  bool send(uint8_t byte) override {
    ++offers;
    if (failures > 0) {
      --failures;
      return false;
    }
    bytes.push_back(static_cast<char>(byte));
    return true;
  }
  bool finish() override {
    ++jobs;
    return true;
  }
  int failures = 0;
  int offers = 0;
  int jobs = 0;
  std::string bytes;
};

// Keys that clear a field and type `value` into it, then Enter.
inline std::string answer(const std::string& value) {
  return "\x14" + value + "\r";
}
inline const std::string keep = "\r";

// Printer bytes made readable for failure messages: control codes as <n>,
// every line on its own line.
inline std::string visible(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "<LF>\n";
    } else if (c == '\r') {
      out += "<CR>";
    } else if (c == '\f') {
      out += "<FF>\n";
    } else if (c < 32 || c > 126) {
      out += "<" + std::to_string(c) + ">";
    } else {
      out += ch;
    }
  }
  return out;
}

inline std::string expected_path(const std::string& name) {
  return std::string(MOXTAB_SOURCE_DIR) + "/tests/configprint/expected/" + name;
}

// Compares printed bytes with an expected file. With MOXTAB_WRITE_EXPECTED
// set the file is written instead (to record a reviewed new case).
inline void expect_output(const std::string& name, const std::string& bytes) {
  const std::string path = expected_path(name);
  if (std::getenv("MOXTAB_WRITE_EXPECTED") != nullptr) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << "no expected file " << path;
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(visible(bytes), visible(s.str())) << "against " << name;
}

// One worksheet at its prompt; a table of cases makes one for each case.
class PrintBench {
 public:
  PrintBench() { t.prepare_worksheet(); }

  // Stores an entry: "=..." a formula (evaluated at once), a text starting
  // with a quotation mark, anything else a number. `format` may set the
  // current-cell format fields before the cell is stored.
  void put(int16_t col, int16_t row, const std::string& entry,
           const std::function<void(State&)>& format = {}) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    set_entry(st, entry);
    unpack_format_words(st);
    if (format) format(st);
    pack_format_words(st);
    store_evaluated(st, col, row);
  }

  void put_cell(int16_t col, int16_t row, const std::string& entry) { put(col, row, entry); }

  // Runs Print with the typed answers; true when MOXTAB3 handed back to
  // the worksheet program.
  bool print(const std::string& keys) {
    t.type(keys);
    t.st.key_code = 'P';
    t.run("MOXTAB3");
    return t.started() == std::vector<std::string>{"MOXTAB3", "MOXTAB2"};
  }

  // The answers for the range and the four first questions, then the
  // destination printer.
  static std::string to_printer(const std::string& range, const std::string& options,
                                const std::string& option_answers = "") {
    return answer(range) + keep + keep + answer(options) + option_answers + "P";
  }

  // The command path on the entry line, from column 7 up to its last
  // character.
  std::string path() const {
    std::string line = t.text(t.st.entry_line, 7, 74);
    const size_t last = line.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : line.substr(0, last + 1);
  }

  bool on_message_lines(const std::string& text) const {
    return t.message_line(1).find(text) != std::string::npos ||
           t.message_line(2).find(text) != std::string::npos;
  }

  TestSystem t;
};

class PrintTest : public ::testing::Test, public PrintBench {};

}  // namespace mox::test
