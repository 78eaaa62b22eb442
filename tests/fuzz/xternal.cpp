// Random bytes as the files of external cells: a worksheet file and the
// three files of a database. The input is split at "@@" into the header,
// data, index and worksheet files and, optionally, a raw external
// reference text; each run looks up a fixed set of references and the raw
// one. Nothing may crash or read out of bounds, every result is a number or
// a text, and a failed look-up is "NO DATA".
#include "formula/xternal.h"

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual.h"
#include "shared/state.h"

namespace {

using namespace mox;

struct World {
  World() {
    char tmpl[] = "/tmp/moxfuzzxtXXXXXX";
    dir = mkdtemp(tmpl);
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.video.set_mode(80, 25);
    platform.drives['T'] = dir;
    st.pc = &platform;
    st.files.set_platform(&platform);
    st.file_ext = 3;
    st.file_db_hdr = 4;
    st.file_db_dta = 5;
    st.file_db_inx = 6;
    st.max_cols = 64;
    st.max_rows = 256;
    st.status_line = 23;
    st.entry_line = 25;
    st.screen_width = 80;
  }
  ~World() {
    st.files.close_all();
    std::filesystem::remove_all(dir);
  }
  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::string dir;
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;
  State st;
};

std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string db_xref(const std::string& key_field, const std::string& key, const std::string& occ,
                    const std::string& result) {
  return "F" + pad("T:FZ", 14) + pad(key_field, 12) + pad(key, 25) + pad(occ, 3) + pad(result, 12);
}

void check(const State& st) {
  if (st.cell_type != 2 && st.cell_type != 3) abort();
  if (st.value_error == 1 && st.cell_text != "NO DATA") abort();
  if (!st.xdb_open.empty()) {
    if (st.xdb_fields < 1) abort();
    if (st.xdb_field_name.size() != static_cast<size_t>(st.xdb_fields) + 1) abort();
    if (st.xdb_field_len.size() != static_cast<size_t>(st.xdb_fields) + 1) abort();
  }
}

void lookup(World& w, const std::string& xref) {
  w.st.cell_xref = xref;
  try {
    XTERNAL(w.st);
  } catch (const pc::ScriptEnd&) {
    // A disk failure waits for Enter at the error report; the script has no
    // keys, so the report ends the look-up here.
    w.st.files.close_all();
    w.st.xdb_open.clear();
    return;
  }
  check(w.st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() < 4) {
    const size_t at = in.find("@@");
    if (at == std::string_view::npos) break;
    parts.push_back(in.substr(0, at));
    in.remove_prefix(at + 2);
  }
  parts.push_back(in);
  while (parts.size() < 5) parts.push_back({});

  close_database(w.st);
  w.write("FZ.HDR", parts[0]);
  w.write("FZ.DTA", parts[1]);
  w.write("FZ.INX", parts[2]);
  w.write("FZ.MOX", parts[3]);

  for (const char* cell : {"A1", "B2", "AB300", "IU9999"}) {
    lookup(w, "C" + pad("T:FZ.MOX", 14) + cell);
  }
  const char* keys[] = {"", "A", "AB"};
  const char* occurrences[] = {"1", "2", "ALL"};
  for (const char* key : keys) {
    for (const char* occ : occurrences) lookup(w, db_xref("NAME", key, occ, "N#"));
  }
  lookup(w, db_xref("X", "", "1", "Y"));
  if (!parts[4].empty() && parts[4].size() <= 255) lookup(w, std::string(parts[4]));
  return 0;
}
