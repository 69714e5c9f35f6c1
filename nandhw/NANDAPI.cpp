/*
 * Drives NAND devices in four sockets through the programmer FPGA's memory-mapped registers,
 * either word by word from the CPU or through the FPGA's own sequencer. Initialize comes first: it
 * takes the register addresses from the host, recognises the FPGA and so decides which later steps
 * apply. InitPins then works out the latch bits and switch masks that SM_SetSwitchMask writes to
 * the sequencer, and SM_InitNandParameters sets its bus width, page size and timing. Errors go to
 * the host through Fail, after which the methods give up their work. Destroying the object puts
 * the shared hardware settings back.
 */
#include "nandhw/NANDAPI.h"

#include "nandhw/FpgaRegisters.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "algorithm/FlashProgAPI.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

using namespace fpga;

namespace {

// Register-test patterns; they advance by one after every test.
uint16_t s_RegTestPattern[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

// Clearing the lowest set bit each time makes one round per set bit: 5 becomes 4, then 0, which
// counts 2. Bits above 15 are dropped first.
int BitCount16(uint32_t v) {
  int n = 0;
  for (v &= 0xFFFF; v; v &= v - 1) ++n;
  return n;
}

}  // namespace

// The object lives in a buffer of the board layer, so it must be released with DeleteObj and not
// with delete. Null means that no buffer was to be had.
NANDHardwareAPI* NANDHardwareAPI::CreateObj() {
  void* mem = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
  if (mem == nullptr) return nullptr;
  return new (mem) NANDHardwareAPI();
}

// The destructor still uses the members to restore the hardware, so the buffer is released after
// it. The caller's pointer is dead on return.
void NANDHardwareAPI::DeleteObj() {
  this->~NANDHardwareAPI();
  LM_Phapi::AlignedBufFree(this);
}

// No hardware is touched here. The null host pointer marks the object as not initialised, and
// RestoreHWDefaults relies on it to leave address 0 alone when such an object is destroyed.
NANDHardwareAPI::NANDHardwareAPI()
    : m_SingleSktData_p(0),
      m_GangSktData_p(0),
      m_CompareData_p(0),
      m_NandCtrl_p(0),
      m_DutDrive_p(),
      m_DutRead_p(),
      m_DutOverride_p(0),
      m_NandCfg_p(0),
      m_PinFunc_p(0),
      m_LegacyPin_p(0),
      m_Aux_p(0),
      m_Mode_p(0),
      m_DutCE_p(0),
      m_FPGA_BRAM_p(0),
      m_SM_AddrRAM_p(0),
      m_FPGA_BRAM3_p(0),
      m_SM_CTRL_REG(0),
      m_SM_CONFIG_REG(0),
      m_SM_COUNT_REG(0),
      m_SM_SWITCH_MASK_REG(),
      m_SM_PIN_SWITCH_REG(0),
      m_SM_COMP_Q_REG(0),
      m_SM_BITERR_STATUS_REG(0),
      m_BitErrTable_p(0),
      m_SM_BUSYWAIT_REG(0),
      m_MS_CTRL_REG(0),
      m_MS_REG(),
      m_MS_BRAM_ADDR_REG(0),
      m_VZ_PAGEBUF_START_REG(0),
      m_dwSecondBufOffset(0x2400),
      m_dwSwitchMask1(0xFF),
      m_dwSwitchMask2(0),
      m_dwSwitchMask3(0),
      m_dwAleBit(0),
      m_dwCleBit(0),
      m_dwSecondBufCount(0),
      m_host_p(nullptr),
      m_pinCE(0),
      m_pinWE(0),
      m_pinOE(0),
      m_pinALE(0),
      m_pinCLE(0),
      m_usFPGAVersion(12),
      m_ucFPGARevision(0),
      m_ucVZRevision(0),
      m_ucDataWidth(8),
      m_bLegacyPins(false),
      m_bSpeedUp(false),
      m_ucErrBitsPerSector(0),
      m_ucSectorStructure(0) {}

NANDHardwareAPI::~NANDHardwareAPI() { RestoreHWDefaults(); }

// Before Initialize has stored a host, the board layer takes the report instead.
void NANDHardwareAPI::ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* msg) {
  if (m_host_p != nullptr)
    m_host_p->ExceptionThrow(code, line, file, msg);
  else
    LM_Phapi::ExceptionThrow(code, line, file, msg);
}

// Asserts and range errors take the route through ExcErrorMsg, which gets the line as a full int;
// the others are thrown with a 16-bit line. Callers return by themselves after calling this, as
// they must not count on it to end them.
void NANDHardwareAPI::Fail(uint32_t code, int line, const char* file, const char* msg) {
  if (code == ERR_ASSERT || code == ERR_RANGE)
    ExcErrorMsg(int(code), line, file, msg);
  else
    ExceptionThrow(code, uint16_t(line), file, msg);
}

// The host must be set, since it is used without a test. Text beyond 199 characters is cut off.
void NANDHardwareAPI::EvtLog(const char* fmt, ...) {
  char text[200];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  m_host_p->EvtLogPost(text);
}

// ---------------------------------------------------------------------------
// Initialisation and FPGA recognition

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool legacyPins) {
  m_bLegacyPins = legacyPins;
  m_host_p = api;
  if (api == nullptr) return 1;
  // The order matters: recognition reads the version through these addresses and then replaces
  // some of them for page-buffer FPGAs, so running it first would lose those changes.
  RegistersFromHost(api);
  if (RecognizeFpga(api) != 0) return 1;
  // The board layer may not know the host yet when the algorithm sets the
  // FPGA up first.
  if (!LM_Phapi::m_initialized) {
    if (LM_Phapi::m_flashapi_p == nullptr)
      LM_Phapi::LMRegisterAPI(api);
    else
      theLM_Phapi.Initialize();
  }
  theLM_Phapi.SetFPGAAccessWS(-1);

  // The tests write to the sequencer's RAMs, which a standard FPGA does not offer. Their outcome
  // reaches the host through Fail and not through a return value.
  if (m_bSpeedUp) FPGARegisterTest();

  // This needs the bit-error table address, which recognition has just settled.
  if (SectorBudgetFromJob(api) != 0) return 1;
  return 0;
}

