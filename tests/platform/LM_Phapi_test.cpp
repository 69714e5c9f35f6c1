/*
 * Drives the board layer through a simulated host and FPGA, then checks what it left in the
 * registers, the memory controller, the event log and the debug output. With a host set, errors
 * arrive as sim::HostException carrying a code and a message; with a null host pointer they become
 * debug text and the call returns. The host pointer, the initialised flag and the buffer pool are
 * static and outlive a test. Tests therefore reset the flag before registering again, empty the
 * pool and drop pointers to local hosts.
 */
#include "platform/LM_Phapi.h"

#include <gtest/gtest.h>

#include <string>

#include "sim/SimProgrammer.h"
#include "tests/TestSupport.h"

namespace {

// Register() is called by the tests rather than from SetUp, so that a test can first choose the
// FPGA version, board type or host features that registration picks up.
class BoardLayer : public ::testing::Test {
 protected:
  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;
  void Register() { LM_Phapi::LMRegisterAPI(&host); }
  uint16_t Reg16(uint32_t index) { return bus::read16(sim::map::host_reg(index)); }
};

uint32_t ErrorCode(const std::function<void()>& f) { return testsupport::ErrorOf(f).code; }

}  // namespace

// The board layer reaches the FPGA at the addresses the host hands out: the
// version register, the socket ports and the compare registers.
TEST_F(BoardLayer, InitializeReachesTheFpgaAtTheHostsAddresses) {
  prog.fpga->set_version(0xF116, 7);
  Register();
  EXPECT_TRUE(LM_Phapi::m_initialized);
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0xF116);
  // The counter is compared as a difference, so gang port writes made during registration do not
  // matter.
  const uint64_t writes = prog.fpga->gang_writes;
  bus::write16(theLM_Phapi.GangSktBaseAddrGet(), 0x00);
  EXPECT_EQ(prog.fpga->gang_writes, writes + 1);
  bus::write16(theLM_Phapi.m_cmp_data_p, 0x1234);
  bus::write16(theLM_Phapi.m_cmp_mask_p, 0x00FF);
  EXPECT_EQ(prog.fpga->reg(sim::map::FPGA_CMP_DATA), 0x1234u);
  EXPECT_EQ(prog.fpga->reg(sim::map::FPGA_CMP_MASK), 0x00FFu);
  EXPECT_FALSE(theLM_Phapi.m_evtlog_debug);
}

TEST_F(BoardLayer, BoardTypeAndWaitStates) {
  struct Case {
    int type;
    uint32_t ws;
  };
  for (Case c : {Case{1, 5}, Case{2, 11}}) {
    sim::Board::instance().set_board_type(c.type, c.ws);
    // The flag is static and still set from the previous pass; it is cleared so that registration
    // detects the newly chosen board.
    LM_Phapi::m_initialized = false;
    Register();
    EXPECT_EQ(theLM_Phapi.m_board_type, uint32_t(c.type));
    EXPECT_EQ(theLM_Phapi.m_fpga_ws, c.ws);
  }
  // Both windows map the FPGA: chip select 3 is tested first.
  sim::Board::instance().set_board_type(2, 4);
  // Board type 2 was set up with 4 wait states, while this window carries 7 in bits 4 to 7 of its
  // option register (0x70 >> 4). Reading back type 1 and 7 therefore proves which window was used.
  sim::Board::instance().set_mem_reg(sim::map::MEMC_BR3, 0xFA400001u);
  sim::Board::instance().set_mem_reg(sim::map::MEMC_OR3, 0xFFFF0070u);
  LM_Phapi::m_initialized = false;
  Register();
  EXPECT_EQ(theLM_Phapi.m_board_type, 1u);
  EXPECT_EQ(theLM_Phapi.m_fpga_ws, 7u);
}

