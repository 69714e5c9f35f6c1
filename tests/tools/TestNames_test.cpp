// The test list reads as text: a parameterised test shows its case by name,
// never as raw bytes or a pointer.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// "0x" and at least eight hex digits: a pointer printed as a value.
bool LooksLikePointer(const std::string& s) {
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (s[i] != '0' || (s[i + 1] != 'x' && s[i + 1] != 'X')) continue;
    size_t n = 0;
    while (i + 2 + n < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 2 + n]))) ++n;
    if (n >= 8) return true;
  }
  return false;
}

}  // namespace

TEST(TestNames, ParametersPrintReadably) {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  int checked = 0;
  for (int i = 0; i < all.total_test_suite_count(); ++i) {
    const ::testing::TestSuite& suite = *all.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const ::testing::TestInfo& t = *suite.GetTestInfo(j);
      if (t.value_param() == nullptr) continue;
      ++checked;
      const std::string p = t.value_param();
      EXPECT_EQ(p.find("-byte object <"), std::string::npos) << suite.name() << "." << t.name() << ": " << p;
      EXPECT_FALSE(LooksLikePointer(p)) << suite.name() << "." << t.name() << ": " << p;
    }
  }
  EXPECT_GT(checked, 0);
}