// Addresses of the registers the host hands out, and of the sequencer block
// and its RAMs, which follow from the NAND control register's page.
void NANDHardwareAPI::RegistersFromHost(FlashProgAPI* api) {
  m_SingleSktData_p = api->SingleSktBaseAddrGet();
  m_GangSktData_p = api->GangSktBaseAddrGet();
  m_CompareData_p = api->CompareDataAddrGet();
  m_NandCtrl_p = api->RegAddrGet(REG_NAND_CTRL);
  for (int i = 0; i < 4; ++i) m_DutDrive_p[i] = api->RegAddrGet(REG_DUT_DRIVE0 + uint32_t(i));
  for (int i = 0; i < 4; ++i) m_DutRead_p[i] = api->RegAddrGet(REG_DUT_READ0 + uint32_t(i));
  m_DutOverride_p = api->RegAddrGet(REG_DUT_OVERRIDE);
  m_NandCfg_p = api->RegAddrGet(REG_NAND_CFG);
  m_PinFunc_p = api->RegAddrGet(REG_PIN_FUNC);
  m_LegacyPin_p = api->RegAddrGet(REG_LEGACY_PINS);
  m_Aux_p = api->RegAddrGet(REG_AUX);
  m_Mode_p = api->RegAddrGet(REG_MODE);

  // Dropping the low 16 bits gives the base of the block: a control register at 0x40010008 would
  // give 0x40010000, and SM_CTRL would then be at 0x40010080.
  const bus::addr_t B = m_NandCtrl_p & BLOCK_BASE_MASK;
  m_DutCE_p = B + DUT_CE;
  m_FPGA_BRAM_p = B + PAGE_RAM;
  m_SM_AddrRAM_p = B + ADDR_RAM;
  m_FPGA_BRAM3_p = B + PAGE_RAM2;
  m_SM_CTRL_REG = B + SM_CTRL;
  m_SM_CONFIG_REG = B + SM_CONFIG;
  m_SM_COUNT_REG = B + SM_COUNT;
  m_SM_COMP_Q_REG = B + SM_COMP_Q;
  for (int i = 0; i < 3; ++i) m_SM_SWITCH_MASK_REG[i] = B + SM_SWITCH_MASK0 + bus::addr_t(4 * i);
  m_SM_PIN_SWITCH_REG = B + SM_PIN_SWITCH;
  m_SM_BITERR_STATUS_REG = B + SM_BITERR_STATUS;
  // 0 stands for "no bit-error table" and is tested as such later; RecognizeFpga fills the address
  // in for the two versions that have one.
  m_BitErrTable_p = 0;
  m_SM_BUSYWAIT_REG = B + SM_BUSYWAIT;
  m_VZ_PAGEBUF_START_REG = B + PAGEBUF_START;
  m_MS_BRAM_ADDR_REG = B + MS_BRAM_ADDR;
  m_MS_CTRL_REG = MS_CTRL_ADDR;
  for (int i = 0; i < 8; ++i) m_MS_REG[i] = MS_REG_ADDR[i];
}

// The FPGA's kind from its version register: standard FPGAs drive the
// devices by CPU only, accelerated ones add the sequencer, page-buffer ones
// the loader's page RAM; old revisions of the accelerated kinds are refused.
// 0, or 1 after a refusal reported to the host.
int NANDHardwareAPI::RecognizeFpga(FlashProgAPI* api) {
  const bus::addr_t B = m_NandCtrl_p & BLOCK_BASE_MASK;
  // One word carries both values: 0x0600F110 is version 0xF110, revision 6.
  const uint32_t ver = bus::read32(api->RegAddrGet(REG_VERSION));
  m_usFPGAVersion = uint16_t(ver & 0xFFFF);
  m_ucFPGARevision = uint8_t(ver >> 24);
  m_ucVZRevision = 0;
  m_bSpeedUp = false;
  ose::dbgprintf("FPGA version (0x%X; revision %d)\n", m_usFPGAVersion, m_ucFPGARevision);
  EvtLog("FPGA version (0x%X; revision %d)\n", m_usFPGAVersion, m_ucFPGARevision);

  const uint16_t v = m_usFPGAVersion;
  char text[64];
  if ((v & VERSION_KIND_MASK) == 0) {
    if (v < VERSION_STANDARD_MIN) {
      EvtLog("I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", v);
      Fail(ERR_CONFIG, LM_HERE, "wrong FPGA version");
      return 1;
    }
    EvtLog("Using standard FPGA (0x%X)\n", v);
  } else if (v == VERSION_NANDX16_TSOP) {
    EvtLog("Using Nandx16 TSOP FPGA (0x%X)\n", v);
  } else if (v == VERSION_ACCEL || v == VERSION_ACCEL_B || v == VERSION_ACCEL_BITERR) {
    EvtLog("Using Nand accelerated FPGA (0x%X; revision %d)\n", v, m_ucFPGARevision);
    m_bSpeedUp = true;
    // Version 0xF116 is exempt from the minimum: revision 2 of 0xF110 is refused, revision 2 of
    // 0xF116 is accepted.
    if (m_ucFPGARevision < ACCEL_MIN_REVISION && v != VERSION_ACCEL_BITERR) {
      std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_ucFPGARevision);
      ose::dbgprintf("%s\n", text);
      m_bSpeedUp = false;
      Fail(ERR_ASSERT, LM_HERE, text);
      return 1;
    }
    if (v == VERSION_ACCEL_BITERR) m_BitErrTable_p = B + BITERR_TABLE;
  } else if (v == VERSION_PAGEBUF || v == VERSION_PAGEBUF_BITERR) {
    // The page-buffer FPGA counts its revisions separately. With m_ucFPGARevision at 0, the tests
    // for newer sequencer revisions elsewhere come out false for this kind.
    m_ucVZRevision = m_ucFPGARevision;
    m_ucFPGARevision = 0;
    EvtLog("Using Nand-VZ FPGA (0x%X; revision %d)\n", v, m_ucVZRevision);
    m_bSpeedUp = true;
    if (m_ucVZRevision < PAGEBUF_MIN_REVISION && v != VERSION_PAGEBUF_BITERR) {
      std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", m_ucVZRevision);
      ose::dbgprintf("%s\n", text);
      Fail(ERR_ASSERT, LM_HERE, text);
      return 1;
    }
    if (v == VERSION_PAGEBUF_BITERR) m_BitErrTable_p = B + BITERR_TABLE;
    // This kind keeps its pages in the loader's ring, so both page addresses set by
    // RegistersFromHost are replaced. The halves lie 0x1A400 - 0x18000 = 0x2400 bytes apart.
    m_FPGA_BRAM_p = B + VZ_PAGE_RAM;
    m_FPGA_BRAM3_p = B + VZ_PAGE_RAM2;
    LM_ASSERT(m_FPGA_BRAM3_p - m_FPGA_BRAM_p == VZ_PAGE_RAM_SIZE / 2);
  }
  return 0;
}

