/*
 * Switches between the system's programs, runs outside commands while the terminal is suspended,
 * and ties keyboard calls to showing the screen. start throws a HandOver that run catches to
 * choose the next program. The key calls of Platform go to the key source and call present around
 * it, and present records the time that present_if_due measures from.
 */
#include "platform/platform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace mox::pc {

void ProgramSwitch::add(const std::string& name, Main main) {
  programs_[name] = std::move(main);
}

bool ProgramSwitch::exists(std::string_view name) const {
  return programs_.find(name) != programs_.end();
}

void ProgramSwitch::start(std::string_view name) const {
  throw HandOver{std::string(name)};
}

void ProgramSwitch::run(State& st, const std::string& first) const {
  std::string next = first;
  for (;;) {
    auto it = programs_.find(next);
    if (it == programs_.end()) return;
    try {
      it->second(st);
      return;
    } catch (const HandOver& h) {
      // The exception has already unwound the old program, so a long chain of hand-overs does not
      // deepen the stack.
      next = h.program;
    }
  }
}

int run_outside(Terminal* terminal, const std::vector<std::string>& argv, bool replace) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  if (terminal) terminal->suspend();
  if (replace) {
    execvp(args[0], args.data());
    if (terminal) terminal->resume();
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    execvp(args[0], args.data());
    // _exit skips the exit handlers and stdio flushing copied from the parent; status 127 is what
    // the parent turns into -1.
    _exit(127);
  }
  int status = -1;
  if (pid > 0) {
    // Only a signal is waited out; ECHILD (SIGCHLD ignored, so the child
    // was reaped already) and every other error end the wait.
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = 0;
        break;
      }
      if (const int sig = stop_requested()) stop_now(sig);
    }
  }
  if (terminal) terminal->resume();
  if (pid < 0) return -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

FileSystem& file_system(const Platform* platform) {
  return platform != nullptr && platform->fs != nullptr ? *platform->fs : real_file_system();
}

Libraries& libraries(const Platform* platform) {
  return platform != nullptr && platform->libs != nullptr ? *platform->libs : real_libraries();
}

bool Platform::key_waiting() {
  const bool waiting = keys->key_waiting();
  present_if_due();
  return waiting;
}

BiosKey Platform::read_key() {
  if (!keys->key_waiting()) {
    int again = before_wait ? before_wait() : -1;
    present();
    while (again >= 0 && !keys->wait_key(again)) again = before_wait();
  }
  return keys->read_key();
}

bool Platform::wait_key(int timeout_ms) {
  if (keys->key_waiting()) return true;
  if (before_wait) before_wait();
  present();
  return keys->wait_key(timeout_ms);
}

void Platform::present_if_due() {
  int64_t now = clock ? clock->monotonic_ms() : 0;
  // last_present_ms_ starts at -1000, so a first poll at time 0 already presents. Without a clock
  // it stays there and every poll presents.
  if (now - last_present_ms_ >= 50 || now < last_present_ms_) present();
}

void Platform::present() {
  if (terminal) terminal->present(video);
  if (clock) last_present_ms_ = clock->monotonic_ms();
}

void Platform::bell() {
  if (terminal) terminal->bell();
}

}  // namespace mox::pc
