/*
 * Wraps the Linux file calls behind one interface, adds a variant that injects failures, and keeps
 * a table of temporary files to delete. The failing variant holds no files of its own: it counts a
 * call, then either reports the planned error or forwards to the shared real instance. The table
 * belongs to the process and neither class touches it, so callers pair `note_temp` with
 * `forget_temp` themselves.
 */
#include "platform/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mox::pc {

namespace {

void fill_status(const struct stat& sb, FileStatus& out) {
  out.regular = S_ISREG(sb.st_mode);
  out.directory = S_ISDIR(sb.st_mode);
  out.link = S_ISLNK(sb.st_mode);
  // The mask drops the file type bits and keeps set-uid, set-gid and sticky along with the nine
  // permissions.
  out.mode = sb.st_mode & 07777;
  out.uid = sb.st_uid;
  out.gid = sb.st_gid;
  out.size = sb.st_size;
}

class LinuxFileSystem final : public FileSystem {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    int fd;
    // A signal can interrupt the call before it opens anything, so it is simply repeated.
    // O_CLOEXEC keeps the descriptor from passing to a program started by exec.
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
  }
  int create_temp(std::string& path_template) override {
    // mkostemp overwrites the X's in place and needs a terminated, writable buffer. The caller's
    // template changes only on success.
    std::vector<char> buf(path_template.begin(), path_template.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0) path_template = buf.data();
    return fd;
  }
  ssize_t read(int fd, void* buf, size_t n) override {
    ssize_t r;
    // Only an interruption is retried. A short count goes back as it is, so callers must loop if
    // they need all `n` bytes.
    do r = ::read(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
  }
  ssize_t write(int fd, const void* buf, size_t n) override {
    ssize_t r;
    do r = ::write(fd, buf, n);
    while (r < 0 && errno == EINTR);
    return r;
  }
  off_t seek(int fd, off_t offset, int whence) override { return ::lseek(fd, offset, whence); }
  int fsync(int fd) override {
    // A file system that cannot sync (a pipe-like target, some network
    // mounts) has nothing more to flush.
    const int r = ::fsync(fd);
    return r != 0 && (errno == EINVAL || errno == EROFS) ? 0 : r;
  }
  int fchmod(int fd, mode_t mode) override { return ::fchmod(fd, mode); }
  int fstatus(int fd, FileStatus& out) override {
    struct stat sb;
    if (::fstat(fd, &sb) != 0) return -1;
    fill_status(sb, out);
    return 0;
  }
  // Not repeated on EINTR: Linux has already released the descriptor by then, and a second close
  // could hit a file that has since been given the same number.
  int close(int fd) override { return ::close(fd); }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str());
  }
  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str());
  }
  int remove(const std::string& path) override { return ::unlink(path.c_str()); }
  int status(const std::string& path, bool follow, FileStatus& out) override {
    struct stat sb;
    if ((follow ? ::stat(path.c_str(), &sb) : ::lstat(path.c_str(), &sb)) != 0) return -1;
    fill_status(sb, out);
    return 0;
  }
  bool may_write(const std::string& path) override {
    // Root passes the kernel's permission check regardless of the mode, so the bits are read
    // directly: 0444 gives false, 0644 true, and a missing file false.
    if (::geteuid() == 0) {
      struct stat sb;
      return ::stat(path.c_str(), &sb) == 0 && (sb.st_mode & 0222) != 0;
    }
    // AT_EACCESS tests the effective user, as open() does; plain access() would test the real one.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
  }
  bool list(const std::string& dir, std::vector<std::string>& names) override {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      // Names are appended in directory order, unsorted, after whatever the caller's vector
      // already holds.
      names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return true;
  }
  std::string real_path(const std::string& path) override {
    // With a null buffer realpath allocates the result, which has to be freed here.
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return {};
    std::string out(r);
    std::free(r);
    return out;
  }
};

// The noted temporary files. A slot is filled before it is marked used and
// marked free before it is reused, so a handler sees whole paths only.
char g_temps[kMaxTemps][PATH_MAX];
volatile sig_atomic_t g_temp_used[kMaxTemps];

}  // namespace

FileSystem& real_file_system() {
  static LinuxFileSystem fs;
  return fs;
}

void note_temp(const std::string& path) {
  // The length must leave room for the terminating null. Paths are stored as given, so a relative
  // one is later resolved against the directory current at removal. With all slots taken the path
  // is silently not noted.
  if (path.size() >= PATH_MAX) return;
  for (size_t i = 0; i < kMaxTemps; ++i) {
    if (g_temp_used[i]) continue;
    std::memcpy(g_temps[i], path.c_str(), path.size() + 1);
    g_temp_used[i] = 1;
    return;
  }
}

