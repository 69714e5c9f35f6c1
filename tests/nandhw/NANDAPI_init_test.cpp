/*
 * Starts the NAND hardware access layer against a simulated FPGA and host, and checks what
 * Initialize accepts, refuses, logs and leaves behind. Most tests follow one path: prepare the
 * simulator through the fixture's fpga and host, create the object in hw, run Initialize inside
 * ErrorOf, then compare the error, the log texts and the object's public members. The order
 * matters, because the version, the job features and the stuck bits take effect during Initialize
 * and so must be set before it. After a refused start the tests clear hw->m_host_p. The register
 * map and bit constants are also compared with the simulator's own definitions.
 */
#include <gtest/gtest.h>

#include "sim/SimOS.h"
#include "tests/nandhw/NandHwFixture.h"

namespace {

using Init_ = NandHw;

// One FPGA version and revision with the outcome expected from Initialize. The three flags
// describe the object after the call, so accelerated and bitErrTable are checked for refused
// versions too.
struct VersionCase {
  uint16_t version;
  uint8_t revision;
  uint32_t error;    // 0 = accepted
  const char* line;  // event-log line of the class (null = none)
  bool accelerated;
  bool bitErrTable;
  // Compared only when error is 0, so its value in a refused row has no effect.
  bool vz;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of VersionCase. The revision is cast to int because a uint8_t would be streamed as a character.
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << std::hex << "0x" << c.version << " rev " << std::dec << int(c.revision);
}

}  // namespace

class VersionClass : public NandHw, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionClass, ClassifiesAndLogs) {
  const VersionCase& c = GetParam();
  // Must come before Initialize, which classifies the FPGA by the version it finds.
  fpga.set_version(c.version, c.revision);
  hw = NANDHardwareAPI::CreateObj();
  auto e = ErrorOf([&] { EXPECT_EQ(hw->Initialize(&host, false), 0); });
  EXPECT_EQ(e.code, c.error);
  // An error carries the name of the source file that raised it; with no error the name is empty.
  EXPECT_EQ(e.file, c.error ? "NANDAPI.cpp" : "");
  // Fatal on purpose, as event_log[0] is read below.
  ASSERT_FALSE(host.event_log.empty());
  char first[80];
  // %X prints no leading zeros, so version 0x0007 appears as 0x7. The longest text, with four hex
  // digits and a three-digit revision, takes 37 bytes with its terminator and fits the buffer.
  std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
  EXPECT_EQ(host.event_log[0], first);
  if (c.line) {
    EXPECT_TRUE(Logged(c.line));
  }
  // The version line always counts as one. A class line or a refusal brings the total to two, but
  // both together do not make three: 0xF110 revision 2 logs its class and is then refused, and the
  // refusal text goes to the debug output instead. 0x0007 has no class line, and its second entry
  // is the refusal text. 0x1234 has neither and stays at one.
  EXPECT_EQ(host.event_log.size(), c.line || c.error ? 2u : 1u);
  EXPECT_EQ(hw->SpeedUpInstalled(), c.accelerated);
  // A zero address stands for an FPGA without the table; in the rows below only 0xF116 and 0xF117
  // have one.
  EXPECT_EQ(hw->m_BitErrTable_p != 0, c.bitErrTable);
  if (c.error == 0) {
    EXPECT_EQ(hw->IsVZSupported(), c.vz);
  } else {
    hw->m_host_p = nullptr;  // leave the hardware alone when destroyed
  }
}

// The rows sit on both sides of the limits: 0x0007 is refused and 0x0008 accepted, and 0xF112 is
// refused at revision 1 and accepted at revision 2. A version that is too old gives 553, an
// obsolete revision of a known accelerated kind gives 32.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionClass,
    ::testing::Values(
        VersionCase{0x0007, 0, 553, nullptr, false, false, false},
        VersionCase{0x0008, 0, 0, "Using standard FPGA (0x8)\n", false, false, false},
        VersionCase{0x0FFF, 0, 0, "Using standard FPGA (0xFFF)\n", false, false, false},
        VersionCase{0xF019, 0, 0, "Using Nandx16 TSOP FPGA (0xF019)\n", false, false, false},
        VersionCase{0x1234, 0, 0, nullptr, false, false, false},
        VersionCase{0xF110, 2, 32, "Using Nand accelerated FPGA (0xF110; revision 2)\n", false, false, false},
        VersionCase{0xF111, 3, 0, "Using Nand accelerated FPGA (0xF111; revision 3)\n", true, false, false},
        VersionCase{0xF116, 0, 0, "Using Nand accelerated FPGA (0xF116; revision 0)\n", true, true, false},
        VersionCase{0xF112, 1, 32, "Using Nand-VZ FPGA (0xF112; revision 1)\n", true, false, false},
        VersionCase{0xF112, 2, 0, "Using Nand-VZ FPGA (0xF112; revision 2)\n", true, false, true},
        VersionCase{0xF117, 0, 0, "Using Nand-VZ FPGA (0xF117; revision 0)\n", true, true, true}));

