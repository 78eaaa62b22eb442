// The file system beneath the file table: open, read, write, sync, close,
// rename, link, remove, status and directory listing, as an interface.
//
// `real_file_system()` makes the Linux calls. `FaultyFileSystem` makes the
// same calls but can be told to fail any one of them with a chosen errno,
// so tests drive every write path into the faults a full disk, a lost
// device or a refused rename give. Every call reports failure the way the
// system call does: -1 (or false) with errno set.
//
// Temporary files of a write in progress are noted here (`note_temp`) until
// they are renamed or removed; `remove_temps` removes every noted one. It
// only calls unlink() on fixed buffers, so a signal handler may call it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace mox::pc {

struct FileStatus {
  bool regular = false;
  bool directory = false;
  bool link = false;  // only from `status` with follow = false
  mode_t mode = 0;    // permission bits
  uid_t uid = 0;
  gid_t gid = 0;
  off_t size = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  // Creates a new file from a template ending in "XXXXXX" (mkstemp); the
  // template becomes the file's name.
  virtual int create_temp(std::string& path_template) = 0;
  virtual ssize_t read(int fd, void* buf, size_t n) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n) = 0;
  virtual off_t seek(int fd, off_t offset, int whence) = 0;
  virtual int fsync(int fd) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;
  virtual int fstatus(int fd, FileStatus& out) = 0;
  virtual int close(int fd) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // `follow` = false looks at a symbolic link itself.
  virtual int status(const std::string& path, bool follow, FileStatus& out) = 0;
  // Whether this process may write the existing file at `path`. A
  // privileged user may write any file, but a file with no write
  // permission for anyone counts as not writable for it too: the owner
  // made it read-only on purpose.
  virtual bool may_write(const std::string& path) = 0;
  // The names in `dir` ("." and ".." left out); false with errno set when
  // the directory cannot be read.
  virtual bool list(const std::string& dir, std::vector<std::string>& names) = 0;
  // The path with symbolic links resolved, or empty when it cannot be.
  virtual std::string real_path(const std::string& path) = 0;
};

// The Linux file system; one instance for the process.
FileSystem& real_file_system();

// The real file system with faults on request.
class FaultyFileSystem : public FileSystem {
 public:
  enum class Op { open, create, read, write, seek, fsync, close, rename, link, remove, count };

  // The `nth` call (1 = the next) of `op` from now on fails with `error`.
  // A failing close still closes the descriptor, as the system call does.
  void fail(Op op, int nth, int error);
  // No more faults; counts start again.
  void clear();
  // Calls of `op` made since the last `clear`.
  int calls(Op op) const { return calls_[static_cast<size_t>(op)]; }

  int open(const std::string& path, int flags, mode_t mode) override;
  int create_temp(std::string& path_template) override;
  ssize_t read(int fd, void* buf, size_t n) override;
  ssize_t write(int fd, const void* buf, size_t n) override;
  off_t seek(int fd, off_t offset, int whence) override;
  int fsync(int fd) override;
  int fchmod(int fd, mode_t mode) override;
  int fstatus(int fd, FileStatus& out) override;
  int close(int fd) override;
  int rename(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  int status(const std::string& path, bool follow, FileStatus& out) override;
  bool may_write(const std::string& path) override;
  bool list(const std::string& dir, std::vector<std::string>& names) override;
  std::string real_path(const std::string& path) override;

 private:
  // True (errno set) when this call of `op` is the one to fail.
  bool faulted(Op op);

  static constexpr size_t kOps = static_cast<size_t>(Op::count);
  int calls_[kOps] = {};
  int fail_at_[kOps] = {};
  int error_[kOps] = {};
};

// Temporary files of writes in progress, removed on every way out. At most
// `kMaxTemps` are noted at once (the file table has a handful of files
// open); a path too long for the table is not noted.
inline constexpr size_t kMaxTemps = 16;
void note_temp(const std::string& path);
void forget_temp(const std::string& path);
// Removes every noted temporary file. Async-signal-safe.
void remove_temps();

}  // namespace mox::pc
