/*
 * Ends a command program; the file close runs trapped, so an error there is reported and the start
 * of the worksheet program still follows.
 */
#include "console/handback.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/messages.h"

namespace mox {

[[noreturn]] void hand_back(State& st, const std::function<void(State&)>& last_steps) {
  trapped(st, [&] { st.files.close(st.data_file); });
  SHOWMSG(st, msgs::returning);
  st.out_line = st.entry_line;
  st.out_col = 7;
  ERASEOL(st);
  st.mem_show_count = 0;
  if (last_steps) last_steps(st);
  st.pc->programs->start("MOXTAB2");
}

}  // namespace mox
