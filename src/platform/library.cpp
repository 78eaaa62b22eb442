#include "platform/library.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace mox::pc {

namespace {

class DynamicLoader : public Libraries {
 public:
  void* open(const std::string& soname, std::string& error) override {
    const std::lock_guard<std::mutex> lock(mutex_);
    const auto found = handles_.find(soname);
    if (found != handles_.end()) return found->second;
    // Every function is bound at once, so a library that lacks one fails
    // here and not in the middle of a command; its symbols stay out of
    // the lookups of everything else.
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      error = why != nullptr ? why : soname + ": cannot be loaded";
      return nullptr;
    }
    handles_[soname] = handle;
    return handle;
  }

  void* symbol(void* library, const char* name) override { return dlsym(library, name); }

 private:
  std::mutex mutex_;
  std::map<std::string, void*> handles_;
};

}  // namespace

Libraries& real_libraries() {
  static DynamicLoader loader;
  return loader;
}

void* MissingLibraries::open(const std::string& soname, std::string& error) {
  error = soname + ": cannot open shared object file: No such file or directory";
  return nullptr;
}

void* MissingLibraries::symbol(void*, const char*) {
  return nullptr;
}

}  // namespace mox::pc
