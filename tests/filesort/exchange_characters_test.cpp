// Characters in the exchange forms: UTF-8 out by default and code page 437
// on request, UTF-8 files decoded on the way in and other files read as
// they are, and the counts a Load reports at its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixture.h"
#include "store/celcoord.h"

namespace mox::test {
namespace {

class ExchangeCharactersTest : public ExchangeTest {};

// "Müller" and "£5" as the system holds them: code page 437 bytes.
const std::string kMuller = "M\x81ller";
const std::string kPound =
    "\x9c"
    "5";

TEST_F(ExchangeCharactersTest, WrittenInUtf8UnlessTheProfileAsksForCodePage437) {
  put_text(1, 1, kMuller);
  put_text(2, 1, kPound);
  struct Case {
    ExchangeKind kind;
    int16_t cp437;
    std::string text_a1;
    std::string text_b1;
  } cases[] = {
      {ExchangeKind::dif, 0, "\"M\xc3\xbcller\"",
       "\"\xc2\xa3"
       "5\""},
      {ExchangeKind::dif, 1, "\"" + kMuller + "\"", "\"" + kPound + "\""},
      {ExchangeKind::mailmerge, 0, "\"M\xc3\xbcller\"",
       "\"\xc2\xa3"
       "5\""},
      {ExchangeKind::mailmerge, 1, "\"" + kMuller + "\"", "\"" + kPound + "\""},
  };
  for (const Case& c : cases) {
    t.st.exchange_cp437 = c.cp437;
    write_block_as(c.kind, {1, 1, 2, 1, true});
    const std::string name = c.kind == ExchangeKind::dif ? "T.DIF" : "T.WS";
    const std::string file = t.read_file(name);
    const std::string want = c.kind == ExchangeKind::dif
                                 ? "1,0\r\n" + c.text_a1 + "\r\n1,0\r\n" + c.text_b1 + "\r\n"
                                 : c.text_a1 + "," + c.text_b1 + "\r\n";
    EXPECT_NE(file.find(want), std::string::npos) << name << " cp437 " << c.cp437 << ": " << file;
    // Either form reads back to the same cells.
    ZAP(t.st);
    read_block_as(c.kind, name, {1, 1, 64, 256, true});
    EXPECT_EQ(show(1, 1), "T:" + kMuller) << name << " cp437 " << c.cp437;
    EXPECT_EQ(show(2, 1), "T:" + kPound) << name << " cp437 " << c.cp437;
  }
}

TEST_F(ExchangeCharactersTest, Utf8FilesAreDecodedAndOthersReadAsCodePage437) {
  struct Case {
    const char* what;
    std::string line;  // one mail-merge record
    std::string a1;
    std::string b1;
    int64_t missing;
  } cases[] = {
      {"UTF-8 with letters the code page has", "\"M\xc3\xbcller\",caf\xc3\xa9", kMuller, "caf\x82",
       0},
      {"UTF-8 with a letter it lacks",
       "\xe2\x82\xac"
       "5,\xc3\x9f",
       "?5", "\xe1", 1},
      // The byte order mark a UTF-8 file may begin with is no part of the
      // first field.
      {"UTF-8 with a byte order mark", "\xef\xbb\xbfName,\xc3\xbc", "Name", "\x81", 0},
      {"code page 437 bytes", kMuller + ",\x82", kMuller, "\x82", 0},
      // Not UTF-8 as a whole: every byte read as it is, the valid
      // sequence too.
      {"malformed UTF-8", "\xc3\xbc,\xc3(", "\xc3\xbc", "\xc3(", 0},
      {"an overlong form", "\xc0\xaf,x", "\xc0\xaf", "x", 0},
      {"a sequence cut at the line end", "x,\xe2\x82", "x", "\xe2\x82", 0},
  };
  for (const Case& c : cases) {
    ZAP(t.st);
    t.write_file("T.WS", c.line + "\r\n");
    LoadCounts counts;
    load_block(t.st, ExchangeKind::mailmerge, "T.WS", {1, 1, 64, 256, true}, &counts);
    t.st.files.close(t.st.data_file);
    EXPECT_EQ(show(1, 1), "T:" + c.a1) << c.what;
    EXPECT_EQ(show(2, 1), "T:" + c.b1) << c.what;
    EXPECT_EQ(counts.missing_chars, c.missing) << c.what;
  }
  // A DIF file is told apart the same way, over the whole file.
  t.write_file("T.DIF", crlf({"DATA", "0,0", "\"\"", "-1,0", "BOT", "1,0", "\"\xe2\x82\xac\"",
                              "-1,0", "BOT", "1,0", "\"\xc3\xbc\""}));
  ZAP(t.st);
  LoadCounts counts;
  load_block(t.st, ExchangeKind::dif, "T.DIF", {1, 1, 64, 256, true}, &counts);
  t.st.files.close(t.st.data_file);
  EXPECT_EQ(show(1, 1), "T:?");
  EXPECT_EQ(show(1, 2), "T:\x81");
  EXPECT_EQ(counts.missing_chars, 1);
}

TEST_F(ExchangeCharactersTest, LoadSaysWhatItCutAndCouldNotReadAndWaits) {
  std::string long_text = "\xe2\x82\xac";
  while (long_text.size() < 252) long_text += 'x';
  t.write_file("T.WS", crlf({"\"" + long_text + "\",\"" + long_text + "\",ok\xe2\x82\xac"}));
  t.type(kClear).type("A1").type(kEnter).type(kEnter);
  EXPECT_FALSE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "2 texts were longer than a cell holds and were cut. Press ENTER.");
  const std::string cut = "?" + std::string(197, 'x');
  EXPECT_EQ(show(1, 1), "T:" + cut);
  EXPECT_EQ(show(2, 1), "T:" + cut);
  EXPECT_EQ(show(3, 1), "T:ok?");
  // Other keys keep each message; Enter goes on to the next and to the end
  // of Load. (The load polls for Esc once a record, taking a key typed
  // ahead: "y" here.)
  ZAP(t.st);
  t.st.sheet_file.clear();
  t.type(kClear).type("A1").type(kEnter).type(kEnter).type("y").type("x").type(kEnter);
  EXPECT_FALSE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "3 characters that code page 437 lacks were read as \"?\". Press ENTER.");
  t.type(kClear).type("A1").type(kEnter).type(kEnter).type("y").type(kEnter).type(kEnter);
  EXPECT_TRUE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.st.sheet_file, "T.WS");
  // One of each has its own wording.
  t.write_file("T.WS", crlf({"\"" + long_text + "\""}));
  t.type(kClear).type("A1").type(kEnter).type(kEnter).type("y");
  EXPECT_FALSE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "1 text was longer than a cell holds and was cut. Press ENTER.");
  t.type(kClear).type("A1").type(kEnter).type(kEnter).type("y").type(kEnter);
  EXPECT_FALSE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "1 character that code page 437 lacks was read as \"?\". Press ENTER.");
}

}  // namespace
}  // namespace mox::test
