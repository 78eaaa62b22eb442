// Damaged and foreign files for the three loaders: truncated files, random
// bytes, lines of a megabyte, numbers no decimal can hold, database files
// that disagree with each other. Whatever the file, a load ends (normally
// or through the error report), stores nothing outside its block, leaves
// no database open and leaves its files as they were.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exchange_fixture.h"
#include "shared/trap.h"

namespace mox::test {
namespace {

// Loads go to the block B2:D4; A1 holds a sentinel outside it.
constexpr ExchangeBlock kBlock{2, 2, 4, 4, true};

class ExchangeBadInputTest : public ExchangeTest {
 protected:
  // Loads `name` straight; a run-time error may end it (its number is
  // returned), anything else fails the test.
  int16_t load(ExchangeKind kind, const std::string& name) {
    ZAP(t.st);
    put_text(1, 1, "sentinel");
    int16_t code = 0;
    try {
      load_block(t.st, kind, name, kBlock);
    } catch (const Trap& trap) {
      code = trap.code;
    }
    t.st.files.close(t.st.data_file);
    return code;
  }
  // Every stored cell lies in the block, or is the sentinel.
  void expect_inside_block(const std::string& what) {
    for (int16_t r = 1; r <= t.st.max_rows; ++r) {
      for (int16_t c = 1; c <= t.st.max_cols; ++c) {
        if (index_entry(t.st, c, r) == 0) continue;
        const bool inside = c >= kBlock.c1 && c <= kBlock.c2 && r >= kBlock.r1 && r <= kBlock.r2;
        EXPECT_TRUE(inside || (c == 1 && r == 1)) << what << ": cell " << c << "," << r;
      }
    }
    EXPECT_EQ(show(1, 1), "T:sentinel") << what;
    EXPECT_TRUE(t.st.xdb_open.empty()) << what;
  }
  // Loads each file given as the contents of `name` and checks the rules.
  void check_all(ExchangeKind kind, const std::string& name,
                 const std::vector<std::string>& files) {
    for (size_t i = 0; i < files.size(); ++i) {
      t.write_file(name, files[i]);
      const int16_t code = load(kind, name);
      const std::string what = name + " #" + std::to_string(i);
      // Only a database index that names a record the data file lacks
      // is an error; whatever DIF and mail-merge files hold is read.
      EXPECT_TRUE(code == 0 || (kind == ExchangeKind::database && code == err::read_past_end))
          << what << " error " << code;
      EXPECT_EQ(t.read_file(name), files[i]) << what;
      expect_inside_block(what);
    }
  }
};

std::string random_bytes(unsigned seed, size_t n, const std::string& alphabet = "") {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) {
    c = alphabet.empty() ? static_cast<char>(gen() & 0xFF) : alphabet[gen() % alphabet.size()];
  }
  return out;
}

// Every prefix of a good file, then random files.
std::vector<std::string> damaged(const std::string& good, const std::string& alphabet) {
  std::vector<std::string> files;
  for (size_t n = 0; n < good.size(); n += 3) files.push_back(good.substr(0, n));
  for (unsigned seed = 1; seed <= 40; ++seed) {
    files.push_back(random_bytes(seed, 20 + seed * 7));
    files.push_back(random_bytes(seed, 20 + seed * 11, alphabet));
    std::string spliced = good;
    std::mt19937 gen(seed);
    for (int k = 0; k < 4; ++k) spliced[gen() % spliced.size()] = alphabet[gen() % alphabet.size()];
    files.push_back(spliced);
  }
  return files;
}

TEST_F(ExchangeBadInputTest, DifFiles) {
  const std::string good =
      crlf({"TABLE", "0,1", "\"\"", "DATA", "0,0", "\"\"", "-1,0", "BOT", "0,1", "V", "1,0",
            "\"a\"", "-1,0", "BOT", "0,2", "V", "-1,0", "EOD"});
  std::vector<std::string> files = damaged(good, "01-,.\"\r\nVBOTEDA9 ");
  const std::string head = crlf({"DATA", "0,0", "\"\"", "-1,0", "BOT"});
  files.push_back(head + "1,0\r\n\"" + std::string(1 << 20, 'x') + "\"\r\n");
  files.push_back(head + "0," + std::string(1 << 20, '9') + "\r\nV\r\n");
  files.push_back(head + std::string(1 << 20, '-') + "\r\nBOT\r\n");
  files.push_back(head + crlf({"0,1E99", "V"}));
  files.push_back(head + crlf({"0,1E-99", "V", "0,-1E62", "V", "32768,0", "\"x\""}));
  // Malformed UTF-8, and strings whose quotes do not close.
  files.push_back(head + crlf({"1,0", "\"\xc3\xbc\xe2\x82\"", "1,0", "\"\xf8\x88\x80\x80\x80\""}));
  files.push_back(head + crlf({"1,0", "\"open", "1,0", "\"\"\"", "1,0", "\""}));
  std::string many = head;
  for (int i = 0; i < 40000; ++i) many += "-1,0\r\nBOT\r\n0,1\r\nV\r\n";
  files.push_back(many);
  check_all(ExchangeKind::dif, "T.DIF", files);
}

TEST_F(ExchangeBadInputTest, MailMergeFiles) {
  const std::string good = crlf({"1,\"a\",A1+B1", "\"b\",,2", "3"});
  std::vector<std::string> files = damaged(good, "0123,\"+-*/()AB1 \r\n");
  files.push_back(std::string(1 << 20, ',') + "\r\n1\r\n");
  files.push_back("\"" + std::string(1 << 20, 'x') + "\"\r\n");
  files.push_back(std::string(1 << 20, '7') + ",1\r\n");
  files.push_back(std::string(1 << 20, '(') + "\r\n");
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += "1,2,3,4,5\r\n";
  files.push_back(lines);
  files.push_back(crlf({"1E99,1E-99,-1E62,99999999999999999999", "IV1+IU32767,ZZ9999"}));
  files.push_back(std::string("\0\xff\xfe,\x01\x02", 7));
  // Malformed UTF-8, quotes that never close, and a line longer than the
  // file table reads of a line.
  files.push_back(crlf({"\"\xc3\xbc\",\xed\xa0\x80,\xc3", "\xe2\x82\xac,\xc0\x80"}));
  files.push_back(crlf({"\"ab\"\"", "\"\"\"", "x,\"", "\",\""}));
  files.push_back("\"" + std::string(20 << 20, 'x') + "\r\n1\r\n");
  check_all(ExchangeKind::mailmerge, "T.WS", files);
}

TEST_F(ExchangeBadInputTest, NumbersOutOfRangeAreTheErrorValue) {
  // Beyond the decimals' range, and the largest number, which rounding to
  // the worksheet's two decimals leaves as it is.
  t.write_file("T.DIF", crlf({"DATA", "0,0", "\"\"", "-1,0", "BOT", "0,1E999", "V",
                              "0,9.9999999999999E62", "V", "0,7", "V"}));
  EXPECT_EQ(load(ExchangeKind::dif, "T.DIF"), 0);
  EXPECT_EQ(show(2, 2), "N:1E999=-1D-15");
  EXPECT_EQ(show(3, 2), "N:9.9999999999999E+62= 9.9999999999999D+62");
  EXPECT_EQ(show(4, 2), "N:7= 7");
  t.write_file("T.WS", crlf({"1E999,9.9999999999999E62,7"}));
  EXPECT_EQ(load(ExchangeKind::mailmerge, "T.WS"), 0);
  EXPECT_EQ(show(2, 2), "N:1E999=-1D-15");
  EXPECT_EQ(show(3, 2), "N:9.9999999999999E+62= 9.9999999999999D+62");
  EXPECT_EQ(show(4, 2), "N:7= 7");
  // Through the dialogue no error is reported and the end of Load is
  // reached.
  t.write_file("T.DIF", crlf({"DATA", "0,0", "\"\"", "-1,0", "BOT", "0,7", "V", "0,1E99", "V"}));
  t.st.sheet_file = "OTHER";
  t.type(kClear).type("B2").type(kEnter).type(kEnter);
  command("Load", "T.DIF");
  t.st.files.open_input(t.st.data_file, "T.DIF");
  EXPECT_TRUE(run([&] { return load_exchange(t.st, ExchangeKind::dif); }, nullptr));
  EXPECT_EQ(t.st.err_code, 0);
  EXPECT_EQ(t.st.sheet_file, "T.DIF");
  EXPECT_EQ(show(3, 2), "N:1E99=-1D-15");
}

class ExchangeBadDatabaseTest : public ExchangeBadInputTest {
 protected:
  const std::string hdr = crlf({"NAME", "4", "AGE#", "3"});
  const std::string inx = std::string("NNAA\x01\x00", 6) + std::string("/NAA\x02\x00", 6) +
                          std::string("ZZAA\x02\x00", 6);
  const std::string dta = "ANN  34*BOB 5  *";

