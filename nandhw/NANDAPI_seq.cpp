// The FPGA access layer: sequencer transfers, the page-buffer FPGA's page
// RAM and its mass-storage loader.
#include <cstdio>

#include "algorithm/AlgorithmTypes.h"
#include "nandhw/FpgaRegisters.h"
#include "nandhw/NANDAPI.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

using namespace fpga;

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  if (on)
    bus::set32(m_SM_CONFIG_REG, SM_CONFIG_INTERLEAVED_VERIFY);
  else
    bus::clear32(m_SM_CONFIG_REG, SM_CONFIG_INTERLEAVED_VERIFY);
}

// The address set is five consecutive 32-bit words, so record must point at five or more; buffer 1
// has its own set at offset ADDR_SET1.
void NANDHardwareAPI::SM_SetNandAddr(const uint32_t* record, bool buffer1) {
  const bus::addr_t set = m_SM_AddrRAM_p + (buffer1 ? ADDR_SET1 : 0);
  for (int w = 0; w < 5; ++w) bus::write32(set + bus::addr_t(4 * w), record[w]);
}

// Packs the page high byte first, so page[0] lands in bits 31-24 of the first word.
// VZ_CopyBRAMBuffer unpacks words in the same order.
void NANDHardwareAPI::CopyData2BRAM(const uint8_t* page, bool buffer1, uint32_t bytes) {
  bus::addr_t dst = m_FPGA_BRAM_p;
  // Buffer 1 sits in a separate RAM window on the page-buffer FPGA and from revision 4 on;
  // otherwise it shares the first window at offset PAGE_RAM_BUFFER1.
  if (buffer1)
    dst = (IsPageBufferFPGA() || m_ucFPGARevision >= 4) ? m_FPGA_BRAM3_p : m_FPGA_BRAM_p + PAGE_RAM_BUFFER1;
  const uint32_t whole = bytes / 4;
  for (uint32_t k = 0; k < whole; ++k) {
    const uint8_t* p = page + 4 * k;
    bus::write32(dst + 4 * k, (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]);
  }
  if (bytes % 4 != 0) {
    // The last word is partly beyond the page: the rest reads as erased.
    uint32_t w = 0;
    // With bytes = 6, whole is 1 and b runs from 4 to 7, giving page[4], page[5], 0xFF, 0xFF. The
    // test on b also keeps the loop from reading past the page.
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t b = 4 * whole + i;
      w = (w << 8) | (b < bytes ? page[b] : 0xFFu);
    }
    bus::write32(dst + 4 * whole, w);
  }
}

namespace {
// The count is masked, so an oversized one loses its high bits instead of spilling into the flag.
// The second count is shifted in unmasked and must fit its field.
uint32_t CountWord(uint32_t count, bool buffer1, uint32_t secondBufCount) {
  uint32_t v = count & SM_COUNT_WORDS;
  if (buffer1) v |= SM_COUNT_SECOND_BUF | (secondBufCount << SM_COUNT_SECOND_BUF_SHIFT);
  return v;
}
}  // namespace

// The program bit is set last, because the count and start offset must be in place when the
// sequencer starts. The call does not wait for the end.
void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t count, bool buffer1) {
  bus::write32(m_SM_COUNT_REG, CountWord(count, buffer1, m_dwSecondBufCount));
  if (IsPageBufferFPGA()) bus::write32(m_VZ_PAGEBUF_START_REG, buffer1 ? m_dwSecondBufOffset : 0);
  bus::set32(m_SM_CTRL_REG, SM_CTRL_PROGRAM);
}

// Only starts the compare; the 0 returned carries no outcome. SM_VerData_GetResult waits for the
// end and fetches the result.
uint16_t NANDHardwareAPI::SM_DataCompareBuff8(uint32_t count, bool buffer1, bool first) {
  bus::write32(m_SM_COUNT_REG, CountWord(count, buffer1, m_dwSecondBufCount));
  if (IsPageBufferFPGA()) bus::write32(m_VZ_PAGEBUF_START_REG, buffer1 ? m_dwSecondBufOffset : 0);
  bus::set32(m_SM_CTRL_REG, first ? SM_CTRL_COMPARE_FIRST : SM_CTRL_COMPARE);
  return 0;
}