void forget_temp(const std::string& path) {
  for (size_t i = 0; i < kMaxTemps; ++i) {
    // The text must match what was noted exactly; another spelling of the same file leaves its
    // slot in use.
    if (g_temp_used[i] && path == g_temps[i]) {
      g_temp_used[i] = 0;
      return;
    }
  }
}

void remove_temps() {
  // A handler may run between a failed call and the test of its errno, so the interrupted code
  // must find the value unchanged.
  const int saved = errno;
  for (size_t i = 0; i < kMaxTemps; ++i) {
    if (!g_temp_used[i]) continue;
    ::unlink(g_temps[i]);
    g_temp_used[i] = 0;
  }
  errno = saved;
}

void FaultyFileSystem::fail(Op op, int nth, int error) {
  const size_t i = static_cast<size_t>(op);
  // Counted from the calls already made: after 4 calls, `nth` 1 stores 5. A second request for the
  // same operation replaces the first.
  fail_at_[i] = calls_[i] + nth;
  error_[i] = error;
}

void FaultyFileSystem::clear() {
  for (size_t i = 0; i < kOps; ++i) calls_[i] = fail_at_[i] = error_[i] = 0;
}

bool FaultyFileSystem::faulted(Op op) {
  const size_t i = static_cast<size_t>(op);
  // The failing call is counted too. The match is exact, so with 5 stored the fifth call fails and
  // the sixth goes through again; 0 means no fault is planned.
  ++calls_[i];
  if (fail_at_[i] == 0 || calls_[i] != fail_at_[i]) return false;
  errno = error_[i];
  return true;
}

int FaultyFileSystem::open(const std::string& path, int flags, mode_t mode) {
  if (faulted(Op::open)) return -1;
  return real_file_system().open(path, flags, mode);
}
int FaultyFileSystem::create_temp(std::string& path_template) {
  if (faulted(Op::create)) return -1;
  return real_file_system().create_temp(path_template);
}
ssize_t FaultyFileSystem::read(int fd, void* buf, size_t n) {
  if (faulted(Op::read)) return -1;
  return real_file_system().read(fd, buf, n);
}
ssize_t FaultyFileSystem::write(int fd, const void* buf, size_t n) {
  if (faulted(Op::write)) return -1;
  return real_file_system().write(fd, buf, n);
}
off_t FaultyFileSystem::seek(int fd, off_t offset, int whence) {
  if (faulted(Op::seek)) return -1;
  return real_file_system().seek(fd, offset, whence);
}
int FaultyFileSystem::fsync(int fd) {
  if (faulted(Op::fsync)) return -1;
  return real_file_system().fsync(fd);
}
int FaultyFileSystem::fchmod(int fd, mode_t mode) {
  // There is no `Op` for this call, so it can be neither failed nor counted; the same holds for
  // the status, permission, listing and path queries below.
  return real_file_system().fchmod(fd, mode);
}
int FaultyFileSystem::fstatus(int fd, FileStatus& out) {
  return real_file_system().fstatus(fd, out);
}
int FaultyFileSystem::close(int fd) {
  const bool fault = faulted(Op::close);
  // The real close may change errno, so the planned error is kept aside and put back afterwards.
  const int e = errno;
  const int r = real_file_system().close(fd);
  if (!fault) return r;
  errno = e;
  return -1;
}
int FaultyFileSystem::rename(const std::string& from, const std::string& to) {
  if (faulted(Op::rename)) return -1;
  return real_file_system().rename(from, to);
}
int FaultyFileSystem::link(const std::string& from, const std::string& to) {
  if (faulted(Op::link)) return -1;
  return real_file_system().link(from, to);
}
int FaultyFileSystem::remove(const std::string& path) {
  if (faulted(Op::remove)) return -1;
  return real_file_system().remove(path);
}
int FaultyFileSystem::status(const std::string& path, bool follow, FileStatus& out) {
  return real_file_system().status(path, follow, out);
}
bool FaultyFileSystem::may_write(const std::string& path) {
  return real_file_system().may_write(path);
}
bool FaultyFileSystem::list(const std::string& dir, std::vector<std::string>& names) {
  return real_file_system().list(dir, names);
}
std::string FaultyFileSystem::real_path(const std::string& path) {
  return real_file_system().real_path(path);
}

}  // namespace mox::pc
