// A fuzz input run in a private working directory: the directory the
// fuzzer was started in is the working directory again as soon as the
// input is done, so corpus directories and artifact prefixes given as
// relative paths stay where the user meant them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace mox::fuzz {

class InDirectory {
 public:
  explicit InDirectory(const std::string& dir) : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (back_ < 0 || ::chdir(dir.c_str()) != 0) std::abort();
  }
  ~InDirectory() {
    if (::fchdir(back_) != 0) std::abort();
    ::close(back_);
  }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  int back_;
};

}  // namespace mox::fuzz