// Polls a bounded number of times, then returns the compare register as a byte. A timeout adds
// failure bits by OR, so real mismatches are kept, and a value above 0xFF is reported and returned
// as 0xFF.
uint8_t NANDHardwareAPI::SM_VerData_GetResult() {
  uint32_t result = 0;
  bool done = false;
  for (uint32_t i = 0; i < 100000 && !done; ++i) done = (bus::read32(m_SM_CTRL_REG) & SM_CTRL_RUNNING) == 0;
  if (!done) {
    const uint32_t ctrl = bus::read32(m_SM_CTRL_REG);
    if (ctrl & SM_CTRL_BUSY) {
      ose::dbgprintf("VerData_GetResult: SM timeout\n");
      result = 0xFF;
    } else if (ctrl & SM_CTRL_DUT_TIMEOUT) {
      // Bits 4-7 hold one bit per DUT. Multiplying by 0x11 copies the mask into both nibbles of
      // the result: 0x5 becomes 0x55.
      const uint32_t duts = (ctrl >> 4) & 0xF;
      ose::dbgprintf("VerData_GetResult: DUT timeout, mask 0x%X\n", unsigned(duts));
      result = duts * 0x11;
    } else {
      ose::dbgprintf("VerData_GetResult: unexpected failure \n");
      result = 0xFF;
    }
    // Read ahead of the reset pulse, so that mismatch bits are kept even if the reset clears the
    // register.
    result |= bus::read32(m_SM_COMP_Q_REG);
    bus::set32(m_SM_CTRL_REG, SM_CTRL_RESET);
    bus::clear32(m_SM_CTRL_REG, SM_CTRL_RESET);
  }
  result |= bus::read32(m_SM_COMP_Q_REG);
  if (result > 0xFF) {
    ose::dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", unsigned(result));
    Fail(ERR_ASSERT, LM_HERE, "VerData_GetResult: invalid SM_COMP_Q_REG");
    return 0xFF;
  }
  return uint8_t(result);
}

// ---------------------------------------------------------------------------
// Page buffer

void NANDHardwareAPI::VZ_StartOp(uint32_t op, uint32_t count, uint32_t bramAddr, bool compareFirst,
                                 bool setLength, bool buffer1) {
  // Checked before any register is written, so a running operation keeps its settings.
  if (bus::read32(m_SM_CTRL_REG) & SM_CTRL_BUSY) {
    Fail(ERR_ASSERT, LM_HERE, "VZ_StartOp: SM is busy!");
    return;
  }
  if (setLength) {
    // The length registers take bytes while count is in data-bus units: 1056 units on a 16-bit bus
    // give 2112.
    const uint32_t len = m_ucDataWidth == 16 ? count * 2 : count;
    bus::write32(m_MS_REG[1], len);
    bus::write32(m_MS_REG[5], len);
  }
  bus::write32(m_SM_COUNT_REG, (count & SM_COUNT_WORDS) | (buffer1 ? SM_COUNT_SECOND_BUF : 0));
  // The byte address wraps at the page RAM size and is then halved for a 16-bit bus. Byte address
  // 2048, if inside the RAM, becomes start 1024.
  uint32_t start = bramAddr % VZ_PAGE_RAM_SIZE;
  if (m_ucDataWidth == 16) start /= 2;
  bus::write32(m_VZ_PAGEBUF_START_REG, start);
  // An operation other than program, verify or blank check leaves the registers set up but starts
  // nothing.
  if (op == AlgorithmTypes::DEV_OP_PROGRAM)
    bus::set32(m_SM_CTRL_REG, SM_CTRL_PROGRAM);
  else if (op == AlgorithmTypes::DEV_OP_VERIFY || op == AlgorithmTypes::DEV_OP_BLANKCHECK)
    bus::set32(m_SM_CTRL_REG, compareFirst ? SM_CTRL_COMPARE_FIRST : SM_CTRL_COMPARE);
}

