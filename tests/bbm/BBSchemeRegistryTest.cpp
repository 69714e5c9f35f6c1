// Registry: selection by id, messages, aliases, listing and the entry cap.
#include <gtest/gtest.h>

#include <typeinfo>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeTable.h"
#include "sim/SimOS.h"
#include "tests/TestSupport.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::SchemeBench;

namespace {

sim::HostException ConstructError(SchemeBench& b) {
  const sim::HostException e = testsupport::ErrorOf([&] { b.Construct(); });
  if (e.code == 0) ADD_FAILURE() << "Construct did not fail";
  return e;
}

}  // namespace

TEST(BBSchemeRegistry, BaseIdsSelectNoneAndSkip) {
  SchemeBench b;
  b.Build(0);
  EXPECT_EQ(typeid(*b.scheme()), typeid(BBMgr_None));
  EXPECT_TRUE(b.LogHas("Bad blocking scheme = None\n"));
  b.Build(1);
  EXPECT_EQ(typeid(*b.scheme()), typeid(BBMgr_Skip));
  EXPECT_TRUE(b.LogHas("Bad blocking scheme = Skip Bad Blocks\n"));
}

TEST(BBSchemeRegistry, AliasesBuildSkipUnderTheirOwnName) {
  const std::pair<uint32_t, const char*> aliases[] = {{181, "Skip with Atmel BBM Largepage"},
                                                      {278, "Skip With 3 ByteECC"},
                                                      {299, "Skip Bad Blocks with ECC"},
                                                      {315, "Skip BB With Hamming Ecc"},
                                                      {322, "Skip BB With BBT With BCH4 Ecc"}};
  SchemeBench b;
  for (auto& a : aliases) {
    b.host().event_log.clear();
    b.Build(a.first);
    EXPECT_EQ(typeid(*b.scheme()), typeid(BBMgr_Skip)) << a.first;
    ASSERT_FALSE(b.host().event_log.empty());
    EXPECT_EQ(b.host().event_log.front(), std::string("Bad blocking scheme = ") + a.second);
  }
}

TEST(BBSchemeRegistry, ConstructErrors) {
  SchemeBench b;
  auto e = ConstructError(b);  // no feature at all
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Missing parameter: Bad block handling type");

  b.SetFeature("Bad block handling type", 2);
  e = ConstructError(b);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "Unsupported Bad block handling type ID=0x 2");

  b.SetFeature("Bad block handling type", 0x1AB);
  EXPECT_EQ(ConstructError(b).msg, "Unsupported Bad block handling type ID=0x1AB");

  // A parameter name of the device definition; a very long one is cut, not
  // written past the message buffers.
  b.SetFeature("BBM type", 1);
  char name[] = "BBM type";
  BadBlockMgr* s = BadBlockMgr::Construct(&b.params(), name);
  EXPECT_EQ(typeid(*s), typeid(BBMgr_Skip));
  s->DeleteObj();
  std::string longName(300, 'x');
  try {
    BadBlockMgr::Construct(&b.params(), &longName[0]);
    ADD_FAILURE();
  } catch (const sim::HostException& ex) {
    EXPECT_EQ(ex.msg.rfind("Missing parameter: xxx", 0), 0u);
  }
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

TEST(BBSchemeRegistry, CompositeServices) {
  SchemeBench b;
  BadBlockMgr::QUERY_FP q = reinterpret_cast<BadBlockMgr::QUERY_FP>(1);
  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(2, &q));
  EXPECT_EQ(q, nullptr);
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(315, &q));
  const char* name = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
  EXPECT_STREQ(name, "Skip BB With Hamming Ecc");
  BadBlockMgr* obj = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(q, &b.params(), &obj));
  EXPECT_EQ(typeid(*obj), typeid(BBMgr_Skip));
  obj->DeleteObj();
  void* out = reinterpret_cast<void*>(7);
  EXPECT_FALSE(q(BadBlockMgr::BB_SUPPORT_QUERY_E(4), &out));
  EXPECT_EQ(out, reinterpret_cast<void*>(7));
}

// Every registered scheme has a row of the table, under the row's name.
// Schemes that tests register for themselves use ids from 9000 up.
TEST(BBSchemeRegistry, RegisteredEntriesMatchTheTable) {
  for (int i = 0; i < BadBlockMgr::RegisteredCount(); ++i) {
    void* id = nullptr;
    const char* name = nullptr;
    auto q = BadBlockMgr::RegisteredEntry(i);
    ASSERT_TRUE(q(BadBlockMgr::BBQ_UNIQUE_ID, &id));
    ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
    if (reinterpret_cast<uintptr_t>(id) >= 9000) continue;
    const int row = BBSchemeTableIndex(uint32_t(reinterpret_cast<uintptr_t>(id)));
    ASSERT_GE(row, 0) << name;
    EXPECT_STREQ(BBSchemeTable[row].name, name);
  }
  for (int i = 0; i < BB_SCHEME_TABLE_ROWS; ++i)
    EXPECT_EQ(BBSchemeTableIndex(BBSchemeTable[i].id), i) << "duplicate id " << BBSchemeTable[i].id;
}

