/*
 * Checks the file listing that DISKDIR draws over the worksheet area. Each test starts with four
 * small files in the temporary directory and a screen filled with '#', so a cell that was blanked
 * or written can be told from one left alone. A test sets the prefix in st.input_buf, calls
 * DISKDIR and reads back the screen, the redraw flags or the error code.
 */
#include "console/diskdir.h"

#include <fstream>
#include <string>

#include "console_fixture.h"

namespace mox::test {
namespace {

class DiskdirTest : public ConsoleTest {
 protected:
  // The base SetUp has to run first: it makes the temporary directory current, and the files below
  // are created by relative name.
  void SetUp() override {
    ConsoleTest::SetUp();
    for (const char* name : {"ALPHA.WKS", "BETA.WKS", "GAMMA.TXT", "BUDGET.WKS"})
      std::ofstream(name) << "x";
    st.sheet_top_line = 1;
    st.window_rows = 5;  // the worksheet area is lines 1 to 7
    for (int l = 1; l <= 25; ++l)
      platform.video.write_string_direct(std::string(80, '#'), l, 1, 0x07);
    // This differs from kDisplay, so the recolouring test can tell that the current colour was
    // really changed.
    st.out_attr = 0x1F;
  }
};

TEST_F(DiskdirTest, ListsTheNamesAcrossTheWorksheetArea) {
  st.input_buf = "";
  DISKDIR(st);
  EXPECT_EQ(line_text(1), std::string(80, ' '));
  const std::string listing = line_text(2);
  for (const char* name : {"ALPHA.WKS", "BETA.WKS", "BUDGET.WKS", "GAMMA.TXT"})
    EXPECT_NE(listing.find(name), std::string::npos) << name;
  for (int l = 3; l <= 7; ++l) EXPECT_EQ(line_text(l), std::string(80, ' ')) << l;
  EXPECT_EQ(line_text(8), std::string(80, '#')) << "below the area nothing changes";
}

TEST_F(DiskdirTest, RecoloursTheWholeScreenAndMarksItForRedrawing) {
  st.redraw_pending = 0;
  st.border_drawn = 1;
  DISKDIR(st);
  // Blanking the area leaves the worksheet colour current, and the whole
  // screen takes it.
  for (int l = 1; l <= 25; ++l) EXPECT_TRUE(attrs_are(l, 1, 80, kDisplay)) << l;
  EXPECT_EQ(line_text(20), std::string(80, '#')) << "recolouring keeps the characters";
  EXPECT_EQ(st.redraw_pending, 1);
  EXPECT_EQ(st.border_drawn, 0);
  EXPECT_EQ(st.recolour_only, 0);
  EXPECT_EQ(st.clear_full, 0);
}

TEST_F(DiskdirTest, ListsAsManyNamesToALineAsFit) {
  set_width(40);
  for (int l = 1; l <= 25; ++l) platform.video.write_string_direct(std::string(40, '#'), l, 1, 7);
  DISKDIR(st);
  // Columns of 12 (the longest name and two blanks): three names a line.
  EXPECT_EQ(text(2, 1, 36), "ALPHA.WKS   BETA.WKS    BUDGET.WKS  ");
  EXPECT_EQ(text(3, 1, 12), "GAMMA.TXT   ");
}

// Of these four prefixes only B narrows the listing: 1:, * and b each still list a name that does
// not start with them.
TEST_F(DiskdirTest, APrefixSelectsNames) {
  struct Case {
    const char* prefix;
    const char* listed;
    const char* not_listed;
    const char* buf_after;
  } cases[] = {
      {"B", "BETA.WKS", "ALPHA.WKS", "B"},
      {"1:", "ALPHA.WKS", "", ""},
      {"*", "GAMMA.TXT", "", ""},
      {"b", "ALPHA.WKS", "", ""},
  };
  for (const auto& c : cases) {
    st.input_buf = c.prefix;
    DISKDIR(st);
    const std::string listing = line_text(2) + line_text(3);
    EXPECT_NE(listing.find(c.listed), std::string::npos) << c.prefix;
    if (*c.not_listed) {
      EXPECT_EQ(listing.find(c.not_listed), std::string::npos) << c.prefix;
    }
    EXPECT_EQ(st.input_buf, c.buf_after) << c.prefix;
  }
}

TEST_F(DiskdirTest, NoMatchingFileIsReported) {
  // The Enter must be queued before the call, because the error report reads keys inside DISKDIR.
  keys.key(13);
  st.input_buf = "ZZ";
  DISKDIR(st);
  EXPECT_EQ(st.err_code, err::not_found);
  EXPECT_TRUE(keys.keys.empty()) << "the report waited for Enter";
}

}  // namespace
}  // namespace mox::test