// The two refusals report in different places: the version text is looked up in the host's event
// log, the revision text in the debug output. One object serves both, so Initialize can be called
// again after it was refused.
TEST_F(NandHw, ErrorTextsOfRefusedVersions) {
  fpga.set_version(0x0007, 0);
  hw = NANDHardwareAPI::CreateObj();
  auto e = ErrorOf([&] { hw->Initialize(&host, false); });
  EXPECT_EQ(e.msg, "wrong FPGA version");
  EXPECT_TRUE(Logged("I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n"));

  // Without this, text from the first refusal would still be in the output searched below.
  sim::os::clear_debug_output();
  fpga.set_version(0xF110, 2);
  e = ErrorOf([&] { hw->Initialize(&host, false); });
  EXPECT_EQ(e.msg, "obsolete FPGA revision 0x2");
  EXPECT_NE(sim::os::debug_output().find("obsolete FPGA revision 0x2\n"), std::string::npos);
  hw->m_host_p = nullptr;
}

// A null host is answered by the return value 1, not by an error. The gang port address still
// being zero and the empty log show that the call ended before the register addresses were set and
// the version was logged.
TEST_F(NandHw, InitializeWithoutHostDoesNothing) {
  hw = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(hw->Initialize(nullptr, false), 1);
  EXPECT_EQ(hw->m_GangSktData_p, 0u);
  EXPECT_TRUE(host.event_log.empty());
}

// The access layer's register map and the simulated FPGA's own decode are
// written apart; each FPGA kind's registers, RAMs and bits must agree.
struct MapCase {
  uint16_t version;
  uint8_t revision;
};

void PrintTo(const MapCase& c, std::ostream* os) {
  *os << std::hex << "0x" << c.version << " rev " << std::dec << int(c.revision);
}

// Runs the comparison once per FPGA kind, since the page RAM addresses depend on the kind.
class RegisterMap : public NandHw, public ::testing::WithParamInterface<MapCase> {};

