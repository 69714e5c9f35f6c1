// StdNand: construction, Initialize, destruction and the interface answers.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "algorithm/DevFlags.h"
#include "algorithm/NandCommands.h"
#include "algorithm/StdNand.h"
#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "platform/LM_Phapi.h"
#include "platform/ModuleLife.h"
#include "platform/ose.h"

// Shared by every StdNand object. InitPageBufferPath only ever sets it to true, so one job's
// choice stays in force until the s_globals_life callback clears it.
bool bDisable_VZ = false;

// One entry for each spare word, closed by SPECIAL_BBMARK_END: as loaded, word 0 holds the mark
// and words 1 to 5 do not. InitMarkSettings may rewrite it with 32 entries and the end at index
// 32, so the array needs at least 33.
uint16_t default_BBmark_16bitsmallpage[kDefaultBBmark16Entries] = {
    SPECIAL_BBMARK_WORD_OR, SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_NONE,
    SPECIAL_BBMARK_NONE,    SPECIAL_BBMARK_NONE, SPECIAL_BBMARK_END,
};

namespace {

// Both globals as a new load of the module holds them (the table is
// constant-initialised, so this copy, made at static initialisation, sees it
// as loaded).
const std::array<uint16_t, kDefaultBBmark16Entries> s_loadedBBmark16 = [] {
  std::array<uint16_t, kDefaultBBmark16Entries> t{};
  std::copy(std::begin(default_BBmark_16bitsmallpage), std::end(default_BBmark_16bitsmallpage), t.begin());
  return t;
}();
// Must stay below s_loadedBBmark16: objects in one source file are constructed in order, and the
// callback copies from that array.
const ModuleLife s_globals_life([] {
  bDisable_VZ = false;
  std::copy(s_loadedBBmark16.begin(), s_loadedBBmark16.end(), default_BBmark_16bitsmallpage);
});

// Socket adapters whose NAND control pins are driven by the FPGA itself.
const uint32_t kLegacyPinAdapters[26] = {
    7001, 7002, 7003, 7004, 7005, 7006, 7007, 7008, 7009, 7010, 7011, 7012, 7013,
    7014, 7015, 7016, 7017, 7018, 7019, 7020, 7021, 7022, 7023, 7024, 7025, 7026,
};

// The answer is kept in m_bLegacyPinAdapter and handed to the FPGA access layer when it is
// initialised.
bool IsLegacyPinAdapter(uint32_t adapter) {
  for (uint32_t a : kLegacyPinAdapters)
    if (a == adapter) return true;
  return false;
}

const char* const kBBTypeFeature = "Bad block handling type";

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void* StdNand::operator new(size_t, void* block) { return block; }

void StdNand::operator delete(void* p, void* block) {
  // Only reached when a constructor reported an error: the object's pool
  // block is the newest one.
  if (p != nullptr && p == block) LM_Phapi::AlignedBufFree(p);
}

// A plain delete ends here and returns the memory to the global heap. An object made by CreateObj
// lives in a pool block and must not be released this way.
void StdNand::operator delete(void* p) { ::operator delete(p); }

// Gives every member a defined value before any parameter is read. It overwrites pointers without
// freeing them, so it may run only on an object that owns nothing yet.
void StdNand::ClearMembers() {
  m_bb_mgr_p = nullptr;
  m_NandAPI_p = nullptr;
  m_AleStyle = 0;
  m_DevBlocks = m_ImgBlocks = m_BlkBadMax = 0;
  m_DieAreaBeg = m_DieImgBeg = m_DieAreaEnd = m_DieImgEnd = m_AvailBytes = 0;
  m_BlockBase = 0;
  m_pOTPInfo = nullptr;
  m_PagesPerBlock = m_PageDataWords = m_SpareWords = m_PageWords = m_PageBytes = 0;
  m_read_timeout = m_ResetPolls = m_FpgaWaitStates = 0;
  m_ErrBitsAllowedPerPage[0] = m_ErrBitsAllowedPerPage[1] = 0;
  m_ErrBitsAllowedPerChip = 0x0FFFFFFF;
  m_pinCE = m_pinWE = m_pinOE = m_pinALE = m_pinCLE = m_pinSE = 0;
  m_BBTypeSFName = nullptr;
  m_DefaultMarkMask = 0;
  m_ReadyBit = nandcmd::STATUS_READY;
  m_DataWidth = 8;
  m_BadBlkmarkOffset = 0;
  m_BBMarkCompMask = 0;
  m_VerifyDivisor = 1;
  m_bUse8BitBadBlockMarking = false;
  m_bLegacyPinAdapter = false;
  m_bCheckBBMarkInDataFile = true;
  m_bSchemeReady = false;
  m_bVerifyAfterProg = false;
  m_bResetBeforeProg = m_bResetBeforeRead = false;
  m_bForceOTPBlankCheck = false;
  m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = nullptr;
  for (int i = 0; i < 4; ++i) m_DutDataPort[i] = m_DutDrivePort[i] = 0;
  m_DutOverridePort = 0;
  m_BlocksToMarkResult = 2;
  m_BlocksToMarkCount = nullptr;
  m_BlocksToMarkList = nullptr;
  m_MarkPage_p = nullptr;
  m_MarkPagesToWrite = 0;
  m_BlankPage_p = nullptr;
  m_PowerUpMapCopy_p = nullptr;
  m_DutsOff = 0;
  m_DieInfo_p = nullptr;
  m_SingleDie = NandDieInfo{0, 0, 0, 0};
  m_PowerUpFirstOpFlags = 0;
  m_SchemeId = 0;
  m_bFillInitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_bSkipFreePages = m_bSkipLastFreeSpace = false;
  m_uSdelayBusyPoll = 0;
  m_BBMarkStyle = m_BBDetection = 0;
  m_PreProgRecord_p = nullptr;
  // Differs from every mask QueryExpOnChipECCState can return, which has only the low four bits,
  // so the first SetChipECC is never skipped as unchanged.
  m_OnChipECCState = 0xF0;
  m_bHardwareECC = false;
  m_bSafetyIDCheckClosed = false;
  m_ExtraIDCount = 0;
  for (uint16_t& id : m_ExtraIDs) id = 0xFFFF;
  for (int d = 0; d < 4; ++d) {
    m_ErrBitsLeftInBlock[d] = -1;
    m_ErrBitsLeftInChip[d] = 0x0FFFFFFF;
    for (int k = 0; k < 4; ++k) m_BitErrCount[d][k] = 0;
  }
  m_bReadSincePowerUp = false;
  m_LastProgBlock = m_LastProgPage = 0;
  m_IDFailMask = 0;
  m_bScanMarkFound = false;
}

// Common part of all constructors. The order matters: ClearMembers wipes everything, the
// parameters are copied in, and CtorInit then derives the page sizes and mark settings from them.
// The OTP record, die table and feature name are kept as pointers, so they must outlive the
// object.
void StdNand::InitFromParams(StdNandParamsPins* p, NAND_OTP_Info* otp, NandDieInfo* dies, uint64_t dieAreaBeg,
                             uint64_t dieImgBeg, uint64_t dieAreaEnd, uint64_t dieImgEnd, uint64_t availBytes,
                             bool use8BitMarking) {
  ClearMembers();
  // Without device parameters the width falls back to 8 bits, which keeps the page size
  // computation in CtorInit defined.
  m_DataWidth = m_parms_p != nullptr ? m_parms_p->data_width : 8;
  // The obsolete constructor passes null here, which leaves all sizes and pins at zero.
  if (p != nullptr) {
    m_DevBlocks = p->dev_blocks;
    m_ImgBlocks = p->img_blocks;
    m_PagesPerBlock = p->pages_per_blk;
    m_BlkBadMax = p->blk_bad_max;
    m_PageDataWords = p->page_size;
    m_SpareWords = p->spare_size;
    m_AleStyle = p->ale_style;
    m_read_timeout = p->read_timeout;
    m_ResetPolls = p->reset_polls;
    m_pinWE = p->pin_we;
    m_pinOE = p->pin_oe;
    m_pinALE = p->pin_ale;
    m_pinCLE = p->pin_cle;
    m_pinCE = p->pin_ce;
    m_pinSE = p->pin_se;
    m_BBTypeSFName = p->bb_type_sf_name;
    m_BlockBase = p->block_base;
    m_FpgaWaitStates = p->fpga_wait_states;
  }
  m_pOTPInfo = otp;
  m_DieInfo_p = dies;
  m_DieAreaBeg = dieAreaBeg;
  m_DieImgBeg = dieImgBeg;
  m_DieAreaEnd = dieAreaEnd;
  m_DieImgEnd = dieImgEnd;
  m_AvailBytes = availBytes;
  m_bUse8BitBadBlockMarking = use8BitMarking;
  m_VerifyDivisor = 1;
  CtorInit();
}

// Adapter 318 is accepted only with 169 as its SE pin. The constructors call this after
// InitFromParams, because m_pinSE is zero until the parameters have been copied.
void StdNand::CheckAdapterPins() {
  if (m_parms_p != nullptr && m_parms_p->adapter_id == 318 && m_pinSE != 169)
    LM_Phapi::ExceptionThrow(ERR_ALGORITHM, __LINE__, LM_FILE, "m_pinSE must be A9 on adapter W318");
}

// Accepts the old parameter type only to report an error. The members are set up first, so the
// object is in a defined state when the exception is raised.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams*, bool use8Bit)
    : FlashAlg64(parms, pins, sects) {
  m_type = AlgorithmTypes::ALGO_TYPE_PAGED_FLASH;
  InitFromParams(nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, use8Bit);
  LM_Phapi::ExceptionThrow(ERR_ALGORITHM, __LINE__, LM_FILE,
                           "Obsolete ctor used; please use Parameterset with Pins");
}

// The shortest usable form: no OTP record and no die table. InitDies later supplies a single die,
// so a device with several dies needs a constructor that takes the table.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                 uint32_t dieAreaBeg, uint32_t dieImgBeg, uint32_t dieAreaEnd, uint32_t dieImgEnd,
                 uint32_t availBytes, bool use8Bit)
    : FlashAlg64(parms, pins, sects) {
  m_type = AlgorithmTypes::ALGO_TYPE_PAGED_FLASH;
  InitFromParams(params, nullptr, nullptr, dieAreaBeg, dieImgBeg, dieAreaEnd, dieImgEnd, availBytes, use8Bit);
  CheckAdapterPins();
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, uint32_t dieAreaBeg, uint32_t dieImgBeg, uint32_t dieAreaEnd,
                 uint32_t dieImgEnd, uint32_t availBytes, bool use8Bit)
    : FlashAlg64(parms, pins, sects) {
  m_type = AlgorithmTypes::ALGO_TYPE_PAGED_FLASH;
  InitFromParams(params, otp, nullptr, dieAreaBeg, dieImgBeg, dieAreaEnd, dieImgEnd, availBytes, use8Bit);
  CheckAdapterPins();
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t dieAreaBeg, uint32_t dieImgBeg,
                 uint32_t dieAreaEnd, uint32_t dieImgEnd, uint32_t availBytes, bool use8Bit)
    : FlashAlg64(parms, pins, sects) {
  m_type = AlgorithmTypes::ALGO_TYPE_PAGED_FLASH;
  InitFromParams(params, otp, dies, dieAreaBeg, dieImgBeg, dieAreaEnd, dieImgEnd, availBytes, use8Bit);
  CheckAdapterPins();
}

