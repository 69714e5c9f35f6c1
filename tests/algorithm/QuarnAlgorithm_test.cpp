/*
 * Checks how algorithm objects are destroyed, how job features override the device parameters, and
 * what the base classes answer when nothing is overridden. The tests observe this through
 * destructor counts, the host's logs and the debug output. The buffer pool and the host pointer
 * are static in LM_Phapi, so they outlive the objects of a single test.
 */
#include "algorithm/QuarnAlgorithm.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "sim/SimProgrammer.h"
#include "tests/TestAlg.h"

namespace {

// Fields not set here are zero. The three voltages differ, so the supply log shows which field fed
// which supply.
DEVPARMS MakeParms() {
  DEVPARMS p{};
  p.manufacturer_id = 0x2C;
  p.device_id = 0xDC;
  p.voltage_vcc = 330;
  p.voltage_vpp = 800;
  p.voltage_vih = 300;
  p.sector_count = 4096;
  return p;
}

class PlainFlashAlg : public FlashAlg {
 public:
  using FlashAlg::FlashAlg;
};

}  // namespace

TEST(AlgorithmDestruct, PoolObjectIsDestroyedInPlaceAndItsBlockReleased) {
  TestAlgLog log;
  LM_Phapi::AlignedBufGet(16);  // an older block stays
  TestAlg* a = TestAlg::InPool(&log);
  // An exact count, so the pool has to be empty when the test begins. After the destruct only the
  // 16-byte block may remain.
  ASSERT_EQ(LM_Phapi::PoolLiveBlocks(), 2u);
  QuarnAlgorithm::AlgorithmDestruct(a->QuarnView());
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 1u);
  EXPECT_NE(sim::os::debug_output().find("QuarnAlg Destruct: manual delete from LM_Phapi buffer\n"),
            std::string::npos);
  LM_Phapi::AlignedBufFree(nullptr);
}

TEST(AlgorithmDestruct, HeapObjectIsDeletedAndOtherTypesAreLeftAlone) {
  TestAlgLog log;
  // The check below wants the pool message to be absent, so text left by an earlier test must go
  // first.
  sim::os::clear_debug_output();
  auto* heap = new TestAlg(&log);  // type 5 without the pool bit
  QuarnAlgorithm::AlgorithmDestruct(heap->QuarnView());
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(sim::os::debug_output().find("manual delete"), std::string::npos);

  auto* t6 = new TestAlg(&log, 6);
  QuarnAlgorithm::AlgorithmDestruct(t6->QuarnView());
  EXPECT_EQ(log.destroyed, 2);

  // This object is on the stack, so deleting it would be an error; the count must stay at 2. It is
  // declared after log because its own destructor still writes there at the end of the scope.
  TestAlg unknown(&log, 7);
  QuarnAlgorithm::AlgorithmDestruct(unknown.QuarnView());
  QuarnAlgorithm::AlgorithmDestruct(nullptr);
  EXPECT_EQ(log.destroyed, 2);
}

TEST(AlgorithmInterfaces, QuarnInitializeAndSupplies) {
  sim::SimProgrammer prog;
  DEVPARMS parms = MakeParms();
  PlainFlashAlg alg(&parms, nullptr, nullptr);
  EXPECT_EQ(alg.AlgoTypeGet(), AlgorithmTypes::ALGO_TYPE_FLASH);
  EXPECT_EQ(alg.APITypeGet(), PROG_API_FLASH);
  EXPECT_NE(sim::os::debug_output().find("QuarnAlgorithm Constructed\n"), std::string::npos);
  alg.ProgApiPtrSet(&prog.host);
  EXPECT_EQ(LM_Phapi::m_flashapi_p, &prog.host);
  EXPECT_EQ(alg.GetNumSectors(), 4096u);
  // The qualified name bypasses virtual dispatch; a plain PowerUp() on this type reaches the
  // FlashAlg default, which raises error 33.
  alg.QuarnAlgorithm::PowerUp();
  alg.QuarnAlgorithm::PowerDown();
  using S = std::pair<std::string, uint32_t>;
  // One list holds both calls, so it also fixes the order: VCC, VPP, VIH when switching on, and
  // the same order with 0 when switching off.
  EXPECT_EQ(prog.host.supplies,
            (std::vector<S>{{"VCC", 330}, {"VPP", 800}, {"VIH", 300}, {"VCC", 0}, {"VPP", 0}, {"VIH", 0}}));
}

