#include "shared/files.h"

namespace mox {

struct FileTable::Open {};

FileTable::FileTable() = default;
FileTable::~FileTable() = default;

}  // namespace mox
