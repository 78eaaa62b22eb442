// The file table: the system's numbered files over Linux files.
//
// Files are used by number (1 the data file of Load, Save and Print, 2 the
// message file, 3 a worksheet named by an Xternal command, 4 to 6 the open
// database, 8 the profile). Open files survive every program hand-over.
//
// Guarantees:
// - Text lines are written with CR LF; reading accepts CR LF and LF and
//   returns the line without its ending.
// - A file opened for output is written to a temporary file in the same
//   directory and renamed over the target only by `close`, after it is
//   complete and flushed; `discard` (or any failure) leaves the previous
//   file as it was. A target that is a symbolic link stays a link; the file
//   it names is the one replaced. The commit is: write out, sync, close,
//   then (with a backup asked for) keep the old file under its backup name,
//   then rename over the target; a failure at any step leaves the target
//   as it was. Temporary files are removed on every way out of the
//   process, signals included (platform/filesystem.h).
// - An existing file the user may not write is not replaced: permission
//   denied (70). A replaced file keeps its permissions.
// - All file access goes through the platform's file system, so tests can
//   make any call of it fail.
// - Names as the user types them: a drive prefix "X:" maps to the current
//   directory unless the platform maps that drive; an existing file is found
//   by a case-insensitive match in its directory when the exact name is not
//   there; a new file gets the name as typed.
// - A name that is a pipe, a device or a socket is not opened, for reading
//   or writing: it is a bad name (64).
// - Platform failures raise the system's error numbers (trap.h): not found
//   53, device I/O 57, disk full 61, read past end 62, bad name 64, too many
//   files 67, permission denied 70.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mox {

namespace pc {
class Platform;
}

// The system's error number for a failed platform call's errno value.
int16_t error_for_errno(int e);

// The Linux path for a name as typed (drive prefix mapped, existing file
// found case-insensitively). Raises 64 for a name that cannot be a file name
// (empty, too long, a NUL byte, or the wildcards "*" and "?").
std::string host_path(const pc::Platform* platform, std::string_view name);
bool file_exists(const pc::Platform* platform, std::string_view name);
void rename_file(const pc::Platform* platform, std::string_view from, std::string_view to);
void delete_file(const pc::Platform* platform, std::string_view name);
// Names (as the system shows them) of the files whose names begin with
// `prefix` (which may carry a drive or directory), sorted.
std::vector<std::string> list_files(const pc::Platform* platform, std::string_view prefix);
// True when two names mean the same file for the user: names are compared
// without regard to case, as the system finds them.
bool same_file_name(std::string_view a, std::string_view b);
// The backup name: the name up to and including the first "." of its last
// part (after its drive and directories) followed by "BAK", or the name
// followed by ".BAK" when that part has no ".".
std::string backup_name(std::string_view name);

class FileTable {
 public:
  FileTable();
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  void set_platform(const pc::Platform* platform) { platform_ = platform; }

  // Sequential text files.
  void open_input(int16_t no, std::string_view name);   // 53 when missing
  void open_output(int16_t no, std::string_view name);  // via a temporary file
  // With `backup`, `close` keeps the file the output replaces under
  // `backup_name(name)` (an older backup is replaced), as part of the
  // commit: only once the new file is complete and synced.
  void open_output(int16_t no, std::string_view name, bool backup);
  // Reads the next line (without CR LF / LF) into `line`; false at the end.
  bool read_line(int16_t no, std::string& line);
  // Reads the next line; raises 62 at the end of the file.
  std::string input_line(int16_t no);
  bool eof(int16_t no);
  void write_line(int16_t no, std::string_view text);  // text + CR LF
  void write(int16_t no, std::string_view bytes);

  // Fixed-length record files, read by record number (from 1). A record
  // past the end of the file, or the short last one, reads padded with
  // blanks; `record_count` tells how many whole records the file holds.
  void open_records(int16_t no, std::string_view name, int32_t rec_len);
  std::string read_record(int16_t no, int32_t rec);
  int32_t record_count(int16_t no);

  // Closes the file; an output file is then renamed over its target.
  void close(int16_t no);
  // Closes an output file without keeping it: the target stays as it was.
  void discard(int16_t no);
  void close_all();
  bool is_open(int16_t no) const;
  // The Linux path an open file was opened under.
  std::string path(int16_t no) const;

  struct Open;  // one open file; defined in files.cpp

 private:
  const pc::Platform* platform_ = nullptr;
  std::map<int16_t, std::unique_ptr<Open>> files_;
};

}  // namespace mox