TEST_P(RegisterMap, AgreesWithTheSimulatedFpga) {
  using F = sim::SimFpga;
  Init(GetParam().version, GetParam().revision);
  // Selects the expected page RAMs. On a page-buffer FPGA the second buffer is the upper half of
  // one RAM; on the others it is a RAM of its own.
  const bool pageBuffer = hw->IsPageBufferFPGA();
  // Pairs the address the access layer uses with the one the simulator decodes. A register added
  // to the layer needs a row here to be covered.
  const struct {
    const char* name;
    bus::addr_t module, fpga;
  } regs[] = {
      {"gang port", hw->m_GangSktData_p, sim::map::FPGA_GANG_PORT},
      {"single port", hw->m_SingleSktData_p, sim::map::FPGA_SINGLE_PORT},
      {"compare data", hw->m_CompareData_p, sim::map::FPGA_CMP_DATA},
      {"NAND control", hw->m_NandCtrl_p, F::NAND_CTRL},
      {"SM control", hw->m_SM_CTRL_REG, F::SM_CTRL},
      {"SM config", hw->m_SM_CONFIG_REG, F::SM_CONFIG},
      {"SM count", hw->m_SM_COUNT_REG, F::SM_COUNT},
      {"SM compare result", hw->m_SM_COMP_Q_REG, F::SM_COMP_Q},
      {"switch mask 1", hw->m_SM_SWITCH_MASK_REG[0], F::SM_SWITCH1},
      {"switch mask 2", hw->m_SM_SWITCH_MASK_REG[1], F::SM_SWITCH2},
      {"switch mask 3", hw->m_SM_SWITCH_MASK_REG[2], F::SM_SWITCH3},
      {"pin switch", hw->m_SM_PIN_SWITCH_REG, F::SM_PIN_SWITCH},
      {"bit-error status", hw->m_SM_BITERR_STATUS_REG, F::SM_BITERR_STATUS},
      {"DUT CE", hw->m_DutCE_p, F::DUT_CE},
      {"busy wait", hw->m_SM_BUSYWAIT_REG, F::SM_BUSYWAIT},
      {"page-buffer start", hw->m_VZ_PAGEBUF_START_REG, F::PAGE_BUF_START},
      {"loader control", hw->m_MS_CTRL_REG, F::MS_CTRL},
      {"loader length 1", hw->m_MS_REG[1], F::MS_LEN1},
      {"loader length 2", hw->m_MS_REG[5], F::MS_LEN2},
      {"loader RAM address", hw->m_MS_BRAM_ADDR_REG, F::MS_BRAM_ADDR},
      {"address RAM", hw->m_SM_AddrRAM_p, F::ADDR_RAM},
      {"page RAM", hw->m_FPGA_BRAM_p, pageBuffer ? F::VZ_PAGE_RAM : F::PAGE_RAM},
      {"second page RAM", hw->m_FPGA_BRAM3_p,
       pageBuffer ? F::VZ_PAGE_RAM + F::VZ_PAGE_RAM_SIZE / 2 : F::PAGE_RAM2},
      {"bit-error table", hw->m_BitErrTable_p, F::BITERR_TABLE},
      {"free-running counter", fpga::FREE_RUN_COUNTER, sim::map::FREE_RUN_COUNTER},
      {"loader window", fpga::LOADER_WINDOW_ADDR, F::LOADER_WINDOW},
  };
  // Not fatal, so one run names every row that disagrees.
  for (const auto& r : regs) EXPECT_EQ(r.module, r.fpga) << r.name;
  // Each DUT has its own drive and read register, numbered consecutively from the register of DUT
  // 0.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(hw->m_DutDrive_p[i], sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + uint32_t(i)));
    EXPECT_EQ(hw->m_DutRead_p[i], sim::map::host_reg(sim::map::REG_DUT_READ0 + uint32_t(i)));
  }
  EXPECT_EQ(hw->m_NandCfg_p, sim::map::host_reg(sim::map::REG_NAND_CFG));
  EXPECT_EQ(hw->m_Mode_p, sim::map::host_reg(sim::map::REG_MODE));
  EXPECT_EQ(hw->m_DutOverride_p, sim::map::host_reg(sim::map::REG_DUT_OVERRIDE));

  // A page written into either buffer lands where the FPGA's decode puts it.
  uint8_t page[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The second argument selects the buffer: false for the first, true for the second. Eight bytes
  // are two whole words, so no padding is involved.
  hw->CopyData2BRAM(page, false, sizeof page);
  hw->CopyData2BRAM(page, true, sizeof page);
  for (int k = 0; k < 8; ++k) {
    // Reads the simulator's RAM directly by byte address, so a wrong byte order within a word
    // would show up as well as a wrong base address.
    EXPECT_EQ(fpga.ram_byte(hw->m_FPGA_BRAM_p + bus::addr_t(k)), page[k]);
    EXPECT_EQ(fpga.ram_byte(hw->m_FPGA_BRAM3_p + bus::addr_t(k)), page[k]);
  }
}

// Both versions have a bit-error table. With one that lacks it, such as 0xF111, the layer's
// address would be zero and that row would fail.
INSTANTIATE_TEST_SUITE_P(Kinds, RegisterMap, ::testing::Values(MapCase{0xF116, 4}, MapCase{0xF117, 2}));

// Compares constants only, so it needs neither the fixture nor an initialized object.
TEST(RegisterBits, AgreeWithTheSimulatedFpga) {
  using F = sim::SimFpga;
  EXPECT_EQ(fpga::NAND_CFG_LEGACY_PINS, F::CFG_LEGACY_PINS);
  EXPECT_EQ(fpga::NAND_CFG_COMPARE_OWN_DRIVE, F::CFG_COMPARE_OWN_DRIVE);
  EXPECT_EQ(fpga::MODE_DUT_CE, F::MODE_DUT_CE);
  EXPECT_EQ(fpga::MS_BUSY, F::MS_BUSY);
  EXPECT_EQ(fpga::MS_ERRORS[0], F::MS_ERR_RANGE);
  EXPECT_EQ(fpga::MS_ERRORS[1], F::MS_ERR_STREAM);
  EXPECT_EQ(fpga::MS_ERRORS[2], F::MS_ERR_2);
  EXPECT_EQ(fpga::MS_CUR_BUF, F::MS_CUR_BUF);
  EXPECT_EQ(fpga::MS_START, F::MS_START);
  EXPECT_EQ(fpga::MS_WRAP, F::MS_WRAP);
  // Compares the distance between the two halves, not their absolute addresses.
  EXPECT_EQ(fpga::VZ_PAGE_RAM2 - fpga::VZ_PAGE_RAM, F::VZ_PAGE_RAM_SIZE / 2);
}