// The per-sector bit-error budget and how sectors are laid over the page;
// only an FPGA with a bit-error table counts per sector.  0, or 1 after a
// refusal reported to the host.
int NANDHardwareAPI::SectorBudgetFromJob(FlashProgAPI* api) {
  uint32_t value = 0;
  if (!api->SFValueGet("Error bits allowed per sector", &value)) value = 0;
  if (value > 0xFF) {
    // A budget that does not fit would silently become another (0 = off).
    m_ucErrBitsPerSector = 0;
    Fail(ERR_CONFIG, LM_HERE, "'Error bits allowed per sector' above 255 is not supported");
    return 1;
  }
  m_ucErrBitsPerSector = uint8_t(value);
  // The address is non-zero only for versions 0xF116 and 0xF117. The budget is cleared before the
  // refusal, so that no later code counts against a table that is not there.
  if (m_ucErrBitsPerSector != 0 && m_BitErrTable_p == 0) {
    m_ucErrBitsPerSector = 0;
    Fail(ERR_CONFIG, LM_HERE,
         "!!!!!System or FPGA or 16bits can't support Error Bits for Sector, DISABLED IT!!!!!\n");
    return 1;
  }
  if (m_ucErrBitsPerSector != 0)
    ose::dbgprintf("ErrBitsAllowedPerSector = #%d \n", m_ucErrBitsPerSector);
  else
    ose::dbgprintf("Error Bits Checking for Sector Disabled\n");
  value = 0;
  if (!api->SFValueGet("sector structure for error bits", &value)) value = 0;
  m_ucSectorStructure = uint8_t(value & 0xFF);
  // The layout matters only with a budget set, so without one its number is not checked.
  if (m_ucErrBitsPerSector != 0) {
    switch (m_ucSectorStructure) {
      case 0:
        ose::dbgprintf("Sector Structre for Error Bits: 528B (continuous from main area to spare area)\n");
        break;
      case 1:
        ose::dbgprintf("Sector Structre for Error Bits:  528B (512B of main area + 16 of spare area)\n");
        break;
      case 2:
        ose::dbgprintf(
            "Sector Structre for Error Bits: AutoSize (continuous from main area to spare area)\n");
        break;
      case 3:
        ose::dbgprintf("Sector Structre for Error Bits:  AutoSize (512B of main area + num of spare area)\n");
        break;
      default:
        Fail(ERR_CONFIG, LM_HERE, "!Not supported option of 'sector structure for error bits' !\n");
        return 1;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Self tests

void NANDHardwareAPI::FPGARegisterTest() {
  ose::dbgprintf("FPGARegisterTest\n");
  // The position in this list gives the failure code, index + 1: 1 is the compare register, 2 to 5
  // are the drive registers, 6 the override and 7 the auxiliary register. Reordering the list
  // changes what a reported code means.
  const bus::addr_t regs[7] = {m_CompareData_p, m_DutDrive_p[0], m_DutDrive_p[1], m_DutDrive_p[2],
                               m_DutDrive_p[3], m_DutOverride_p, m_Aux_p};
  uint16_t saved[7];
  for (int r = 0; r < 7; ++r) saved[r] = bus::read16(regs[r]);

  int code = 0;
  for (int pass = 0; pass < 1000; ++pass) {
    for (int w = 0; w < 4; ++w) {
      // All seven registers are written before the first is read, each with a different pattern,
      // so a write that lands in the wrong register shows up too. The offset w moves the patterns
      // along by one register each time.
      for (int r = 0; r < 7; ++r) bus::write16(regs[r], s_RegTestPattern[w + r]);
      for (int r = 0; r < 7; ++r) {
        const uint16_t got = bus::read16(regs[r]);
        const uint16_t want = s_RegTestPattern[w + r];
        // Only the low byte of the auxiliary register is compared.
        const bool bad = r == 6 ? uint8_t(got) != uint8_t(want) : got != want;
        if (bad) code = r + 1;
      }
    }
    // The table is static, so the values go on changing from pass to pass and from one run to the
    // next; 0xFFFF wraps to 0.
    for (auto& p : s_RegTestPattern) p = uint16_t(p + 1);
  }

  // The registers get their former values back before a failure is reported, because the report
  // ends the test.
  for (int r = 0; r < 7; ++r) bus::write16(regs[r], saved[r]);
  if (code != 0) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "FPGARegisterTest failed - code %d\n", code);
    Fail(ERR_ASSERT, LM_HERE, msg);
    return;
  }
  FPGATest_BRAM();
}

// Tests the FPGA's RAMs with two kinds of data: products of address and pass number first, then a
// buffer that changes at random. The former contents are lost and the RAMs are left zeroed, so
// this must run before any page or address is loaded.
void NANDHardwareAPI::FPGATest_BRAM() {
  ose::dbgprintf("FPGATest_BRAM\n");
  const bool vz = IsPageBufferFPGA();
  const uint32_t bytes = vz ? VZ_PAGE_RAM_SIZE : 0x4000;
  const uint32_t words = bytes / 4;
  // 4608 words are the 0x4800 bytes of the whole ring. 2048 words are 0x2000 bytes, which end
  // exactly where the address RAM begins at 0x12000.
  const uint32_t ram_words = vz ? 4608 : 2048;
  // The separate second page buffer at PAGE_RAM2 exists from revision 4 on; the ring's second half
  // is already covered by the 4608 words.
  const bool second = !vz && m_ucFPGARevision >= 4;

  uint32_t* buf = static_cast<uint32_t*>(m_host_p->MemAlloc(bytes));
  if (buf == nullptr) {
    Fail(ERR_CONFIG, LM_HERE, "FPGATest_BRAM: no memory for the test buffer");
    return;
  }
  static const uint32_t pattern[8] = {0x12345678u, 0x00000000u, 0xFFFFFFFFu, 0x55555555u,
                                      0xAAAAAAAAu, 0x55AA55AAu, 0x00FF00FFu, 0xFF00FF00u};
  for (uint32_t k = 0; k < words; ++k) buf[k] = pattern[k % 8];

  int code = 0;
  for (uint32_t i = 0; i < 1000 && code == 0; ++i) {
    // Word 5 holds 15 in pass 3, and the second buffer holds 20 there because it uses i + 1. The
    // RAM is filled completely before it is read, so words that share a cell through an address
    // fault differ from what is expected.
    for (uint32_t k = 0; k < ram_words; ++k) bus::write32(m_FPGA_BRAM_p + 4 * k, k * i);
    if (second)
      for (uint32_t k = 0; k < 2048; ++k) bus::write32(m_FPGA_BRAM3_p + 4 * k, k * (i + 1));
    for (uint32_t k = 0; k < ram_words && code == 0; ++k)
      if (bus::read32(m_FPGA_BRAM_p + 4 * k) != k * i) code = vz ? 2 : 1;
    if (second)
      for (uint32_t k = 0; k < 2048 && code == 0; ++k)
        if (bus::read32(m_FPGA_BRAM3_p + 4 * k) != k * (i + 1)) code = 2;
  }

  for (int pass = 0; pass < 100 && code == 0; ++pass) {
    if (vz) {
      for (uint32_t k = 0; k < 4608; ++k) bus::write32(m_FPGA_BRAM_p + 4 * k, buf[k]);
      for (uint32_t k = 0; k < 4608 && code == 0; ++k)
        if (bus::read32(m_FPGA_BRAM_p + 4 * k) != buf[k]) code = 3;
    } else {
      // Page RAM, address RAM and second buffer are all written before any is read back, so that a
      // write spilling from one into another is noticed. The second buffer takes the upper half of
      // buf, words 2048 to 4095.
      for (uint32_t k = 0; k < 2048; ++k) bus::write32(m_FPGA_BRAM_p + 4 * k, buf[k]);
      for (uint32_t k = 0; k < 16; ++k) bus::write32(m_SM_AddrRAM_p + 4 * k, buf[k]);
      if (second)
        for (uint32_t k = 0; k < 2048; ++k) bus::write32(m_FPGA_BRAM3_p + 4 * k, buf[2048 + k]);
      for (uint32_t k = 0; k < 2048 && code == 0; ++k)
        if (bus::read32(m_FPGA_BRAM_p + 4 * k) != buf[k]) code = 50;
      for (uint32_t k = 0; k < 16 && code == 0; ++k)
        if (bus::read32(m_SM_AddrRAM_p + 4 * k) != buf[k]) code = 51;
      if (second)
        for (uint32_t k = 0; k < 2048 && code == 0; ++k)
          if (bus::read32(m_FPGA_BRAM3_p + 4 * k) != buf[2048 + k]) code = 52;
    }
    // Adding random amounts gives every pass new data; buf is also the reference for the
    // comparison, so it changes only between passes.
    for (uint32_t k = 0; k < words; ++k) buf[k] += uint32_t(std::rand());
  }

  for (uint32_t k = 0; k < ram_words; ++k) bus::write32(m_FPGA_BRAM_p + 4 * k, 0);
  if (!vz) {
    for (uint32_t k = 0; k < 16; ++k) bus::write32(m_SM_AddrRAM_p + 4 * k, 0);
    if (second)
      for (uint32_t k = 0; k < 2048; ++k) bus::write32(m_FPGA_BRAM3_p + 4 * k, 0);
  }
  m_host_p->MemFree(buf);

  // On a sequencer FPGA, 1 and 50 mean the first page buffer, 2 and 52 the second, and 51 the
  // address RAM. On a page-buffer FPGA, 2 comes from the product test and 3 from the random one.
  if (code != 0) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "Reset to solve: BRAM failed - code %d", code);
    Fail(ERR_ASSERT, LM_HERE, msg);
  }
}

