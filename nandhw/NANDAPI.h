// The FPGA NAND access layer: the programmer FPGA's registers as the NAND
// algorithm sees them.  It recognises the FPGA by its version register,
// self-tests accelerated FPGAs, configures the NAND control pins, and moves
// page data to and from the sockets by CPU (gang writes, gang compares with
// per-socket mismatch masks and bit counting).
#pragma once
#include <cstddef>
#include <cstdint>

#include "nandhw/FpgaRegisters.h"
#include "platform/Bus.h"

class FlashProgAPI;

// A programmer pin as the host names it.
typedef uint32_t PIN_NAME_E;
// Pin level: 0 low, 1 high.
typedef uint32_t PIN_LEVEL_E;

// The sequencer's view of the device.
struct NAND_API_PARMS {
  uint32_t PageSize;         // words per page, data plus spare
  uint32_t NumAddrBytes;     // 3, 4 or 5 address cycles
  uint32_t DataWidth;        // 8 or 16
  uint32_t WaitStates;       // 0..7
  uint32_t TwoByteReadCmd;   // the read needs the confirm command
  uint32_t uSdelayBusyPoll;  // microseconds before the busy poll
};

class NANDHardwareAPI {
 public:
  static constexpr uint32_t VZ_PAGE_RAM_SIZE = 0x4800;
  static constexpr int MAX_SECTORS = 16;

  static NANDHardwareAPI* CreateObj();
  void DeleteObj();

  NANDHardwareAPI();
  virtual ~NANDHardwareAPI();