void NANDHardwareAPI::VZ_CopyBRAMBuffer(uint8_t* dst, uint32_t nBytes, uint32_t byteAddr, bool setLength) {
  if (nBytes % 4 != 0) {
    Fail(ERR_ASSERT, LM_HERE, "assert failed: (nBytes%4)==0");
    return;
  }
  if (byteAddr % 4 != 0) {
    Fail(ERR_ASSERT, LM_HERE, "assert failed: (byte_addr%4)==0");
    return;
  }
  if (setLength) {
    bus::write32(m_MS_REG[1], nBytes);
    bus::write32(m_MS_REG[5], nBytes);
  }
  uint32_t a = byteAddr;
  for (uint32_t k = 0; k < nBytes / 4; ++k) {
    // Wrapping before each read lets a copy that begins near the end of the page RAM continue at
    // offset 0.
    a %= VZ_PAGE_RAM_SIZE;
    const uint32_t w = bus::read32(LOADER_WINDOW_ADDR + a);
    dst[4 * k] = uint8_t(w >> 24);
    dst[4 * k + 1] = uint8_t(w >> 16);
    dst[4 * k + 2] = uint8_t(w >> 8);
    dst[4 * k + 3] = uint8_t(w);
    a += 4;
  }
}

// ---------------------------------------------------------------------------
// Mass-storage loader

void NANDHardwareAPI::SD_MassStorageWaitDone() {
  uint32_t status = 0;
  bool idle = false;
  // The last status read is kept, so the error bits below come from the same read that saw the
  // loader go idle.
  for (uint32_t i = 0; i < 750000 && !idle; ++i) {
    status = bus::read32(m_MS_CTRL_REG);
    idle = (status & MS_BUSY) == 0;
  }
  if (!idle) {
    Fail(ERR_CONFIG, LM_HERE, "");
    return;
  }
  for (uint32_t e : MS_ERRORS)
    if (status & e) {
      Fail(ERR_CONFIG, LM_HERE, "");
      return;
    }
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
  const uint32_t v = bus::read32(m_MS_CTRL_REG);
  if (v & MS_BUSY) {
    Fail(ERR_CONFIG, LM_HERE, "");
    return;
  }
  // The field holds pages minus one, so one page is written as 0. Page count and start bit go out
  // in a single write.
  bus::write32(m_MS_CTRL_REG,
               (v & ~(MS_PAGES | MS_BUSY)) | ((uint32_t(pages - 1) << MS_PAGES_SHIFT) & MS_PAGES) | MS_START);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool buffer1) {
  uint32_t v = bus::read32(m_MS_CTRL_REG) & ~MS_BUSY;
  v = buffer1 ? (v | MS_CUR_BUF) : (v & ~MS_CUR_BUF);
  // The buffer choice is written on its own first, so it is already in the register when the
  // second write starts the load.
  bus::write32(m_MS_CTRL_REG, v);
  bus::write32(m_MS_CTRL_REG, v | MS_START);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
  const uint32_t v = bus::read32(m_MS_CTRL_REG) & ~MS_BUSY;
  bus::write32(m_MS_CTRL_REG, (v & ~MS_PAGES) | ((uint32_t(pages - 1) << MS_PAGES_SHIFT) & MS_PAGES));
}

void NANDHardwareAPI::VZ_MassStorageSetBRAMAddr(uint32_t addr) {
  char text[24];
  if (bus::read32(m_MS_CTRL_REG) & MS_BUSY) {
    Fail(ERR_CONFIG, LM_HERE, "SM_BUSY\n");
    return;
  }
  // The register takes twice addr: 0x400 is written as 0x800.
  bus::write32(m_MS_BRAM_ADDR_REG, addr * 2);
  for (int i = 0; i < 10; ++i)
    if (bus::read32(m_MS_CTRL_REG) & MS_BUSY) {
      std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
      Fail(ERR_CONFIG, LM_HERE, text);
      return;
    }
  // This checks stability rather than waiting: the first read that differs fails. The low three
  // bits read back are masked off, so addr must be a multiple of 4 to pass.
  for (int i = 0; i < 10000; ++i)
    if ((bus::read32(m_MS_BRAM_ADDR_REG) & ~7u) != addr * 2) {
      std::snprintf(text, sizeof text, "i=%03d\n", i);
      Fail(ERR_CONFIG, LM_HERE, text);
      return;
    }
}

void NANDHardwareAPI::VZ_MassStorageSetAddrWrapMode(bool on) {
  const uint32_t v = bus::read32(m_MS_CTRL_REG) & ~MS_BUSY;
  bus::write32(m_MS_CTRL_REG, on ? (v | MS_WRAP) : (v & ~MS_WRAP));
}

// Reports the same bit that SD_MassStorageLoad(bool) writes to choose the buffer.
int NANDHardwareAPI::VZ_MassStorageGetCurrentBRAMBuffer() {
  return (bus::read32(m_MS_CTRL_REG) & MS_CUR_BUF) ? 1 : 0;
}
