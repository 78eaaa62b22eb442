/*
 * Puts a whole system into a scratch directory and drives it from a scripted keyboard, so a test
 * can inspect screen, files and program order afterwards. Construction wires the virtual devices
 * into the platform before attaching the state to it. Programs enter the switch lazily, on the
 * first run or prepare, which leaves time to omit some beforehand. A run ends either by returning
 * or by the exception thrown when the keys are used up, and the flag and start list record which
 * happened. The query methods then read video memory and the directory.
 */
#include "harness/test_system.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "shared/msgfile.h"
#include "startup/moxtab.h"
#include "system.h"

namespace mox::test {

namespace fs = std::filesystem;

std::string built_message_file() {
  return std::string(MOXTAB_BINARY_DIR) + "/MOXTAB.MSG";
}

TestSystem::TestSystem() {
  previous_dir_ = fs::current_path().string();
  std::string pattern = (fs::temp_directory_path() / "moxtab-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory";
  } else {
    // Set only on success, so an empty dir_ tells the destructor there is nothing to delete.
    dir_ = pattern;
    fs::current_path(dir_);
  }
  std::error_code ec;
  fs::copy_file(built_message_file(), fs::path(dir_) / "MOXTAB.MSG", ec);
  if (ec)
    ADD_FAILURE() << "no built message file at " << built_message_file() << ": " << ec.message();

  platform.terminal = &terminal;
  platform.keys = &keys;
  platform.clock = &clock;
  platform.printer = &printer;
  platform.line_console = &line_console;
  platform.programs = &programs;
  attach_platform(st, platform);
  // Taken after attaching, so screen changes made during set-up do not count as output of a
  // program.
  initial_video_version_ = platform.video.version();
}

TestSystem::~TestSystem() {
  // Files are closed and the directory is left before it is deleted. The error_code overloads keep
  // filesystem failures from throwing out of the destructor.
  st.files.close_all();
  std::error_code ec;
  fs::current_path(previous_dir_, ec);
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

TestSystem& TestSystem::type(std::string_view text) {
  keys.type(text);
  return *this;
}

TestSystem& TestSystem::key(int code) {
  keys.key(code);
  return *this;
}

void TestSystem::without_program(const std::string& name) {
  // Once the switch is built, build_switch returns early and a later omission would have no
  // effect.
  if (switch_built_) ADD_FAILURE() << "without_program(" << name << ") after the switch was built";
  omitted_.insert(name);
}

void TestSystem::build_switch() {
  if (switch_built_) return;
  switch_built_ = true;
  for (const ProgramEntry& p : system_programs()) {
    if (omitted_.count(p.name) != 0) continue;
    std::string name = p.name;
    programs.add(name, [this, name, main = p.main](State& s) {
      // Recorded before the program's main runs, so a program that stops by running out of keys is
      // still listed.
      started_.push_back(name);
      main(s);
    });
  }
}

void TestSystem::run(const std::string& program) {
  build_switch();
  // The flag is reset for each run, but started_ keeps growing across runs.
  script_ended_ = false;
  try {
    programs.run(st, program);
  } catch (const pc::ScriptEnd&) {
    script_ended_ = true;
  }
}

void TestSystem::prepare() {
  build_switch();
  if (!start_up(st)) {
    ADD_FAILURE() << "the start-up sequence stopped: " << st.exit_note;
    return;
  }
  st.started_ok = 1;
}

void TestSystem::prepare_worksheet() {
  prepare();
  // The test's keys are set aside so that the worksheet program finds none and stops at its first
  // wait; otherwise it would consume them here.
  std::deque<pc::BiosKey> scripted;
  scripted.swap(keys.keys);
  run("MOXTAB2");
  if (!script_ended_) ADD_FAILURE() << "the worksheet program did not reach its prompt";
  keys.keys.swap(scripted);
  script_ended_ = false;
  started_.clear();
  // The run stopped inside the prompt's wait for a key; the switches that
  // wait had set are cleared as the line editor clears them when an edit
  // ends, so the next command starts as it would after a real key.
  st.comma_ends = st.double_escape = st.space_clears = st.key_upper = 0;
  st.digits_only = st.control_chars = st.lead_char_ends = 0;
}

std::string TestSystem::line(int n) const {
  return std::string(platform.video.line_bytes(n));
}

std::string TestSystem::text(int n, int col, int len) const {
  std::string l = line(n);
  // Rejects a column past the line's end, where substr could throw; column 6 reads from index 5.
  if (col < 1 || col > static_cast<int>(l.size()) || len <= 0) return {};
  return l.substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

int TestSystem::attr(int n, int col) const {
  return platform.video.at(n, col).attr;
}

bool TestSystem::shows(std::string_view text) const {
  for (int n = 1; n <= platform.video.lines(); ++n)
    if (line(n).find(text) != std::string::npos) return true;
  return false;
}

std::string TestSystem::screen() const {
  std::ostringstream out;
  for (int n = 1; n <= platform.video.lines(); ++n) out << line(n) << '\n';
  return out.str();
}

std::string TestSystem::message(int n) {
  if (n < msg_first_no || n > 3 * msg_last_no) return {};
  std::ifstream in(built_message_file(), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Records count from 1, so record 1 starts at byte 0 and record 3 at twice msg_record_len.
  size_t at = static_cast<size_t>(msg_wide_record(n) - 1) * msg_record_len;
  if (at >= bytes.size()) return {};
  MsgLine l = msg_line1(std::string_view(bytes).substr(at, msg_record_len));
  return l.text.substr(0, static_cast<size_t>(std::min(l.length, msg_text_width)));
}

bool TestSystem::has_file(const std::string& name) const {
  return fs::exists(fs::path(dir_) / name);
}

std::string TestSystem::read_file(const std::string& name) const {
  std::ifstream in(fs::path(dir_) / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void TestSystem::write_file(const std::string& name, std::string_view bytes) const {
  std::ofstream out(fs::path(dir_) / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TestSystem::remove_file(const std::string& name) const {
  std::error_code ec;
  fs::remove(fs::path(dir_) / name, ec);
}

}  // namespace mox::test
