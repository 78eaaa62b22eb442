#include "system.h"

#include <string>

#include "configprint/moxtab3.h"
#include "console/pc/real.h"
#include "filesort/moxtab4.h"
#include "startup/moxtab.h"
#include "worksheet/moxtab2.h"

namespace mox {

void register_programs(pc::ProgramSwitch& programs) {
  programs.add("MOXTAB", MOXTAB);
  programs.add("MOXTAB2", MOXTAB2);
  programs.add("MOXTAB3", MOXTAB3);
  programs.add("MOXTAB4", MOXTAB4);
}

void attach_platform(State& st, pc::Platform& platform) {
  st.pc = &platform;
  st.files.set_platform(&platform);
}

int run_system(int argc, char** argv) {
  auto real = pc::make_real_platform(argc > 0 ? argv[0] : "moxtab");
  pc::ProgramSwitch programs;
  register_programs(programs);
  real->platform.programs = &programs;
  State st;
  attach_platform(st, real->platform);
  std::string command_line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) command_line += ' ';
    command_line += argv[i];
  }
  st.profile_arg = command_line;
  programs.run(st, "MOXTAB");
  return st.exit_status;
}

}  // namespace mox
