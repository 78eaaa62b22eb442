// Random bytes as the three files of a MOX-DEX database: the input is
// split at "@@" into the header, index and data files (a missing part is
// an empty file; a fourth part, when there is one, removes the data file
// if it begins with "D" and the index file if it begins with "I"). The
// database is loaded by rows and by columns: nothing may crash, hang or
// read out of bounds, no cell may land outside the block, the database is
// closed afterwards and its files stay as they were.
#include <string>
#include <string_view>
#include <vector>

#include "exchange_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace mox;
  static fuzz::World w;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() < 3) {
    const size_t at = in.find("@@");
    if (at == std::string_view::npos) break;
    parts.push_back(in.substr(0, at));
    in.remove_prefix(at + 2);
  }
  parts.push_back(in);
  while (parts.size() < 4) parts.push_back({});

  const char* names[] = {"FZ.HDR", "FZ.INX", "FZ.DTA"};
  for (int i = 0; i < 3; ++i) w.write(names[i], parts[i]);
  std::error_code ec;
  if (!parts[3].empty() && parts[3][0] == 'D') std::filesystem::remove(w.dir + "/FZ.DTA", ec);
  if (!parts[3].empty() && parts[3][0] == 'I') std::filesystem::remove(w.dir + "/FZ.INX", ec);

  const ExchangeBlock blocks[] = {fuzz::kRows, fuzz::kColumns};
  for (const ExchangeBlock& b : blocks) {
    w.fresh(1);
    w.load(ExchangeKind::database, "FZ.HDR", b);
    w.check(b);
  }
  if (w.read("FZ.HDR") != parts[0]) abort();
  if ((parts[3].empty() || parts[3][0] != 'I') && w.read("FZ.INX") != parts[1]) abort();
  if ((parts[3].empty() || parts[3][0] != 'D') && w.read("FZ.DTA") != parts[2]) abort();
  return 0;
}
