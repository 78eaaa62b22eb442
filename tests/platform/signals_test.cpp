// The ways out by signal, each in a child process: a temporary file of a
// write in progress never outlives the process, the recovery image is
// written by the fatal handlers, a termination request waits for the
// program when it is deferred, a write past the file size limit fails
// instead of killing the process, and waiting for a child ends when
// SIGCHLD is ignored.

#include "platform/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "platform/platform.h"

namespace mox::pc {
namespace {

namespace fs = std::filesystem;

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "moxtab-signals-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `body` in a child with the handlers installed; its wait status.
  static int in_child(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(10);
      install_signal_handlers();
      body();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string read(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  // A write in progress: a temporary file beside OUT, noted as the file
  // table notes it.
  void start_write() const {
    std::string temp = path(".OUT.XXXXXX");
    const int fd = real_file_system().create_temp(temp);
    if (fd < 0) _exit(90);
    note_temp(temp);
    if (::write(fd, "half", 4) != 4) _exit(91);
  }

  fs::path dir_;
};

TEST_F(SignalsTest, TemporaryFilesGoOnEveryFatalSignal) {
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE, SIGUSR1, SIGXCPU}) {
    SCOPED_TRACE(strsignal(sig));
    write("OUT", "old");
    const int status = in_child([&] {
      start_write();
      raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(names(), std::vector<std::string>{"OUT"});
    EXPECT_EQ(read("OUT"), "old");
  }
}

// Before the program can act on them (deferring is off), termination
// requests end the process at once, the same way.
TEST_F(SignalsTest, RequestsNotDeferredActAtOnce) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    const int status = in_child([&] {
      start_write();
      raise(sig);
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(names(), std::vector<std::string>{});
  }
}

// Deferred, a request is noted and the handler returns; the program acts on
// it with stop_now, which runs the stop action outside the handler. A
// second request before that acts at once.
TEST_F(SignalsTest, DeferredRequestWaitsForTheProgram) {
  int status = in_child([&] {
    defer_requests(true);
    set_stop_action([&] { std::ofstream(path("STOPPED")) << "yes"; });
    start_write();
    raise(SIGHUP);
    if (stop_requested() != SIGHUP) _exit(92);
    std::ofstream(path("NOTED")) << "yes";
    stop_now(stop_requested());
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGHUP);
  EXPECT_EQ(names(), (std::vector<std::string>{"NOTED", "STOPPED"}));

  fs::remove(dir_ / "NOTED");
  fs::remove(dir_ / "STOPPED");
  status = in_child([&] {
    defer_requests(true);
    set_stop_action([&] { std::ofstream(path("STOPPED")) << "yes"; });
    raise(SIGTERM);
    raise(SIGTERM);
    _exit(93);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(SignalsTest, FatalSignalWritesTheRecoveryImage) {
  write("WORK.SAV", "an older recovery file");
  const int status = in_child([&] {
    publish_recovery_image(path("WORK.SAV"), path(".WORK.SAV.1"), "first image");
    publish_recovery_image(path("WORK.SAV"), path(".WORK.SAV.1"), "MOX-TAB 3.0\r\n");
    raise(SIGSEGV);
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read("WORK.SAV"), "MOX-TAB 3.0\r\n");
  EXPECT_EQ(names(), std::vector<std::string>{"WORK.SAV"});

  // A withdrawn image (the work was saved) writes nothing.
  fs::remove(dir_ / "WORK.SAV");
  in_child([&] {
    publish_recovery_image(path("WORK.SAV"), path(".WORK.SAV.1"), "image");
    withdraw_recovery_image();
    raise(SIGABRT);
  });
  EXPECT_EQ(names(), std::vector<std::string>{});
}

// Under a file size limit a write past it fails with EFBIG and the process
// goes on.
TEST_F(SignalsTest, FileSizeLimitIsAnError) {
  const int status = in_child([&] {
    rlimit r{};
    getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &r);
    const int fd = ::open(path("BIG").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(1000, 'x');
    const ssize_t n = ::write(fd, block.data(), block.size());
    const ssize_t m = ::write(fd, block.data(), block.size());
    _exit(n == 100 && m < 0 && errno == EFBIG ? 0 : 94);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// With SIGCHLD ignored the child is reaped unseen and waitpid fails with
// ECHILD: the wait ends instead of retrying for ever.
TEST_F(SignalsTest, WaitingForAChildEndsWhenSigchldIsIgnored) {
  const int status = in_child([] {
    signal(SIGCHLD, SIG_IGN);
    if (run_outside(nullptr, {"true"}, false) < 0) _exit(95);
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace mox::pc
