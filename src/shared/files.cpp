#include "shared/files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/filesystem.h"
#include "platform/platform.h"
#include "shared/trap.h"

namespace mox {

namespace {

// Lines longer than this are cut: no file of the system has lines anywhere
// near it, and a file of random bytes must not take all memory.
constexpr size_t kMaxLine = 16 * 1024 * 1024;

constexpr char kDosEndOfFile = 26;

// Reads and writes go to the file system in blocks of this size.
constexpr size_t kBlock = 64 * 1024;

using pc::FileStatus;
using pc::FileSystem;

bool exists_exact(FileSystem& fs, const std::string& path) {
  FileStatus st;
  return fs.status(path, true, st) == 0;
}

bool is_directory(FileSystem& fs, const std::string& path) {
  FileStatus st;
  return fs.status(path, true, st) == 0 && st.directory;
}

// A name that exists but is neither a plain file nor a directory: a pipe,
// a device or a socket. Reading one could wait for ever or never end, and
// replacing one would put a plain file in its place, so neither is done.
bool is_special(FileSystem& fs, const std::string& path) {
  FileStatus st;
  return fs.status(path, true, st) == 0 && !st.regular && !st.directory;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (std::toupper(x) != std::toupper(y)) return false;
  }
  return true;
}

bool starts_ignoring_case(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && same_ignoring_case(name.substr(0, prefix.size()), prefix);
}

// The entry of `dir` whose name equals `name` ignoring case, or `name`
// itself when the exact name exists or nothing matches.
std::string match_in_directory(FileSystem& fs, const std::string& dir, const std::string& name) {
  std::string exact = dir.empty() ? name : dir + "/" + name;
  if (exists_exact(fs, exact)) return name;
  std::vector<std::string> names;
  if (!fs.list(dir.empty() ? "." : dir, names)) return name;
  for (const std::string& n : names)
    if (same_ignoring_case(n, name)) return n;
  return name;
}

struct SplitName {
  std::string dir;   // directory part in Linux form, "" for the current one
  std::string leaf;  // last component as typed
};

// Splits a typed name into a Linux directory and the last component,
// mapping the drive prefix and DOS separators.
SplitName split_name(const pc::Platform* platform, std::string_view name) {
  FileSystem& fs = pc::file_system(platform);
  SplitName out;
  std::string rest(name);
  bool drive_given = false;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    drive_given = true;
    char drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    rest.erase(0, 2);
    if (platform) {
      auto it = platform->drives.find(drive);
      if (it != platform->drives.end()) out.dir = it->second;
    }
  }
  std::replace(rest.begin(), rest.end(), '\\', '/');
  size_t slash = rest.rfind('/');
  std::string dir_part = slash == std::string::npos ? "" : rest.substr(0, slash + 1);
  out.leaf = slash == std::string::npos ? rest : rest.substr(slash + 1);
  if (!dir_part.empty()) {
    // Without a drive a leading separator starts a Linux path from the
    // root; after a drive prefix it is the root of that drive, which is the
    // drive's directory.
    if (dir_part[0] == '/' && !drive_given) {
      out.dir = dir_part;
    } else {
      // Each directory component is matched ignoring case too.
      std::string base = out.dir;
      size_t start = 0;
      while (start < dir_part.size()) {
        size_t end = dir_part.find('/', start);
        std::string comp = dir_part.substr(start, end - start);
        start = end + 1;
        if (comp.empty()) continue;
        comp = match_in_directory(fs, base, comp);
        base = base.empty() ? comp : (base.back() == '/' ? base + comp : base + "/" + comp);
      }
      out.dir = base;
    }
    while (out.dir.size() > 1 && out.dir.back() == '/') out.dir.pop_back();
  }
  return out;
}

std::string join(const std::string& dir, const std::string& leaf) {
  if (dir.empty()) return leaf;
  if (dir.back() == '/') return dir + leaf;
  return dir + "/" + leaf;
}

}  // namespace

int16_t error_for_errno(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return err::not_found;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::disk_full;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return err::permission_denied;
    case EMFILE:
    case ENFILE:
      return err::too_many_files;
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
    case EILSEQ:
      return err::bad_name;
    case ENODEV:
    case ENXIO:
      return err::device_unavailable;
    case EAGAIN:
    case EBUSY:
      return err::not_ready;
    case ENOMEDIUM:
    case EMEDIUMTYPE:
      return err::media;
    default:
      return err::device_io;
  }
}