TEST_F(BoardLayer, UnknownBoardIsError37AndWaitStatesAreRefused) {
  sim::Board::instance().set_board_type(0);
  // Initialize() is called directly here, so the host pointer must be set by hand for the error to
  // be thrown.
  LM_Phapi::m_flashapi_p = &host;
  try {
    theLM_Phapi.Initialize();
    FAIL();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 37u);
    EXPECT_EQ(e.msg, "unable to determine Controller Board type");
  }
  try {
    // 3 is a valid wait state count, so the refusal comes from the undetermined board type: code
    // 37, not the range error 39.
    theLM_Phapi.SetFPGAAccessWS(3);
    FAIL();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 37u);
    EXPECT_EQ(e.msg, "unknown Controller Board type");
  }
}

TEST_F(BoardLayer, SetFPGAAccessWSWritesTheWindowsOptionRegister) {
  sim::Board::instance().set_board_type(1, 6);
  Register();
  auto& b = sim::Board::instance();
  // Bit 0x8000 is set beforehand so that its clearing by the next call can be seen.
  b.set_mem_reg(sim::map::MEMC_OR3, b.mem_reg(sim::map::MEMC_OR3) | 0x8000u);
  theLM_Phapi.SetFPGAAccessWS(2);
  EXPECT_EQ((b.mem_reg(sim::map::MEMC_OR3) >> 4) & 0xF, 2u);
  EXPECT_EQ(b.mem_reg(sim::map::MEMC_OR3) & 0x8000u, 0u);
  EXPECT_NE(sim::os::debug_output().find("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"),
            std::string::npos);
  // -1 brings back the wait states found at registration, here 6. 16 is the first value too large
  // for the four-bit field.
  theLM_Phapi.SetFPGAAccessWS(-1);
  EXPECT_EQ((b.mem_reg(sim::map::MEMC_OR3) >> 4) & 0xF, 6u);
  EXPECT_EQ(ErrorCode([] { theLM_Phapi.SetFPGAAccessWS(16); }), 39u);
}

TEST_F(BoardLayer, SocketModesAndMasks) {
  Register();
  theLM_Phapi.SetSingleSktMode(3);
  EXPECT_EQ((Reg16(sim::map::REG_DUT_CTRL) >> 8) & 3, 2);
  EXPECT_EQ(Reg16(sim::map::REG_DUT_CTRL) >> 12, 0x4);
  EXPECT_TRUE(Reg16(sim::map::REG_MODE) & 0x0200);
  uint16_t n = 0;
  EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&n));
  EXPECT_EQ(n, 3);
  EXPECT_TRUE(theLM_Phapi.ActiveReadSocketGet(&n));
  EXPECT_EQ(n, 2);
  theLM_Phapi.SetSingleSktMode(0);
  // 0xF300 covers the enable nibble and the two-bit select field checked above; mode 0 clears
  // both.
  EXPECT_EQ(Reg16(sim::map::REG_DUT_CTRL) & 0xF300, 0);

  theLM_Phapi.SetGangSktMode(0x1);
  EXPECT_FALSE(Reg16(sim::map::REG_MODE) & 0x0200);
  // Socket masks mirror DUT masks over four bits: bit 0 becomes bit 3, so 0x1 gives 0x8, while
  // bits 1 and 2 swap and 0x6 maps to itself.
  EXPECT_EQ(ActiveDUTMaskGet(), 0x1u);
  EXPECT_EQ(ActiveSocketMaskGet(), 0x8u);
  theLM_Phapi.SetGangSktMode(0x6);
  EXPECT_EQ(ActiveSocketMaskGet(), 0x6u);
  EXPECT_EQ(ErrorCode([] { theLM_Phapi.SetGangSktMode(16); }), 39u);
  EXPECT_EQ(ErrorCode([] { theLM_Phapi.SetSingleSktMode(5); }), 39u);
}

