// A state for the start-up tests: constants and defaults set, the virtual
// platform (80 x 25 colour screen, scripted keys, a fixed clock), a scripted
// line console for the profile dialogue, and a private temporary working
// directory for profile files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/lineconsole.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "startup/profile.h"

namespace mox::test {

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    namespace fs = std::filesystem;
    previous_dir_ = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "moxtab-startup-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a temporary directory";
    } else {
      dir_ = pattern;
      fs::current_path(dir_);
    }
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.line_console = &console;
    st.pc = &platform;
    st.files.set_platform(&platform);
    set_constants(st);
    set_defaults(st);
  }

  ~StartupTest() override {
    namespace fs = std::filesystem;
    st.files.close_all();
    std::error_code ec;
    fs::current_path(previous_dir_, ec);
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  void write_file(const std::string& name, std::string_view bytes) const {
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // One statement on the state: true when it is valid.
  bool apply(std::string_view statement) {
    bool prompt = false;
    return apply_profile_statement(st, statement, prompt);
  }

  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::ScriptedLineConsole console;
  pc::Platform platform;
  State st;

 private:
  std::string dir_;
  std::string previous_dir_;
};

}  // namespace mox::test
