// Shared libraries loaded while the program runs, for services that only a
// few commands need: a plain start does not map them, nor the libraries
// they bring along, so they cost no memory until they are used.
//
// `real_libraries()` asks the dynamic loader. A library once loaded stays
// for the rest of the process, so what is taken from it never goes stale.
// `MissingLibraries` refuses every library, as a machine without the
// package would; tests use it to drive the commands into that case.
#pragma once

#include <string>

namespace mox::pc {

class Libraries {
 public:
  virtual ~Libraries() = default;
  // The library the dynamic loader knows as `soname`, loaded with
  // everything it needs; nullptr when it cannot be loaded, with the
  // loader's reason in `error`.
  virtual void* open(const std::string& soname, std::string& error) = 0;
  // The address of the function `name` in a library `open` gave, or
  // nullptr when it has none.
  virtual void* symbol(void* library, const char* name) = 0;
};

// The dynamic loader; one instance for the process.
Libraries& real_libraries();

// Refuses every library.
class MissingLibraries : public Libraries {
 public:
  void* open(const std::string& soname, std::string& error) override;
  void* symbol(void* library, const char* name) override;
};

}  // namespace mox::pc
