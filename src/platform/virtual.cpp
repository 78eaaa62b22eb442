/*
 * Copies the screen as shown and feeds queued keys, ending the run by an exception when they run
 * out.
 */
#include "platform/virtual.h"

namespace mox::pc {

void VirtualTerminal::present(const VideoMemory& video) {
  shown = video;
  ++presents;
}

bool ScriptedKeys::wait_key(int /*timeout_ms*/) {
  if (!keys.empty()) return true;
  // With the default allowance of 0 the first empty wait throws.
  if (++idle_waits > idle_waits_allowed) throw ScriptEnd{};
  return false;
}

BiosKey ScriptedKeys::read_key() {
  if (keys.empty()) throw ScriptEnd{};
  BiosKey k = keys.front();
  keys.pop_front();
  return k;
}

ScriptedKeys& ScriptedKeys::type(std::string_view text) {
  for (char c : text) keys.push_back(BiosKey{static_cast<uint8_t>(c), 0});
  return *this;
}

ScriptedKeys& ScriptedKeys::key(int code) {
  // Code 315 becomes character 0 with scan code 59.
  if (code >= 256)
    keys.push_back(BiosKey{0, static_cast<uint8_t>(code - 256)});
  else
    keys.push_back(BiosKey{static_cast<uint8_t>(code), 0});
  return *this;
}

}  // namespace mox::pc