// The 64-bit form: sector groups replace the sector list, so the base gets null for it, and the
// caller chooses the algorithm type instead of the paged-flash default.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                 AlgorithmTypes::ALGO_TYPE_E type, uint64_t dieAreaBeg, uint64_t dieImgBeg,
                 uint64_t dieAreaEnd, uint64_t dieImgEnd, uint64_t availBytes, bool use8Bit)
    : FlashAlg64(parms, pins, nullptr) {
  m_type = type;
  m_groups_p = groups;
  m_parms64_p = parms64;
  InitFromParams(params, otp, dies, dieAreaBeg, dieImgBeg, dieAreaEnd, dieImgEnd, availBytes, use8Bit);
  CheckAdapterPins();
}

namespace {
void* PoolBlockForStdNand() { return LM_Phapi::AlignedBufGet(uint32_t(sizeof(StdNand))); }
// The pool marks the object so that AlgorithmDestruct gives the block back.
StdNand* MarkInPool(StdNand* a) {
  // The bit is set after construction, since the constructors assign m_type and the base is only
  // complete then.
  if (a != nullptr) a->SetPoolBit();
  return a;
}
}  // namespace

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParams* params,
                            bool use8Bit) {
  void* mem = PoolBlockForStdNand();
  // The check has to come before the placement new: the class's operator new hands back whatever
  // it is given, so a null block would have the constructor write through a null pointer.
  if (mem == nullptr) return nullptr;
  return MarkInPool(new (mem) StdNand(parms, pins, sects, params, use8Bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, bool use8Bit) {
  void* mem = PoolBlockForStdNand();
  if (mem == nullptr) return nullptr;
  return MarkInPool(new (mem) StdNand(parms, pins, sects, params, a, b, c, d, e, use8Bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                            bool use8Bit) {
  void* mem = PoolBlockForStdNand();
  if (mem == nullptr) return nullptr;
  return MarkInPool(new (mem) StdNand(parms, pins, sects, params, otp, a, b, c, d, e, use8Bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, uint32_t a, uint32_t b, uint32_t c,
                            uint32_t d, uint32_t e, bool use8Bit) {
  void* mem = PoolBlockForStdNand();
  if (mem == nullptr) return nullptr;
  return MarkInPool(new (mem) StdNand(parms, pins, sects, params, otp, dies, a, b, c, d, e, use8Bit));
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, uint64_t a, uint64_t b,
                            uint64_t c, uint64_t d, uint64_t e, bool use8Bit) {
  void* mem = PoolBlockForStdNand();
  if (mem == nullptr) return nullptr;
  return MarkInPool(
      new (mem) StdNand(parms, pins, groups, params, otp, dies, parms64, type, a, b, c, d, e, use8Bit));
}

// Derives what the parameters imply. It allocates only the two small mark arrays; everything that
// needs the host waits for Initialize.
void StdNand::CtorInit() {
  ose::dbgprintf("StdNand CtorInit\n");
  // The pool bit is set by CreateObj, which is the one place that knows the
  // object lives in the pool.
  m_SchemeId = 0;
  m_bFillInitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_BBMarkStyle = m_BBDetection = 0;
  m_bSafetyIDCheckClosed = false;
  m_OnChipECCState = 0xF0;

  const uint32_t r1 = m_parms_p != nullptr ? m_parms_p->reserved1 : 0;
  // Bit 15 says that the device gives its own mark position in the low 15 bits: 0x8005 means word
  // 5. Without it the position is 5 on 8-bit devices, 2 on 16-bit devices with 8-bit marking, and
  // 0 on other 16-bit devices.
  if (r1 & 0x8000) {
    m_BadBlkmarkOffset = r1 & 0x7FFF;
    m_DefaultMarkMask = m_DataWidth == 8 ? 0xFF00 : 0;
  } else if (m_DataWidth == 8) {
    m_BadBlkmarkOffset = 5;
    // Set mask bits are left out of a compare. An 8-bit device drives only the low byte, so the
    // high byte is ignored.
    m_DefaultMarkMask = 0xFF00;
  } else if (m_bUse8BitBadBlockMarking) {
    m_BadBlkmarkOffset = 2;
    m_DefaultMarkMask = 0;
  } else {
    m_BadBlkmarkOffset = 0;
    m_DefaultMarkMask = 0;
  }
  m_BBMarkCompMask = m_DefaultMarkMask;

  const uint32_t r3 = m_parms_p != nullptr ? m_parms_p->reserved3 : 0;
  m_bResetBeforeProg = (r3 & devflag::R3_RESET_BEFORE_PROGRAM) != 0;
  m_bResetBeforeRead = (r3 & devflag::R3_RESET_BEFORE_READ) != 0;
  m_bLegacyPinAdapter = m_parms_p != nullptr && IsLegacyPinAdapter(m_parms_p->adapter_id);

  m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = nullptr;
  m_ErrBitsAllowedPerPage[0] = m_ErrBitsAllowedPerPage[1] = 0;
  m_ErrBitsAllowedPerChip = 0x0FFFFFFF;
  // Value-initialised to zero counts and null lists. These come from new and go back with
  // delete[], unlike the buffers taken from the host.
  m_BlocksToMarkCount = new int[4]();
  m_BlocksToMarkList = new uint32_t*[4]();
  m_PageWords = m_PageDataWords + m_SpareWords;
  // Page sizes are in device words. 2048 + 64 words at 8 bits are 2112 bytes; 1024 + 32 words at
  // 16 bits are 2112 bytes as well.
  m_PageBytes = m_PageWords * m_DataWidth / 8;
  m_PowerUpMapCopy_p = nullptr;
  m_uSdelayBusyPoll = 0;
  m_ExtraIDCount = 0;
}

// Also fit for an object whose Initialize stopped halfway, as each pointer starts null and is
// checked or may be null. m_DieInfo_p is not freed: it is either the caller's table or points at
// m_SingleDie.
StdNand::~StdNand() {
  ose::dbgprintf("StdNand dtor\n");
  if (m_NandAPI_p != nullptr) {
    m_NandAPI_p->DeleteObj();
    m_NandAPI_p = nullptr;
  }
  if (m_bb_mgr_p != nullptr) {
    m_bb_mgr_p->DeleteObj();
    m_bb_mgr_p = nullptr;
  }
  HostFree(m_PrimaryBadBlockInfo_p);
  HostFree(m_SecondaryBadBlockInfo_p);
  HostFree(m_BlankPage_p);
  HostFree(m_MarkPage_p);
  HostFree(m_pPageFreeStatus);
  HostFree(m_pBlockLastFreeSpaceBgnPage);
  HostFree(m_PreProgRecord_p);
  delete[] m_PowerUpMapCopy_p;
  delete[] m_BlocksToMarkCount;
  delete[] m_BlocksToMarkList;
}

// ---------------------------------------------------------------------------
// Helpers shared by the operations

void StdNand::Fail(uint32_t code, int line, const char* file, const char* msg) const {
  LM_Phapi::ExceptionThrow(code, uint16_t(line), file, msg);
  // The host's ExceptionThrow does not return; the operations run only with
  // a registered host.
  std::abort();
}

// Never returns null: a missing host or a refused request ends in Fail. A caller can use the block
// at once, and only HostFree may give it back.
void* StdNand::HostAlloc(uint32_t bytes, int line, const char* file, const char* what) {
  void* p = Host() != nullptr ? Host()->MemAlloc(bytes) : nullptr;
  if (p == nullptr) {
    char msg[100];
    std::snprintf(msg, sizeof msg, "No enough memory for %s", what);
    Fail(ERR_CONFIG, line, file, msg);
  }
  return p;
}

// Accepts null, so callers need no check of their own. Without a host there is nobody to take the
// block back and the call does nothing.
void StdNand::HostFree(void* p) {
  if (p != nullptr && Host() != nullptr) Host()->MemFree(p);
}

// True only when a host is present and knows the feature. Callers read the value only after a true
// answer and otherwise keep their default.
bool StdNand::SFGet(const char* name, uint32_t* value) {
  return Host() != nullptr && Host()->SFValueGet(name, value);
}

// The field holds the number of dies less one, so a device that leaves it at 0 has one die and a
// field of 3 means four. Missing parameters also count as one die.
uint32_t StdNand::DieCount() const {
  return m_parms_p != nullptr
             ? ((m_parms_p->reserved4 >> devflag::R4_DIES_SHIFT) & devflag::R4_DIES_FIELD) + 1
             : 1;
}

// A 16-bit device with 256 data words is a small-page one; one with 1024 is not. Only the former
// uses the special mark table.
bool StdNand::IsBigSmallPage16() const { return m_DataWidth == 16 && m_PageDataWords < 1024; }

void StdNand::Spin(uint32_t rounds) {
  // The volatile counter keeps the compiler from removing the empty loop. The time a round takes
  // depends on the processor, so this is only a short pause and not a measured delay.
  for (volatile uint32_t i = 0; i < rounds; i = i + 1) {
  }
}

// ---------------------------------------------------------------------------
// Initialize

void StdNand::InitAPIParams(NAND_API_PARMS* p) {
  std::memset(p, 0, sizeof *p);
  // Counted in words with the spare area included: 1024 + 32 gives 1056.
  p->PageSize = m_PageWords;
  // Turns the address style into the number of address cycles the sequencer sends. An unknown
  // style is refused, because a wrong count would address other pages.
  switch (m_AleStyle) {
    case 0:
      p->NumAddrBytes = 3;
      break;
    case 1:
    case 2:
    case 4:
      p->NumAddrBytes = 4;
      break;
    case 3:
    case 5:
    case 6:
    case 7:
      p->NumAddrBytes = 5;
      break;
    default:
      Fail(ERR_ALGORITHM, LM_HERE, "m_AleStyle invalid");
  }
  p->DataWidth = m_DataWidth;
  p->WaitStates = m_FpgaWaitStates;
  p->TwoByteReadCmd = TwoCycleRead() ? 1 : 0;
  p->uSdelayBusyPoll = m_uSdelayBusyPoll;
}

// The order of the steps matters. The FPGA layer and the busy delay come before the sequencer
// setup that uses them, the mark settings before the scheme that receives the bad-block limit, and
// the scheme before all steps that ask it something. The page-buffer decision follows the
// free-page and hardware-ECC options it depends on.
int StdNand::Initialize() {
  ose::dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  if (Host() == nullptr) {
    LM_Phapi::ExceptionThrow(ERR_CONFIG, __LINE__, LM_FILE, "Initialization failed");
    return 0;
  }
  InitBadBlockMaps();
  InitFpgaAccess();
  InitMarkSettings();
  InitBusyDelay();
  InitSequencerAndPins();
  InitScheme();
  InitPageBudgets();
  InitJobOptions();
  InitDutPortsAndReadyBit();
  InitVerifyOptions();
  InitPageBuffers();
  InitMarkStyle();
  InitDies();
  InitPreProgramBlocks();
  InitSafetyOptions();
  InitPageBufferPath();
  InitExtraIDs();
  return 0;
}

// The power-up and power-down bad-block maps: one byte per device block,
// bit i = the block is bad on DUT i.
void StdNand::InitBadBlockMaps() {
  FlashProgAPI* h = Host();
  // A map that already exists is kept with its contents, so a second Initialize does not forget
  // the bad blocks found so far.
  if (m_PrimaryBadBlockInfo_p == nullptr) {
    m_PrimaryBadBlockInfo_p = static_cast<uint8_t*>(h->MemAlloc(m_DevBlocks));
    if (m_PrimaryBadBlockInfo_p == nullptr)
      Fail(ERR_CONFIG, LM_HERE, "No enough memory m_PrimaryBadBlockInfo_p");
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  }
  if (m_SecondaryBadBlockInfo_p == nullptr) {
    m_SecondaryBadBlockInfo_p = static_cast<uint8_t*>(h->MemAlloc(m_DevBlocks));
    if (m_SecondaryBadBlockInfo_p == nullptr)
      Fail(ERR_CONFIG, LM_HERE, "No enough memory m_SecondaryBadBlockInfo_p");
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  }
}

// The host's register addresses, then the FPGA access layer (its version
// check and, on accelerated FPGAs, its self tests).
void StdNand::InitFpgaAccess() {
  FlashProgAPI* h = Host();
  QuarnAlgorithm::Initialize();

  // Created once and reused by a later Initialize, while its own initialisation is repeated each
  // time.
  if (m_NandAPI_p == nullptr) m_NandAPI_p = NANDHardwareAPI::CreateObj();
  if (m_NandAPI_p == nullptr || m_NandAPI_p->Initialize(h, m_bLegacyPinAdapter) != 0)
    Fail(ERR_ALGORITHM, LM_HERE, "NandAPI initialize failed");
}

// Bad-block limit, mark position and mark mask from the job; on a 16-bit
// small-page device the special mark table follows the position and mask.
void StdNand::InitMarkSettings() {
  uint32_t v = 0;
  // A limit that is not below the number of device blocks is ignored and the one from the
  // parameters stays.
  if (SFGet("BB: max allowed", &v) && v < m_DevBlocks) m_BlkBadMax = v;
  if (SFGet("BB: mark position", &v) && v < m_SpareWords) {
    m_BadBlkmarkOffset = v;
    if (IsBigSmallPage16()) {
      // The whole table is rebuilt so that the old mark position disappears. For v = 5, entries 0
      // to 31 are cleared, the end goes to index 32 and entry 5 becomes the mark.
      for (int i = 0; i < 32; ++i) default_BBmark_16bitsmallpage[i] = SPECIAL_BBMARK_NONE;
      default_BBmark_16bitsmallpage[32] = SPECIAL_BBMARK_END;
      if (v < 32) default_BBmark_16bitsmallpage[v] = SPECIAL_BBMARK_WORD_OR;
    }
  }
  m_BBMarkCompMask = m_DefaultMarkMask;
  // 0xFFFF would leave no bit to compare, so it is not taken. 8-bit devices and 8-bit marking keep
  // the default mask.
  if (SFGet("BB: mark mask", &v) && v != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = uint16_t(v);
    if (IsBigSmallPage16()) {
      // Entries 1 to 6 form three pairs, one for each mask: 1 and 2 for 0, 3 and 4 for 0xFF00, 5
      // and 6 for 0x00FF. Any other mask gives -1 and leaves the table alone.
      const int shift = m_BBMarkCompMask == 0        ? 0
                        : m_BBMarkCompMask == 0xFF00 ? 2
                        : m_BBMarkCompMask == 0x00FF ? 4
                                                     : -1;
      if (shift >= 0) {
        // An entry moves to its partner in the pair for the new mask: with 0xFF00 an entry of 1
        // becomes 3 and one of 6 becomes 4. As every pair is recognised, running this again gives
        // the same table.
        for (uint16_t& e : default_BBmark_16bitsmallpage) {
          if (e == 2 || e == 4 || e == 6)
            e = uint16_t(2 + shift);
          else if (e == 1 || e == 3 || e == 5)
            e = uint16_t(1 + shift);
        }
      }
    }
  }
  ose::dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", int(m_BlkBadMax),
                 int(m_BadBlkmarkOffset), unsigned(m_BBMarkCompMask));
}

// The status pre-delay the device flags ask for.
void StdNand::InitBusyDelay() {
  const uint32_t n = (m_parms_p->reserved3 >> devflag::R3_BUSY_DELAY_SHIFT) & devflag::R3_BUSY_DELAY_FIELD;
  // Field values 0, 1, 2 and 3 give 0, 50, 150 and 350 microseconds.
  m_uSdelayBusyPoll = 50u * ((1u << n) - 1u);
  ose::dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", int(m_uSdelayBusyPoll));
}

// The sequencer's view of the device (accelerated FPGAs) and the NAND
// control pins.
void StdNand::InitSequencerAndPins() {
  // An FPGA without the sequencer has nothing to set up here, but the pins below are needed on
  // both paths.
  if (m_NandAPI_p->SpeedUpInstalled()) {
    NAND_API_PARMS parms;
    InitAPIParams(&parms);
    m_NandAPI_p->SetFPGADefaults();
    m_NandAPI_p->SM_InitNandParameters(&parms);
  }
  m_NandAPI_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

// The bad-block-management scheme the job names, built once; its mark
// offset, when it has one, replaces the device's.
void StdNand::InitScheme() {
  FlashProgAPI* h = Host();
  BadBlockMgr::GetAllBBSchemes();
  // A second Initialize keeps the existing scheme, so sizes and limits changed since then do not
  // reach it.
  if (m_bb_mgr_p == nullptr) {
    BadBlockMgr::BB_SCHEME_PARAMS sp;
    sp.dev_blocks = m_DevBlocks;
    sp.img_blocks = m_ImgBlocks;
    sp.pages_per_blk = m_PagesPerBlock;
    sp.blk_bad_max = m_BlkBadMax;
    sp.page_size = m_PageDataWords;
    sp.spare_size = m_SpareWords;
    sp.flashapi_p = h;
    sp.dev_width_bits = m_parms_p->data_width;
    sp.die_area_beg = uint32_t(m_DieAreaBeg);
    sp.die_img_beg = uint32_t(m_DieImgBeg);
    sp.die_area_end = uint32_t(m_DieAreaEnd);
    sp.die_img_end = uint32_t(m_DieImgEnd);
    sp.dev_avail_bytes = uint32_t(m_AvailBytes);
    m_bb_mgr_p = BadBlockMgr::Construct(&sp, const_cast<char*>(m_BBTypeSFName));
    if (m_bb_mgr_p != nullptr) {
      const uint32_t off = m_bb_mgr_p->GetBadBlockMarkOffset();
      // Zero means the scheme has no offset of its own and the device's stays. Only the low byte
      // is used.
      if (off != 0) m_BadBlkmarkOffset = off & 0xFF;
      // The scheme has to be initialised before it is told about new image data, and it counts as
      // ready only after both calls.
      m_bb_mgr_p->Initialize();
      m_bb_mgr_p->NewImageDataNotify();
      m_bSchemeReady = true;
    }
  }
  // An unknown scheme name ends here, so the later steps can use m_bb_mgr_p without a check.
  if (!m_bSchemeReady || m_bb_mgr_p == nullptr) Fail(ERR_CONFIG, LM_HERE, "Initialization failed");
  // Publishes the scheme outside this class. The object stays its owner and deletes it in the
  // destructor.
  LM_Phapi::m_BBMgr_p = m_bb_mgr_p;
}

// Whether the image's own marks are checked, and the verify budgets per page
// and per chip; a per-page budget the FPGA cannot count is refused.
void StdNand::InitPageBudgets() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  char msg[160];
  h->DevParmStrGet(19);
  m_bCheckBBMarkInDataFile = true;
  // Only an explicit 0 switches the check off; a job that does not name the feature keeps it.
  if (SFGet("Check BB Marker In DataFile", &v) && v == 0) m_bCheckBBMarkInDataFile = false;

  if (SFGet("Error bits allowed in one page", &v)) {
    m_ErrBitsAllowedPerPage[0] = m_ErrBitsAllowedPerPage[1] = v;
    std::snprintf(msg, sizeof msg, "Error bits allowed in one page=#%d", int(v));
    h->EvtLogPost(msg);
  }
  // A value of 0 is ignored and does not mean that no error bit is allowed: the chip budget then
  // stays unlimited.
  if (SFGet("Error bits allowed per chip", &v) && v != 0) {
    m_ErrBitsAllowedPerChip = v;
    std::snprintf(msg, sizeof msg, "Error bits allowed per chip=#%d", int(v));
    h->EvtLogPost(msg);
  }
  // Only the FPGAs with a bit-error table count more than 14 bits a page;
  // above 254 the page budget gives way to a per-sector one.
  const uint32_t perPage = m_ErrBitsAllowedPerPage[0];
  const uint16_t ver = theLM_Phapi.FPGAVerGet();
  // A budget of 14 is accepted everywhere, while 15 needs one of the two FPGA versions with a
  // bit-error table.
  if (perPage > 14 && ver != fpga::VERSION_ACCEL_BITERR && ver != fpga::VERSION_PAGEBUF_BITERR)
    Fail(ERR_CONFIG, LM_HERE, "Error bits allowed per page exceeds maximum of 14");
  if (perPage > 254) {
    uint32_t perSector = 0;
    SFGet("Error bits allowed per sector", &perSector);
    // Only the low byte of the per-sector budget counts. A page budget of 300 with 4 bits per
    // sector goes on with a message; with 0 per sector the job is refused.
    if ((perSector & 0xFF) != 0)
      h->EvtLogPost("We don't check SF <Error bits allowed in one page>");
    else
      Fail(ERR_CONFIG, LM_HERE, "Error bits allowed per page exceeds maximum of 254");
  }
}

// OTP blank check, the scheme id (0 lets the full erase erase bad blocks) and
// the zero fill of initial bad blocks, which only a program job may ask for.
void StdNand::InitJobOptions() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  if (SFGet("Force OTP Blank Check", &v) && v != 0) {
    m_bForceOTPBlankCheck = true;
    ose::dbgprintf("Force OTP Blank Check Enabled \n");
  }
  // A job that names no scheme gets 1, so EraseFullDevice spares bad blocks unless 0 was chosen
  // explicitly.
  m_SchemeId = 1;
  if (SFGet(m_BBTypeSFName != nullptr ? m_BBTypeSFName : kBBTypeFeature, &v)) m_SchemeId = v;
  if (m_SchemeId == 0)
    ose::dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  if (SFGet("Fill00 to Initial BB", &v) && v != 0) {
    // Job type 1 is the program job. In any other the option is an error and is not silently
    // ignored.
    if (h->JobTypeGet() != 1)
      Fail(ERR_CONFIG, LM_HERE, "\"Fill00 to Initial BB\" can only be used in Program Job");
    m_bFillInitialBB = true;
    ose::dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }
}

// The per-DUT data, drive and override ports, and the status byte's ready
// bit.
void StdNand::InitDutPortsAndReadyBit() {
  FlashProgAPI* h = Host();
  for (int d = 0; d < 4; ++d) {
    // The four ports of each kind have consecutive register numbers, so DUT d is found at the
    // first one plus d.
    m_DutDataPort[d] = h->RegAddrGet(fpga::REG_DUT_READ0 + uint32_t(d));
    m_DutDrivePort[d] = h->RegAddrGet(fpga::REG_DUT_DRIVE0 + uint32_t(d));
  }
  m_DutOverridePort = h->RegAddrGet(fpga::REG_DUT_OVERRIDE);
  m_ReadyBit = nandcmd::STATUS_READY;
  if (m_parms_p->reserved2 & devflag::R2_READY_BIT_GIVEN) {
    // The field holds a bit number, not a mask: 5 gives a ready bit of 0x20. EraseBlock builds its
    // status compare from the result.
    m_ReadyBit =
        uint16_t(1u << ((m_parms_p->reserved2 >> devflag::R2_READY_BIT_SHIFT) & devflag::R2_READY_BIT_FIELD));
    ose::dbgprintf("Ready Bit status is 0x%X\n", unsigned(m_ReadyBit));
  }
}

// Verify after programming (the sequencer reads every page back) and the
// share of pages verified.
void StdNand::InitVerifyOptions() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  char msg[160];
  if (SFGet("Verify After Programming", &v)) {
    std::snprintf(msg, sizeof msg, "%s=%d", "Verify After Programming", int(v));
    h->EvtLogPost(msg);
    // Anything but 0 and 1 stops the job, so a mistyped setting cannot pass as on or off.
    if (v > 1) {
      std::snprintf(msg, sizeof msg, "Unexpected setting for %s", "Verify After Programming");
      Fail(ERR_CONFIG, LM_HERE, msg);
    }
    m_bVerifyAfterProg = v == 1;
  }
  if (SFGet("Verify Level", &v)) {
    std::snprintf(msg, sizeof msg, "%s=%d", "Verify Level", int(v));
    h->EvtLogPost(msg);
    // The level is a percentage and the divisor its inverse: 25 gives 4, so one page in four is
    // verified. Only these four levels are accepted.
    switch (v) {
      case 10:
        m_VerifyDivisor = 10;
        break;
      case 25:
        m_VerifyDivisor = 4;
        break;
      case 50:
        m_VerifyDivisor = 2;
        break;
      case 100:
        m_VerifyDivisor = 1;
        break;
      default:
        std::snprintf(msg, sizeof msg, "Unexpected setting for %s", "Verify Level");
        Fail(ERR_CONFIG, LM_HERE, msg);
    }
  }
}

// The erased page, the page new marks are written with, and the free-page
// bitmap and table when free pages are skipped.
void StdNand::InitPageBuffers() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  if (m_BlankPage_p == nullptr)
    m_BlankPage_p = static_cast<uint8_t*>(HostAlloc(m_PageBytes, LM_HERE, "blank page"));
  // Refilled on every Initialize, also when the buffer is reused, so that nothing written into it
  // earlier remains.
  std::memset(m_BlankPage_p, 0xFF, m_PageBytes);
  if (m_MarkPage_p == nullptr)
    m_MarkPage_p = static_cast<uint8_t*>(HostAlloc(m_PageBytes, LM_HERE, "bad-block mark page"));
  std::memset(m_MarkPage_p, 0xFF, m_PageBytes);

  m_bSkipFreePages = SFGet("Skip Free Pages", &v) && v != 0;
  m_bSkipLastFreeSpace = SFGet("Skip Last Free Space", &v) && v != 0;
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    if (m_bSkipFreePages)
      ose::dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    if (m_bSkipLastFreeSpace)
      ose::dbgprintf(
          "Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
          "programming\n");
    // One bit per page: 1024 blocks of 64 pages need 8192 bytes.
    const uint32_t bitmapBytes = m_ImgBlocks * m_PagesPerBlock / 8;
    if (m_pPageFreeStatus == nullptr) {
      m_pPageFreeStatus = static_cast<uint8_t*>(h->MemAlloc(bitmapBytes));
      if (m_pPageFreeStatus == nullptr) Fail(ERR_CONFIG, LM_HERE, "No enough space for m_pPageFreeStatus");
      std::memset(m_pPageFreeStatus, 0, bitmapBytes);
    }
    if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
      // Two bytes per image block; the fill below makes each entry 0xFFFF until a start page is
      // stored.
      m_pBlockLastFreeSpaceBgnPage = static_cast<uint8_t*>(h->MemAlloc(m_ImgBlocks * 2));
      if (m_pBlockLastFreeSpaceBgnPage == nullptr)
        Fail(ERR_CONFIG, LM_HERE, "No enough space for m_pBlockLastFreeSpaceBgnPage");
      std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_ImgBlocks * 2);
    }
  }
}

