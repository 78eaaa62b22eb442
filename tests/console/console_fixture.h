// A state on the virtual platform for the console tests: an 80 x 25 screen
// with distinct area colours, scripted keys, a fixed clock, and a private
// temporary working directory (so a message file or a listing made by one
// test is seen by that test alone).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/virtual.h"
#include "shared/msgfile.h"
#include "shared/state.h"
#include "shared/trap.h"

namespace mox::test {

// Area colours chosen so every area is told apart by its attribute.
inline constexpr int16_t kDisplay = 0x17;
inline constexpr int16_t kMessage = 0x2E;
inline constexpr int16_t kEntry = 0x4F;
inline constexpr int16_t kBorder = 0x30;
inline constexpr int16_t kCursor = 0x5A;
inline constexpr int16_t kProtect = 0x61;

// One 80-byte message record: length field, flag, text.
inline std::string msg_record(const std::string& length, char flag, const std::string& text) {
  std::string r(80, ' ');
  r.replace(0, std::min<size_t>(length.size(), 2), length.substr(0, 2));
  r[2] = flag;
  r.replace(3, std::min<size_t>(text.size(), 75), text.substr(0, 75));
  return r;
}

// A narrow record: line 1 in text positions 1-37, the length of line 2 in
// positions 38-39 and line 2 in positions 41-75.
inline std::string narrow_record(const std::string& length1, char flag, const std::string& text1,
                                 const std::string& length2, const std::string& text2) {
  std::string text(75, ' ');
  text.replace(0, std::min<size_t>(text1.size(), 37), text1.substr(0, 37));
  text.replace(37, std::min<size_t>(length2.size(), 2), length2.substr(0, 2));
  text.replace(40, std::min<size_t>(text2.size(), 35), text2.substr(0, 35));
  return msg_record(length1, flag, text);
}

// A complete message file, every message blank until set.
class MsgFileBuilder {
 public:
  MsgFileBuilder() : records_(static_cast<size_t>(msg_min_records), std::string(80, ' ')) {
    records_[0] = std::string("MOX-TAB.MSG 3.0  ") + std::string(63, ' ');
  }
  MsgFileBuilder& set(int32_t rec, const std::string& record) {
    records_[static_cast<size_t>(rec - 1)] = record;
    return *this;
  }
  // A one-line message with the same text on wide and narrow screens.
  MsgFileBuilder& one_line(int n, const std::string& text, char flag = ' ') {
    const std::string len = std::to_string(text.size());
    set(msg_wide_record(n), msg_record(len, flag, text));
    return set(msg_narrow_record(n), narrow_record(len, flag, text, "", ""));
  }
  void write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary);
    for (const auto& r : records_) out << r;
  }

 private:
  std::vector<std::string> records_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() {
    platform.terminal = &term;
    platform.keys = &keys;
    platform.clock = &clock;
    st.pc = &platform;
    st.files.set_platform(&platform);
    set_constants(st);
    set_defaults(st);
    st.screen_width = 80;
    st.display_method = 1;
    st.sheet_top_line = 1;
    st.window_rows = 19;
    st.status_line = 22;
    st.entry_line = 24;
    st.display_color = kDisplay;
    st.message_color = kMessage;
    st.entry_color = kEntry;
    st.border_color = kBorder;
    st.cursor_color = kCursor;
    st.protect_color = kProtect;
    st.cursor_start = 6;
    st.cursor_end = 7;
    st.out_attr = kDisplay;
  }

  void SetUp() override {
    old_dir = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / "moxtab-console-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::filesystem::current_path(dir);
  }

  void TearDown() override {
    st.files.close_all();
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }

  // Writes the message file into the working directory and opens it.
  void install_messages(const MsgFileBuilder& b) {
    b.write("MOXTAB.MSG");
    ASSERT_EQ(open_message_file(st), MsgCheck::ok);
  }

  // Sets the video mode to the logical width (40 or 80).
  void set_width(int width) {
    st.screen_width = static_cast<int16_t>(width);
    platform.video.set_mode(width, 25);
  }

  std::string text(int line, int col, int len) const {
    return std::string(platform.video.line_bytes(line).substr(static_cast<size_t>(col - 1),
                                                              static_cast<size_t>(len)));
  }
  std::string line_text(int line) const { return std::string(platform.video.line_bytes(line)); }
  int attr(int line, int col) const { return platform.video.at(line, col).attr; }
  // True when every column from..to of the line has the attribute.
  bool attrs_are(int line, int from, int to, int a) const {
    for (int c = from; c <= to; ++c)
      if (attr(line, c) != a) return false;
    return true;
  }

  pc::VirtualTerminal term;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;
  State st;
  std::filesystem::path old_dir;
  std::filesystem::path dir;
};

}  // namespace mox::test