namespace {
// A query that answers an id from the table, for listing and cap tests.
uint32_t g_fake_ids[256];
template <int N>
bool FakeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BadBlockMgr::BBQ_NAME:
      *out = const_cast<char*>("Fake");
      return true;
    case BadBlockMgr::BBQ_UNIQUE_ID:
      *out = reinterpret_cast<void*>(uintptr_t(g_fake_ids[N]));
      return true;
    case BadBlockMgr::BBQ_FILE_NAME:
      *out = const_cast<char*>("Fake.cpp");
      return true;
    case BadBlockMgr::BBQ_CONSTRUCTOR:
      *out = reinterpret_cast<void*>(&SchemeConstruct<BBMgr_Skip>);
      return true;
  }
  return false;
}
bool NoCtorQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  if (q == BadBlockMgr::BBQ_CONSTRUCTOR) return false;
  if (q == BadBlockMgr::BBQ_UNIQUE_ID) {
    *out = reinterpret_cast<void*>(uintptr_t(9500));
    return true;
  }
  *out = const_cast<char*>("NoCtor");
  return true;
}
}  // namespace

TEST(BBSchemeRegistry, ListingFollowsTheTableOrder) {
  SchemeBench b;
  // Ids registered after the base files but listed before some of them.
  g_fake_ids[0] = 53;  // row 3, after 0 and 1 and before 181
  ASSERT_GT(BadBlockMgr::AddBBScheme(&FakeQuery<0>), 0);
  ASSERT_GT(BadBlockMgr::AddBBScheme(&NoCtorQuery), 0);
  sim::os::clear_debug_output();
  const int n = BadBlockMgr::GetAllBBSchemes();
  EXPECT_EQ(n, BadBlockMgr::RegisteredCount());
  const std::string out = sim::os::debug_output();
  EXPECT_EQ(out.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
  const std::string none = "    None                          \tID=0x 0  FileName=BBMgr_None          \n";
  const std::string skip = "    Skip Bad Blocks               \tID=0x 1  FileName=BBMgr_Skip          \n";
  const std::string fake = "    Fake                          \tID=0x35  FileName=Fake.cpp            \n";
  const std::string atmel =
      "    Skip with Atmel BBM Largepage \tID=0xB5  FileName=BBMgr_SkipAtmelLargePage\n";
  const size_t a = out.find(none), c = out.find(skip), d = out.find(fake), e = out.find(atmel);
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(d, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  EXPECT_LT(a, c);
  EXPECT_LT(c, d);
  EXPECT_LT(d, e);
  // The entry without a constructor is listed last, as an error line.
  EXPECT_EQ(out.substr(out.size() - 34), "Error querying BadBlocking Scheme\n");
  // And selecting it fails with the constructor message after announcing it.
  b.SetFeature("Bad block handling type", 9500);
  EXPECT_EQ(ConstructError(b).msg, "Error constructing BadBlocking Scheme");
  EXPECT_TRUE(b.LogHas("Bad blocking scheme = NoCtor"));
  // The entries stay registered: from here on the fake one answers an id of
  // the tests' own, so the table's id 53 is registered once again.
  g_fake_ids[0] = 9501;
}

TEST(BBSchemeRegistry, HoldsAtMost256Entries) {
  SchemeBench b;
  int last = 0;
  while (BadBlockMgr::RegisteredCount() < 255) last = BadBlockMgr::AddBBScheme(&NoCtorQuery);
  EXPECT_EQ(last, 255);
  EXPECT_EQ(BadBlockMgr::AddBBScheme(&NoCtorQuery), 256);
  sim::os::clear_debug_output();
  EXPECT_EQ(BadBlockMgr::AddBBScheme(&NoCtorQuery), -1);
  EXPECT_EQ(sim::os::debug_output(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
  EXPECT_EQ(BadBlockMgr::RegisteredCount(), 256);
  // A full listing comes out whole.
  sim::os::clear_debug_output();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 256);
  const std::string out = sim::os::debug_output();
  size_t lines = 0;
  for (char ch : out) lines += ch == '\n';
  EXPECT_EQ(lines, 257u);
}