// A scheme-specific mark style, when the job asks for one (re-programming).
void StdNand::InitMarkStyle() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  if (SFGet("bad block detection", &v) && v != 0) {
    m_BBDetection = v;
    // Asks the scheme, so InitScheme must have run. Without the feature m_BBMarkStyle keeps the 0
    // from the constructor.
    m_BBMarkStyle = uint32_t(m_bb_mgr_p->BB_QueryStyle());
    h->EvtLogPost(
        "WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    h->EvtLogPost("Please NOT insert programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
      case BadBlockMgr::BBMARK_TABLE:
        h->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n");
        break;
      case BadBlockMgr::BBMARK_PAGECHECK:
        h->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n");
        break;
      case BadBlockMgr::BBMARK_DEFAULT:
        h->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n");
        if (m_parms_p->reserved4 & devflag::R4_MARK_ZERO_IS_BAD)
          h->EvtLogPost("value 0x00 of BB mark means bad block, otherwise good block\n");
        break;
      default:
        // A style without a known handling stops the job here, before blocks could be judged by
        // the wrong mark.
        Fail(ERR_CONFIG, LM_HERE, "Error: Unknown BB MARK STYLE");
    }
  }
}

// One die record when the device definition has no die table, and what the
// device flags say about dies.
void StdNand::InitDies() {
  if (m_DieInfo_p == nullptr) {
    // The die loops index m_DieInfo_p by die number, so one made-up record is enough only for a
    // single die.
    if (DieCount() > 1) Fail(ERR_CONFIG, LM_HERE, "Error: No die info while die numbers > 1");
    // The one die covers the whole device: with 1024 blocks it runs from 0 to 1023, both included.
    // m_DieInfo_p then points into the object itself, so the object must not be copied or moved.
    m_SingleDie = NandDieInfo{m_parms_p->device_id, m_pinCE, 0, m_DevBlocks - 1};
    m_DieInfo_p = &m_SingleDie;
  }
  ose::dbgprintf("bad block detection is #%d\n", int(m_BBDetection));
  ose::dbgprintf("StdNand::Initialize DieNumber = #%d\n", int(DieCount()));
  if (m_parms_p->reserved4 & devflag::R4_DIE_RELATIVE_BLOCKS)
    ose::dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (m_parms_p->reserved4 & devflag::R4_CPU_ONLY) ose::dbgprintf("Force QVII to use std mode\n");
  if (m_PageBytes % 4 != 0)
    ose::dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", int(m_PageBytes));
  if (m_bb_mgr_p->BBMDisturbBlankCheck())
    ose::dbgprintf(
        "BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
        "supportted!\n");
}