// ---------------------------------------------------------------------------
// Pins

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle) {
  m_pinCE = ce;
  m_pinWE = we;
  m_pinOE = oe;
  m_pinALE = ale;
  m_pinCLE = cle;
  // The branches below add bits to the masks, so a second call must start from zero or it would
  // keep the pins of the first.
  m_dwSwitchMask2 = 0;
  m_dwSwitchMask3 = 0;
  bus::write32(m_SM_PIN_SWITCH_REG, 0);
  m_host_p->PinConfigInit(16);

  if (m_bLegacyPins) {
    theLM_Phapi.SetNandLegacyMode(true);
    // Sets bits 0 to 5 and clears bits 6 and 7, leaving the rest alone: 0xFF80 becomes 0xFF3F.
    bus::write32(m_LegacyPin_p, (bus::read32(m_LegacyPin_p) | 0x0F | 0x30) & ~0xC0u);
    bus::clear16(m_Aux_p, 0x0003);
    m_dwCleBit = 0x10;
    m_dwAleBit = 0x20;
    bus::set16(m_NandCfg_p, NAND_CFG_LEGACY_PINS);
    m_dwSwitchMask2 = 0xF0;
    m_dwSwitchMask3 = 0;
    // The legacy wiring is fixed, so only these four pin numbers are accepted. The check follows
    // the register writes, so after a refusal the legacy setting stays until RestoreHWDefaults
    // takes it back.
    if (we != 166 || oe != 167 || ale != 165 || cle != 164) {
      Fail(ERR_ASSERT, LM_HERE, nullptr);
      return;
    }
  } else {
    // Pins numbered from 160 up use bit (pin - 160) of the second mask: 187 gives bit 27,
    // 0x08000000. The low-numbered OE and WE pins use bits 0 and 1 of the third mask instead.
    if (oe == 5 || oe == 9) {
      m_dwSwitchMask3 |= 0x1;
    } else if (oe == 187) {
      bus::write16(m_PinFunc_p, uint16_t((bus::read16(m_PinFunc_p) & 0xF000) | 0x0800));
      m_dwSwitchMask2 |= 0x08000000u;
      bus::set32(m_SM_PIN_SWITCH_REG, 0x00400000u);
    } else {
      Fail(ERR_NOT_SUPPORTED, LM_HERE, "unsupported setting for OE pin");
      return;
    }
    if (we == 6 || we == 10) {
      m_dwSwitchMask3 |= 0x2;
    } else if (we == 186) {
      // Only the low ten bits are replaced, so the 0x0800 that OE pin 187 may have set just before
      // survives and the register ends in 0x900. The OE step clears twelve bits, so doing WE first
      // would wipe out the 0x0100.
      bus::write16(m_PinFunc_p, uint16_t((bus::read16(m_PinFunc_p) & 0xFC00) | 0x0100));
      m_dwSwitchMask2 |= 0x04000000u;
    } else {
      Fail(ERR_NOT_SUPPORTED, LM_HERE, "unsupported setting for WE pin");
      return;
    }
    // The sequencer can route only the few latch pins listed here, and some need a pin-switch bit
    // as well. Without it the CPU moves the latches itself and any pin from 160 to 191 will do.
    if (m_bSpeedUp) {
      if (ale == 178) {
        m_dwAleBit = 0x00040000u;
      } else if (ale == 188) {
        m_dwAleBit = 0x10000000u;
        bus::set32(m_SM_PIN_SWITCH_REG, 0x02000000u);
      } else if (ale == 190) {
        m_dwAleBit = 0x40000000u;
        bus::set32(m_SM_PIN_SWITCH_REG, 0x20000000u);
      } else {
        Fail(ERR_NOT_SUPPORTED, LM_HERE, "unsupported setting for ALE pin");
        return;
      }
      m_dwSwitchMask2 |= m_dwAleBit;
      if (cle == 177) {
        m_dwCleBit = 0x00020000u;
      } else if (cle == 189) {
        m_dwCleBit = 0x20000000u;
        bus::set32(m_SM_PIN_SWITCH_REG, 0x0C000000u);
      } else {
        Fail(ERR_NOT_SUPPORTED, LM_HERE, "unsupported setting for CLE pin");
        return;
      }
      m_dwSwitchMask2 |= m_dwCleBit;
    } else {
      if (ale < 160 || ale > 191) {
        Fail(ERR_NOT_SUPPORTED, LM_HERE, "unsupported setting for ALE pin");
        return;
      }
      // The range check above keeps the shift within 0 to 31; pin 188 gives bit 28, 0x10000000.
      m_dwAleBit = 1u << (ale - 160);
      if (cle < 160 || cle > 191) {
        Fail(ERR_NOT_SUPPORTED, LM_HERE, "unsupported setting for CLE pin");
        return;
      }
      m_dwCleBit = 1u << (cle - 160);
    }
    m_host_p->PinModeSet(ale, 1, false);
    m_host_p->PinModeSet(cle, 1, false);
    m_host_p->PinModeSet(ce, 1, true);
    m_host_p->PinModeSet(we, 4, true);
    m_host_p->PinModeSet(oe, 4, true);
  }
  SetCLE(false);
  SetALE(false);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level) {
  if (m_bLegacyPins && pin == 8) {
    if (level == 0) {
      // Lowering selects only the active sockets, whereas raising releases all four: with active
      // mask 0x5, bits 0 and 2 are cleared and the others keep their level.
      bus::clear32(m_NandCtrl_p, theLM_Phapi.ActiveDUTMaskGet() & 0xF);
    } else if (level == 1) {
      bus::set32(m_NandCtrl_p, 0xF);
    } else {
      Fail(ERR_CONFIG, LM_HERE, nullptr);
    }
    return;
  }
  m_host_p->PinSet(pin, level, 0, 0);
}

