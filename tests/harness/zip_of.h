// Zip archives made in memory, for the tests and the fuzz target of the
// workbook reader: the bytes of an archive holding the named parts, each
// deflated, as a workbook file holds its parts.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace mox {

using ZipParts = std::vector<std::pair<std::string, std::string>>;

// The bytes of a zip archive holding `parts` (name, content), deflated.
inline std::string zip_of(const ZipParts& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_source_keep(out);
  zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  for (const auto& [name, bytes] : parts) {
    zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    zip_file_add(za, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  zip_close(za);
  zip_source_open(out);
  zip_source_seek(out, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(out);
  zip_source_seek(out, 0, SEEK_SET);
  std::string bytes(static_cast<size_t>(size), '\0');
  zip_source_read(out, bytes.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(out);
  zip_source_free(out);
  zip_error_fini(&error);
  return bytes;
}

}  // namespace mox
