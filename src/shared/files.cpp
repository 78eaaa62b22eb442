#include "shared/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "shared/trap.h"

namespace mox {

namespace {

// Lines longer than this are cut: no file of the system has lines anywhere
// near it, and a file of random bytes must not take all memory.
constexpr size_t kMaxLine = 16 * 1024 * 1024;

constexpr char kDosEndOfFile = 26;

bool exists_exact(const std::string& path) {
  struct stat sb;
  return ::stat(path.c_str(), &sb) == 0;
}

bool is_directory(const std::string& path) {
  struct stat sb;
  return ::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// A name that exists but is neither a plain file nor a directory: a pipe,
// a device or a socket. Reading one could wait for ever or never end, and
// replacing one would put a plain file in its place, so neither is done.
bool is_special(const std::string& path) {
  struct stat sb;
  return ::stat(path.c_str(), &sb) == 0 && !S_ISREG(sb.st_mode) && !S_ISDIR(sb.st_mode);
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
std::string match_in_directory(const std::string& dir, const std::string& name) {
  std::string exact = dir.empty() ? name : dir + "/" + name;
  if (exists_exact(exact)) return name;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (same_ignoring_case(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

struct SplitName {
  std::string dir;   // directory part in Linux form, "" for the current one
  std::string leaf;  // last component as typed
};

// Splits a typed name into a Linux directory and the last component,
// mapping the drive prefix and DOS separators.
SplitName split_name(const pc::Platform* platform, std::string_view name) {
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
        comp = match_in_directory(base, comp);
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
  return join(s.dir, match_in_directory(s.dir, s.leaf));
}

bool file_exists(const pc::Platform* platform, std::string_view name) {
  if (!usable_name(name)) return false;
  SplitName s = split_name(platform, name);
  if (s.leaf.empty()) return false;
  std::string path = join(s.dir, match_in_directory(s.dir, s.leaf));
  struct stat sb;
  return ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

void rename_file(const pc::Platform* platform, std::string_view from, std::string_view to) {
  std::string src = host_path(platform, from);
  if (!usable_name(to)) raise_error(err::bad_name);
  SplitName t = split_name(platform, to);
  if (t.leaf.empty()) raise_error(err::bad_name);
  std::string dst = join(t.dir, match_in_directory(t.dir, t.leaf));
  if (::rename(src.c_str(), dst.c_str()) != 0) raise_error(error_for_errno(errno));
}

void delete_file(const pc::Platform* platform, std::string_view name) {
  std::string path = host_path(platform, name);
  if (::unlink(path.c_str()) != 0) raise_error(error_for_errno(errno));
}

std::vector<std::string> list_files(const pc::Platform* platform, std::string_view prefix) {
  SplitName s = split_name(platform, prefix);
  std::vector<std::string> names;
  std::string dir = s.dir.empty() ? "." : s.dir;
  DIR* d = ::opendir(dir.c_str());
  if (!d) raise_error(error_for_errno(errno));
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.empty() || n[0] == '.') continue;
    if (!starts_ignoring_case(n, s.leaf)) continue;
    if (is_directory(join(s.dir, n))) continue;
    names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

struct FileTable::Open {
  FILE* f = nullptr;
  std::string path;  // target path
  std::string temp;  // temporary path of an output file
  bool output = false;
  int32_t rec_len = 0;
  int32_t records = 0;
};

FileTable::FileTable() = default;

FileTable::~FileTable() {
  for (auto& [no, o] : files_) {
    if (o->f) std::fclose(o->f);
    if (o->output && !o->temp.empty()) ::unlink(o->temp.c_str());
  }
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
  std::string p = host_path(platform_, name);
  if (is_directory(p)) raise_error(err::not_found);
  if (is_special(p)) raise_error(err::bad_name);
  FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) raise_error(error_for_errno(errno));
  auto o = std::make_unique<Open>();
  o->f = f;
  o->path = p;
  files_[no] = std::move(o);
}

void FileTable::open_output(int16_t no, std::string_view name) {
  if (is_open(no)) discard(no);
  std::string p = host_path(platform_, name);
  if (is_directory(p)) raise_error(err::permission_denied);
  if (is_special(p)) raise_error(err::bad_name);
  // A symbolic link stays a link: the file it names is the one replaced.
  struct stat lsb;
  if (::lstat(p.c_str(), &lsb) == 0 && S_ISLNK(lsb.st_mode)) {
    if (char* real = ::realpath(p.c_str(), nullptr)) {
      p = real;
      std::free(real);
    }
  }
  size_t slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "" : p.substr(0, slash + 1);
  std::string leaf = slash == std::string::npos ? p : p.substr(slash + 1);
  std::string temp = dir + "." + leaf + ".XXXXXX";
  std::vector<char> buf(temp.begin(), temp.end());
  buf.push_back('\0');
  int fd = ::mkstemp(buf.data());
  if (fd < 0) raise_error(error_for_errno(errno));
  // A new file gets the usual permissions; a replaced one keeps its own.
  struct stat sb;
  if (::stat(p.c_str(), &sb) == 0) {
    ::fchmod(fd, sb.st_mode & 07777);
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    int e = errno;
    ::close(fd);
    ::unlink(buf.data());
    raise_error(error_for_errno(e));
  }
  auto o = std::make_unique<Open>();
  o->f = f;
  o->path = p;
  o->temp = buf.data();
  o->output = true;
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
  int c = std::getc(o->f);
  if (c == EOF) {
    if (std::ferror(o->f)) raise_error(err::device_io);
    return false;
  }
  while (c != EOF && c != '\n') {
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(c));
    c = std::getc(o->f);
  }
  if (std::ferror(o->f)) raise_error(err::device_io);
  // A Ctrl-Z as the very last byte is the end-of-file mark DOS editors
  // write; it is not part of the text.
  if (c == EOF && !line.empty() && line.back() == kDosEndOfFile) {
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
  const long at = std::ftell(o->f);
  int c = std::getc(o->f);
  if (c == kDosEndOfFile && std::getc(o->f) == EOF) c = EOF;
  std::clearerr(o->f);
  std::fseek(o->f, at, SEEK_SET);
  return c == EOF;
}

void FileTable::write(int16_t no, std::string_view bytes) {
  Open* o = find_open(files_, no);
  if (!o->output) raise_error(54);
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), o->f) != bytes.size())
    raise_error(error_for_errno(errno));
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
  struct stat sb;
  if (::fstat(::fileno(o->f), &sb) == 0) o->records = static_cast<int32_t>(sb.st_size / rec_len);
}

std::string FileTable::read_record(int16_t no, int32_t rec) {
  Open* o = find_open(files_, no);
  if (o->rec_len <= 0) raise_error(54);
  std::string out(static_cast<size_t>(o->rec_len), ' ');
  if (rec < 1) raise_error(63);  // bad record number
  long offset = static_cast<long>(rec - 1) * o->rec_len;
  if (std::fseek(o->f, offset, SEEK_SET) != 0) return out;
  size_t got = std::fread(out.data(), 1, out.size(), o->f);
  if (got < out.size()) {
    if (std::ferror(o->f)) {
      std::clearerr(o->f);
      raise_error(err::device_io);
    }
    std::clearerr(o->f);
    std::fill(out.begin() + static_cast<long>(got), out.end(), ' ');
  }
  return out;
}

int32_t FileTable::record_count(int16_t no) {
  Open* o = find_open(files_, no);
  return o->records;
}

void FileTable::close(int16_t no) {
  auto it = files_.find(no);
  if (it == files_.end()) return;
  std::unique_ptr<Open> o = std::move(it->second);
  files_.erase(it);
  if (!o->output) {
    std::fclose(o->f);
    return;
  }
  int e = 0;
  if (std::fflush(o->f) != 0) e = errno;
  if (!e && ::fsync(::fileno(o->f)) != 0 && errno != EINVAL) e = errno;
  if (std::fclose(o->f) != 0 && !e) e = errno;
  if (!e && ::rename(o->temp.c_str(), o->path.c_str()) != 0) e = errno;
  if (e) {
    ::unlink(o->temp.c_str());
    raise_error(error_for_errno(e));
  }
}

void FileTable::discard(int16_t no) {
  auto it = files_.find(no);
  if (it == files_.end()) return;
  std::unique_ptr<Open> o = std::move(it->second);
  files_.erase(it);
  std::fclose(o->f);
  if (o->output) ::unlink(o->temp.c_str());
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