// Sets one chip-enable line separately for each socket. Each supported pin owns a four-bit field
// in the register, one bit per socket, and pins 4 and 8 share a field. An unlisted pin is refused
// before anything is written.
void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t dutMask) {
  if (!IsDUTSpecificCESupported()) {
    Fail(ERR_ASSERT, LM_HERE, "assert failed: IsDUTSpecificCESupported()==true");
    return;
  }
  int shift;
  switch (pin) {
    case 225:
      shift = 0;
      break;
    case 226:
      shift = 4;
      break;
    case 227:
      shift = 8;
      break;
    case 228:
      shift = 12;
      break;
    case 4:
    case 8:
      shift = 16;
      break;
    case 26:
      shift = 20;
      break;
    default:
      Fail(ERR_RANGE, LM_HERE, nullptr);
      return;
  }
  // Pin 226 with socket mask 0x5 gives 0x5 << 4 = 0x50. Mask bits above the fourth are dropped, so
  // they cannot spill into the next pin's field.
  const uint32_t bits = uint32_t(dutMask & 0xF) << shift;
  if (level == 0)
    bus::clear32(m_DutCE_p, bits);
  else if (level == 1)
    bus::set32(m_DutCE_p, bits);
  else
    Fail(ERR_RANGE, LM_HERE, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on) {
  if (!IsDUTSpecificCESupported()) {
    Fail(ERR_ASSERT, LM_HERE, "assert failed: IsDUTSpecificCESupported()==true");
    return;
  }
  if (!on) {
    bus::clear16(m_Mode_p, MODE_DUT_CE);
    return;
  }
  // Each shared chip-enable bit of the mode register is spread over the four sockets of its field:
  // 0x0010 becomes 0xF0, the field ExtPinSet uses for pin 226.
  const uint16_t mode = bus::read16(m_Mode_p);
  uint32_t ce = 0;
  if (mode & 0x0004) ce |= 0x000F0000u;
  if (mode & 0x0008) ce |= 0x0000000Fu;
  if (mode & 0x0010) ce |= 0x000000F0u;
  if (mode & 0x0020) ce |= 0x00000F00u;
  if (mode & 0x0040) ce |= 0x0000F000u;
  if (mode & 0x8000) ce |= 0x00F00000u;
  // The levels are written before the mode bit hands control to this register; the other way
  // round, old contents would reach the lines for a moment.
  bus::write32(m_DutCE_p, ce);
  bus::set16(m_Mode_p, MODE_DUT_CE);
}

// Works in legacy pin mode only and does nothing otherwise. When not driving, the read is made for
// the bus cycle alone and its value is thrown away.
void NANDHardwareAPI::SetDataPins(uint16_t value, bool drive) {
  if (!m_bLegacyPins) return;
  bus::set32(m_NandCtrl_p, 0x40);
  bus::set32(m_LegacyPin_p, 0x40);
  if (drive)
    bus::write16(m_GangSktData_p, value);
  else
    (void)bus::read16(m_GangSktData_p);
  bus::clear32(m_LegacyPin_p, 0x40);
}

// ---------------------------------------------------------------------------
// Sequencer defaults and parameters

void NANDHardwareAPI::SetFPGADefaults() {
  bus::write32(m_SM_CONFIG_REG, 0);
  bus::write32(m_SM_COUNT_REG, 0);
  for (auto r : m_SM_SWITCH_MASK_REG) bus::write32(r, 0);
  bus::write32(m_SM_PIN_SWITCH_REG, 0);
  SM_Clear();
  if (IsDUTSpecificCESupported()) ExtPinEnable(false);
  // The values are combined with OR, so a single bit left in any of the six registers is enough to
  // fail. The masks held in the object are not cleared, so SM_SetSwitchMask can write them again.
  uint32_t any = bus::read32(m_SM_CONFIG_REG) | bus::read32(m_SM_COUNT_REG) |
                 bus::read32(m_SM_SWITCH_MASK_REG[0]) | bus::read32(m_SM_SWITCH_MASK_REG[1]) |
                 bus::read32(m_SM_SWITCH_MASK_REG[2]) | bus::read32(m_SM_PIN_SWITCH_REG);
  if (any != 0) Fail(ERR_ASSERT, LM_HERE, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* parms) {
  // Five address bytes, a two-byte read command, 8-bit data and 2 wait states make 0x5 + 0x10 +
  // 0x300 + 0x2000 = 0x2315.
  uint32_t cfg =
      (parms->NumAddrBytes & SM_CONFIG_ADDR_BYTES) | (parms->TwoByteReadCmd ? SM_CONFIG_TWO_BYTE_READ : 0);
  if (parms->DataWidth == 8) {
    m_ucDataWidth = 8;
    m_dwSwitchMask1 = 0xFF;
    m_dwSecondBufCount = m_ucFPGARevision > 3 ? 0x4000 : 0x1000;
    m_dwSecondBufOffset = 0x2400;
    cfg |= SM_CONFIG_WIDTH8;
  } else if (parms->DataWidth == 16) {
    m_ucDataWidth = 16;
    m_dwSwitchMask1 = 0xFFFF;
    m_dwSecondBufCount = m_ucFPGARevision > 3 ? 0x1000 : 0x800;
    // Counted in 16-bit words, 0x1200 is the same distance as the 0x2400 bytes of the 8-bit case:
    // half of the loader's ring.
    m_dwSecondBufOffset = 0x1200;
    cfg |= SM_CONFIG_WIDTH16;
  } else {
    Fail(ERR_ASSERT, LM_HERE, "unsupported data width");
    return;
  }
  // The field has three bits, so wait states must lie in 0 to 7; the mask keeps a larger number
  // out of the neighbouring bits.
  cfg |= (parms->WaitStates << SM_CONFIG_WAIT_SHIFT) & SM_CONFIG_WAIT_FIELD;
  bus::write32(m_SM_CONFIG_REG, cfg);
  // This puts a different value on the bus between writing the register and reading it back. It
  // also overwrites the first word of the page RAM, so page data must be loaded after this method.
  bus::write32(m_FPGA_BRAM_p, 0);
  const uint32_t cfgBack = bus::read32(m_SM_CONFIG_REG);
  if (cfgBack != cfg) {
    Fail(ERR_ASSERT, LM_HERE, "SM_COUNT_REG verify fail");
    return;
  }
  const uint32_t count = parms->PageSize & SM_COUNT_WORDS;
  bus::write32(m_SM_COUNT_REG, count);
  bus::write32(m_FPGA_BRAM_p, 0);
  const uint32_t countBack = bus::read32(m_SM_COUNT_REG);
  if (countBack != count) {
    Fail(ERR_ASSERT, LM_HERE, "m_SM_START_ADDR_REG verify fail");
    return;
  }
  ose::dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
                 int(countBack & 0xFFFF), int(cfgBack & 7), int((cfgBack >> 4) & 1),
                 int((cfgBack >> 12) & 7));
  // The delay register is used from revision 6 of 0xF110 and 0xF111, and on every revision of
  // 0xF116. Elsewhere a requested delay is only warned about and the run goes on without it.
  const bool delaySupported =
      m_bSpeedUp &&
      (((m_usFPGAVersion == VERSION_ACCEL || m_usFPGAVersion == VERSION_ACCEL_B) && m_ucFPGARevision > 5) ||
       m_usFPGAVersion == VERSION_ACCEL_BITERR);
  if (delaySupported) {
    // The register counts 48 MHz clocks, 48 to the microsecond: 10 microseconds are written as
    // 480.
    bus::write32(m_SM_BUSYWAIT_REG, parms->uSdelayBusyPoll * 48);
    ose::dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", int(parms->uSdelayBusyPoll * 48));
  } else if (parms->uSdelayBusyPoll != 0) {
    ose::dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                   int(parms->uSdelayBusyPoll));
  }
}

