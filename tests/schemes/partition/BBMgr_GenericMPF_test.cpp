#include "schemes/partition/BBMgr_GenericMPF.h"

#include <typeinfo>

#include "bbm/BadBlockMarkTable.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "schemes/partition/BBMgr_XLoader_Skip.h"
#include "tests/schemes/partition/PartitionBench.h"

using partition_bench::Part;
using partition_bench::Raised;

namespace {

class GenericMPF : public partition_bench::PartitionBench {
 protected:
  void TwoPartitions() { Layout({{0, 99, 90}, {100, 4095, 3900}}); }
};

TEST_F(GenericMPF, OnlyTheDataBlocksStayProgrammableWithOneCommit) {
  for (uint32_t id : {116u, 114u, 129u}) {
    SCOPED_TRACE(id);
    if (scheme) scheme->DeleteObj();
    host.disabled[1] = {5, 95};  // the host's own edits are overruled
    host.commits = 0;
    TwoPartitions();
    BuildInit(id);
    std::set<uint32_t> expected = Range(90, 99);
    for (uint32_t b : Range(4000, 4095)) expected.insert(b);
    EXPECT_EQ(host.disabled[1], expected);
    EXPECT_EQ(host.commits, 1);
  }
}

TEST_F(GenericMPF, MapsLikeTheTemplateWithItsOwnFailureLine) {
  TwoPartitions();
  BuildInit(116);
  std::map<uint32_t, uint8_t> bad{{5, 0x1}, {6, 0x1}};
  for (uint32_t b = 10; b < 21; ++b) bad[b] = 0x8;  // eleven on socket 3
  EXPECT_FALSE(PowerUp(bad));
  EXPECT_EQ(Phys(0, 5), 7u);
  EXPECT_EQ(Phys(0, 99), 101u);
  EXPECT_EQ(Phys(3, 10), 21u);
  EXPECT_TRUE(Logged("Not enough blocks in partition 0 on DUT1 \n"));
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].mask, 0x8u);
  EXPECT_EQ(host.failures[0].value, 1u);
}

TEST_F(GenericMPF, FailureLineForTheFirstPartitionOnSocketZero) {
  TwoPartitions();
  BuildInit(114);
  std::map<uint32_t, uint8_t> bad;
  for (uint32_t b = 1; b < 12; ++b) bad[b] = 0x1;
  PowerUp(bad);
  EXPECT_TRUE(Logged("Not enough blocks in partition 0 on DUT4 \n"));
}

TEST_F(GenericMPF, StartAndLengthChecksComeBeforeAnyEdit) {
  struct Case {
    std::vector<Part> parts;
    const char* msg;
  };
  const Case cases[] = {
      {{{0, 99, 90}, {4000, 4095, 200}}, "Partition Length is invalid value."},
      {{{0, 99, 90}, {0x80000000u, 4095, 10}}, "Partition Start Address is invalid value."},
      {{{0, 99, 90}, {90, 199, 10}}, "Partition 2 overlaps or precedes partition 1 (start 90, end before 99)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    if (scheme) scheme->DeleteObj();
    Layout(c.parts);
    const sim::HostException e = Raised([&] { BuildInit(116); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.msg, c.msg);
    EXPECT_TRUE(host.pending[1].empty());
    EXPECT_EQ(host.commits, 0);
  }
}

TEST_F(GenericMPF, AnnouncesItsBuild) {
  TwoPartitions();
  BuildInit(116);
  bool found = false;
  for (const auto& l : host.event_log)
    found = found || l.rfind("Generic Multiple Partition was built on ", 0) == 0;
  EXPECT_TRUE(found);
}

TEST_F(GenericMPF, FixedMarkTableForSmallPagesOnly) {
  struct Case {
    uint32_t pageWords, spareWords;
    uint8_t width;
    bool has;
    uint16_t mark;
  };
  for (const Case& c : {Case{2048, 64, 8, false, SPECIAL_BBMARK_LOW_AND},
                        Case{512, 16, 8, true, SPECIAL_BBMARK_LOW_AND},
                        Case{256, 8, 16, true, SPECIAL_BBMARK_WORD_AND}}) {
    SCOPED_TRACE(c.pageWords);
    if (scheme) scheme->DeleteObj();
    TwoPartitions();
    Geometry(4096, c.pageWords, c.spareWords, c.width);
    BuildInit(116);
    EXPECT_EQ(scheme->HasSpecialBBmark(), c.has);
    const uint16_t* t = scheme->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    const uint16_t expected[] = {c.mark, 0, 0, 0, 0, c.mark, SPECIAL_BBMARK_END};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(t[i], expected[i]) << i;
  }
}

TEST_F(GenericMPF, NfcHandsOutItsOwnTableAndAsksForZeroFill) {
  struct Case {
    uint8_t width;
    std::map<uint32_t, uint16_t> marks;
    uint32_t end;
  };
  for (const Case& c : {Case{8, {{0, SPECIAL_BBMARK_LOW_AND}, {53, SPECIAL_BBMARK_LOW_AND}}, 54},
                        Case{16, {{0, SPECIAL_BBMARK_WORD_AND}, {5, SPECIAL_BBMARK_WORD_AND}}, 6}}) {
    SCOPED_TRACE(int(c.width));
    if (scheme) scheme->DeleteObj();
    TwoPartitions();
    Geometry(4096, c.width == 8 ? 2048 : 1024, c.width == 8 ? 64 : 32, c.width);
    BuildInit(129);
    EXPECT_TRUE(scheme->HasSpecialBBmark());
    EXPECT_TRUE(scheme->FillBadBlocksWithZeros());
    const uint16_t* t = scheme->GetSpecialBBmark();
    for (uint32_t i = 0; i < c.end; ++i) {
      const auto m = c.marks.find(i);
      EXPECT_EQ(t[i], m == c.marks.end() ? uint16_t(SPECIAL_BBMARK_NONE) : m->second) << i;
    }
    EXPECT_EQ(t[c.end], SPECIAL_BBMARK_END);
  }
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.live_allocations(), 0u);
}

TEST_F(GenericMPF, NfcRefusesOtherWidthsAtConstruction) {
  TwoPartitions();
  Geometry(4096, 512, 16, 32);
  const sim::HostException e = Raised([&] { Build(129); });
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.msg, "device data width specified niether 16 nor 8!?");
  scheme = nullptr;
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 0u);
}

}  // namespace
