/*
 * Gathers printer bytes into jobs and feeds each to a command's standard input or, when the
 * setting starts with a slash, appends it to that path. The first send opens a job, flush writes
 * buffer_ in blocks, and finish writes the rest, closes the descriptor and learns how the command
 * ended. A negative fd_ means that no job is open. job_ holds a copy for resend, which goes
 * through send and so needs another finish after it.
 */
#include "platform/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace mox::pc {

namespace {

// Runs of blanks give no empty words, and there is no quoting, so a single argument cannot contain
// a blank.
std::vector<std::string> split_blanks(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// write() with SIGPIPE held back: a closed pipe gives EPIPE, and the signal
// it raised is taken away again unless it was already pending before.
ssize_t write_quietly(int fd, const char* data, size_t n) {
  sigset_t pipe_set, old_mask, pending;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_mask);
  ssize_t r = write(fd, data, n);
  const int saved = errno;
  if (r < 0 && saved == EPIPE && !was_pending) {
    const timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  // The cleanup calls may change errno, and flush decides from it whether to retry, wait or give
  // up.
  errno = saved;
  return r;
}

}  // namespace

CommandPrinter::CommandPrinter(std::string setting, int stall_ms)
    : setting_(std::move(setting)), stall_ms_(stall_ms) {}

CommandPrinter::~CommandPrinter() {
  finish();
  reap();
}

std::string CommandPrinter::setting_from_environment() {
  const char* v = std::getenv("MOXTAB_PRINTER");
  if (v == nullptr || *v == '\0') return "lp";
  return v;
}

bool CommandPrinter::send(uint8_t byte) {
  if (fd_ < 0 && !open_job()) return false;
  // The flush comes before the byte is stored, so when it times out the byte is in neither buffer_
  // nor job_ and the caller can send it again.
  if (buffer_.size() >= kBlock && !flush()) return false;
  buffer_.push_back(static_cast<char>(byte));
  if (job_.size() < kKeepLimit)
    job_.push_back(static_cast<char>(byte));
  else
    kept_ = false;
  return true;
}

bool CommandPrinter::finish() {
  // With no job open this also forgets a kept job, so resend has to come before another finish.
  if (fd_ < 0) {
    buffer_.clear();
    job_.clear();
    kept_ = true;
    return true;
  }
  failure_.clear();
  const bool written = flush();
  const bool ended_well = close_job();
  if (written && ended_well) {
    job_.clear();
    kept_ = true;
    return true;
  }
  return false;
}

bool CommandPrinter::resend() {
  if (fd_ >= 0 || job_.empty() || !kept_) return false;
  // The bytes are moved out first because the first send opens a new job, which clears job_ and
  // fills it again.
  const std::string bytes = std::move(job_);
  job_.clear();
  for (char c : bytes) {
    if (!send(static_cast<uint8_t>(c))) {
      // The job stays whole for the next try.
      job_ = bytes;
      return false;
    }
  }
  return true;
}

bool CommandPrinter::open_job() {
  reap();
  buffer_.clear();
  job_.clear();
  kept_ = true;
  if (!setting_.empty() && setting_[0] == '/') {
    fd_ = open(setting_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
               0666);
    return fd_ >= 0;
  }
  std::vector<std::string> words = split_blanks(setting_);
  if (words.empty()) return false;
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  int p[2];
  // Close-on-exec keeps the write end out of the command; if it held a copy itself, it would never
  // see the end of its input. The duplicate made on descriptor 0 does not carry the flag.
  if (pipe2(p, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, p[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // A memory file takes error output without a reader, whereas a pipe that nobody empties could
  // fill up and block the command.
  err_fd_ = memfd_create("printer-errors", MFD_CLOEXEC);
  if (err_fd_ >= 0)
    posix_spawn_file_actions_adddup2(&actions, err_fd_, 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals survive an exec, so the command is given an empty mask and default
  // handling instead of this process's settings.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(p[0]);
  if (rc != 0) {
    close(p[1]);
    if (err_fd_ >= 0) close(err_fd_);
    err_fd_ = -1;
    return false;
  }
  // Affects the write end alone: flush gets EAGAIN when the pipe is full, while the command's
  // reads still block as usual.
  fcntl(p[1], F_SETFL, fcntl(p[1], F_GETFL) | O_NONBLOCK);
  fd_ = p[1];
  pid_ = pid;
  return true;
}

bool CommandPrinter::flush() {
  if (fd_ < 0) return false;
  // One deadline covers the whole flush, so a destination that takes a few bytes now and then
  // cannot stretch it.
  const int64_t deadline = now_ms() + stall_ms_;
  size_t done = 0;
  bool ok = true;
  while (done < buffer_.size()) {
    ssize_t n = write_quietly(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t left = deadline - now_ms();
      if (left <= 0) {
        ok = false;
        break;
      }
      pollfd pf{fd_, POLLOUT, 0};
      poll(&pf, 1, static_cast<int>(left));
      continue;
    }
    // The destination is gone: the job cannot go on.
    if (n < 0 && errno != EPIPE) failure_ = std::strerror(errno);
    buffer_.clear();
    close_job();
    return false;
  }
  // After a timeout the unsent part stays for the next try: if 1000 of 4000 bytes went out, 3000
  // remain and none is sent twice.
  buffer_.erase(0, done);
  return ok;
}

bool CommandPrinter::close_job() {
  // Closing comes before the wait because it gives the command its end of input; a command that
  // reads to the end would not finish otherwise.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  buffer_.clear();
  bool ok = true;
  if (pid_ > 0) {
    // Give the command a few seconds to hand the job on and tell how it
    // went; one still running then is left to end in its own time.
    const pid_t pid = pid_;
    pid_ = -1;
    const int64_t deadline = now_ms() + stall_ms_;
    for (;;) {
      int status = 0;
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        break;
      }
      // ECHILD: SIGCHLD is ignored and the child was reaped unseen.
      if (r < 0 && errno != EINTR) break;
      if (now_ms() >= deadline) {
        // A command still running at the deadline counts as success, since ok is still true; reap
        // collects it later.
        running_.push_back(pid);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string said = error_line();
    if (!ok && failure_.empty()) failure_ = said;
  }
  if (err_fd_ >= 0) close(err_fd_);
  err_fd_ = -1;
  return ok;
}

std::string CommandPrinter::error_line() {
  if (err_fd_ < 0) return {};
  char buf[256];
  // The command shares this file's offset, so the read names position 0 instead of starting where
  // the command stopped writing.
  const ssize_t n = pread(err_fd_, buf, sizeof buf, 0);
  if (n <= 0) return {};
  std::string line(buf, static_cast<size_t>(n));
  const size_t end = line.find_first_of("\r\n");
  if (end != std::string::npos) line.resize(end);
  return line;
}

void CommandPrinter::reap() {
  for (size_t i = 0; i < running_.size();) {
    int status = 0;
    pid_t r = waitpid(running_[i], &status, WNOHANG);
    // ECHILD means there is no such child left to collect, so the entry goes too; otherwise it
    // would stay in the list for good.
    if (r == running_[i] || (r < 0 && errno == ECHILD)) {
      running_.erase(running_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

}  // namespace mox::pc
