#include "filesort/xlsx_library.h"

#include <string>

#include "filesort/xlsx.h"

namespace mox::xlsx {

namespace {

// The names the dynamic loader knows the libraries by, as the build found
// them.
constexpr const char* kZipLibrary = MOXTAB_LIBZIP_SONAME;
constexpr const char* kWriterLibrary = MOXTAB_LIBXLSXWRITER_SONAME;

[[noreturn]] void refuse_library(const std::string& soname) {
  throw Refused{"Workbook files need " + soname + "; it cannot be loaded."};
}

void* open_library(pc::Libraries& libs, const std::string& soname) {
  std::string error;
  void* handle = libs.open(soname, error);
  if (handle == nullptr) refuse_library(soname);
  return handle;
}

template <class F>
void resolve(pc::Libraries& libs, void* handle, const char* soname, const char* name, F& slot) {
  void* address = libs.symbol(handle, name);
  if (address == nullptr) refuse_library(soname);
  slot = reinterpret_cast<F>(address);
}

Library resolve_all(pc::Libraries& libs, void* zip, void* writer) {
  Library t;
#define MOX_ZIP(fn) resolve(libs, zip, kZipLibrary, #fn, t.fn)
#define MOX_WRITER(fn) resolve(libs, writer, kWriterLibrary, #fn, t.fn)
  MOX_ZIP(zip_open);
  MOX_ZIP(zip_open_from_source);
  MOX_ZIP(zip_discard);
  MOX_ZIP(zip_error_init);
  MOX_ZIP(zip_error_fini);
  MOX_ZIP(zip_source_buffer_create);
  MOX_ZIP(zip_source_free);
  MOX_ZIP(zip_get_num_entries);
  MOX_ZIP(zip_name_locate);
  MOX_ZIP(zip_fopen_index);
  MOX_ZIP(zip_fread);
  MOX_ZIP(zip_fclose);
  MOX_WRITER(workbook_new_opt);
  MOX_WRITER(workbook_add_worksheet);
  MOX_WRITER(workbook_add_format);
  MOX_WRITER(workbook_close);
  MOX_WRITER(format_set_num_format);
  MOX_WRITER(format_set_align);
  MOX_WRITER(worksheet_write_string);
  MOX_WRITER(worksheet_write_number);
  MOX_WRITER(worksheet_write_formula_str);
  MOX_WRITER(worksheet_write_formula_num);
  MOX_WRITER(worksheet_set_column_opt);
  MOX_WRITER(worksheet_freeze_panes);
#undef MOX_ZIP
#undef MOX_WRITER
  return t;
}

}  // namespace

const Library& library(const pc::Platform* platform) {
  pc::Libraries& libs = pc::libraries(platform);
  void* zip = open_library(libs, kZipLibrary);
  void* writer = open_library(libs, kWriterLibrary);
  // A loaded library stays for the process, so the handles are the same
  // on every call and the table is resolved on the first that gets them.
  static const Library table = resolve_all(libs, zip, writer);
  return table;
}

}  // namespace mox::xlsx
