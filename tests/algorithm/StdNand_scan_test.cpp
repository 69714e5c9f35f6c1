// The bad-block scan over the mark's shapes: one or two mark pages, the
// device's own mark and special mark tables of every compare code, a mark
// on each chip, inverted marks, the special flag with an inactive socket,
// a 16-bit device, and a chip that stays busy during the scan.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "tests/algorithm/StdNandFixture.h"
#include "tests/algorithm/TestScheme.h"

namespace {

// This build's device with the case's mark-page and mark flags, on an 8- or
// a 16-bit bus (16-bit: 1024 data words and 32 spare words per page).
DEVPARMS g_parms;
StdNandParamsPins g_params;
QuarnAlgorithm* CreateCaseDevice() {
  StdNand* a = StdNand::CreateObj(&g_parms, _pins, _sects, &g_params, 0, 0, 0, 0, 0, false);
  return a != nullptr ? a->QuarnView() : nullptr;
}
void SetCaseDevice(bool wide, uint32_t reserved4) {
  g_parms = _parms;
  g_parms.reserved4 = reserved4;
  g_params = alg_params;
  if (wide) {
    g_parms.data_width = 16;
    g_params.page_size = kPageDataBytes / 2;
    g_params.spare_size = kSpareBytes / 2;
  }
  LmAlgSetCreator(CreateCaseDevice);
}

struct Mark {
  uint32_t page;
  uint32_t spareByte;  // byte of the spare area as the device stores it (16-bit word k:
                       // byte 2k its low byte, 2k + 1 its high byte)
  uint8_t value;
};

struct ScanCase {
  const char* name;
  bool wide;                    // 16-bit device
  uint32_t reserved4;           // device flags: mark pages, inverted marks
  std::vector<uint16_t> table;  // special mark table (empty: the device's own mark)
  bool flag;                    // "Bad Block Flag Type" with "Special BB flag" 0x5A
  std::vector<Mark> marks;      // written on block 10 + d of every DUT d
  bool bad;                     // those blocks are bad
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class Scan : public StdNandTest, public ::testing::WithParamInterface<ScanCase> {};

// DUT 3 (socket 1) is out of the job: its marks never count, and no block is
// bad on it.  The other three chips carry the case's mark on block 10 + d;
// every other block is erased.
TEST_P(Scan, FindsExactlyTheMarkedBlocks) {
  const ScanCase& c = GetParam();
  UseTestScheme(host.features);
  TestScheme().special = c.table;
  SetCaseDevice(c.wide, c.reserved4);
  if (c.flag) {
    host.features["Bad Block Flag Type"] = 1;
    host.features["Special BB flag"] = 0x5A;
  }
  if (c.wide) {
    sim::NandGeometry g;
    g.bus_width = 16;
    for (int d = 0; d < 4; ++d) {
      prog.chips[d] = std::make_unique<sim::SimNand>(g);
      fpga.attach_chip(d, prog.chips[d].get());
    }
  }
  for (int d = 0; d < 4; ++d)
    for (const Mark& m : c.marks) chip(d).mark_bad(10 + uint32_t(d), m.page, m.spareByte, m.value);
  host.set_active_duts(0x7);
  LoadAndInit();
  alg->PowerUp();
  EXPECT_TRUE(host.failures.empty()) << host.failures.size();
  const uint8_t* map = alg->PowerUpMap();
  for (uint32_t b = 0; b < 4096; ++b) {
    uint8_t want = 0;
    if (b >= 10 && b < 13 && c.bad) want = uint8_t(1u << (b - 10));
    ASSERT_EQ(map[b], want) << "block " << b;
  }
  for (int d = 0; d < 4; ++d) EXPECT_EQ(chip(d).stats.addressing_faults, 0u);
  EXPECT_TRUE(host.bb_scan_done);
}

constexpr uint32_t kPage0 = 0x40;  // this device: the mark on page 0 only
constexpr uint32_t kPages01 = 0;   // no mark-page bit: pages 0 and 1
constexpr uint32_t kInverted = 0x80;
const std::vector<uint16_t> kLowAnd = {SPECIAL_BBMARK_LOW_AND, 0, 0, 0, 0, SPECIAL_BBMARK_LOW_AND,
                                       SPECIAL_BBMARK_END};
const std::vector<uint16_t> kLowOr = {SPECIAL_BBMARK_LOW_OR, 0, 0, 0, 0, SPECIAL_BBMARK_LOW_OR,
                                      SPECIAL_BBMARK_END};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Marks, Scan,
    ::testing::Values(
        ScanCase{"OwnMarkOnPage0", false, kPage0, {}, false, {{0, 0, 0x00}}, true},
        ScanCase{"OwnMarkOnPage1IsNotLookedAt", false, kPage0, {}, false, {{1, 0, 0x00}}, false},
        ScanCase{"TwoMarkPagesMarkOnPage0", false, kPages01, {}, false, {{0, 0, 0x00}}, true},
        ScanCase{"TwoMarkPagesMarkOnPage1", false, kPages01, {}, false, {{1, 0, 0x00}}, true},
        ScanCase{"MarkPagesFirstAndLast", false, kPage0 | 0x10, {}, false, {{63, 0, 0x12}}, true},
        ScanCase{"OwnMarkNotAtTheMarkByte", false, kPage0, {}, false, {{0, 1, 0x00}}, false},
        ScanCase{"InvertedMarkZeroIsBad", false, kPage0 | kInverted, {}, false, {{0, 0, 0x00}}, true},
        ScanCase{"InvertedMarkOtherValuesGood", false, kPage0 | kInverted, {}, false, {{0, 0, 0x12}}, false},
        ScanCase{"LowAndBothUnits", false, kPage0, kLowAnd, false, {{0, 0, 0x00}, {0, 5, 0x7F}}, true},
        ScanCase{"LowAndOneUnit", false, kPage0, kLowAnd, false, {{0, 5, 0x00}}, false},
        ScanCase{"LowOrOneUnit", false, kPage0, kLowOr, false, {{0, 5, 0x00}}, true},
        ScanCase{"LowOrOnPage1OfTwo", false, kPages01, kLowOr, false, {{1, 0, 0x00}}, true},
        ScanCase{"FlagEqualIsBad", false, kPage0, kLowOr, true, {{0, 5, 0x5A}}, true},
        ScanCase{"FlagOtherValueIsGood", false, kPage0, kLowOr, true, {{0, 5, 0x00}}, false},
        ScanCase{"WideOwnMarkWord", true, kPage0, {}, false, {{0, 0, 0x00}}, true},
        ScanCase{"WideWordAnd", true, kPage0,
                 {SPECIAL_BBMARK_WORD_AND, 0, SPECIAL_BBMARK_WORD_AND, SPECIAL_BBMARK_END},
                 false, {{0, 1, 0xFE}, {0, 4, 0x00}}, true},
        ScanCase{"WideWordAndOneWord", true, kPage0,
                 {SPECIAL_BBMARK_WORD_AND, 0, SPECIAL_BBMARK_WORD_AND, SPECIAL_BBMARK_END},
                 false, {{0, 4, 0x00}}, false},
        ScanCase{"WideWordOr", true, kPage0,
                 {SPECIAL_BBMARK_WORD_OR, 0, SPECIAL_BBMARK_WORD_OR, SPECIAL_BBMARK_END},
                 false, {{0, 5, 0x00}}, true},
        ScanCase{"WideHighAnd", true, kPage0,
                 {SPECIAL_BBMARK_HIGH_AND, SPECIAL_BBMARK_HIGH_AND, SPECIAL_BBMARK_END},
                 false, {{0, 1, 0x00}, {0, 3, 0x00}}, true},
        ScanCase{"WideHighAndLowBytesOnly", true, kPage0,
                 {SPECIAL_BBMARK_HIGH_AND, SPECIAL_BBMARK_HIGH_AND, SPECIAL_BBMARK_END},
                 false, {{0, 0, 0x00}, {0, 2, 0x00}}, false},
        ScanCase{"WideHighOr", true, kPage0,
                 {SPECIAL_BBMARK_HIGH_OR, 0, SPECIAL_BBMARK_HIGH_OR, SPECIAL_BBMARK_END},
                 false, {{0, 5, 0x00}}, true},
        ScanCase{"WideLowAnd", true, kPage0,
                 {SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_END},
                 false, {{0, 0, 0x00}, {0, 2, 0x00}}, true},
        ScanCase{"WideLowAndHighBytesOnly", true, kPage0,
                 {SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_LOW_AND, SPECIAL_BBMARK_END},
                 false, {{0, 1, 0x00}, {0, 3, 0x00}}, false}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });
// clang-format on

// A chip that stays busy while its marks are read: the host hears of it;
// when the host stops there, the scan fails and power-up reports it.
class BusyScan : public StdNandTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BusyScan, IsReportedAndAStopFailsTheScan) {
  const bool stop = GetParam();
  UseTestScheme(host.features);
  host.features["forcely close safety ID check"] = 1;
  sim::SimNand& busy = chip(2);
  TestScheme().on_scan_start = [&busy] { busy.stuck_busy = true; };
  chip(0).mark_bad(700);
  // Stopping, the host takes the socket out as well: only the scan's own
  // result can fail the power-up then.
  if (stop)
    host.fail_policy = [this](const sim::SocketFailure& f) {
      host.set_active_duts(uint8_t(host.active_dut_mask() & ~f.mask));
      return false;
    };
  LoadAndInit();
  const auto e = ErrorOf([&] { alg->PowerUp(); });
  ASSERT_FALSE(host.failures.empty());
  EXPECT_EQ(host.failures[0].op, AlgorithmTypes::DEV_OP_ACCESS);
  EXPECT_EQ(host.failures[0].mask, 0x4);
  EXPECT_TRUE(host.bb_scan_done);
  if (stop) {
    EXPECT_EQ(e.code, 553u);
    return;
  }
  EXPECT_EQ(e.code, 0u) << e.msg;
  EXPECT_EQ(host.active_dut_mask(), 0xB);
  EXPECT_EQ(alg->PowerUpMap()[700], 0x1);
  EXPECT_EQ(alg->PowerUpMap()[701], 0x0);
}

INSTANTIATE_TEST_SUITE_P(Host, BusyScan, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? "Stops" : "GoesOn";
                         });

}  // namespace
