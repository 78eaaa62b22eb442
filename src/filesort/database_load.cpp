// Loading a MOX-DEX database: the records in index order, one record of
// the block per data record, one field of the block per database field.
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "filesort/exchange.h"
#include "filesort/exchange_store.h"
#include "formula/xternal.h"
#include "shared/files.h"
#include "shared/trap.h"

namespace mox {

namespace {

constexpr std::string_view kMissingFiles =
    "The .DTA file or .INX file can not be found on disk for this database.";

// Closes the database files however the load ends, so that the next
// external reference opens its database afresh.
class DatabaseCloser {
 public:
  explicit DatabaseCloser(State& st) : st_(st) {}
  // An error leaving a destructor would end the program, so a failed close is caught and
  // `xdb_open` emptied instead.
  ~DatabaseCloser() {
    try {
      close_database(st_);
    } catch (const Trap&) {
      st_.xdb_open.clear();
    }
  }
  DatabaseCloser(const DatabaseCloser&) = delete;
  DatabaseCloser& operator=(const DatabaseCloser&) = delete;

 private:
  State& st_;
};

// The description of a database whose header names no usable field.
void no_fields(State& st) {
  st.xdb_fields = 0;
  st.xdb_rec_len = 1;
  st.xdb_field_name.assign(1, std::string());
  // Fields count from 1, so the one element kept is the unused place 0.
  st.xdb_field_len.assign(1, 2);
}

}  // namespace

LoadEnd read_database(State& st, std::string_view name, const ExchangeBlock& block,
                      LoadCounts& counts) {
  // Stands before the open, so every return and every error below closes the files.
  DatabaseCloser closer(st);
  close_database(st);
  const std::string base(name.substr(0, name.find('.')));
  if (!file_exists(st.pc, base + ".DTA") || !file_exists(st.pc, base + ".INX")) {
    st.msg_text = kMissingFiles;
    GETKEY(st);
    return LoadEnd::finished;
  }
  if (!open_database(st, base)) {
    no_fields(st);
    return LoadEnd::finished;
  }
  FileTable& files = st.files;
  const int fields = st.xdb_fields;
  const int32_t entries = files.record_count(st.file_db_inx);
  const int32_t data_records = files.record_count(st.file_db_dta);
  // An index entry holds two bytes per field, then the two-byte link: with 3 fields the link is at
  // bytes 6 and 7.
  const size_t link_pos = 2 * static_cast<size_t>(fields);
  BlockLoader loader(st, block);
  for (int32_t r = 1; r <= entries; ++r) {
    const std::string entry = files.read_record(st.file_db_inx, r);
    if (entry.size() < link_pos + 2) break;
    // Skipped before `next_record`, so such an entry uses up no record of the block.
    if (entry[0] == '/') continue;
    if (entry[0] == '\\') break;
    if (loader.interrupted() || !loader.next_record()) break;
    // Low byte first; the unsigned casts keep bytes above 127 from turning negative. Bytes 44 and
    // 1 give record 300.
    const int32_t link =
        static_cast<uint8_t>(entry[link_pos]) | (static_cast<uint8_t>(entry[link_pos + 1]) << 8);
    if (link < 1 || link > data_records) raise_error(err::read_past_end);
    const std::string data = files.read_record(st.file_db_dta, link);
    const std::string_view record(data);
    size_t offset = 0;
    bool go_on = true;
    for (int j = 1; go_on && j <= fields; ++j) {
      const auto width = static_cast<size_t>(st.xdb_field_len[static_cast<size_t>(j)]);
      // A record may end early: with widths 10 and 5, one of 12 characters gives the second field
      // 2, and later fields are empty. The test is needed because `substr` throws when it starts
      // past the end.
      const std::string_view text =
          offset < record.size() ? record.substr(offset, width) : std::string_view();
      offset += width;
      const std::string& field_name = st.xdb_field_name[static_cast<size_t>(j)];
      // A field name ending in "#" marks a number field.
      const bool numeric = !field_name.empty() && field_name.back() == '#';
      go_on = numeric ? loader.store_number(text, file_number(text)) : loader.store_text(text);
    }
    if (!go_on) break;
  }
  // The breaks above also come here, so texts cut before an early stop are still counted.
  counts.cut_texts += loader.cut_texts();
  return loader.end();
}

}  // namespace mox
