// Random bytes as a DIF file, loaded by rows and by columns into a small
// worksheet: nothing may crash, hang or read out of bounds, no cell may
// land outside the block, and the file stays as it was.
#include "exchange_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static mox::fuzz::World w;
  mox::fuzz::load_text_file(w, mox::ExchangeKind::dif, "FZ.DIF",
                            std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