void NANDHardwareAPI::RestoreHWDefaults() {
  if (m_host_p == nullptr) return;  // never initialised: no registers known
  theLM_Phapi.SetNandLegacyMode(false);
  theLM_Phapi.SetFPGAAccessWS(-1);
  m_host_p->AccessTimingSet(0);
  bus::clear16(m_NandCfg_p, NAND_CFG_LEGACY_PINS);
  if (m_bSpeedUp) {
    SM_ResetSwitchMask();
    SM_Clear();
  }
}

// Resets the sequencer and checks that it came back idle, with no compare or bit-error result
// left. Only the first check that fails is reported.
void NANDHardwareAPI::SM_Clear() {
  bus::set32(m_SM_CTRL_REG, SM_CTRL_RESET);
  // One tick of the free-running counter is the reset pulse; a counter that
  // never moves is a broken board, not a reason to hang.
  const uint16_t start = bus::read16(FREE_RUN_COUNTER);
  uint32_t polls = 0;
  // The loop ends at the first change of the counter, wherever in its period it began, so the
  // pulse lasts at most about one tick.
  while (bus::read16(FREE_RUN_COUNTER) == start) {
    if (++polls >= 100000) {
      Fail(ERR_ASSERT, LM_HERE, "Clear: free-running counter stopped");
      return;
    }
  }
  // Writing 0 ends the reset but also clears the data-input selection, so a transfer from the
  // loader needs SM_SetSwitchMask after this call.
  bus::write32(m_SM_CTRL_REG, 0);
  // This also wipes out the page size that SM_InitNandParameters wrote.
  bus::write32(m_SM_COUNT_REG, 0);
  const uint32_t ctrl = bus::read32(m_SM_CTRL_REG);
  if (ctrl & SM_CTRL_BUSY)
    Fail(ERR_ASSERT, LM_HERE, "Clear: SM busy fail");
  else if (ctrl != 0)
    Fail(ERR_ASSERT, LM_HERE, "Clear: SM reset failed");
  else if (bus::read32(m_SM_COMP_Q_REG) != 0)
    Fail(ERR_ASSERT, LM_HERE, "Clear: Compare result reset failed");
  else if (bus::read32(m_SM_BITERR_STATUS_REG) != 0)
    Fail(ERR_ASSERT, LM_HERE, "Clear: BitError result reset failed");
}