  void write(const std::string& h, const std::string& i, const std::string& d) {
    t.write_file("D.HDR", h);
    t.write_file("D.INX", i);
    t.write_file("D.DTA", d);
  }
  void check(const std::string& h, const std::string& i, const std::string& d,
             const std::string& what) {
    write(h, i, d);
    const int16_t code = load(ExchangeKind::database, "D.HDR");
    EXPECT_TRUE(code == 0 || code == err::overflow || code == err::read_past_end)
        << what << " error " << code;
    EXPECT_EQ(t.read_file("D.HDR"), h) << what;
    EXPECT_EQ(t.read_file("D.INX"), i) << what;
    EXPECT_EQ(t.read_file("D.DTA"), d) << what;
    expect_inside_block(what);
    EXPECT_FALSE(t.st.files.is_open(t.st.file_db_hdr)) << what;
    EXPECT_FALSE(t.st.files.is_open(t.st.file_db_inx)) << what;
    EXPECT_FALSE(t.st.files.is_open(t.st.file_db_dta)) << what;
  }
};

TEST_F(ExchangeBadDatabaseTest, TheGoodDatabaseLoads) {
  check(hdr, inx, dta, "good");
  EXPECT_EQ(show(2, 2), "T:ANN ");
  EXPECT_EQ(show(3, 2), "N: 34= 34");
  EXPECT_EQ(show(2, 3), "T:BOB ");
}

TEST_F(ExchangeBadDatabaseTest, DamagedHeaderIndexOrDataFiles) {
  for (size_t n = 0; n < hdr.size(); ++n)
    check(hdr.substr(0, n), inx, dta, "hdr " + std::to_string(n));
  for (size_t n = 0; n < inx.size(); ++n)
    check(hdr, inx.substr(0, n), dta, "inx " + std::to_string(n));
  for (size_t n = 0; n < dta.size(); ++n)
    check(hdr, inx, dta.substr(0, n), "dta " + std::to_string(n));
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const std::string s = std::to_string(seed);
    check(random_bytes(seed, seed * 5), inx, dta, "random hdr " + s);
    check(hdr, random_bytes(seed, seed * 6), dta, "random inx " + s);
    check(hdr, inx, random_bytes(seed, seed * 8), "random dta " + s);
    check(random_bytes(seed, 40, "AB#\r\n0123456789 -"), random_bytes(seed + 1, 60),
          random_bytes(seed + 2, 80), "random all " + s);
  }
  check(crlf({"NAME", "30000", "AGE#", "30000"}), inx, dta, "widths past a record");
  check(crlf({"NAME", "99999"}), inx, dta, "width out of range");
  check(crlf({"NAME", "1E99"}), inx, dta, "width overflow");
  check(hdr, inx, "ANN 9E99*", "numeric field out of range");
  check(crlf({std::string(1 << 20, 'N'), "4"}), inx, dta, "megabyte field name");
  std::string wide;
  for (int i = 0; i < 2000; ++i) wide += "F" + std::to_string(i) + "\r\n1\r\n";
  check(wide, inx, dta, "two thousand fields");
  std::string long_index;
  for (int i = 0; i < 20000; ++i) long_index += std::string("NNAA\x01\x00", 6);
  check(hdr, long_index, dta, "an index longer than the block");
}

}  // namespace
}  // namespace mox::test
