// The ways out of the process by signal, and what is done on each.
//
// `install_signal_handlers` sets the handlers once for the process:
// - SIGXFSZ is ignored: a write past the file size limit fails with EFBIG
//   (disk full for the system) instead of killing the process.
// - Termination requests (SIGHUP, SIGTERM, and SIGINT and SIGQUIT, which
//   come only from outside once the terminal is in raw mode) are noted
//   while `defer_requests` is on: the handler sets a flag and wakes the key
//   wait, and the program acts on it at its next key wait or poll through
//   `stop_now`, outside the handler, where the stop action (the recovery
//   file) may do ordinary work. A second request before that, or any
//   request while deferring is off, is acted on at once as a fatal signal.
// - Fatal signals (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL and the other
//   signals whose default ends the process) act at once, in the handler:
//   the pre-built recovery image is written, temporary files are removed,
//   the terminal is put back, and the signal takes its default action.
//   Everything done there is async-signal-safe: open, write, fsync, close,
//   rename and unlink on buffers prepared beforehand.
// A signal the process was started ignoring stays ignored.
#pragma once

#include <functional>
#include <string>

namespace mox::pc {

void install_signal_handlers();

// How the terminal is put back from a signal handler (async-signal-safe),
// and the descriptor that wakes its key wait. Either may be null / -1.
void set_signal_reset(void (*reset)());
void set_wake_fd(int fd);

// Whether termination requests wait for the program's next key wait.
void defer_requests(bool on);

// The termination request noted and not yet acted on (its signal), or 0.
int stop_requested();

// Acts on a termination request outside the handler: runs the stop action
// (errors in it are swallowed), removes temporary files, puts the terminal
// back and ends the process by `sig` with its default action.
[[noreturn]] void stop_now(int sig);

// The work done by `stop_now` before the process ends (writing the
// recovery file).
void set_stop_action(std::function<void()> action);

// The recovery image the fatal handlers write: `bytes` go to `temp`, which
// is then renamed to `path`. Publishing replaces the image in use; the one
// a handler might be reading is never changed while in use.
void publish_recovery_image(const std::string& path, const std::string& temp, std::string bytes);
void withdraw_recovery_image();
// Writes the published image, if any; true when it is in place.
// Async-signal-safe.
bool write_recovery_image();

}  // namespace mox::pc