// Hands the pins worked out by InitPins to the sequencer and selects where its data come from.
// InitPins must have run, or the second and third masks are still 0. The accepted values are 0 or
// 2 for bramMux and 0 or 1 for dataInput.
void NANDHardwareAPI::SM_SetSwitchMask(int bramMux, int dataInput) {
  bus::write32(m_SM_SWITCH_MASK_REG[0], m_dwSwitchMask1);
  bus::write32(m_SM_SWITCH_MASK_REG[1], m_dwSwitchMask2);
  bus::write32(m_SM_SWITCH_MASK_REG[2], m_dwSwitchMask3);
  VZ_DataInputSel(dataInput);
  VZ_SetBRAM_Mux(bramMux);
}

// Only the registers are cleared; the masks stay in the object for the next SM_SetSwitchMask.
void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (auto r : m_SM_SWITCH_MASK_REG) bus::write32(r, 0);
  VZ_DataInputSel(0);
  VZ_SetBRAM_Mux(0);
}

void NANDHardwareAPI::VZ_SetBRAM_Mux(int mode) {
  // The two-bit field is emptied first, so mode 0 needs no branch of its own. A refused mode
  // returns before the write and leaves the register as it was.
  uint32_t v = bus::read32(m_MS_CTRL_REG) & ~MS_BRAM_MUX;
  if (mode == 2)
    v |= MS_BRAM_MUX_LOADER;
  else if (mode != 0) {
    Fail(ERR_ASSERT, LM_HERE, "assert failed: false");
    return;
  }
  bus::write32(m_MS_CTRL_REG, v);
}

void NANDHardwareAPI::VZ_DataInputSel(int sel) {
  if (sel == 0)
    bus::clear32(m_SM_CTRL_REG, SM_CTRL_DATA_INPUT);
  else if (sel == 1)
    bus::set32(m_SM_CTRL_REG, SM_CTRL_DATA_INPUT);
  else
    Fail(ERR_ASSERT, LM_HERE, "assert failed: false");
}

// Waits for the sequencer and returns 0 when all sockets succeeded. Otherwise a low bit marks a
// socket that failed, the same bit four places higher marks one that never became ready, and 0xFF
// means that the sequencer itself did not finish or all four sockets timed out.
uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
  // Sockets whose page status showed FAIL, or whose interleaved verify
  // differed, are in the compare-result register: they are failures too.
  // The sequencer is not reset for them, so that the caller can still read
  // the page's bit-error counts; the next transfer replaces the result.
  for (uint32_t i = 0; i < 1000000; ++i) {
    // The mask covers the busy bit and the four timeout bits, so the wait goes on while any socket
    // is still not done.
    if ((bus::read32(m_SM_CTRL_REG) & SM_CTRL_RUNNING) == 0) {
      const uint8_t failed = uint8_t(bus::read32(m_SM_COMP_Q_REG) & 0xF);
      if (failed != 0) ose::dbgprintf("ProgData_GetResult: SM_COMP_Q_REG return 0x%X\n", unsigned(failed));
      return failed;
    }
  }
  const uint32_t ctrl = bus::read32(m_SM_CTRL_REG);
  uint8_t result = 0xFF;
  if (ctrl & SM_CTRL_BUSY) {
    ose::dbgprintf("ProgData_GetResult: SM timeout\n");
  } else if (ctrl & SM_CTRL_DUT_TIMEOUT) {
    const uint8_t duts = uint8_t((ctrl >> 4) & 0xF);
    ose::dbgprintf("ProgData_GetResult: DUT timeout, mask 0x%X\n", unsigned(duts));
    // Multiplying by 0x11 copies the socket mask into both halves: socket 2 alone, 0x4, gives
    // 0x44.
    result = uint8_t(duts * 0x11);
  } else {
    ose::dbgprintf("ProgData_GetResult: unexpected failure \n");
  }
  // Sockets that finished but failed are added to the low half: with socket 0 failing as well,
  // 0x44 becomes 0x45. At 0xFF every bit is already set.
  if (result != 0xFF) result = uint8_t(result | (bus::read32(m_SM_COMP_Q_REG) & 0xF));
  // A stuck sequencer would block the next transfer, so it is reset here. The compare result has
  // to be read before this, because a reset clears it.
  bus::set32(m_SM_CTRL_REG, SM_CTRL_RESET);
  bus::clear32(m_SM_CTRL_REG, SM_CTRL_RESET);
  return result;
}

void NANDHardwareAPI::VZ_Reset() {
  bus::clear32(m_MS_CTRL_REG, MS_WRAP);
  SM_ResetSwitchMask();
  // 16 pages per load.
  bus::write32(m_MS_CTRL_REG, (bus::read32(m_MS_CTRL_REG) & ~MS_PAGES) | (15u << MS_PAGES_SHIFT));
}

// ---------------------------------------------------------------------------
// CPU-driven transfers

void NANDHardwareAPI::DataWriteBuff8(const uint8_t* p, uint32_t n) {
  const bus::addr_t port = m_GangSktData_p;
  // Both paths put the same bytes on the port in the same order, one 16-bit write per byte; this
  // one handles four at a time. A page of 2112 bytes in an aligned buffer qualifies, as 528 words.
  // A length of 0 writes nothing.
  if ((reinterpret_cast<uintptr_t>(p) & 3) == 0 && (n & 3) == 0) {
    // Whole words, most significant byte (the first in the buffer) first.
    for (uint32_t k = 0; k < n; k += 4) {
      const uint32_t w = (uint32_t(p[k]) << 24) | (uint32_t(p[k + 1]) << 16) | (uint32_t(p[k + 2]) << 8) |
                         uint32_t(p[k + 3]);
      bus::write16(port, uint16_t((w >> 24) & 0xFF));
      bus::write16(port, uint16_t((w >> 16) & 0xFF));
      bus::write16(port, uint16_t((w >> 8) & 0xFF));
      bus::write16(port, uint16_t(w & 0xFF));
    }
    return;
  }
  for (uint32_t k = 0; k < n; ++k) bus::write16(port, p[k]);
}

void NANDHardwareAPI::DataWriteBuff16(const uint16_t* p, uint32_t n) {
  const bus::addr_t port = m_GangSktData_p;
  for (uint32_t k = 0; k < n; ++k) bus::write16(port, p[k]);
}