TEST_F(BoardLayer, RegisterBitServices) {
  Register();
  theLM_Phapi.SetNandLegacyMode(true);
  EXPECT_EQ(Reg16(sim::map::REG_NAND_CFG) & 0x10, 0x10);
  theLM_Phapi.Set32BitAddressShift(1);
  // 0x0402 covers two exclusive bits: argument 1 leaves only 0x0400 set, 0 leaves only 0x0002, and
  // 7 clears both.
  EXPECT_EQ(Reg16(sim::map::REG_NAND_CFG) & 0x0402, 0x0400);
  theLM_Phapi.Set32BitAddressShift(0);
  EXPECT_EQ(Reg16(sim::map::REG_NAND_CFG) & 0x0402, 0x0002);
  theLM_Phapi.Set32BitAddressShift(7);
  EXPECT_EQ(Reg16(sim::map::REG_NAND_CFG) & 0x0402, 0);
  theLM_Phapi.EnableHWByteSwap(true);
  // EnableAddressShift works on the same 0x0002 bit as Set32BitAddressShift, which the argument 7
  // has just left clear.
  theLM_Phapi.EnableAddressShift(true);
  EXPECT_EQ(Reg16(sim::map::REG_NAND_CFG) & 0x0002, 0x0002);
  theLM_Phapi.EnableAddressShift(false);
  EXPECT_EQ(Reg16(sim::map::REG_NAND_CFG) & 0x0002, 0);
  theLM_Phapi.ScopePinSet(true);
  EXPECT_EQ(bus::read16(theLM_Phapi.m_scope_p) & 0x80, 0x80);
  theLM_Phapi.OSC_Control_A31(true, OSC_FREQ_E(0x23));
  // The A31 pin bit is low while the oscillator is on and high when it is off, the reverse of mode
  // bit 0x1000. The frequency code goes to bits 16 to 23.
  EXPECT_EQ(bus::read32(sim::map::host_reg(sim::map::REG_LEGACY_PINS)) & 0x80000000u, 0u);
  EXPECT_EQ((bus::read32(sim::map::host_reg(sim::map::REG_PIN_FUNC)) >> 16) & 0xFF, 0x23u);
  EXPECT_TRUE(Reg16(sim::map::REG_MODE) & 0x1000);
  theLM_Phapi.OSC_Control_A31(false, OSC_FREQ_E(0));
  EXPECT_FALSE(Reg16(sim::map::REG_MODE) & 0x1000);
  EXPECT_NE(bus::read32(sim::map::host_reg(sim::map::REG_LEGACY_PINS)) & 0x80000000u, 0u);
}

TEST_F(BoardLayer, DebugFeatureAndInitCallbacks) {
  static int calls = 0;
  // Ten callbacks fit, so the eleventh is refused with a debug line. Registration then makes 10
  // calls, numbered from 0, which is why the last label ends in 9.
  for (int i = 0; i < 11; ++i) LM_Phapi::InitCallbackSet([] { ++calls; });
  EXPECT_NE(sim::os::debug_output().find("LM_Phapi::InitCallbackSet: Max exceeded\n"), std::string::npos);
  // Must be set before Register(), which turns the feature into m_evtlog_debug.
  host.features["Debug Messages in Eventlog"] = 1;
  Register();
  EXPECT_TRUE(theLM_Phapi.m_evtlog_debug);
  EXPECT_EQ(calls, 10);
  EXPECT_NE(sim::os::debug_output().find("LM_Phapi: InitializeCallBack_9\n"), std::string::npos);
  fc_printf("value %d\n", 42);
  ASSERT_FALSE(host.event_log.empty());
  // The trailing newline ends the line and is not part of the log entry.
  EXPECT_EQ(host.event_log.back(), "value 42");
}