// The record of the blocks the scheme programs before the image.
void StdNand::InitPreProgramBlocks() {
  const uint32_t pre = m_bb_mgr_p->GetNumBlocksPreProg();
  if (pre > 0) {
    // The record is made anew and zeroed on every Initialize, because the number of blocks comes
    // from the scheme. The pointer is cleared before the new request so that a failing allocation
    // cannot leave it on freed memory.
    HostFree(m_PreProgRecord_p);
    m_PreProgRecord_p = nullptr;
    m_PreProgRecord_p = static_cast<uint8_t*>(HostAlloc(pre + 5, LM_HERE, "pre-program blocks"));
    std::memset(m_PreProgRecord_p, 0, pre + 5);
    ose::dbgprintf("#%d blocks needs to be pre-programmed!\n", int(pre));
  }
}

// The address format of error reports, the safety ID check and the
// hardware-ECC option.
void StdNand::InitSafetyOptions() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  h->EvtLogPost("While an addressed error report, The address is formatted as:\n");
  h->EvtLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
  if (SFGet("forcely close safety ID check", &v) && v != 0) {
    m_bSafetyIDCheckClosed = true;
    h->EvtLogPost(
        "safety ID check(what is designed to make sure the chip is properly working while detect BB) had "
        "been forcely closed, NOT recommend!\n");
  }
  // Makes QueryExpOnChipECCState answer 0x0F for every block. It must be set before
  // InitPageBufferPath, which asks that method.
  if (SFGet("Hardware ECC", &v) && v == 1) m_bHardwareECC = true;
}