// A name the file table takes: not empty, of a sane length, without a NUL
// byte, and without the wildcards "*" and "?", which name no one file.
bool usable_name(std::string_view name) {
  return !name.empty() && name.size() <= 4000 &&
         name.find_first_of(std::string_view("\0*?", 3)) == std::string_view::npos;
}

bool same_file_name(std::string_view a, std::string_view b) {
  return same_ignoring_case(a, b);
}

std::string backup_name(std::string_view name) {
  const size_t cut = name.find_last_of("/\\:");
  const size_t head = cut == std::string_view::npos ? 0 : cut + 1;
  const size_t dot = name.find('.', head);
  if (dot == std::string_view::npos) return std::string(name) + ".BAK";
  return std::string(name.substr(0, dot + 1)) + "BAK";
}

std::string host_path(const pc::Platform* platform, std::string_view name) {
  if (!usable_name(name)) raise_error(err::bad_name);
  SplitName s = split_name(platform, name);
  if (s.leaf.empty()) raise_error(err::bad_name);
  return join(s.dir, match_in_directory(pc::file_system(platform), s.dir, s.leaf));
}

bool file_exists(const pc::Platform* platform, std::string_view name) {
  if (!usable_name(name)) return false;
  SplitName s = split_name(platform, name);
  if (s.leaf.empty()) return false;
  FileSystem& fs = pc::file_system(platform);
  std::string path = join(s.dir, match_in_directory(fs, s.dir, s.leaf));
  FileStatus st;
  return fs.status(path, true, st) == 0 && st.regular;
}

void rename_file(const pc::Platform* platform, std::string_view from, std::string_view to) {
  std::string src = host_path(platform, from);
  if (!usable_name(to)) raise_error(err::bad_name);
  SplitName t = split_name(platform, to);
  if (t.leaf.empty()) raise_error(err::bad_name);
  FileSystem& fs = pc::file_system(platform);
  std::string dst = join(t.dir, match_in_directory(fs, t.dir, t.leaf));
  if (fs.rename(src, dst) != 0) raise_error(error_for_errno(errno));
}

void delete_file(const pc::Platform* platform, std::string_view name) {
  std::string path = host_path(platform, name);
  if (pc::file_system(platform).remove(path) != 0) raise_error(error_for_errno(errno));
}