TEST(Pool, FourteenBlocksAndTheEnd) {
  for (int i = 0; i < 14; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(8), nullptr);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 14u);
  sim::SimHost host;
  LM_Phapi::m_flashapi_p = &host;
  try {
    LM_Phapi::AlignedBufGet(8);
    FAIL();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.msg, "too many elements allocated");
  }
  // The refused request takes no slot.
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 14u);
  // Freed newest first.
  LM_Phapi::AlignedBufFree(nullptr);
  // The null argument still releases a block: the count falls from 14 to 13. The pool is then
  // emptied because the next test expects its first block at the pool's start.
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 13u);
  while (LM_Phapi::PoolLiveBlocks() != 0) LM_Phapi::AlignedBufFree(nullptr);
  // The host is local to this test, so the static pointer must not outlive it.
  LM_Phapi::m_flashapi_p = nullptr;
}

TEST(Pool, SizesAlignmentAndExhaustion) {
  sim::SimHost host;
  LM_Phapi::m_flashapi_p = &host;
  const uintptr_t start = reinterpret_cast<uintptr_t>(LM_Phapi::PoolStart());
  void* a = LM_Phapi::AlignedBufGet(0);  // counts as 1 byte, rounded up to 4
  // Rounds the start up to a multiple of 4: a start ending in 1 gives an address ending in 4.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a), (start + 3) & ~uintptr_t(3));
  EXPECT_EQ(LM_Phapi::PoolBoundary(1) - LM_Phapi::PoolBoundary(0), 4u);
  void* b = LM_Phapi::AlignedBufGet(5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b), LM_Phapi::PoolBoundary(1));
  EXPECT_EQ(LM_Phapi::PoolBoundary(2) - LM_Phapi::PoolBoundary(1), 8u);
  // A request that ends exactly at the pool's end fits; one byte more does not.
  const uint32_t rest = uint32_t(start + LM_POOL_BYTES - LM_Phapi::PoolBoundary(2));
  try {
    // The oversized request goes first; it must leave the boundary unmoved, or the exact fit below
    // would fail.
    LM_Phapi::AlignedBufGet(rest + 1);
    FAIL();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 31u);
    EXPECT_EQ(e.msg, "unable to alloc " + std::to_string(rest + 1) + " bytes");
  }
  EXPECT_NE(LM_Phapi::AlignedBufGet(rest), nullptr);
  EXPECT_EQ(LM_Phapi::PoolBoundary(3), start + LM_POOL_BYTES);
  // Without a host the error goes to the debug output and nothing is handed out.
  LM_Phapi::m_flashapi_p = nullptr;
  EXPECT_EQ(LM_Phapi::AlignedBufGet(4), nullptr);
  EXPECT_NE(sim::os::debug_output().find("Error at LM_Phapi.cpp line "), std::string::npos);
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), 3u);
  // Hands back the three blocks taken here, as the pool is shared with later tests.
  for (int i = 0; i < 3; ++i) LM_Phapi::AlignedBufFree(nullptr);
}

TEST(EventLog, Post2EvtLogSplitsLinesAndLongPieces) {
  sim::SimProgrammer prog;
  LM_Phapi::LMRegisterAPI(&prog.host);
  auto& log = prog.host.event_log;
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Runs of separators give no empty lines, and pieces are cut at 85 characters: 200 becomes 85 +
  // 85 + 30. A newline right after a full piece adds no empty entry.
  const Case cases[] = {
      {"a\n\r\nb", {"a", "b"}},
      {"a\r\nb", {"a\r", "b"}},
      {"one\rtwo", {"one", "two"}},
      {"", {}},
      {"\n\n", {}},
      {"x\n", {"x"}},
      {std::string(200, 'z'), {std::string(85, 'z'), std::string(85, 'z'), std::string(30, 'z')}},
      {std::string(85, 'q') + "\nend", {std::string(85, 'q'), "end"}},
  };
  for (const Case& c : cases) {
    log.clear();
    Post2EvtLog(c.text.c_str());
    EXPECT_EQ(log, c.lines) << c.text;
  }
}

