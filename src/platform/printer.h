// Printer 1 on Linux: a command to pipe the output to, or a device or file.
//
// The destination is a setting: a text starting with "/" is a path (a
// printer device such as /dev/usb/lp0, or a file, which each job appends
// to); anything else is a command with its arguments separated by blanks,
// run directly (never through a shell) with the print job on its standard
// input and its own output discarded. The real platform takes the setting
// from the environment variable MOXTAB_PRINTER, default "lp".
//
// A job starts with the first byte sent and ends with `finish`. Bytes are
// buffered and written in blocks. `send` reports "not ready" (false, the
// byte not taken) when the destination cannot be opened or started, when
// it stopped taking output (the command ended, the pipe closed), or when
// it takes nothing for `stall_ms`; the next `send` tries again, so a retry
// after the user fixed the printer goes on. Nothing here raises SIGPIPE in
// the process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace mox::pc {

class CommandPrinter : public PrinterPort {
 public:
  explicit CommandPrinter(std::string setting, int stall_ms = 5000);
  ~CommandPrinter() override;
  CommandPrinter(const CommandPrinter&) = delete;
  CommandPrinter& operator=(const CommandPrinter&) = delete;

  bool send(uint8_t byte) override;
  void finish() override;

  // MOXTAB_PRINTER, or "lp" when it is not set or empty.
  static std::string setting_from_environment();

  static constexpr size_t kBlock = 4096;

 private:
  bool open_job();
  // Writes the buffer out; false when the destination did not take all of
  // it within the stall time or is gone (then the job is closed).
  bool flush();
  void close_job();
  void reap();

  std::string setting_;
  int stall_ms_;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string buffer_;
  // Commands that had not ended when their job was finished; reaped later.
  std::vector<pid_t> running_;
};

}  // namespace mox::pc
