// Configure run on the virtual platform: the worksheet program has reached
// its prompt and the user opens Configure from its menu; the test scripts the keys of the
// dialogue, runs MOXTAB3 until the script is used up (in the middle of a
// dialogue, or back at the worksheet prompt after the menu was left) and
// looks at the screen and the settings.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness/test_system.h"

namespace mox::test::configure {

inline constexpr char esc[] = "\x1b";
inline constexpr char enter[] = "\r";
inline constexpr char backspace[] = "\b";

// Types `keys` after the worksheet's "/C" and runs from the worksheet
// prompt, so Configure starts as the menu hands over to it.
inline void configure_with(TestSystem& s, std::string_view keys) {
  s.type("/C");
  s.type(keys);
  s.run("MOXTAB2");
}

class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override { t.prepare_worksheet(); }

  // Runs Configure with `keys` typed (extended keys queued before with
  // t.key).
  // Each run starts Configure afresh from its menu, with the state as the
  // runs before left it.
  void run(std::string_view keys = {}) {
    first_started_ = t.started().size();
    configure_with(t, keys);
    ASSERT_TRUE(t.script_ended()) << t.screen();
  }

  // The programs the last run started.
  std::vector<std::string> last_run() const {
    return {t.started().begin() + static_cast<std::ptrdiff_t>(first_started_), t.started().end()};
  }
  // True while the last run stopped inside Configure (the menu was not left).
  bool still_configuring() const {
    return last_run() == std::vector<std::string>{"MOXTAB2", "MOXTAB3"};
  }
  bool back_at_worksheet() const {
    return last_run() == std::vector<std::string>{"MOXTAB2", "MOXTAB3", "MOXTAB2"};
  }

  std::string entry_from(int col, int len) const { return t.text(t.st.entry_line, col, len); }
  // The menu prompt is on the entry line.
  bool at_menu() const {
    return entry_from(7, 11) == "/Configure," && entry_from(18, 6) == "      ";
  }

  TestSystem t;

 private:
  size_t first_started_ = 0;
};

}  // namespace mox::test::configure