TEST(AlgorithmInterfaces, FlashAlgInitializeOverridesFromFeatures) {
  sim::SimProgrammer prog;
  DEVPARMS parms = MakeParms();
  PlainFlashAlg alg(&parms, nullptr, nullptr);
  alg.ProgApiPtrSet(&prog.host);
  alg.Initialize();
  EXPECT_EQ(prog.host.event_log, std::vector<std::string>{"FlashAlg:Initialize()"});
  EXPECT_NE(sim::os::debug_output().find("QuarnAlgorithm Initialized\n"), std::string::npos);

  prog.host.event_log.clear();
  // Wider than the 16 bits that are kept: 0x1ABCD arrives as 0xABCD. The overrides are written
  // through the pointer given to the constructor, so they show up in parms itself.
  prog.host.features["SFSPCFY: device_id"] = 0x1ABCD;
  prog.host.features["SFSPCFY: reserved4"] = 0x12345678;
  prog.host.features["SFSPCFY: voltage_vih_prog"] = 275;
  alg.Initialize();
  EXPECT_EQ(parms.device_id, 0xABCD);
  EXPECT_EQ(parms.reserved4, 0x12345678u);
  EXPECT_EQ(parms.voltage_vih_prog, 275);
  // No feature names this field, so it keeps the value from MakeParms.
  EXPECT_EQ(parms.manufacturer_id, 0x2C);
  EXPECT_EQ(
      prog.host.event_log,
      (std::vector<std::string>{"FlashAlg:Initialize()", "FlashAlg:Initialize(), some SFSPCFY value found"}));
}

TEST(AlgorithmInterfaces, DefaultsReportNotSupportedWithTheirLines) {
  sim::SimProgrammer prog;
  TestAlgLog log;
  TestAlg alg(&log);
  // Through the base reference the calls without arguments reach FlashAlg, while virtual dispatch
  // still takes PowerDown and ProtectBlock to FlashAlg64.
  FlashAlg& fa = alg;
  PlainFlashAlg plain(nullptr, nullptr, nullptr);
  plain.ProgApiPtrSet(&prog.host);
  alg.ProgApiPtrSet(&prog.host);
  ImagePageInfo info{};
  // Each default reports "not supported" from its own header, at its own
  // line.
  struct Case {
    std::function<void()> call;
    const char* file;
  };
  const Case cases[] = {
      {[&] { plain.PowerUp(); }, "FlashAlg.h"},
      {[&] { plain.Erase(); }, "FlashAlg.h"},
      {[&] { plain.Op3(nullptr, 0); }, "FlashAlg.h"},
      {[&] { fa.Program(); }, "FlashAlg.h"},
      {[&] { fa.Read(); }, "FlashAlg.h"},
      {[&] { fa.PowerDown(); }, "FlashAlg64.h"},
      {[&] { fa.ProtectBlock(1); }, "FlashAlg64.h"},
      {[&] { alg.Program(info); }, "FlashAlg64.h"},
      {[&] { alg.ReadSecProt(); }, "FlashAlg64.h"},
  };
  std::set<std::pair<std::string, int>> places;
  for (const Case& c : cases) {
    try {
      c.call();
      // Reached only when the call returned without raising.
      ADD_FAILURE() << c.file;
    } catch (const sim::HostException& e) {
      EXPECT_EQ(e.code, 33u);
      EXPECT_EQ(e.file, c.file);
      EXPECT_GT(e.line, 0);
      // insert reports false for a pair already in the set, so two calls ending in the same
      // default would fail here.
      EXPECT_TRUE(places.insert({e.file, e.line}).second) << e.file << ":" << e.line;
      EXPECT_EQ(e.msg, "");
    }
  }
  // Without a host the default only writes the error and returns its value.
  LM_Phapi::m_flashapi_p = nullptr;
  EXPECT_EQ(plain.BlankCheck(), 2);
  EXPECT_EQ(plain.IDCheck(), 0);
}

TEST(AlgorithmInterfaces, IsSupportedAnswersPagingOnlyAndClearsOut) {
  TestAlgLog log;
  TestAlg alg(&log);
  // Starts non-null so that the clearing can be seen; it is set again before the second query for
  // the same reason.
  void* out = &log;
  EXPECT_TRUE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_PAGING, &out));
  EXPECT_EQ(out, nullptr);
  out = &log;
  EXPECT_FALSE(alg.IsSupported(AlgorithmTypes::ALGO_TYPE_FLASH == 2 ? AlgorithmTypes::ALG_SUPPORT_QUERY_E(1)
                                                                    : AlgorithmTypes::ALG_SUPPORT_TACHYNE,
                               &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(alg.IsSupported(AlgorithmTypes::ALG_SUPPORT_TACHYNE, nullptr));
}
