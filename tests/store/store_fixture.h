// A worksheet state on the virtual platform for the store's tests: a
// 64 x 256 sheet, the full form, an 80-column screen, and a pool made from
// `paragraphs` of simulated memory. A test that needs message texts gets a
// private working directory holding a message file with them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "console/console_fixture.h"
#include "harness/put_cell.h"
#include "platform/virtual.h"
#include "shared/msgfile.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::testing_store {

inline std::string bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

inline std::string ref(int col, int row) {
  return ref_item(col, static_cast<int16_t>(row));
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { setup(32767 + 2048); }

  void TearDown() override {
    st.files.close_all();
    if (!dir.empty()) {
      std::filesystem::current_path(old_dir);
      std::filesystem::remove_all(dir);
    }
  }

  void install_messages(const std::vector<std::pair<int, std::string>>& texts) {
    old_dir = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "moxtab-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::filesystem::current_path(dir);
    test::MsgFileBuilder messages;
    for (const auto& [n, text] : texts) messages.one_line(n, text);
    messages.write("MOXTAB.MSG");
    ASSERT_EQ(open_message_file(st), MsgCheck::ok);
  }

  void setup(int32_t paragraphs) {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.memory_paragraphs = paragraphs;
    platform.video.set_mode(80, 25);
    st.pc = &platform;
    st.files.set_platform(&platform);
    set_constants(st);
    set_defaults(st);
    st.max_cols = 64;
    st.max_rows = 256;
    st.keep_values = 1;
    st.glob_decimals = 2;
    st.screen_width = 80;
    st.status_line = 22;
    st.entry_line = 24;
    st.sheet_top_line = 1;
    st.display_color = 0x17;
    st.message_color = 0x1E;
    st.entry_color = 0x70;
    st.display_method = 1;
    st.marker_code = bytes({255, 0, 1, 0});
    pool_bounds(st);
    ZAP(st);
  }

  // Sets the current cell to a cell of the given kind and stores it.
  void put(int16_t col, int16_t row, int16_t type, const std::string& text,
           Decimal value = Decimal(), const std::string& code = "") {
    test::put_cell(st, col, row, type, text, value, code);
  }

  std::string record_of(int16_t col, int16_t row) {
    std::string rec;
    CellEntry e = index_entry(st, col, row);
    read_record(st, e < 0 ? -e : e, rec);
    return rec;
  }

  std::string screen_text(int line, int col, int len) {
    return std::string(platform.video.line_bytes(line).substr(col - 1, len));
  }

  pc::Platform platform;
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  State st;
  std::filesystem::path old_dir;
  std::filesystem::path dir;
};

}  // namespace mox::testing_store