// The page-buffer path is switched off for every job it cannot serve.
void StdNand::InitPageBufferPath() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    bDisable_VZ = true;
    h->EvtLogPost("Disable VZ as Skip Free Pages enabled.\n");
  }
  // The page buffer streams the image as it is: no block may need the
  // devices' on-chip ECC.
  const uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  for (uint32_t b = 0; b < end; ++b) {
    // Only blocks the host has enabled count, and the first one that needs on-chip ECC settles the
    // question for the whole job.
    if (h->BlockEnableGet(1, b + m_BlockBase) && QueryExpOnChipECCState(int(b)) != 0) {
      bDisable_VZ = true;
      h->EvtLogPost("Disable VZ as On-Chip ECC enabled.\n");
      break;
    }
  }
  if (DieCount() > 1) {
    bDisable_VZ = true;
    h->EvtLogPost("Disable VZ as Multi-Dies not supported yet\n");
  }
  if (SFGet("Disable Tachyne", &v) && v != 0) {
    bDisable_VZ = true;
    h->EvtLogPost("Disable VZ as special feature disabled it\n");
  }
  void* out = nullptr;
  // Asked last, after every reason to switch the path off, so the warnings appear only when the
  // path can really be used.
  if (IsSupported(AlgorithmTypes::ALG_SUPPORT_TACHYNE, &out)) {
    h->EvtLogPost("WARNNING: Tachyne can't fully support checking BB mark within data file\n");
    h->EvtLogPost("Tachyne can be disabled via speical feature [Disable Tachyne]\n");
  }
}

