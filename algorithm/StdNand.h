// StdNand: the NAND algorithm object.  It is the host's view of the device
// (QuarnAlgorithm / FlashAlg / FlashAlg64 / AlgImagePaging / Alg64), owns
// the FPGA access layer and the bad-block-management scheme, and drives up
// to four sockets (DUT i = bit i of every socket mask, socket 4 - i for the
// operator).
//
// The implementation is split by topic:
//   StdNand_init.cpp     construction, Initialize, destruction, interfaces
//   StdNand_power.cpp    power sequencing, resets, busy waits, dies, sockets
//   StdNand_scan.cpp     bad-block scan and special bad-block marks
//   StdNand_marks.cpp    new bad-block marks and zero fill
//   StdNand_id.cpp       ID check
//   StdNand_erase.cpp    erase
//   StdNand_addr.cpp     block addressing, page-program primitives, program status
//   StdNand_ecc.cpp      the devices' on-chip ECC
//   StdNand_engine.cpp   the page engine's drivers (program, verify and blank
//                        check on every FPGA path) and the CPU path's engine
//   StdNand_program.cpp  Program, page hand-out, free pages, image marks,
//                        pre-program blocks
//   StdNand_verify.cpp   Verify, page compares and bit-error budgets, Read
//   StdNand_blank.cpp    BlankCheck and its per-block socket restriction
//   StdNand_sm.cpp       the sequencer's engine
//   StdNand_vz.cpp       the page buffer's engine and its loader stream
//   StdNand_otp.cpp      the OTP area
// The NAND command bytes are in NandCommands.h, the device flags of DEVPARMS
// in DevFlags.h.
#pragma once
#include <cstddef>
#include <cstdint>

#include "algorithm/DevFlags.h"
#include "algorithm/QuarnAlgorithm.h"
#include "bbm/BadBlockMarkTable.h"
#include "bbm/BadBlockMgr.h"
#include "nandhw/NANDAPI.h"

// The FPGA page-buffer path must not be used.
extern bool bDisable_VZ;
// Special mark table for 16-bit devices with small pages.
constexpr int kDefaultBBmark16Entries = 33;
extern uint16_t default_BBmark_16bitsmallpage[kDefaultBBmark16Entries];

// 512-byte units needed for `bytes` (rounded up).
uint32_t GetNum512bPages(uint32_t bytes);

// Writes back and invalidates the data-cache lines covering a range.
void _FLUSH_CACHE(uint32_t address, uint32_t length);

class StdNand : public FlashAlg64 {
 public:
  using ALG_RESULT_E = AlgorithmTypes::ALG_RESULT_E;
  using DEV_OP_E = AlgorithmTypes::DEV_OP_E;

