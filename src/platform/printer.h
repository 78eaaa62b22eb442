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
// it stopped taking output (the command ended, the pipe closed, a write
// failed), or when it takes nothing for `stall_ms`; the next `send` tries
// again, so a retry after the user fixed the printer goes on. `finish`
// reports a job that was not printed: the last block could not be
// written, or the command exited with a status other than 0 or was killed
// (it is waited for up to `stall_ms`; one still running then has taken
// the job). The first line of the command's error output is kept for
// `failure`, and the job (up to `kKeepLimit` bytes) for `resend`. Nothing
// here raises SIGPIPE in the process.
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
  bool finish() override;
  bool resend() override;
  std::string failure() const override { return failure_; }

  // MOXTAB_PRINTER, or "lp" when it is not set or empty.
  static std::string setting_from_environment();

  static constexpr size_t kBlock = 4096;
  static constexpr size_t kKeepLimit = 64 * 1024 * 1024;

 private:
  bool open_job();
  // Writes the buffer out; false when the destination did not take all of
  // it within the stall time or is gone (then the job is closed).
  bool flush();
  // Ends the job's output; false when the command failed.
  bool close_job();
  void reap();
  // The first line of what the command wrote on its error output.
  std::string error_line();

  std::string setting_;
  int stall_ms_;
  int fd_ = -1;
  pid_t pid_ = -1;
  std::string buffer_;
  // The command's error output (an anonymous file), -1 when there is none.
  int err_fd_ = -1;
  // The bytes of the job so far, for `resend`; `kept_` is false once the
  // job outgrew `kKeepLimit`.
  std::string job_;
  bool kept_ = true;
  std::string failure_;
  // Commands that had not ended when their job was finished; reaped later.
  std::vector<pid_t> running_;
};

}  // namespace mox::pc
