// The platform beneath the system: the PC services as abstract interfaces.
//
// Each service has a real implementation (the terminal through ncurses, the
// system clock, the printer command) and a virtual one for tests (a screen
// in memory, scripted keys, a fixed clock, a captured printer). The system
// reaches all of them through one `Platform`, carried by the state, so no
// routine above this layer knows which it has.
//
// Waiting for a key blocks: an idle program uses no CPU. The video memory is
// copied to the terminal whenever the program waits for a key, and by
// `present_if_due` on every poll (at most every 50 ms, whether a key is
// waiting or not), so during long work that polls the keyboard the terminal
// is never more than 50 ms behind.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/filesystem.h"
#include "platform/library.h"
#include "platform/video.h"

namespace mox {
struct State;
}

namespace mox::pc {

// A key as the PC keyboard services return it: character code and scan
// code. Extended keys (cursor, function and Alt keys) have character 0.
struct BiosKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
};

// The screen the video memory is shown on.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Shows the video memory, sending only what changed since the last call.
  virtual void present(const VideoMemory& video) = 0;
  virtual void bell() = 0;
  // What the screen can do: colours, and its size in characters.
  virtual bool has_colour() const = 0;
  virtual int columns() const = 0;
  virtual int lines() const = 0;
  // Gives the terminal back to the shell for an outside program, and takes
  // it again afterwards.
  virtual void suspend() = 0;
  virtual void resume() = 0;
};

// The keyboard.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // True when a key is waiting; never consumes it.
  virtual bool key_waiting() = 0;
  // Waits up to `timeout_ms` (negative: for ever) for a key; true if one is
  // waiting. Blocks without using the CPU.
  virtual bool wait_key(int timeout_ms) = 0;
  // Reads the next key, waiting for one if none is there.
  virtual BiosKey read_key() = 0;
};

struct DateTime {
  int year = 1985, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime now() = 0;
  // Milliseconds from an arbitrary start, never going back.
  virtual int64_t monotonic_ms() = 0;
  virtual void sleep_ms(int ms) = 0;
};

// Printer 1.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Sends one byte; false means the printer timed out (not ready).
  virtual bool send(uint8_t byte) = 0;
  // Ends a print job: output is handed on to the printer. False when the
  // printer did not print it (a write failed, the printer command failed):
  // the job is kept, and `resend` offers it again as a new job.
  virtual bool finish() = 0;
  // After a failed `finish`: sends the kept job again; false when the
  // printer is still not ready (or no job is kept).
  virtual bool resend() { return false; }
  // What the printer said about its last failure (the first line of the
  // printer command's error output), or empty.
  virtual std::string failure() const { return {}; }
};

// Thrown by `ProgramSwitch::start` to end the running program; the switch
// catches it and starts the named program with the same state.
struct HandOver {
  std::string program;
};

// The four programs of the system, each a main routine taking the state.
class ProgramSwitch {
 public:
  using Main = std::function<void(State&)>;
  void add(const std::string& name, Main main);
  bool exists(std::string_view name) const;
  // Ends the running program and starts `name`. Callers ask `exists` first:
  // a hand-over to a name the switch does not know ends the run.
  [[noreturn]] void start(std::string_view name) const;
  // Runs `first`, then every program handed over to, until one ends
  // without a hand-over.
  void run(State& st, const std::string& first) const;

 private:
  std::map<std::string, Main, std::less<>> programs_;
};

// Runs an outside program (never through a shell) with the terminal given
// back to the shell meanwhile. With `replace` the process becomes that
// program and this call returns only if it could not be started. Returns
// the program's exit status, or -1 when it could not be started.
int run_outside(Terminal* terminal, const std::vector<std::string>& argv, bool replace);

class LineConsole;
class Platform;

// The file system of `platform`: its own, or the real one when it has
// none (or there is no platform).
FileSystem& file_system(const Platform* platform);
// The shared libraries of `platform`: its own loader, or the dynamic
// loader when it has none (or there is no platform).
Libraries& libraries(const Platform* platform);

class Platform {
 public:
  VideoMemory video;
  Terminal* terminal = nullptr;
  KeySource* keys = nullptr;
  // Plain lines on the terminal before the full screen takes it (the start-up
  // program's profile dialogue; lineconsole.h). None set: standard input and
  // output.
  LineConsole* line_console = nullptr;
  Clock* clock = nullptr;
  PrinterPort* printer = nullptr;
  ProgramSwitch* programs = nullptr;
  // The file system the file table works on; none set: the real one.
  FileSystem* fs = nullptr;
  // The loader of the libraries some commands load when first used; none
  // set: the dynamic loader.
  Libraries* libs = nullptr;
  // Memory available for the cell pool, in 16-byte paragraphs.
  int32_t memory_paragraphs = 32767 + 2048;
  // The machine's memory in kilobytes, the most a MEMORY statement may ask
  // for the cell pool; 0 = no limit known.
  int64_t machine_kb = 0;
  // The directory of the executable (where the installed message file is).
  std::string exe_dir;
  // Called before the program waits for a key with none waiting: the idle
  // moment for work that must not hold up typing (the recovery image). It
  // returns how many milliseconds later it wants to be called again if no
  // key comes meanwhile, or -1 for not until the next wait.
  std::function<int()> before_wait;
  // Directories for drive letters ("A" to "Z"); a drive not listed is the
  // current directory.
  std::map<char, std::string> drives;

  // Keyboard with presentation: the screen is shown before the program
  // waits, and on polls when the last showing is 50 ms old.
  bool key_waiting();
  BiosKey read_key();
  bool wait_key(int timeout_ms);
  // Shows the screen if the last showing is older than 50 ms.
  void present_if_due();
  void present();
  void bell();

 private:
  int64_t last_present_ms_ = -1000;
};

}  // namespace mox::pc
