// The constants of the state block agree with the modules that read them.
#include <gtest/gtest.h>

#include "harness/test_system.h"
#include "store/encode.h"

namespace mox::test {
namespace {

// The whole-worksheet range the file program loads into is two reference
// items of the encoder joined by ":", and decodes to A1:IU32767. (Its end
// row has five digits, so no typed name encodes to it.)
TEST(Constants, WholeRangeIsMadeOfTheEncodersItems) {
  TestSystem t;
  t.prepare();
  State& st = t.st;
  EXPECT_EQ(st.whole_range, ref_item(1, 1) + ":" + ref_item(255, 32767));
  st.work_text = "A1:IU9999";
  ENCODE(st);
  EXPECT_EQ(st.work_text.substr(0, 5), st.whole_range.substr(0, 5));
  EXPECT_EQ(st.work_text.substr(5, 2), st.whole_range.substr(5, 2));
  st.work_text = st.whole_range;
  DECODE(st);
  EXPECT_EQ(st.work_text, "A1:IU32767");
}

}  // namespace
}  // namespace mox::test