// DUT-specific CE starts at revision 5 on 0xF111. Version 0x0100 with revision 9 shows that a high
// revision alone is not enough.
TEST_F(NandHw, CapabilityAnswers) {
  Init(0xF111, 4);
  EXPECT_FALSE(hw->IsDUTSpecificCESupported());
  Init(0xF111, 5);
  EXPECT_TRUE(hw->IsDUTSpecificCESupported());
  EXPECT_FALSE(hw->IsVZSupported());
  Init(0x0100, 9);
  EXPECT_FALSE(hw->IsDUTSpecificCESupported());
}

TEST_F(NandHw, ObjectLivesInThePool) {
  // Taken as a baseline, so the test does not depend on the pool being empty.
  const uint32_t before = LM_Phapi::PoolLiveBlocks();
  hw = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), before + 1);
  // The new object starts at the pool boundary whose index is the number of blocks live before it;
  // with none live that is boundary 0.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(hw), LM_Phapi::PoolBoundary(int(before)));
  hw->DeleteObj();
  // The fixture's pointer must not keep referring to the deleted object.
  hw = nullptr;
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), before);
}

// A job's error-bit settings and the result of starting with them. A null debug text means the
// debug output is not checked.
struct BudgetCase {
  uint16_t version;
  uint32_t budget;     // ~0 = feature missing
  uint32_t structure;  // ~0 = feature missing
  uint32_t error;
  const char* debug;
};

// The casts to int make a missing feature, ~0, print as -1.
void PrintTo(const BudgetCase& c, std::ostream* os) {
  *os << std::hex << "0x" << c.version << std::dec << " budget " << int(c.budget) << " structure "
      << int(c.structure);
}

class SectorBudget : public NandHw, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(SectorBudget, ReadFromTheJob) {
  const BudgetCase& c = GetParam();
  // A missing feature is left out of the map altogether, which is a different case from a feature
  // with the value 0.
  if (c.budget != ~0u) host.features["Error bits allowed per sector"] = c.budget;
  if (c.structure != ~0u) host.features["sector structure for error bits"] = c.structure;
  // Revision 3 is accepted for 0xF110, so its refusal in the rows below comes from the budget
  // settings and not from an obsolete revision.
  fpga.set_version(c.version, 3);
  sim::os::clear_debug_output();
  hw = NANDHardwareAPI::CreateObj();
  auto e = ErrorOf([&] { hw->Initialize(&host, false); });
  EXPECT_EQ(e.code, c.error);
  if (c.debug) {
    EXPECT_NE(sim::os::debug_output().find(c.debug), std::string::npos);
  }
  // A missing or zero budget turns checking off, so there is no stored value or budget line to
  // look for.
  if (c.error == 0 && c.budget != ~0u && c.budget != 0) {
    EXPECT_EQ(hw->m_ucErrBitsPerSector, c.budget);
    EXPECT_NE(sim::os::debug_output().find("ErrBitsAllowedPerSector = #" + std::to_string(c.budget) + " \n"),
              std::string::npos);
  }
  // A refused budget must not stay in the object: 256 leaves 0. The row with structure 4 is left
  // out of this check. That structure is refused with budget 3 but accepted with budget 0, so it
  // matters only while checking is on.
  if (c.error && c.structure != 4) {
    EXPECT_EQ(hw->m_ucErrBitsPerSector, 0);
  }
  if (c.error) hw->m_host_p = nullptr;
}