std::vector<std::string> list_files(const pc::Platform* platform, std::string_view prefix) {
  SplitName s = split_name(platform, prefix);
  FileSystem& fs = pc::file_system(platform);
  std::vector<std::string> all;
  if (!fs.list(s.dir.empty() ? "." : s.dir, all)) raise_error(error_for_errno(errno));
  std::vector<std::string> names;
  for (std::string& n : all) {
    if (n.empty() || n[0] == '.') continue;
    if (!starts_ignoring_case(n, s.leaf)) continue;
    if (is_directory(fs, join(s.dir, n))) continue;
    names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

struct FileTable::Open {
  FileSystem* fs = nullptr;
  int fd = -1;
  std::string path;    // target path
  std::string temp;    // temporary path of an output file
  std::string backup;  // the backup name as typed, for an output file kept with a backup
  bool output = false;
  int32_t rec_len = 0;
  int32_t records = 0;
  // Input read ahead, and output not yet written.
  std::string buf;
  size_t pos = 0;

  // The next byte of an input file, or -1 at its end.
  int next_byte() {
    if (pos == buf.size() && !fill()) return -1;
    return static_cast<unsigned char>(buf[pos++]);
  }
  int peek_byte(size_t ahead) {
    while (pos + ahead >= buf.size()) {
      if (!fill_more()) return -1;
    }
    return static_cast<unsigned char>(buf[pos + ahead]);
  }
  bool fill() {
    buf.clear();
    pos = 0;
    return fill_more();
  }
  // Appends the next block of the file; false at its end.
  bool fill_more() {
    if (pos > 0) {
      buf.erase(0, pos);
      pos = 0;
    }
    const size_t had = buf.size();
    buf.resize(had + kBlock);
    const ssize_t n = fs->read(fd, buf.data() + had, kBlock);
    if (n < 0) {
      buf.resize(had);
      raise_error(err::device_io);
    }
    buf.resize(had + static_cast<size_t>(n));
    return n > 0;
  }

  // Writes out what is buffered; raises the error of a failed write.
  void flush() {
    size_t done = 0;
    while (done < buf.size()) {
      const ssize_t n = fs->write(fd, buf.data() + done, buf.size() - done);
      if (n < 0) {
        const int e = errno;
        buf.erase(0, done);
        raise_error(error_for_errno(e));
      }
      done += static_cast<size_t>(n);
    }
    buf.clear();
  }

  // Drops an output file: the temporary file goes, the target stays.
  void drop() {
    if (fd >= 0) fs->close(fd);
    fd = -1;
    if (output && !temp.empty()) {
      fs->remove(temp);
      pc::forget_temp(temp);
      temp.clear();
    }
  }
};

FileTable::FileTable() = default;

FileTable::~FileTable() {
  for (auto& [no, o] : files_) o->drop();
}

bool FileTable::is_open(int16_t no) const {
  return files_.count(no) != 0;
}

std::string FileTable::path(int16_t no) const {
  auto it = files_.find(no);
  return it == files_.end() ? std::string() : it->second->path;
}

void FileTable::open_input(int16_t no, std::string_view name) {
  if (is_open(no)) discard(no);
  FileSystem& fs = pc::file_system(platform_);
  std::string p = host_path(platform_, name);
  if (is_directory(fs, p)) raise_error(err::not_found);
  if (is_special(fs, p)) raise_error(err::bad_name);
  const int fd = fs.open(p, O_RDONLY, 0);
  if (fd < 0) raise_error(error_for_errno(errno));
  auto o = std::make_unique<Open>();
  o->fs = &fs;
  o->fd = fd;
  o->path = p;
  files_[no] = std::move(o);
}

void FileTable::open_output(int16_t no, std::string_view name) {
  open_output(no, name, false);
}

void FileTable::open_output(int16_t no, std::string_view name, bool backup) {
  if (is_open(no)) discard(no);
  FileSystem& fs = pc::file_system(platform_);
  std::string p = host_path(platform_, name);
  if (is_directory(fs, p)) raise_error(err::permission_denied);
  if (is_special(fs, p)) raise_error(err::bad_name);
  // A symbolic link stays a link: the file it names is the one replaced.
  FileStatus lst;
  if (fs.status(p, false, lst) == 0 && lst.link) {
    std::string real = fs.real_path(p);
    if (!real.empty()) p = real;
  }
  // The rename that replaces the file needs only the directory's write
  // permission, so a file its owner made read-only is refused here.
  FileStatus old;
  const bool replacing = fs.status(p, true, old) == 0;
  if (replacing && !fs.may_write(p)) raise_error(err::permission_denied);
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string temp = dir + "." + leaf + ".XXXXXX";
  const int fd = fs.create_temp(temp);
  if (fd < 0) raise_error(error_for_errno(errno));
  pc::note_temp(temp);
  // A new file gets the usual permissions; a replaced one keeps its own.
  if (replacing) {
    fs.fchmod(fd, old.mode);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    fs.fchmod(fd, 0666 & ~mask);
  }
  auto o = std::make_unique<Open>();
  o->fs = &fs;
  o->fd = fd;
  o->path = p;
  o->temp = temp;
  o->output = true;
  if (backup && !same_file_name(backup_name(name), name)) o->backup = backup_name(name);
  files_[no] = std::move(o);
}

namespace {
FileTable::Open* find_open(std::map<int16_t, std::unique_ptr<FileTable::Open>>& files, int16_t no) {
  auto it = files.find(no);
  // Using a file number that is not open is "bad file number" in the
  // system's numbering.
  if (it == files.end()) raise_error(52);
  return it->second.get();
}
}  // namespace

bool FileTable::read_line(int16_t no, std::string& line) {
  Open* o = find_open(files_, no);
  line.clear();
  if (o->output || o->rec_len) raise_error(54);
  int c = o->next_byte();
  if (c < 0) return false;
  while (c >= 0 && c != '\n') {
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    c = o->next_byte();
  }
  // A Ctrl-Z as the very last byte is the end-of-file mark DOS editors
  // write; it is not part of the text.
  if (c < 0 && !line.empty() && line.back() == kDosEndOfFile) {
    line.pop_back();
    if (line.empty()) return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string FileTable::input_line(int16_t no) {
  std::string line;
  if (!read_line(no, line)) raise_error(err::read_past_end);
  return line;
}

bool FileTable::eof(int16_t no) {
  Open* o = find_open(files_, no);
  if (o->output) return true;
  const int c = o->peek_byte(0);
  if (c == kDosEndOfFile && o->peek_byte(1) < 0) return true;
  return c < 0;
}

void FileTable::write(int16_t no, std::string_view bytes) {
  Open* o = find_open(files_, no);
  if (!o->output) raise_error(54);
  o->buf.append(bytes);
  if (o->buf.size() >= kBlock) o->flush();
}

void FileTable::write_line(int16_t no, std::string_view text) {
  write(no, text);
  write(no, "\r\n");
}

void FileTable::open_records(int16_t no, std::string_view name, int32_t rec_len) {
  if (rec_len <= 0) raise_error(err::illegal_function);
  open_input(no, name);
  Open* o = files_[no].get();
  o->rec_len = rec_len;
  FileStatus st;
  if (o->fs->fstatus(o->fd, st) == 0) o->records = static_cast<int32_t>(st.size / rec_len);
}

std::string FileTable::read_record(int16_t no, int32_t rec) {
  Open* o = find_open(files_, no);
  if (o->rec_len <= 0) raise_error(54);
  std::string out(static_cast<size_t>(o->rec_len), ' ');
  if (rec < 1) raise_error(63);  // bad record number
  const off_t offset = static_cast<off_t>(rec - 1) * o->rec_len;
  if (o->fs->seek(o->fd, offset, SEEK_SET) < 0) return out;
  size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = o->fs->read(o->fd, out.data() + got, out.size() - got);
    if (n < 0) raise_error(err::device_io);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  std::fill(out.begin() + static_cast<long>(got), out.end(), ' ');
  return out;
}

int32_t FileTable::record_count(int16_t no) {
  Open* o = find_open(files_, no);
  return o->records;
}

namespace {

// Puts the finished temporary file in place of the target. With a backup
// name the old file is kept under it first: linked there (so the target
// never goes missing) where the file system has links, else renamed and,
// should the final rename fail, renamed back. Returns 0 or the errno.
int commit(const pc::Platform* platform, FileTable::Open& o) {
  FileSystem& fs = *o.fs;
  FileStatus st;
  if (!o.backup.empty() && fs.status(o.path, true, st) == 0) {
    std::string bak;
    try {
      bak = host_path(platform, o.backup);
    } catch (const Trap&) {
      return EINVAL;
    }
    const std::string hold = o.temp + "B";
    if (fs.link(o.path, hold) == 0) {
      pc::note_temp(hold);
      const int r = fs.rename(hold, bak);
      const int e = errno;
      if (r != 0) fs.remove(hold);
      pc::forget_temp(hold);
      if (r != 0) return e;
    } else {
      if (fs.rename(o.path, bak) != 0) return errno;
      if (fs.rename(o.temp, o.path) != 0) {
        const int e = errno;
        fs.rename(bak, o.path);
        return e;
      }
      return 0;
    }
  }
  return fs.rename(o.temp, o.path) == 0 ? 0 : errno;
}

}  // namespace

void FileTable::close(int16_t no) {
  auto it = files_.find(no);
  if (it == files_.end()) return;
  std::unique_ptr<Open> o = std::move(it->second);
  files_.erase(it);
  if (!o->output) {
    o->drop();
    return;
  }
  int16_t code = 0;
  try {
    o->flush();
  } catch (const Trap& t) {
    code = t.code;
  }
  int e = 0;
  if (!code && o->fs->fsync(o->fd) != 0) e = errno;
  const int fd = o->fd;
  o->fd = -1;
  if (o->fs->close(fd) != 0 && !code && !e) e = errno;
  if (!code && !e) e = commit(platform_, *o);
  if (!code && e) code = error_for_errno(e);
  if (code) {
    o->drop();
    raise_error(code);
  }
  pc::forget_temp(o->temp);
}

void FileTable::discard(int16_t no) {
  auto it = files_.find(no);
  if (it == files_.end()) return;
  std::unique_ptr<Open> o = std::move(it->second);
  files_.erase(it);
  o->drop();
}

void FileTable::close_all() {
  while (!files_.empty()) {
    int16_t no = files_.begin()->first;
    try {
      close(no);
    } catch (const Trap&) {
      // A failed commit has already removed its temporary file and left the
      // previous file in place; closing the rest goes on.
    }
  }
}

}  // namespace mox
