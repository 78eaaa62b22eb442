// The exchange forms reached the way a user reaches them: MOXTAB4 started
// for Save or Load, the file named in its dialogue, the block answered,
// and the worksheet program started again afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixture.h"

namespace mox::test {
namespace {

// Runs whole Save and Load commands from queued keys, then compares the bytes on disk and the
// cells that come back. The keys have to be typed first: run_command only puts the command letter
// in key_code and starts MOXTAB4, which takes its answers from that queue. Both directions share
// the one worksheet in t.st, so a load meets whatever the save left there unless ZAP comes
// between.
class ExchangeScenarioTest : public ExchangeTest {
 protected:
  void run_command(char letter) {
    t.st.key_code = letter;
    t.run("MOXTAB4");
  }
};

TEST_F(ExchangeScenarioTest, SaveAsDifThenLoadItElsewhereByColumns) {
  put_number(1, 1, "1.5");
  put_text(2, 1, "two");
  put_formula(1, 2, "A1*2", num("3"));
  t.type("T.DIF").type(kEnter).type(kEnter).type(kEnter);
  run_command('S');
  ASSERT_FALSE(t.started().empty());
  EXPECT_EQ(t.started().back(), "MOXTAB2");
  EXPECT_EQ(t.st.sheet_file, "T.DIF");
  EXPECT_EQ(t.read_file("T.DIF"),
            crlf({"TABLE", "0,1", "\"\"", "VECTORS", "0,2", "\"\"",  "TUPLES", "0,2", "\"\"",
                  "DATA",  "0,0", "\"\"", "-1,0",    "BOT", "0,1.5", "V",      "1,0", "\"two\"",
                  "-1,0",  "BOT", "0,3",  "V",       "1,0", "\"\"",  "-1,0",   "EOD"}));

  // Saved by rows, the records are 1.5, two and then 3, empty. Read by columns from D5, each
  // record runs downwards: D5 and D6, then E5 and E6. A2 lies outside that block and keeps its
  // formula.
  t.type("T.DIF").type(kEnter).type(kClear).type("D5").type(kEnter).type("C");
  run_command('L');
  EXPECT_EQ(t.started().back(), "MOXTAB2");
  EXPECT_EQ(show(4, 5), "N:1.5= 1.5");
  EXPECT_EQ(show(4, 6), "T:two");
  EXPECT_EQ(show(5, 5), "N:3= 3");
  EXPECT_EQ(show(5, 6), "");
  EXPECT_EQ(show(1, 2), "F:A1*2= 3");
}

TEST_F(ExchangeScenarioTest, MailMergeSavedAndLoadedBack) {
  put_text(1, 1, "Ann \"A\"");
  put_number(2, 1, "-4");
  put_number(3, 1, "0.5");
  t.type("T.WS").type(kEnter).type(kEnter).type(kEnter);
  run_command('S');
  // A quote inside a text becomes a blank, so the reload cannot bring the quotes back.
  EXPECT_EQ(t.read_file("T.WS"), crlf({"\"Ann  A \",-4,.5"}));
  ZAP(t.st);
  t.type("T.WS").type(kEnter).type(kEnter).type(kEnter);
  run_command('L');
  EXPECT_EQ(show(1, 1), "T:Ann  A ");
  EXPECT_EQ(show(2, 1), "N:-4=-4");
  EXPECT_EQ(show(3, 1), "N:.5= .5");
  EXPECT_EQ(t.st.sheet_file, "T.WS");
}

TEST_F(ExchangeScenarioTest, DatabaseLoadedThroughTheLoadCommand) {
  t.write_file("P.HDR", crlf({"NAME", "3", "N#", "2"}));
  // The explicit lengths keep the zero bytes, at which a plain literal would stop. Rows follow the
  // index, 2 before 1, so DEF precedes ABC.
  t.write_file("P.INX", std::string("XXXX\x02\x00", 6) + std::string("/XXX\x01\x00", 6) +
                            std::string("XXXX\x01\x00", 6));
  t.write_file("P.DTA", "ABC12*DEF 7*");
  t.type("P.HDR").type(kEnter).type(kEnter).type(kEnter);
  run_command('L');
  EXPECT_EQ(show(1, 1), "T:DEF");
  EXPECT_EQ(show(2, 1), "N: 7= 7");
  EXPECT_EQ(show(1, 2), "T:ABC");
  EXPECT_EQ(show(2, 2), "N:12= 12");
  EXPECT_TRUE(t.st.xdb_open.empty());
  EXPECT_EQ(t.st.sheet_file, "P.HDR");
}

}  // namespace
}  // namespace mox::test