// Structures 1 and 3 are accepted and named in the debug output, 4 is refused.
INSTANTIATE_TEST_SUITE_P(
    Budgets, SectorBudget,
    ::testing::Values(
        BudgetCase{0xF116, ~0u, ~0u, 0, "Error Bits Checking for Sector Disabled\n"},
        BudgetCase{0xF110, 3, ~0u, 553, nullptr}, BudgetCase{0xF116, 3, 4, 553, nullptr},
        BudgetCase{0xF116, 0, 4, 0, "Error Bits Checking for Sector Disabled\n"},
        BudgetCase{0xF116, 3, 1, 0,
                   "Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n"},
        BudgetCase{0xF117, 2, 3, 0,
                   "Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n"},
        // Above 255 would wrap to another budget (256 to 0 = checking off).
        BudgetCase{0xF116, 256, 0, 553, nullptr}));

// The marker values are written before Init because the self tests run inside it; finding them
// afterwards shows that the tests put the registers back.
TEST_F(NandHw, SelfTestsPassAndLeaveRegistersAndRamsAsFound) {
  bus::write16(sim::map::FPGA_CMP_DATA, 0x1357);
  bus::write16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 2), 0x2468);
  bus::write16(sim::map::host_reg(sim::map::REG_AUX), 0x00A5);
  Init(0xF111, 4);
  EXPECT_EQ(bus::read16(sim::map::FPGA_CMP_DATA), 0x1357);
  EXPECT_EQ(bus::read16(sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 2)), 0x2468);
  EXPECT_EQ(bus::read16(sim::map::host_reg(sim::map::REG_AUX)), 0x00A5);
  // Steps through 0x2000 bytes in words and stops at the first one that is not zero, instead of
  // reporting up to 2048 failures.
  for (bus::addr_t a = sim::SimFpga::PAGE_RAM; a < sim::SimFpga::PAGE_RAM + 0x2000; a += 4)
    ASSERT_EQ(bus::read32(a), 0u);
  for (bus::addr_t a = sim::SimFpga::PAGE_RAM2; a < sim::SimFpga::PAGE_RAM2 + 0x2000; a += 4)
    ASSERT_EQ(bus::read32(a), 0u);
  // The working buffer of the RAM test must have been returned to the host.
  EXPECT_EQ(host.live_allocations(), 0u);
  const std::string dbg = sim::os::debug_output();
  // The register test has to announce itself ahead of the RAM test.
  EXPECT_LT(dbg.find("FPGARegisterTest\n"), dbg.find("FPGATest_BRAM\n"));
}

// The self tests against stuck bits: which location and phase fails gives
// the code; "" = the fault goes unnoticed (the test does not cover it).
struct SelfTestFault {
  uint16_t version;
  uint8_t revision;
  const char* where;
  // A byte address, so word n of a RAM lies at its base plus 4 * n; word 5 is 20 bytes in.
  bus::addr_t at;
  // Bits set in the mask are forced to the matching bits of the value. A mask of 0 injects
  // nothing.
  uint32_t stuckMask, stuckValue;
  const char* msg;
};

// Prints one state for the whole mask, so a row's bits must all be stuck the same way. Mask 0x8000
// with value 0 reads "bits 15 stuck at 0".
void PrintTo(const SelfTestFault& c, std::ostream* os) {
  *os << std::hex << "0x" << c.version << std::dec << " rev " << int(c.revision) << " " << c.where;
  if (c.stuckMask == 0) {
    *os << " without a fault";
    return;
  }
  *os << " bits";
  for (int bit = 0; bit < 32; ++bit)
    if ((c.stuckMask >> bit) & 1) *os << " " << bit;
  *os << " stuck at " << (c.stuckValue != 0 ? 1 : 0);
}

class SelfTestFaults : public NandHw, public ::testing::WithParamInterface<SelfTestFault> {};

TEST_P(SelfTestFaults, AreReportedByTheirCode) {
  const SelfTestFault& c = GetParam();
  // The fault has to exist before Initialize, which runs the self tests.
  fpga.inject_stuck_bits(c.at, c.stuckMask, c.stuckValue);
  fpga.set_version(c.version, c.revision);
  hw = NANDHardwareAPI::CreateObj();
  auto e = ErrorOf([&] { hw->Initialize(&host, false); });
  EXPECT_EQ(e.msg, c.msg);
  // An empty message means a clean start with code 0; a self-test failure always carries 32, and
  // only its text tells the location.
  EXPECT_EQ(e.code, *c.msg ? 32u : 0u);
  // Holds on the failing path too: the buffer must be released before the error leaves Initialize.
  EXPECT_EQ(host.live_allocations(), 0u);
  fpga.clear_faults();
  if (e.code != 0) hw->m_host_p = nullptr;  // leave the hardware alone when destroyed
}

