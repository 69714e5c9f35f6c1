// The skip schemes with vendor pages as registry entries: each id builds its
// class under its name and source file, with its debug lines.
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "schemes/skip/BBMgr_Ship_With_Segger_Emfile.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"
#include "schemes/skip/BBMgr_Skip_Partition_Table.h"
#include "schemes/skip/BBMgr_Skip_Wenyx.h"
#include "schemes/skip/BBMgr_Talvorine2.h"
#include "schemes/skip/BBMgr_Talvorine2_1_27.h"
#include "sim/SimOS.h"
#include "tests/bbm/SchemeBench.h"

using bbmtest::SchemeBench;

namespace {

// The source file the registry lists for id.
std::string FileOf(uint32_t id) {
  for (int i = 0; i < BadBlockMgr::RegisteredCount(); ++i) {
    BadBlockMgr::QUERY_FP q = BadBlockMgr::RegisteredEntry(i);
    void* v = nullptr;
    if (!q(BadBlockMgr::BBQ_UNIQUE_ID, &v) || uint32_t(reinterpret_cast<uintptr_t>(v)) != id) continue;
    q(BadBlockMgr::BBQ_FILE_NAME, &v);
    return static_cast<const char*>(v);
  }
  return "";
}

TEST(SkipVendorRegistry, EachIdBuildsItsClassUnderItsNameAndFile) {
  struct Case {
    uint32_t id;
    const char* name;
    const char* file;
    const std::type_info& type;
    const char* construct_line;  // debug output of the constructor
    const char* dtor_line;       // and of the destructor
  };
  const Case cases[] = {
      {51, "Talvorine2", "BBMgr_Talvorine2", typeid(BBMgr_Talvorine2), nullptr, "BBMgr_Skip: dtor\n"},
      {65, "Talvorine2", "BBMgr_Talvorine2_1_27", typeid(BBMgr_Talvorine2_1), nullptr, "BBMgr_Skip: dtor\n"},
      {166, "Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS", typeid(BBMgr_Skip_HCC_EFFS), nullptr,
       "BBMgr_Skip: dtor\n"},
      {183, "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table", typeid(BBMgr_Skip_Partition_Table),
       nullptr, "BBMgr_Skip_Partition_Table: dtor\n"},
      {267, "Skip Wenyx", "BBMgr_Skip_Wenyx", typeid(BBMgr_Skip_Wenyx), nullptr, "BBMgr_Skip: dtor\n"},
      {317, "Skip with Segger Emfile", "BBMgr_Ship_With_Segger_Emfile", typeid(BBMgr_Ship_With_Segger_Emfile),
       "BBMgr_Ship_With_Segger_Emfile: Ctor\n", "BBMgr_Skip: dtor\n"},
  };
  SchemeBench b;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    b.host().event_log.clear();
    sim::os::clear_debug_output();
    b.Construct(c.id);
    ASSERT_NE(b.scheme(), nullptr);
    EXPECT_EQ(b.host().event_log.back(), std::string("Bad blocking scheme = ") + c.name);
    EXPECT_TRUE(typeid(*b.scheme()) == c.type);
    EXPECT_EQ(FileOf(c.id), c.file);
    if (c.construct_line) {
      EXPECT_NE(sim::os::debug_output().find(c.construct_line), std::string::npos);
    }
    b.Destroy();
    EXPECT_NE(sim::os::debug_output().find(c.dtor_line), std::string::npos);
  }
  // Wenyx names its block size in addresses when it starts.
  sim::os::clear_debug_output();
  b.Build(267);
  EXPECT_NE(sim::os::debug_output().find("m_blocksize = 0x20000\n"), std::string::npos);
}

}  // namespace