// The FPGA does the comparing: the expected byte is written first, and the read from the gang port
// then returns one bit for each socket that differs. The loop does not stop at a mismatch, so all
// n bytes are clocked out of the devices and the result covers every socket.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* p, uint32_t n) {
  uint16_t fail = 0;
  for (uint32_t k = 0; k < n; ++k) {
    bus::write16(m_CompareData_p, p[k]);
    fail = uint16_t(fail | bus::read16(m_GangSktData_p));
  }
  return fail;
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* p, uint32_t n) {
  uint16_t fail = 0;
  for (uint32_t k = 0; k < n; ++k) {
    bus::write16(m_CompareData_p, p[k]);
    fail = uint16_t(fail | bus::read16(m_GangSktData_p));
  }
  return fail;
}

namespace {

// Compares like the plain versions but allows each socket a number of wrong bits. The shared
// mismatch bits pick out the sockets worth reading one by one, so a word that matches everywhere
// costs just one write and one read.
template <typename T>
uint16_t CountingCompare(const T* p, uint32_t n, int budget, uint32_t* records, bus::addr_t cmp,
                         bus::addr_t gang, const bus::addr_t* dutRead, uint32_t valueMask) {
  int c[4] = {0, 0, 0, 0};
  for (uint32_t k = 0; k < n; ++k) {
    const uint16_t expect = p[k];
    bus::write16(cmp, expect);
    const uint16_t m = bus::read16(gang);
    for (int i = 0; i < 4; ++i) {
      // A socket over its budget is not counted further, so its record is written once, at the
      // word where it went over.
      if (!((m >> i) & 1) || c[i] > budget) continue;
      c[i] += BitCount16((bus::read16(dutRead[i]) ^ expect) & valueMask);
      // The low 24 bits hold the word's position and the top 8 the count, limited to 255: with
      // budget 4, going from 3 to 6 wrong bits at word 0x123 gives 0x06000123. Sockets within the
      // budget keep whatever the caller had in their entry.
      if (c[i] > budget && records != nullptr)
        records[i] = (k & 0xFFFFFFu) | (uint32_t(c[i] > 255 ? 255 : c[i]) << 24);
    }
  }
  uint16_t result = 0;
  for (int i = 0; i < 4; ++i)
    if (c[i] > budget) result = uint16_t(result | (1u << i));
  return result;
}

}  // namespace

// The mask 0xFF keeps the unused upper half of the per-socket reads out of the count.
uint16_t NANDHardwareAPI::DataCompareBuff8(const uint8_t* p, uint32_t n, int budget, uint32_t* records) {
  return CountingCompare(p, n, budget, records, m_CompareData_p, m_GangSktData_p, m_DutRead_p, 0xFF);
}

uint16_t NANDHardwareAPI::DataCompareBuff16(const uint16_t* p, uint32_t n, int budget, uint32_t* records) {
  return CountingCompare(p, n, budget, records, m_CompareData_p, m_GangSktData_p, m_DutRead_p, 0xFFFF);
}

// ---------------------------------------------------------------------------
// Bit errors

uint32_t NANDHardwareAPI::GetBitErrStatus(uint8_t counts[][4], uint16_t mainBytes, uint16_t spareBytes) {
  // The status holds one byte per socket and is returned in every case. The counts are filled in
  // only when there is a table, a budget and an array to fill.
  const uint32_t status = bus::read32(m_SM_BITERR_STATUS_REG);
  // 2048 data bytes give 4 sectors; with 64 spare bytes each sector is 2112 / 4 = 528 bytes, with
  // 128 it is 544.
  const uint32_t s = (uint32_t(mainBytes) >> 9) & 0xFF;
  // A page of fewer than 512 data bytes has no whole sector: use 528.
  const uint32_t sectorSize = s != 0 && spareBytes > s ? (uint32_t(mainBytes) + spareBytes) / s : 528;
  if (m_BitErrTable_p == 0 || status == 0 || m_ucErrBitsPerSector == 0 || counts == nullptr) return status;

  const uint32_t active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
  uint32_t total = 0;
  for (int i = 0; i < 4; ++i)
    if ((active >> i) & 1) total += (status >> (8 * i)) & 0xFF;
  if (total == 0) return status;

  ose::dbgprintf("dwErrBRegValue = 0x%X\n", status);
  uint32_t assigned = 0;
  // Reading stops once the records account for all errors of the active sockets, or after 255
  // records if they never add up to the total.
  for (uint32_t r = 0; r < 255 && assigned < total; ++r) {
    const uint32_t rec = bus::read32(m_BitErrTable_p + 4 * r);
    ose::dbgprintf("ErrBRecord = 0x%X\n", rec);
    // The upper half of a record is a position in bus words and the lower half has four bits per
    // socket. On an 8-bit bus 0x02100003 means 3 wrong bits in socket 0 at byte 528, which layout
    // 0 puts in sector 1.
    const uint32_t offset = (rec >> 16) * (m_ucDataWidth / 8);
    for (int i = 0; i < 4; ++i) {
      const uint32_t nib = (rec >> (4 * i)) & 0xF;
      if (!((active >> i) & 1) || nib == 0) continue;
      // Counted before the sector is worked out, so a record that falls outside the table still
      // brings the loop nearer to its end.
      assigned += nib;
      uint32_t sector;
      switch (m_ucSectorStructure) {
        case 0:
          sector = offset / 528;
          break;
        case 1:
          // Each sector owns 512 data bytes and 16 spare bytes: with 2048 data bytes, byte 2070 is
          // spare byte 22 and belongs to sector 1.
          sector = offset < mainBytes ? offset / 512 : (offset - mainBytes) / 16;
          break;
        case 2:
          sector = offset / sectorSize;
          break;
        case 3:
          // As in layout 1, but the spare share follows from the page: sectors of 544 bytes own 32
          // spare bytes each. A sector size of 512 or less leaves no share to divide by, so the
          // number is set outside the table and the record is skipped.
          if (offset < mainBytes)
            sector = offset / 512;
          else
            sector = sectorSize > 512 ? (offset - mainBytes) / (sectorSize - 512) : uint32_t(MAX_SECTORS);
          break;
        default:
          Fail(ERR_CONFIG, LM_HERE, "!Not supported option of 'sector structure for error bits' !\n");
          return status;
      }
      if (sector >= uint32_t(MAX_SECTORS)) continue;  // outside the table: not counted
      // Counts are added to what the array already holds, so the caller must clear it before each
      // page. They stop at 255 and do not wrap round to a small number that would look like a good
      // sector.
      const uint32_t sum = counts[sector][i] + nib;
      counts[sector][i] = uint8_t(sum > 255 ? 255 : sum);
    }
  }
  return status;
}