constexpr bus::addr_t kPageRam = sim::SimFpga::PAGE_RAM, kPageRam2 = sim::SimFpga::PAGE_RAM2,
                      kAddrRam = sim::SimFpga::ADDR_RAM, kVzRam = sim::SimFpga::VZ_PAGE_RAM;
// The register test's codes follow its order: compare data is 1, the four drive registers are 2 to
// 5, the override register is 6 and the auxiliary register 7. Hence a fault in drive register 3
// gives code 5.
constexpr bus::addr_t kDrive0 = sim::map::host_reg(sim::map::REG_DUT_DRIVE0),
                      kDrive3 = sim::map::host_reg(sim::map::REG_DUT_DRIVE0 + 3),
                      kOverride = sim::map::host_reg(sim::map::REG_DUT_OVERRIDE),
                      kAux = sim::map::host_reg(sim::map::REG_AUX);

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Faults, SelfTestFaults,
    ::testing::Values(
        // Register test: registers in test order, stuck at zero.
        SelfTestFault{0xF110, 3, "compare data", sim::map::FPGA_CMP_DATA, 0x0001, 0,
                      "FPGARegisterTest failed - code 1\n"},
        SelfTestFault{0xF110, 3, "host register 0", kDrive0, 0x8000, 0, "FPGARegisterTest failed - code 2\n"},
        SelfTestFault{0xF110, 3, "host register 3", kDrive3, 0x0100, 0, "FPGARegisterTest failed - code 5\n"},
        SelfTestFault{0xF110, 3, "host register 7", kOverride, 0x0010, 0,
                      "FPGARegisterTest failed - code 6\n"},
        SelfTestFault{0xF110, 3, "host register 9", kAux, 0x0004, 0, "FPGARegisterTest failed - code 7\n"},
        // Only the low byte of the auxiliary register counts.
        SelfTestFault{0xF110, 3, "host register 9", kAux, 0xFF00, 0, ""},
        // RAM test, counting phase (stuck at one): page RAM, second page RAM,
        // the page-buffer RAM; word 0 counts 0 in every pass.
        SelfTestFault{0xF110, 3, "page RAM word 5", kPageRam + 4 * 5, 0x4, 0x4,
                      "Reset to solve: BRAM failed - code 1"},
        SelfTestFault{0xF110, 4, "page RAM 2 word 7", kPageRam2 + 4 * 7, 0x2, 0x2,
                      "Reset to solve: BRAM failed - code 2"},
        SelfTestFault{0xF112, 2, "page-buffer RAM word 4000", kVzRam + 4 * 4000, 0x10000, 0x10000,
                      "Reset to solve: BRAM failed - code 2"},
        SelfTestFault{0xF110, 3, "page RAM", kPageRam, 0, 0, ""},
        // The address RAM is tested by the pattern phase only; the second
        // page RAM not below revision 4.
        SelfTestFault{0xF110, 3, "address RAM word 3", kAddrRam + 4 * 3, 0x1, 0x1,
                      "Reset to solve: BRAM failed - code 51"},
        SelfTestFault{0xF110, 3, "page RAM 2 word 3", kPageRam2 + 4 * 3, 0x1, 0x1, ""},
        // Pattern phase: bit 31 stuck at zero (pattern word 2 is all ones; the
        // counting phase never sets bit 31).
        SelfTestFault{0xF110, 4, "page RAM word 2", kPageRam + 4 * 2, 0x80000000u, 0,
                      "Reset to solve: BRAM failed - code 50"},
        SelfTestFault{0xF110, 4, "page RAM 2 word 2", kPageRam2 + 4 * 2, 0x80000000u, 0,
                      "Reset to solve: BRAM failed - code 52"},
        SelfTestFault{0xF117, 0, "page-buffer RAM word 2", kVzRam + 4 * 2, 0x80000000u, 0,
                      "Reset to solve: BRAM failed - code 3"}));
// clang-format on

TEST_F(NandHw, RamTestWithoutBufferIsAConfigurationError) {
  Init(0x0100, 0);
  host.fail_alloc_at = 1;
  auto e = ErrorOf([&] { hw->FPGATest_BRAM(); });
  EXPECT_EQ(e.code, 553u);
}