  // ---- construction (one CreateObj per constructor) ----
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params, bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params, uint32_t dieAreaBeg,
          uint32_t dieImgBeg, uint32_t dieAreaEnd, uint32_t dieImgEnd, uint32_t availBytes,
          bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params, NAND_OTP_Info* otp,
          uint32_t dieAreaBeg, uint32_t dieImgBeg, uint32_t dieAreaEnd, uint32_t dieImgEnd,
          uint32_t availBytes, bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params, NAND_OTP_Info* otp,
          NandDieInfo* dies, uint32_t dieAreaBeg, uint32_t dieImgBeg, uint32_t dieAreaEnd, uint32_t dieImgEnd,
          uint32_t availBytes, bool use8BitMarking);
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
          NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
          uint64_t dieAreaBeg, uint64_t dieImgBeg, uint64_t dieAreaEnd, uint64_t dieImgEnd,
          uint64_t availBytes, bool use8BitMarking);
  ~StdNand() override;

  // Each places a new object in the board layer's static pool.
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params,
                            bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            uint32_t dieAreaBeg, uint32_t dieImgBeg, uint32_t dieAreaEnd, uint32_t dieImgEnd,
                            uint32_t availBytes, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, uint32_t dieAreaBeg, uint32_t dieImgBeg, uint32_t dieAreaEnd,
                            uint32_t dieImgEnd, uint32_t availBytes, bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t dieAreaBeg, uint32_t dieImgBeg,
                            uint32_t dieAreaEnd, uint32_t dieImgEnd, uint32_t availBytes,
                            bool use8BitMarking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAreaBeg,
                            uint64_t dieImgBeg, uint64_t dieAreaEnd, uint64_t dieImgEnd, uint64_t availBytes,
                            bool use8BitMarking);

  // Construction in a block the caller provides (the pool); the block is
  // returned unchanged.  A constructor that reports an error gives the pool
  // block back.  A heap object goes back to the heap.
  static void* operator new(size_t size, void* block);
  static void operator delete(void* p, void* block);
  static void operator delete(void* p);

  // The object a QuarnAlgorithm view handed to the host belongs to.
  static StdNand* FromQuarn(QuarnAlgorithm* a) { return static_cast<StdNand*>(FlashAlg64::FromQuarn(a)); }

  // ---- QuarnAlgorithm / FlashAlg view ----
  int Initialize() override;
  AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet() override;
  void PowerUp() override;
  void PowerDown() override;
  int IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;
  using FlashAlg64::EraseBlock;

  // ---- AlgImagePaging view ----
  int Program(ImagePageInfo& info) override;
  int Verify(ImagePageInfo& info) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& info) override;
  bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) override;
  int ReadSecProt() override;
  using FlashAlg64::Program;
  using FlashAlg64::Read;
  using FlashAlg64::Verify;

  // ---- StdNand's own operations, in table order ----
  virtual bool IDCheckNoDieSwitch(const char* prefix);
  virtual void SetUpPrePowerUp();
  virtual void SetUpPostPowerUp();
  virtual int ProgStatusCheck();
  virtual int GetProgResult(uint32_t block, uint32_t* devBlock, uint32_t page);
  virtual int EraseBlock(uint32_t block, uint32_t* devBlock, uint32_t* phys);
  virtual int ProgramBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* devBlock);
  virtual int ProgramBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* devBlock);
  virtual int VerifyBlock_Std(ImagePageInfo& info, uint32_t block, uint32_t* devBlock);
  virtual int VerifyBlock_SM(ImagePageInfo& info, uint32_t block, uint32_t* devBlock);
  virtual int PreProgVeriBlocks();
  virtual void PreProgVeriBlocksFlagRestore();
  virtual int BlankCheckOTP();
  virtual int ProgramOTP(ImagePageInfo& info);
  virtual int VerifyOTP(ImagePageInfo& info);
  virtual int ReadOTP(ImagePageInfo& info);
  virtual int BlockNumTranslate(uint32_t block, uint32_t* phys, uint32_t* devBlock, uint32_t* die);
  virtual bool MisCompare(DEV_OP_E op, uint8_t mask, uint32_t address, uint16_t value);
  virtual bool CheckDieExist(uint32_t die, uint32_t* dieOfDut);
  virtual int SwitchToDie(uint32_t die, uint32_t* dieOfDut);
  virtual int GetBBMarkPages(int blk);
  virtual int GetRealBBMarkPage(int blk, int index);

  // ---- power, resets, dies and sockets ----
  int ResetDevice();
  int ResetDie();
  int BusyWait(int polls, DEV_OP_E op, int address, bool report);
  int SetDutsState(uint32_t dutMask);
  void DisableAllDutsExcept(int dut, bool wasOn[4]);
  void EnableDutsExcept(int dut, bool wasOn[4]);
  static int GetSocketEnumFromWord(uint16_t socket);

  // ---- bad-block scan ----
  int BadBlockMemUpdate(uint8_t* map);
  uint8_t SpecialBBmarkCompare(const uint16_t* table);
  void AddNewBadBlocksToTable(uint8_t* map);
  bool IsBlockBad(uint32_t dut, uint32_t blk);

  // ---- new bad blocks ----
  void WriteNewBadBlocks();
  void FillBadBlock();
  void MarkBadBlock();
  void SetBadBlockMarks();

  // ---- ID check ----
  bool IDCheckLoop(int count);

  // ---- erase ----
  int EraseFullDevice();
  int EraseUsingBBM();

  // ---- addressing and page-program primitives ----
  static uint32_t DeviceAddrCompute(uint32_t block, uint32_t page) { return (block << 12) | page; }
  int BlkAddSet(uint8_t cmd, bool confirm, uint32_t block, uint32_t* devBlock, uint32_t page,
                uint32_t busyPolls, bool rowOnly);
  int BlkAddSet(uint8_t cmd, bool confirm, uint32_t block, uint32_t page, uint32_t busyPolls, bool rowOnly);
  void GenerateDevAddr(const uint32_t* devBlock, uint32_t page, uint32_t* record);
  void PageProgramGang(const uint8_t* data, uint32_t words);
  void PageProgramSet(uint8_t* const* data, uint32_t words);
  int PageProgramDut(int dut, uint32_t block, uint32_t* devBlock, uint32_t page, const uint8_t* data,
                     uint32_t words);
  uint8_t CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t** bufs);
  void GetDutsValue(uint16_t values[4]);
  // DUTs among the active ones whose device block lies outside the device.
  uint8_t DutsOutsideDevice(const uint32_t* devBlock);
  // Reports sockets that were to receive data for a logical block whose
  // physical block lies outside the device.
  bool ReportOutsideDevice(DEV_OP_E op, uint8_t mask, uint32_t block);
  // Switches the active sockets whose device block lies outside the device
  // off for a block that is read or checked; false when no socket would be
  // left (nothing is switched then: the block is not read).
  // SetDutsState(0xFF) gives them back.
  bool BlockSocketsInside(const uint32_t* devBlock);

  // ---- on-chip ECC ----
  uint8_t QueryExpOnChipECCState(int block);
  void SetChipECC(uint8_t mask);

  // ---- sequencer parameters ----
  void InitAPIParams(NAND_API_PARMS* p);

  // ---- state visible to the operations and their tests ----
  uint32_t DieCount() const;
  BadBlockMgr* Scheme() const { return m_bb_mgr_p; }
  NANDHardwareAPI* NandAPI() const { return m_NandAPI_p; }
  const uint8_t* PowerUpMap() const { return m_PrimaryBadBlockInfo_p; }
  const uint8_t* PowerDownMap() const { return m_SecondaryBadBlockInfo_p; }
  uint32_t BadBlkmarkOffset() const { return m_BadBlkmarkOffset; }
  uint16_t BBMarkCompMask() const { return m_BBMarkCompMask; }
  uint32_t BlkBadMax() const { return m_BlkBadMax; }
  uint8_t VerifyDivisor() const { return m_VerifyDivisor; }
  uint32_t ExtraIDCount() const { return m_ExtraIDCount; }
  uint16_t ExtraID(int i) const { return m_ExtraIDs[i]; }
  uint16_t ReadyBit() const { return m_ReadyBit; }
  uint32_t SdelayBusyPoll() const { return m_uSdelayBusyPoll; }
  uint8_t OnChipECCState() const { return m_OnChipECCState; }
  uint8_t DutsSwitchedOff() const { return m_DutsOff; }
  uint32_t ErrBitsAllowedPerPage() const { return m_ErrBitsAllowedPerPage[0]; }
  uint32_t ErrBitsAllowedPerChip() const { return m_ErrBitsAllowedPerChip; }
  int BlocksToMarkResult() const { return m_BlocksToMarkResult; }

 protected:
  void InitFromParams(StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t dieAreaBeg,
                      uint64_t dieImgBeg, uint64_t dieAreaEnd, uint64_t dieImgEnd, uint64_t availBytes,
                      bool use8BitMarking);
  void ClearMembers();
  void CtorInit();
  void CheckAdapterPins();
  // Initialize, step by step, in the order the host's job relies on.
  void InitBadBlockMaps();
  void InitFpgaAccess();
  void InitMarkSettings();
  void InitBusyDelay();
  void InitSequencerAndPins();
  void InitScheme();
  void InitPageBudgets();
  void InitJobOptions();
  void InitDutPortsAndReadyBit();
  void InitVerifyOptions();
  void InitPageBuffers();
  void InitMarkStyle();
  void InitDies();
  void InitPreProgramBlocks();
  void InitSafetyOptions();
  void InitPageBufferPath();
  void InitExtraIDs();

  // Device access helpers.
  void CE(bool high);
  void CEPulse();
  void Cmd(uint8_t c);
  void Addr(uint8_t a);
  uint16_t GangRead();
  void GangWrite(uint16_t v);
  void CmpDataSet(uint16_t v);
  void CmpMaskSet(uint16_t v);
  uint16_t CmpMaskGet();
  uint16_t CmpDataGet();
  void AddrCycles(uint32_t column, const uint32_t* devBlock, uint32_t page, bool rowOnly);
  int AddrCycleCount() const;
  static void Spin(uint32_t rounds);
  FlashProgAPI* Host() const { return m_flashapi_p; }
  // Reports an error through the host; does not return.  `line` and `file`
  // are the raising code's own: pass LM_HERE.
  [[noreturn]] void Fail(uint32_t code, int line, const char* file, const char* msg) const;
  void* HostAlloc(uint32_t bytes, int line, const char* file, const char* what);
  void HostFree(void* p);
  bool SFGet(const char* name, uint32_t* value);
  uint32_t ActiveDuts() const;
  bool TwoCycleRead() const { return (m_parms_p->reserved2 & devflag::R2_TWO_CYCLE_READ) != 0; }
  bool IsBigSmallPage16() const;
  // Scan helpers.
  int ReadPageForScheme(uint32_t blk, uint32_t* devBlock, int page, bool table);
  void EndScan();
  int DefaultScan(uint8_t* map);
  // The default scan's steps for one block.
  bool ScanIdCheck(uint32_t b, bool& prevMark);
  int ScanMarkRead(uint32_t b, const uint32_t* devBlock, uint32_t p, bool useSpecial);
  uint8_t ScanMarkCompare(uint32_t b, uint32_t p, const uint16_t* special);
  void ScanZeroFill(uint32_t b, uint8_t bad, const uint8_t* zeroPage);
  bool TableScan();
  bool PageCheckScan();

  // ---- members, by role ----
  BadBlockMgr* m_bb_mgr_p;
  NANDHardwareAPI* m_NandAPI_p;
  uint32_t m_AleStyle;
  uint32_t m_DevBlocks;
  uint32_t m_ImgBlocks;
  uint32_t m_BlkBadMax;
  uint64_t m_DieAreaBeg;
  uint64_t m_DieImgBeg;
  uint64_t m_DieAreaEnd;
  uint64_t m_DieImgEnd;
  uint64_t m_AvailBytes;
  uint32_t m_BlockBase;
  NAND_OTP_Info* m_pOTPInfo;
  uint32_t m_PagesPerBlock;
  uint32_t m_PageDataWords;
  uint32_t m_SpareWords;
  uint32_t m_PageWords;
  uint32_t m_PageBytes;
  uint32_t m_read_timeout;
  uint32_t m_ResetPolls;
  uint32_t m_FpgaWaitStates;
  uint32_t m_ErrBitsAllowedPerPage[2];
  uint32_t m_ErrBitsAllowedPerChip;
  PIN_NAME_E m_pinCE;
  PIN_NAME_E m_pinWE;
  PIN_NAME_E m_pinOE;
  PIN_NAME_E m_pinALE;
  PIN_NAME_E m_pinCLE;
  PIN_NAME_E m_pinSE;
  const char* m_BBTypeSFName;
  uint16_t m_DefaultMarkMask;
  uint16_t m_ReadyBit;
  uint8_t m_DataWidth;
  uint32_t m_BadBlkmarkOffset;
  uint16_t m_BBMarkCompMask;
  uint8_t m_VerifyDivisor;
  bool m_bUse8BitBadBlockMarking;
  bool m_bLegacyPinAdapter;
  bool m_bCheckBBMarkInDataFile;
  bool m_bSchemeReady;
  bool m_bVerifyAfterProg;
  bool m_bResetBeforeProg;
  bool m_bResetBeforeRead;
  bool m_bForceOTPBlankCheck;
  uint8_t* m_PrimaryBadBlockInfo_p;
  uint8_t* m_SecondaryBadBlockInfo_p;
  bus::addr_t m_DutDataPort[4];   // per-DUT read registers
  bus::addr_t m_DutDrivePort[4];  // per-DUT drive registers
  bus::addr_t m_DutOverridePort;  // per-DUT override register
  int m_BlocksToMarkResult;
  int* m_BlocksToMarkCount;       // four entries
  uint32_t** m_BlocksToMarkList;  // four entries
  uint8_t* m_MarkPage_p;          // page content of new bad-block marks
  int m_MarkPagesToWrite;
  uint8_t* m_BlankPage_p;
  uint8_t* m_PowerUpMapCopy_p;
  uint8_t m_DutsOff;
  NandDieInfo* m_DieInfo_p;
  NandDieInfo m_SingleDie;
  uint8_t m_PowerUpFirstOpFlags;
  uint32_t m_SchemeId;
  bool m_bFillInitialBB;
  uint8_t* m_pPageFreeStatus;
  uint8_t* m_pBlockLastFreeSpaceBgnPage;
  bool m_bSkipFreePages;
  bool m_bSkipLastFreeSpace;
  uint32_t m_uSdelayBusyPoll;
  uint32_t m_BBMarkStyle;
  uint32_t m_BBDetection;
  uint8_t* m_PreProgRecord_p;
  uint8_t m_OnChipECCState;
  bool m_bHardwareECC;
  bool m_bSafetyIDCheckClosed;
  uint32_t m_ExtraIDCount;
  uint16_t m_ExtraIDs[10];
  // Verify budgets and counters, per DUT.
  int m_ErrBitsLeftInBlock[4];
  uint32_t m_ErrBitsLeftInChip[4];
  uint32_t m_BitErrCount[4][4];
  // A Read ran since power-up.
  bool m_bReadSincePowerUp;
  // Logical block and page of the last page-program command.
  uint32_t m_LastProgBlock;
  uint32_t m_LastProgPage;
  // DUTs that failed an ID check since the mask was last cleared.
  uint8_t m_IDFailMask;
  // Scan state of BadBlockMemUpdate.
  bool m_bScanMarkFound;

  // ==== image operations: program, verify, read, blank check, OTP ====
  // (StdNand_program.cpp, StdNand_verify.cpp, StdNand_blank.cpp,
  // StdNand_otp.cpp)
 public:
  int Program_Std(ImagePageInfo& info);
  int Program_SM(ImagePageInfo& info);
  int Verify_Std(ImagePageInfo& info);
  int Verify_SM(ImagePageInfo& info);
  int BlankCheck_Std();
  int BlankCheck_SM();
  // Both blank-check paths: the two-page window on which a scheme that
  // restricts the check is asked about each block (null when it does not),
  // and the sockets a block is checked on: -1 skip the block, 0 all
  // sockets, 1 only those the scheme programs (switched for the block).
  uint8_t* BlankCheckWindowGet(ImagePageInfo& rec);
  // rec as a window of one sector over the module's own buffer [buf, buf +
  // bytes), no image offset of its own (the other fields as they are).
  static void OwnBufferWindow(ImagePageInfo& rec, uint8_t* buf, uint32_t bytes);
  // Programs one page by CPU on the selected sockets and checks its status
  // at once (the accelerated paths' pages built per socket).
  int PageProgramNow(uint32_t b, uint32_t* devBlock, uint32_t p, uint8_t* const* bufs, uint32_t words);
  // The page budget of block b: the job's, or the scheme's when smaller.
  void PageBudgetSet(uint32_t b);
  int BlankCheckBlockSockets(uint32_t blk, ImagePageInfo& rec);
  // The page-buffer path for streamed images.
  int PV_VZ(ImagePageInfo& info, DEV_OP_E op);
  int CheckBlockFreePages(ImagePageInfo& info, uint32_t block);
  bool SkipPageAsFree(uint32_t block, uint32_t page);
  int CheckPageFree(const uint8_t* data, uint32_t block, uint32_t page, uint16_t words);
  void CheckImageBadBlkmark(uint32_t words, uint8_t** bufs, BadBlockMgr::DATA_MODE_E mode, uint32_t block,
                            uint32_t page, const uint16_t* specialMarks);
  int PageVerifyGang(uint32_t block, uint32_t page, const uint8_t* expected, uint32_t words);
  int PageVerifySet(uint32_t block, uint32_t page, uint8_t* const* expected, uint32_t words);
  uint16_t ProcessVerifyBitFail(uint32_t block, uint32_t page, uint16_t mask, const int* counts);
  // Bit-error statistics: pages in which DUT dut showed exactly e (1..4) bit errors.
  uint32_t BitErrPages(int e, int dut) const { return m_BitErrCount[dut][e - 1]; }
  uint32_t ErrBitsLeftInChip(int dut) const { return m_ErrBitsLeftInChip[dut]; }
  bool ProgramCompleted() const { return m_bProgStdCompleted; }

 protected:
  // The free-page bitmap bit of a page (false outside the image).
  bool PageFreeBit(uint32_t block, uint32_t page) const;
  void PageFreeBitSet(uint32_t block, uint32_t page);
  uint16_t LastFreePage(uint32_t block) const;
  void LastFreePageSet(uint32_t block, uint16_t page);
  // Reads a page into the devices' page registers and leaves them at data
  // output: 0, or 2 when the devices did not become ready.
  int PageReadStart(uint32_t block, uint32_t* devBlock, uint32_t page);
  // A page as the scheme hands it out for program or verify: its buffers
  // and the sockets that receive it.
  struct PageOut {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
    uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
    // CheckDutlife: 0xFF every socket, else these DUTs; sockets whose block
    // lies outside the device are never among them.
    uint8_t mask = 0;
    uint8_t duts = 0;  // the active DUTs inside the device that receive it
  };
  enum PageOutResult { PAGE_SKIP, PAGE_GO, PAGE_STOP };
  // The path an image window takes: the CPU, the FPGA page buffer streamed
  // from the host's mass storage, or the FPGA sequencer.
  enum ImagePathKind { PATH_CPU, PATH_PAGE_BUFFER, PATH_SEQUENCER };
  ImagePathKind ImagePath(const ImagePageInfo& info);
  // Asks the scheme for page p of logical block b; a socket whose block lies
  // outside the device is reported once per block (PAGE_STOP when the host
  // stops the operation) and left out; PAGE_SKIP when no socket gets it.
  PageOutResult PageOutGet(uint32_t b, uint32_t p, ImagePageInfo& info, DEV_OP_E op, const uint32_t* devBlock,
                           uint8_t* reported, PageOut& out);
  // The image's own bad-block mark on a page that carries the mark.
  void CheckImageMarkPage(uint32_t b, uint32_t p, uint32_t words, const PageOut& out);
  // Sockets of `pageMask` whose device block lies outside the device and
  // that were not reported yet in this block are reported failed; false
  // when the host stops the operation.
  bool ReportOutsidePage(DEV_OP_E op, const uint32_t* devBlock, uint8_t pageMask, uint32_t block,
                         uint8_t* reported);
  // ---- the page engine ----
  // Program, verify and blank check run on one of three FPGA paths: the CPU
  // (every cycle by the processor), the sequencer (pages moved by the FPGA
  // from two page buffers, each result collected one page late) and the
  // page buffer (pages streamed from the host's mass storage).  The window,
  // block and page drivers below are the same on every path: block range,
  // abort polls, enable lists, translation, on-chip ECC, dies, page hand-out,
  // socket selection and budgets.  An engine does what its path's hardware
  // does differently.
  class PageEngine {
   public:
    PageEngine(StdNand& nand, DEV_OP_E op) : n(nand), op(op) {}
    virtual ~PageEngine() = default;
    // The result a failing block gives the window.
    int FailCode() const;
    // Devices reset and CE low before an accelerated window: an abort request
    // is an abort (it goes before the failed reset), a failed reset `fail`.
    int ResetForWindow(int fail);

    // ---- image windows (program and verify) ----
    // The window's block limit follows the host's current operation (a
    // verify in a read job covers the blocks the scheme reads).
    virtual bool LimitByCurrentOp() const { return op != AlgorithmTypes::DEV_OP_PROGRAM; }
    // Set-up before the first block, with the host's current operation (null
    // when not asked): the result the window starts with, or -1 when the
    // window is done at once (result 0).
    virtual int WindowBegin(ImagePageInfo& info, uint32_t end, const int* currentOp) = 0;
    // Clean-up after the last block; returns the window's result.
    // `next` is the first block the loop did not finish.
    virtual int WindowEnd(ImagePageInfo& info, uint32_t end, uint32_t next, int result) = 0;
    // The abort poll comes before the enable list's answer.
    virtual bool AbortBeforeEnable() const { return op == AlgorithmTypes::DEV_OP_PROGRAM; }
    // What the path adds to block numbers in the host's enable list.
    virtual uint32_t EnableBase() const { return 0; }
    // A block the host's enable list leaves out.
    virtual void BlockDisabled(uint32_t) {}
    // Before the block is translated.
    virtual void BlockPrologue(uint32_t) {}
    // Around the on-chip ECC switch (CPU cycles: pins back to the CPU).
    virtual uint8_t BlockEcc(uint32_t b) { return n.QueryExpOnChipECCState(int(b)); }
    virtual void BeforeChipEcc() {}
    virtual void AfterChipEcc() {}
    // The selected die's share of block b: the path's block operation.
    virtual int Block(ImagePageInfo& info, uint32_t b, uint32_t* devBlock) = 0;
    virtual int BlockResult(int r) const { return r != 0 ? FailCode() : 0; }

    // ---- the pages of a block (RunImageBlock) ----
    // Budgets and pins for the block's pages; the number of pages handed out.
    virtual uint32_t BlockBegin(uint32_t /*b*/) { return n.m_PagesPerBlock; }
    // Page p before the previous page's result is collected (addresses and
    // page buffer of the sequencer).
    virtual void Stage(uint32_t /*b*/, uint32_t* /*devBlock*/, uint32_t /*p*/, const PageOut&,
                       uint32_t /*words*/) {}
    // The result of the page started before, collected on every socket.
    virtual int Collect(uint32_t /*b*/, uint32_t* /*devBlock*/, uint32_t /*p*/) { return 0; }
    // Moves page p (len words) on the sockets selected for it.
    virtual int Start(uint32_t /*b*/, uint32_t* /*devBlock*/, uint32_t /*p*/, const PageOut&,
                      uint32_t /*len*/) {
      return 0;
    }
    // After the page moved (the sequencer's buffers alternate).
    virtual void PageDone() {}
    // After the block's pages: the block's result.
    virtual int BlockEnd(uint32_t /*b*/, uint32_t* /*devBlock*/, int result) { return result; }

    // ---- blank check ----
    // Before the scheme's window is set up: nonzero ends the check with it.
    virtual int BlankBegin() { return 0; }
    // With the window (null when the scheme does not restrict the check).
    virtual void BlankPrepare(uint8_t*) {}
    virtual int BlankEnd(int result) { return result; }
    virtual uint32_t BlankPages() const { return n.m_PagesPerBlock; }
    virtual int BlankPage(uint32_t /*blk*/, uint32_t* /*devBlock*/, uint32_t /*p*/) { return 0; }

   protected:
    StdNand& n;

   public:
    const DEV_OP_E op;
  };
  class CpuEngine;
  class SequencerEngine;
  class PageBufferEngine;
  // The drivers: a window of image blocks, one die's share of a block, and
  // the blank check of every block the job may program.
  int RunImageWindow(ImagePageInfo& info, PageEngine& e);
  int RunImageBlock(ImagePageInfo& info, uint32_t b, uint32_t* devBlock, PageEngine& e);
  int RunBlankCheck(PageEngine& e);
  // End of an image window: its blocks up to the scheme's limit (the read
  // limit in a read job, current operation 13, when the engine asks).
  uint32_t ImageWindowEnd(const ImagePageInfo& info, const PageEngine& e, const int** currentOp);
  // The verify budgets of block b: the page budget and what the block may
  // still take per DUT.
  void BlockBudgetsSet(uint32_t b);
  // Words compared of a page of `words`: a page with on-chip ECC leaves its
  // spare words out, never its main area.
  uint32_t VerifyLength(uint32_t words, uint32_t excluded) const;

  // Image byte range of a block from the device's sector table (or the
  // plain geometry without one).
  void BlockImageRange(uint32_t block, uint64_t* first, uint64_t* bytes) const;
  // Enters OTP sector k on the selected die for `cmd` (0x00 or 0x80).
  int OTPEnter(uint32_t k, uint8_t cmd, bool firstRead);
  uint64_t OTPSectorBytes(uint32_t k) const;
  // OTP sector k's data in the window `info` (an error where the window
  // does not hold all of it), its byte count, its device blocks and dies.
  uint8_t* OTPSectorData(const ImagePageInfo& info, uint32_t k, uint64_t& bytes, uint32_t devBlock[4],
                         uint32_t die[4]);

  // A Program_Std window ended without failure (0 while one runs).
  bool m_bProgStdCompleted = false;
  // ==== end of the image operations ====

  // ==== sequencer and page-buffer paths (StdNand_sm.cpp, StdNand_vz.cpp) ====
 public:
  // Positions the page-buffer loader's stream at offset and resets the
  // fill accounting; returns 1.
  int VZ_Seek(uint64_t offset, int& fillLevel, int& requiredLevel, int& loads, uint32_t& bramAddr);
  int CreatePseudoImagePageInfo(ImagePageInfo& record, int block, int page);
  void DestroyPseudoImagePageInfo(ImagePageInfo& record);
  // Ends the job (error 552, the record freed) when the record's page still
  // carries its fill where the scheme's page should be.
  void PseudoImagePageCheck(ImagePageInfo& record);
  // Stream offset at which the previous page-buffer window ended.
  uint64_t VZStreamPosition() const { return m_VZStreamPos; }

 protected:
  // Charges and reports a sequencer compare result of page p of block b;
  // false when the host stops the operation.
  bool SMVerifyResult(uint32_t b, uint32_t p, uint8_t result);
  // The sequencer result of a page programmed with interleaved verify,
  // with the read-back charged against the verify budgets: sockets within
  // them pass; a failed program status stays a failure.
  uint8_t SMProgramVerifyBudget(uint32_t b, uint32_t p, uint8_t result);
  // A page the sequencer programs runs, its result not yet collected; a
  // page status collected otherwise comes from the devices themselves.
  bool m_bSMProgPending = false;
  uint64_t m_VZStreamPos = 0;
  // ==== end of the sequencer and page-buffer paths ====
};
