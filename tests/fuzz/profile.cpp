// Fuzzes the profile reader. The first byte chooses how the dialogue is
// answered (Enter, a re-typed statement taken from the input, or Ctrl-C)
// and how many keys are typed ahead; the rest is the profile file, and also
// the statements of a command line. The reader ends every run with the file
// closed, an exit status of 0 or the Ctrl-C status, the translation tables
// within their 50 entries, and the settings within their ranges.
#include "startup/profile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/lineconsole.h"
#include "platform/virtual.h"
#include "private_dir.h"
#include "shared/state.h"
#include "store/cellstore.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The directory the profile files are written in, made once.
const std::string& private_directory() {
  static const std::string dir = [] {
    char pattern[] = "/tmp/moxtab-fuzz-profile-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return dir;
}

void run(const std::string& profile_arg, uint8_t how, const std::string& answer) {
  mox::pc::VirtualTerminal terminal;
  mox::pc::ScriptedKeys keys;
  mox::pc::FixedClock clock;
  mox::pc::ScriptedLineConsole console;
  mox::pc::Platform platform;
  platform.terminal = &terminal;
  platform.keys = &keys;
  platform.clock = &clock;
  platform.line_console = &console;
  mox::State st;
  st.pc = &platform;
  st.files.set_platform(&platform);
  mox::set_constants(st);
  mox::set_defaults(st);

  console.pending = how & 3;
  switch ((how >> 2) % 3) {
    case 0:
      break;  // every answer is Enter
    case 1:
      for (int i = 0; i < 4; ++i) console.answer(answer);
      break;
    case 2:
      console.answer(answer).ctrl_c();
      break;
  }
  st.profile_arg = profile_arg;
  mox::PROFILE(st, console);

  check(!st.files.is_open(st.file_no_8));
  check(st.exit_status == 0 || st.exit_status == mox::profile_interrupted_status);
  check(st.screen_lines >= 7 && st.screen_lines <= 32);
  check(st.max_cols >= 1 && st.max_cols <= 255);
  // Without MEMORY the cells stay within 16384; with it, up to the lines
  // the store can number.
  check(st.max_rows >= 1 && st.max_rows <= mox::most_rows(st, st.max_cols));
  check(st.width_setting == 0 || (st.width_setting >= 40 && st.width_setting <= 132));
  check(st.default_width >= 0 && st.default_width <= 75);
  check(st.layout.size() == 3);
  check(st.exit_program.size() <= 8 && st.default_ext.size() <= 3 && st.default_drive.size() <= 1);
  check(st.smart_key[0] == 0 && st.xlat_code[0] == 0);
  for (int i = 1; i <= 50; ++i) check(st.smart_key[i] >= 0 && st.smart_key[i] <= 511);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  mox::fuzz::InDirectory in(private_directory());
  const uint8_t how = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string answer =
      bytes.substr(0, bytes.find('\n') == std::string::npos ? bytes.size() % 64 : bytes.find('\n'));

  FILE* f = std::fopen("FUZZ.PRO", "wb");
  if (f == nullptr) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  run("FUZZ", how, answer);

  std::string command_line = "/" + bytes.substr(0, 4096);
  for (char& c : command_line)
    if (c == '\n' || c == '\r') c = ' ';
  run(command_line, how, answer);
  return 0;
}
