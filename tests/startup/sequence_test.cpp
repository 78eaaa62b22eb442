// The start-up steps after the memory check, run in the start-up program's
// order on the virtual platform: profiles, display, colours, the key typed
// during start-up or the logo, column widths, KEYIN.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "startup/display_setup.h"
#include "startup/logo.h"
#include "startup/moxtab.h"
#include "startup/profile.h"
#include "startup_fixture.h"

namespace mox::test {
namespace {

class StartUpSteps : public StartupTest {
 protected:
  // Returns false when the run stops at the profile; `logo_shown` tells
  // whether the logo was drawn.
  bool run_steps() {
    if (!read_startup_profiles(st)) return false;
    mode = set_display_mode(st);
    set_colours(st);
    logo_shown = !take_startup_key(st);
    if (logo_shown) show_logo(st);
    std::fill(st.col_width.begin() + 1, st.col_width.end(), startup_column_width(st));
    queue_keyin_text(st);
    return true;
  }

  int mode = -1;
  bool logo_shown = false;
};

TEST_F(StartUpSteps, NoProfileGivesTheDefaultsAndTheLogo) {
  st.profile_arg = "";
  ASSERT_TRUE(run_steps());
  EXPECT_EQ(mode, 3);
  EXPECT_TRUE(logo_shown);
  EXPECT_EQ(st.col_width[1], 11);
  EXPECT_EQ(st.col_width[255], 11);
  EXPECT_EQ(st.key_queue, "");
  EXPECT_EQ(st.display_color, 0x3E);
  EXPECT_EQ(platform.video.at(5, 11).ch, 186);
  EXPECT_EQ(platform.video.at(5, 11).attr, 0x3E);
  EXPECT_TRUE(console.printed.empty());
}

TEST_F(StartUpSteps, FortyColumnsFromTheProfile) {
  write_file("MOXTAB.PRO", "SCREEN WIDTH 40\r\nDISPLAY COLOR WHITE ON BLUE\r\n");
  ASSERT_TRUE(run_steps());
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(st.screen_width, 40);
  EXPECT_EQ(platform.video.columns(), 40);
  EXPECT_EQ(st.col_width[7], 9);
  EXPECT_EQ(platform.video.at(4, 1).ch, 201);
  EXPECT_EQ(platform.video.at(4, 40).ch, 187);
  EXPECT_EQ(platform.video.at(4, 1).attr, 0x17);

  set_defaults(st);
  st.profile_arg = "/BLACK AND WHITE";
  ASSERT_TRUE(run_steps());
  EXPECT_EQ(mode, 0);
}

TEST_F(StartUpSteps, MonochromeIgnoresTheProfileColours) {
  terminal.colour = false;
  st.profile_arg = "/DISPLAY COLOR WHITE ON BLUE;/GRAPH1 COLOR RED ON BLACK";
  ASSERT_TRUE(run_steps());
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(st.display_color, 0x07);
  EXPECT_EQ(st.graph1_color, 0x04);
  EXPECT_EQ(platform.video.at(5, 11).attr, 0x07);
}

TEST_F(StartUpSteps, KeyHeldAtStartUpSkipsTheLogoAndComesBeforeKeyin) {
  write_file("MOXTAB.PRO", "KEYIN /fl[13]\r\n");
  keys.key(336);
  ASSERT_TRUE(run_steps());
  EXPECT_FALSE(logo_shown);
  EXPECT_EQ(st.key_queue, std::string("\0P/fl\r", 6));
  // The mode was set, but nothing of the logo was drawn.
  EXPECT_NE(platform.video.at(5, 11).ch, 186);
  EXPECT_TRUE(keys.keys.empty());
}

TEST_F(StartUpSteps, ProfileStopsTheRunBeforeTheDisplay) {
  st.profile_arg = "NOSUCH";
  const int columns = platform.video.columns();
  EXPECT_FALSE(run_steps());
  EXPECT_EQ(mode, -1);
  EXPECT_NE(st.exit_status, 0);
  EXPECT_EQ(console.printed.back(), "NOSUCH.PRO file was not found. Program terminated.");
  EXPECT_EQ(platform.video.columns(), columns);
}

}  // namespace
}  // namespace mox::test
