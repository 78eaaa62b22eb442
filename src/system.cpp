/*
 * Starts the system and takes it down again around one run of the program switch. The terminal is
 * checked first; then platform, switch and state are built in an inner block, linked by pointers,
 * and the first program is run. The exit note and status are carried out of that block, because
 * the state that held them ends with it.
 */
#include "system.h"

#include <cstdio>
#include <string>
#include <utility>

#include "configprint/moxtab3.h"
#include "filesort/moxtab4.h"
#include "filesort/recovery.h"
#include "platform/real.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "startup/moxtab.h"
#include "worksheet/moxtab2.h"

namespace mox {

namespace {
constexpr ProgramEntry programs_of_the_system[] = {
    {"MOXTAB", MOXTAB},
    {"MOXTAB2", MOXTAB2},
    {"MOXTAB3", MOXTAB3},
    {"MOXTAB4", MOXTAB4},
};
}  // namespace

std::span<const ProgramEntry> system_programs() {
  return programs_of_the_system;
}

void register_programs(pc::ProgramSwitch& programs) {
  for (const ProgramEntry& p : system_programs()) programs.add(p.name, p.main);
}

void attach_platform(State& st, pc::Platform& platform) {
  st.pc = &platform;
  st.files.set_platform(&platform);
}

int run_system(int argc, char** argv) {
  const std::string refusal = pc::CursesTerminal::unusable_reason();
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return 1;
  }
  pc::install_signal_handlers();
  std::string note;
  int status = 0;
  {
    // Declared before `st`, so it is destroyed after the state that points to it. With `argc` 0
    // there is no name in `argv[0]` to pass.
    auto real = pc::make_real_platform(argc > 0 ? argv[0] : "moxtab");
    pc::ProgramSwitch programs;
    register_programs(programs);
    real->platform.programs = &programs;
    State st;
    attach_platform(st, real->platform);
    std::string command_line;
    // Joins the arguments with single blanks: two arguments `A` and `B` give "A B", none leaves
    // the string empty.
    for (int i = 1; i < argc; ++i) {
      if (i > 1) command_line += ' ';
      command_line += argv[i];
    }
    st.profile_arg = command_line;
    install_recovery(st);
    programs.run(st, "MOXTAB");
    // The run is over: nothing of it is to be recovered.
    pc::set_stop_action(nullptr);
    pc::withdraw_recovery_image();
    real->platform.before_wait = nullptr;
    note = std::move(st.exit_note);
    status = st.exit_status;
  }
  // The platform is gone here, so the terminal is the shell's again.
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  return status;
}

}  // namespace mox
