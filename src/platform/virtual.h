// The virtual platform: a screen in memory, scripted keys, a fixed clock and
// a printer that captures its bytes. Tests run the whole system on it and
// look at what a user would see.
#pragma once

#include <deque>
#include <string>

#include "platform/platform.h"

namespace mox::pc {

// A screen that keeps a copy of the video memory as last shown.
class VirtualTerminal : public Terminal {
 public:
  void present(const VideoMemory& video) override;
  void bell() override { ++bells; }
  bool has_colour() const override { return colour; }
  int columns() const override { return cols; }
  int lines() const override { return rows; }
  void suspend() override { ++suspends; }
  void resume() override {}

  VideoMemory shown;  // the screen as last presented
  int presents = 0;
  int bells = 0;
  int suspends = 0;
  bool colour = true;
  int cols = 80;
  int rows = 25;
};

// Raised by `ScriptedKeys` when the program waits for a key and the script
// has none left: the run ends there and the test looks at the screen.
struct ScriptEnd {};

// Keys from a script. `type` queues text; `key` queues one PC key code
// (1-255 a character, 256 + scan code an extended key).
class ScriptedKeys : public KeySource {
 public:
  bool key_waiting() override { return !keys.empty(); }
  bool wait_key(int timeout_ms) override;
  BiosKey read_key() override;

  ScriptedKeys& type(std::string_view text);
  ScriptedKeys& key(int code);

  std::deque<BiosKey> keys;
  // Each wait for a key that finds the script empty counts one; when
  // `idle_waits_allowed` of them have passed, the run ends with ScriptEnd.
  int idle_waits = 0;
  int idle_waits_allowed = 0;
};

class FixedClock : public Clock {
 public:
  DateTime now() override { return time; }
  int64_t monotonic_ms() override { return ms; }
  void sleep_ms(int n) override { ms += n; }
  DateTime time{1985, 7, 4, 14, 30, 0};
  int64_t ms = 0;
};

class CapturePrinter : public PrinterPort {
 public:
  bool send(uint8_t byte) override {
    if (!ready) return false;
    bytes.push_back(static_cast<char>(byte));
    return true;
  }
  // The first `failing_jobs` jobs are not printed (`failure` says why);
  // each resend counts in `resends`.
  bool finish() override {
    ++jobs;
    if (failing_jobs == 0) return true;
    --failing_jobs;
    return false;
  }
  bool resend() override {
    ++resends;
    return true;
  }
  std::string failure() const override { return failure_text; }
  std::string bytes;
  bool ready = true;
  int failing_jobs = 0;
  std::string failure_text;
  int jobs = 0;
  int resends = 0;
};

}  // namespace mox::pc