TEST(Errors, ExcErrorMsgForwardsAllFourValues) {
  sim::SimProgrammer prog;
  LM_Phapi::LMRegisterAPI(&prog.host);
  try {
    ExcErrorMsg(553, 77, "Scheme.cpp", "Missing parameter: X");
    FAIL();
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.line, 77);
    EXPECT_EQ(e.file, "Scheme.cpp");
    EXPECT_EQ(e.msg, "Missing parameter: X");
  }
  LM_Phapi::m_flashapi_p = nullptr;
  // With no host these calls return instead of throwing, so both run. A null message drops the
  // colon and the text after the line number.
  LM_Phapi::ExceptionThrow(32, 5, "f.cpp", nullptr);
  LM_Phapi::ExceptionThrow(32, 6, "f.cpp", "msg");
  const std::string dbg = sim::os::debug_output();
  EXPECT_NE(dbg.find("Error at f.cpp line 5\n"), std::string::npos);
  EXPECT_NE(dbg.find("Error at f.cpp line 6: msg\n"), std::string::npos);
}

TEST(SocketFail, RecordsPerDut) {
  sim::SimProgrammer prog;
  LM_Phapi::LMRegisterAPI(&prog.host);
  // Mask 0x5 marks DUTs 0 and 2, leaving DUT 1 without a record. The address needs more than 32
  // bits, so a truncated one would show.
  theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, 0x5, 0x123456789ull);
  AlgorithmTypes::DEV_OP_E op;
  uint64_t addr;
  theLM_Phapi.SocketFailStatusGet(2, op, addr);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_PROGRAM);
  EXPECT_EQ(addr, 0x123456789ull);
  theLM_Phapi.SocketFailStatusGet(1, op, addr);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
  EXPECT_EQ(addr, 0u);
  theLM_Phapi.SocketFailStatusClear();
  theLM_Phapi.SocketFailStatusGet(0, op, addr);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
  // The values just outside the valid range 0 to 3; each bound has its own assert text.
  for (int dut : {-1, 4}) {
    try {
      theLM_Phapi.SocketFailStatusGet(dut, op, addr);
      FAIL();
    } catch (const sim::HostException& e) {
      EXPECT_EQ(e.code, 32u);
      EXPECT_EQ(e.msg, dut < 0 ? "assert failed: nDUT>=0" : "assert failed: nDUT<MAX_SOCKET_NUM");
    }
  }
}

TEST(Clock, ClockMSCountsOnAcrossTheWrap) {
  // Starts 2500 us before the wrap, so advancing by 5000 us ends just past zero. The millisecond
  // count must still grow by about 5; the bounds allow one either way for rounding.
  sim::os::set_clock_us(0xFFFFFFFFull - 2500);
  const uint32_t before = LM_Phapi::ClockMS();
  sim::os::advance_us(5000);  // the 32-bit microsecond clock wraps
  const uint32_t after = LM_Phapi::ClockMS();
  EXPECT_GE(after, before + 4);
  EXPECT_LE(after, before + 6);
}

TEST(HeapTracker, AddRemoveDump) {
  // Only the addresses matter: entries are tracked by pointer, so no heap memory is needed.
  int a, b, c;
  AddMallocInfo(&a, 10, "a.cpp");
  AddMallocInfo(&b, 20, std::string(150, 'f').c_str());
  AddMallocInfo(&c, 30, "c.cpp");
  RemoveMallocInfo(&b);
  RemoveMallocInfo(&b);  // not tracked any more: nothing happens
  sim::os::clear_debug_output();
  DumpMallocInfo();
  const std::string dbg = sim::os::debug_output();
  // Position 0 means the heading comes first, which holds only because earlier debug output was
  // cleared.
  EXPECT_EQ(dbg.find("DumpMallocInfo:\n"), 0u);
  EXPECT_NE(dbg.find("a.cpp line 10\n"), std::string::npos);
  EXPECT_NE(dbg.find("c.cpp line 30\n"), std::string::npos);
  EXPECT_EQ(dbg.find("line 20"), std::string::npos);
}