// Extra ID bytes the ID check compares after the manufacturer and device
// ids.
void StdNand::InitExtraIDs() {
  FlashProgAPI* h = Host();
  uint32_t v = 0;
  m_ExtraIDCount = 0;
  // A count outside 1 to 10 is ignored and no extra ID is compared.
  if (SFGet("extra ID: check extra IDs", &v) && v >= 1 && v <= 10) {
    m_ExtraIDCount = v;
    std::string line = "check #" + std::to_string(v) + " extra IDs: ";
    for (uint32_t i = 1; i <= m_ExtraIDCount; ++i) {
      char name[48];
      std::snprintf(name, sizeof name, "extra ID: %dth ID value", int(i));
      uint32_t id = 0xFFFF;
      // Feature names count from 1 and the array from 0. An ID without a value is not left out: it
      // is compared as 0xFFFF.
      m_ExtraIDs[i - 1] = SFGet(name, &id) ? uint16_t(id) : uint16_t(0xFFFF);
      char part[16];
      std::snprintf(part, sizeof part, "_0x%X", unsigned(m_ExtraIDs[i - 1]));
      line += part;
    }
    h->EvtLogPost(line.c_str());
  }
}

// ---------------------------------------------------------------------------
// Interface answers

AlgorithmTypes::ALGO_TYPE_E StdNand::AlgoTypeGet() {
  // The type is in the low 16 bits of m_type; anything above them is cut off before the cast.
  return static_cast<AlgorithmTypes::ALGO_TYPE_E>(m_type & 0xFFFFu);
}

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
  // Cleared for every query, so a caller never reads an old pointer after a false answer.
  if (out != nullptr) *out = nullptr;
  switch (q) {
    case AlgorithmTypes::ALG_SUPPORT_PAGING:
      return true;
    case AlgorithmTypes::ALG_SUPPORT_TACHYNE:
      // The page-buffer answer comes from the FPGA layer, which InitFpgaAccess creates. Asked
      // before that, the query reports an error; the return covers a host call that comes back.
      if (m_NandAPI_p == nullptr) {
        LM_Phapi::ExceptionThrow(ERR_ALGORITHM, __LINE__, LM_FILE, nullptr);
        return false;
      }
      return !bDisable_VZ && m_NandAPI_p->IsVZSupported();
    default:
      return false;
  }
}

// There is no protection step for these devices: the call selects die 0 and reports success.
// VerifySecProt and ReadSecProt do the same.
int StdNand::Protect() {
  ose::dbgprintf("StdNand::Protect()\n");
  SwitchToDie(0, nullptr);
  return 0;
}

int StdNand::VerifySecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

int StdNand::ReadSecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

void _FLUSH_CACHE(uint32_t address, uint32_t length) {
  const uint32_t pvrHigh = bus::spr_read(bus::SPR_PVR) >> 16;
  // The upper half of the processor version register selects the cache line size: 16 bytes for
  // 0x50 and 0x20, 32 for the rest.
  const uint32_t line = (pvrHigh == 0x50 || pvrHigh == 0x20) ? 16 : 32;
  // The simulated controller has no data cache to write back; on the
  // controller each line of the range is flushed (dcbf) here.
  (void)address;
  (void)length;
  (void)line;
}