  int Initialize(FlashProgAPI* api, bool legacyPins);
  bool SpeedUpInstalled() const { return m_bSpeedUp; }
  bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_ucFPGARevision >= 5; }
  bool IsVZSupported() const {
    return m_ucVZRevision >= fpga::PAGEBUF_MIN_REVISION || m_usFPGAVersion == fpga::VERSION_PAGEBUF_BITERR;
  }

  void FPGARegisterTest();
  void FPGATest_BRAM();

  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, uint8_t dutMask);
  void ExtPinEnable(bool on);
  void SetDataPins(uint16_t value, bool drive);

  // One address cycle with a different byte per socket.
  void AddrWriteSet(const uint16_t perDut[4]) {
    for (int i = 0; i < 4; ++i) bus::write16(m_DutDrive_p[i], perDut[i]);
    const uint16_t ovr = bus::read16(m_DutOverride_p);
    bus::write16(m_DutOverride_p, 0xFFFF);
    SetALE(true);
    bus::write16(m_GangSktData_p, 0);
    SetALE(false);
    bus::write16(m_DutOverride_p, ovr);
    for (int i = 0; i < 4; ++i) bus::write16(m_DutDrive_p[i], 0);
  }
  void SetCLE(bool on) {
    if (on)
      bus::set32(m_NandCtrl_p, m_dwCleBit);
    else
      bus::clear32(m_NandCtrl_p, m_dwCleBit);
  }
  void SetALE(bool on) {
    if (on)
      bus::set32(m_NandCtrl_p, m_dwAleBit);
    else
      bus::clear32(m_NandCtrl_p, m_dwAleBit);
  }

  void SetFPGADefaults();
  void SM_InitNandParameters(const NAND_API_PARMS* parms);
  void RestoreHWDefaults();

  // Sequencer housekeeping used by the defaults above.
  void SM_Clear();
  void SM_SetSwitchMask(int bramMux, int dataInput);
  void SM_ResetSwitchMask();
  void VZ_SetBRAM_Mux(int mode);
  void VZ_DataInputSel(int sel);
  // Result of the sequencer's last program transfer: low nibble failed
  // sockets (a FAIL status, or a mismatch of the interleaved verify), high
  // nibble timed-out sockets (0xFF: the sequencer never ended).
  uint8_t SM_ProgData_GetResult();
  // Page-buffer path back to its power-down state.
  void VZ_Reset();

  // ---- sequencer transfers (accelerated FPGA) ----
  // Per page, alternating buffers 0 and 1: SM_SetNandAddr, CopyData2BRAM,
  // collect the previous page's result, start this page.
  void SM_SetInterleavedVerify(bool on);
  void SM_SetNandAddr(const uint32_t* record, bool buffer1);
  void CopyData2BRAM(const uint8_t* page, bool buffer1, uint32_t bytes);
  void SM_DataWriteBuff8(uint32_t count, bool buffer1);
  uint16_t SM_DataCompareBuff8(uint32_t count, bool buffer1, bool first);
  // Result of the last compare (or the interleaved verify): as above.
  uint8_t SM_VerData_GetResult();
  // Sockets of a result byte: failed or timed out (bit i = DUT i).
  static uint8_t ResultSockets(uint8_t result) { return uint8_t((result | (result >> 4)) & 0xF); }
  // Sockets of a result byte that timed out.
  static uint8_t ResultTimeouts(uint8_t result) { return uint8_t(result >> 4); }

  // ---- page buffer and mass-storage loader (page-buffer FPGA) ----
  void VZ_StartOp(uint32_t op, uint32_t count, uint32_t bramAddr, bool compareFirst, bool setLength,
                  bool buffer1);
  void VZ_CopyBRAMBuffer(uint8_t* dst, uint32_t nBytes, uint32_t byteAddr, bool setLength);
  void SD_MassStorageWaitDone();
  void SD_MassStorageLoad(int pages);
  void SD_MassStorageLoad(bool buffer1);
  void SD_MassStorageSetNumPages(int pages);
  void VZ_MassStorageSetBRAMAddr(uint32_t addr);
  void VZ_MassStorageSetAddrWrapMode(bool on);
  int VZ_MassStorageGetCurrentBRAMBuffer();
  bool IsPageBufferFPGA() const {
    return m_usFPGAVersion == fpga::VERSION_PAGEBUF || m_usFPGAVersion == fpga::VERSION_PAGEBUF_BITERR;
  }

  // CPU-driven transfers.
  void DataWriteBuff8(const uint8_t* p, uint32_t n);
  void DataWriteBuff16(const uint16_t* p, uint32_t n);
  uint16_t DataCompareBuff8(const uint8_t* p, uint32_t n);
  uint16_t DataCompareBuff16(const uint16_t* p, uint32_t n);
  // Bit counting: the mask of DUTs whose bit errors exceed budget; for each,
  // records[i] = byte/word index | (count << 24), the count saturating at 255.
  uint16_t DataCompareBuff8(const uint8_t* p, uint32_t n, int budget, uint32_t* records);
  uint16_t DataCompareBuff16(const uint16_t* p, uint32_t n, int budget, uint32_t* records);

  // Bit errors of the last compared page; adds per-sector counts.
  uint32_t GetBitErrStatus(uint8_t counts[][4], uint16_t mainBytes, uint16_t spareBytes);

  void ExceptionThrow(uint32_t code, uint16_t line, const char* file, const char* msg);

  // ---- state, in declaration order ----
  bus::addr_t m_SingleSktData_p;
  bus::addr_t m_GangSktData_p;
  bus::addr_t m_CompareData_p;
  bus::addr_t m_NandCtrl_p;
  bus::addr_t m_DutDrive_p[4];
  bus::addr_t m_DutRead_p[4];
  bus::addr_t m_DutOverride_p;
  bus::addr_t m_NandCfg_p;
  bus::addr_t m_PinFunc_p;
  bus::addr_t m_LegacyPin_p;
  bus::addr_t m_Aux_p;
  bus::addr_t m_Mode_p;
  bus::addr_t m_DutCE_p;
  bus::addr_t m_FPGA_BRAM_p;
  bus::addr_t m_SM_AddrRAM_p;
  bus::addr_t m_FPGA_BRAM3_p;
  bus::addr_t m_SM_CTRL_REG;
  bus::addr_t m_SM_CONFIG_REG;
  bus::addr_t m_SM_COUNT_REG;
  bus::addr_t m_SM_SWITCH_MASK_REG[3];
  bus::addr_t m_SM_PIN_SWITCH_REG;
  bus::addr_t m_SM_COMP_Q_REG;
  bus::addr_t m_SM_BITERR_STATUS_REG;
  bus::addr_t m_BitErrTable_p;  // 0 when the FPGA has none
  bus::addr_t m_SM_BUSYWAIT_REG;
  bus::addr_t m_MS_CTRL_REG;
  bus::addr_t m_MS_REG[8];
  bus::addr_t m_MS_BRAM_ADDR_REG;
  bus::addr_t m_VZ_PAGEBUF_START_REG;
  uint32_t m_dwSecondBufOffset;
  uint32_t m_dwSwitchMask1;
  uint32_t m_dwSwitchMask2;
  uint32_t m_dwSwitchMask3;
  uint32_t m_dwAleBit;
  uint32_t m_dwCleBit;
  uint32_t m_dwSecondBufCount;
  FlashProgAPI* m_host_p;
  PIN_NAME_E m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE;
  uint16_t m_usFPGAVersion;
  uint8_t m_ucFPGARevision;
  uint8_t m_ucVZRevision;
  uint8_t m_ucDataWidth;
  bool m_bLegacyPins;
  bool m_bSpeedUp;
  uint8_t m_ucErrBitsPerSector;
  uint8_t m_ucSectorStructure;

  void* operator new(size_t, void* where) { return where; }

 private:
  // Reports an error; `line` and `file` are the raising code's own (pass
  // LM_HERE).
  void Fail(uint32_t code, int line, const char* file, const char* msg);
  // Initialize, step by step.
  void RegistersFromHost(FlashProgAPI* api);
  int RecognizeFpga(FlashProgAPI* api);
  int SectorBudgetFromJob(FlashProgAPI* api);
  void EvtLog(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
};
