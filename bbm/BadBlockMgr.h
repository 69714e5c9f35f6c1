// Base class of every bad-block-management scheme, and the scheme registry.
//
// The NAND algorithm owns one scheme object per job and talks to the
// devices' bad blocks only through the virtual operations below, in this
// fixed order.  A scheme changes what is written only through its answers:
// other physical blocks from BlockNumTranslate, other buffers from
// PageDataGet, and the block-enable lists it sets in the host.
//
// Life of a scheme:
//   Construct (registry, in the static pool) -> GetBadBlockMarkOffset ->
//   Initialize -> NewImageDataNotify;
//   every power-up: ResetVariantBeforeBBScan, the scan (BB_* operations when
//   a style is chosen), GetBlocksToMarkBad, NewDevicesNotify, ReportBadBlock
//   per bad block (ascending), ReportBackBadBlock, PostBadBlockInfo,
//   BadBlocksReadNotify;
//   Program/Verify/Read ask operations 2-8, 18-21, 23, 24, 27, 39-43;
//   power-down: CleanUpGetBlocksToMarkBad; DeleteObj at the end.
//
// Read-back page buffers handed to a scheme (BB_TableAnalyzeResult) hold one
// 16-bit unit per device word in the controller's memory order: high byte
// first, the byte of a byte-wide device in the low half.  Read them with
// BBUnitGet or BBTable_Flexmemcpy, never by casting.
#pragma once
#include <cstddef>
#include <cstdint>

#include "algorithm/FlashProgAPI.h"
#include "algorithm/ImagePageInfo.h"
#include "platform/LM_Phapi.h"

class BadBlockMgr {
 public:
  // One entry of a socket's bad-block list.  The base fills only `block`.
  struct BadBlkTable {
    uint32_t block;
    uint32_t second;
  };

  // What every scheme's static Construct receives.
  struct BB_SCHEME_PARAMS {
    uint32_t dev_blocks;
    uint32_t img_blocks;
    uint32_t pages_per_blk;
    uint32_t blk_bad_max;
    uint32_t page_size;   // main-area words per page
    uint32_t spare_size;  // spare words per page
    FlashProgAPI* flashapi_p;
    uint8_t dev_width_bits;  // 8 or 16
    uint32_t die_area_beg;
    uint32_t die_img_beg;
    uint32_t die_area_end;
    uint32_t die_img_end;
    uint32_t dev_avail_bytes;  // 0 = not given
  };

  // How PageDataGet delivers a page.
  enum DATA_MODE_E : uint32_t {
    DM_IMAGE_PAGE = 0,      // bufs[0] serves every socket; null = page left unprogrammed
    DM_SOCKET_BUFFERS = 1,  // one buffer per socket; null = that socket's page left out
  };

  enum ALIGNED_BUF_E : uint32_t { ALIGNED_BUF_POOL = 1 };

  // Questions a scheme file's query function answers.
  enum BB_SUPPORT_QUERY_E : uint32_t {
    BBQ_NAME = 0,
    BBQ_UNIQUE_ID = 1,
    BBQ_FILE_NAME = 2,
    BBQ_CONSTRUCTOR = 3,
  };

  typedef bool (*QUERY_FP)(BB_SUPPORT_QUERY_E q, void** out);
  typedef BadBlockMgr* (*CONSTRUCT_FP)(BB_SCHEME_PARAMS* params);

  // Bad-block-mark detection styles (answer of BB_QueryStyle).
  enum BBMARK_STYLE_E : int { BBMARK_DEFAULT = 0, BBMARK_PAGECHECK = 1, BBMARK_TABLE = 2 };

  static constexpr int REGISTRY_SIZE = 256;

  BadBlockMgr(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
              uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
              uint32_t die_area_beg, uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,
              uint32_t dev_avail_bytes, uint32_t bb_mark_offset);

  // ---- the 44 virtual operations, in their fixed order ----
  virtual void Initialize();                                                // 1
  virtual void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) = 0;    // 2
  virtual uint32_t NumBlocksProgGet() = 0;                                  // 3
  virtual uint32_t NumBlocksReadGet() = 0;                                  // 4
  virtual uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page);     // 5
  virtual uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page);     // 6
  virtual void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode,  // 7
                           uint8_t* bufs[4], ImagePageInfo& info);
  virtual void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf,  // 8
                               ImagePageInfo& info);
  virtual int ReportBadBlock(uint16_t socketMask, uint32_t blk);         // 9
  virtual int ReportBackBadBlock(uint8_t* blockMap);                     // 10
  virtual void NewDevicesNotify();                                       // 11
  virtual bool BadBlocksReadNotify();                                    // 12
  virtual void NewImageDataNotify();                                     // 13
  virtual uint32_t GetBadBlockMarkOffset() { return m_bb_mark_offset; }  // 14
  virtual void PostBadBlockInfo();                                       // 15
  virtual int GetBlocksToMarkBad(int counts[4], uint32_t* lists[4],      // 16
                                 uint8_t* markPage, int* pagesToWrite);
  virtual void CleanUpGetBlocksToMarkBad(int counts[4], uint32_t* lists[4]);     // 17
  virtual bool FillBadBlocksWithZeros();                                         // 18
  virtual bool EraseBadBlockBeforeFillWithZeros();                               // 19
  virtual bool HasSpecialBBmark() { return false; }                              // 20
  virtual uint16_t* GetSpecialBBmark() { return nullptr; }                       // 21
  virtual void ResetVariantBeforeBBScan() {}                                     // 22
  virtual uint32_t GetNumBlocksPreProg() { return 0; }                           // 23
  virtual uint32_t GetPreProgBlock(uint32_t, uint32_t*) { return 0xFFFFFFFFu; }  // 24
  virtual void BlockNumTranslate_Skip(uint32_t logBlk, uint32_t phys[4],         // 25
                                      uint32_t startBlk);
  virtual void BBMgr_SwapEndian(uint8_t* src, uint32_t len, uint8_t* dst,  // 26
                                uint8_t widthBits);
  virtual bool BBMDisturbBlankCheck() { return false; }                    // 27
  virtual void BBTable_Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n,  // 28
                                  uint8_t widthBits);
  virtual int BB_QueryStyle() { return BBMARK_DEFAULT; }                                   // 29
  virtual int BB_InitialHandleBBMark() { return 1; }                                       // 30
  virtual int BB_MarkQueryPage(int, int, int&, uint16_t*, uint16_t*) { return 0; }         // 31
  virtual int BB_MarkAnalyzePageResult(int, int, uint16_t*) { return 0xFF00; }             // 32
  virtual int BB_MarkGetNumPages(int) { return 0; }                                        // 33
  virtual int BB_TableQueryPage(int, int&, int&) { return 0; }                             // 34
  virtual int BB_TableAnalyzeResult(int, uint16_t**) { return 0; }                         // 35
  virtual int BB_TableGetNumPages() { return 0; }                                          // 36
  virtual bool BB_GetBadBlockInfo(uint8_t*) { return false; }                              // 37
  virtual int GetPIValue(uint32_t*, uint32_t) { return 0; }                                // 38
  virtual uint32_t QueryExpOnChipECCState(int) { return 0; }                               // 39
  virtual bool NeedBBMStyleErase() { return false; }                                       // 40
  virtual int ErrorBitsAllowedPerPage(int) { return -1; }                                  // 41
  virtual int ErrorBitsAllowedPerSector(int blk) { return ErrorBitsAllowedPerPage(blk); }  // 42
  virtual int TotallyErrorBitsAllowedInBlock(int) { return -1; }                           // 43
  virtual ~BadBlockMgr();                                                                  // 44

  // ---- placement in the static pool ----
  static void* operator new(size_t size, ALIGNED_BUF_E tag);
  // Frees the pool block when a constructor reports an error.
  static void operator delete(void* p, ALIGNED_BUF_E tag);
  static void operator delete(void* p);
  // Runs the destructor and returns the (newest) pool block.
  void DeleteObj();

  // ---- registry ----
  static int AddBBScheme(QUERY_FP query);
  static int GetAllBBSchemes();
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, char* sfName);
  static bool GetBBSchemeCallBack(int id, QUERY_FP* query);
  static bool BBSchemeGetName(QUERY_FP query, const char** name);
  static bool BBSchemeContruct(QUERY_FP query, BB_SCHEME_PARAMS* params, BadBlockMgr** obj);
  // Registry contents (for listings and tests).
  static int RegisteredCount();
  static QUERY_FP RegisteredEntry(int index);

  // ---- errors and host memory of scheme code ----
  // Every scheme, family core and scheme helper reports through these; each
  // takes the raising code's own line and file (pass LM_HERE).  The host gets
  // the line with the scheme's registered source file name (what the
  // registry lists), and the debug output names the code's own file and line;
  // an object the registry did not build names the code's own file.
  // Fail: an error through the host's ExceptionThrow; does not return.
  [[noreturn]] void Fail(uint32_t code, int line, const char* file, const char* msg) const;
  // A failed assertion: error 32 through the board layer's error entry
  // (ExcErrorMsg), then through the scheme's host should that return.
  [[noreturn]] void AssertFail(int line, const char* file, const char* msg) const;
  // `bytes` of host memory (MemAlloc); none to be had is error `code` with
  // `msg`, by default 553 "Malloc is not successful.".
  static const char* const kNoHostMemory;
  void* HostAlloc(uint32_t bytes, int line, const char* file, const char* msg = kNoHostMemory,
                  uint32_t code = ERR_CONFIG) const;

  // ---- services ----
  uint32_t GetBadBlockTable(uint32_t socket, uint32_t** table);
  static uint32_t SocketNumChange(uint32_t n) { return 5 - n; }
  bool SFValueGetPrivate(const char* name, uint32_t* value, uint16_t line, const char* file);
  // Checks the host's user-data size (device text 18) against maxBytes and
  // the die limits; returns the provided size.
  uint32_t UserDataSizeCheck(uint32_t maxBytes);
  // A composite's part: its logical block 0 is the host's image block
  // `first` (where the part's region starts); 0 for every other scheme.
  void ImageBlockBaseSet(uint32_t first) { m_img_block_base = first; }
  // The image blocks the host's image reaches, at most m_img_blocks (the
  // device definition's, which a job's image may fall short of): a block
  // counts when the host delivers its first byte.  A block whose offset
  // lies past what ImageBufGet can address counts as reached.
  uint32_t ImageBlocksReached() const { return HostBlocksReached(m_img_blocks); }
  // Unit k of a read-back page buffer (high byte first in memory).
  static uint16_t BBUnitGet(const uint16_t* units, uint32_t k);
  static void BBUnitSet(uint16_t* units, uint32_t k, uint16_t value);

  // Parameter names.
  static const char* const m_spec_func_BB_type;
  static const char* const m_spec_func_spare_area_type;
  static const char* const m_spec_func_needed_good_blk_start;
  static const char* const m_spec_func_needed_good_blk_size;
  static const char* const m_spec_func_RBA_start;
  static const char* const m_spec_func_RBA_size;
  static const char* const m_spec_func_UBA_start;

  // ---- members, in order ----
  uint32_t m_dev_blocks;
  uint32_t m_img_blocks;
  uint32_t m_die_area_beg;
  uint32_t m_die_img_beg;
  uint32_t m_dev_avail_bytes;
  uint32_t m_die_area_end;
  uint32_t m_die_img_end;
  uint32_t m_pages_per_blk;
  uint32_t m_page_size;
  uint32_t m_mainarea_size;
  uint32_t m_spare_size;
  uint32_t m_page_tot_size;
  uint32_t m_mainarea_sz_bytes;
  uint32_t m_spare_sz_bytes;
  uint32_t m_page_tot_sz_bytes;
  uint32_t m_page_sz_bytes;
  uint32_t m_dev_word_size;
  uint32_t m_dev_width_bits;
  uint32_t m_spare_prog;
  uint32_t m_blk_bad_max;
  uint32_t m_needed_good_blk_start;
  uint32_t m_needed_good_blk_size;
  bool m_initialized;
  FlashProgAPI* m_flashapi_p;
  BadBlkTable* m_bad_blk_list[MAX_SOCKET_NUM];
  uint32_t* m_bad_blk_table;
  uint32_t m_bad_blk_listed[MAX_SOCKET_NUM];
  uint32_t m_bad_blk_found[MAX_SOCKET_NUM];
  uint32_t m_bb_mark_offset;
  uint32_t m_post_count;

 protected:
  // The checks of BadBlocksReadNotify (too many bad blocks, block 0, the
  // required-good area), per socket; block0Exempt: a listed block 0 fails
  // no socket.  True when the host cannot go on.
  bool BadBlockChecks(bool block0Exempt);
  // The skip walk for one socket: logBlk moved past the socket's listed bad
  // blocks at or after startBlk.
  uint32_t SkipWalkSocket(int s, uint32_t logBlk, uint32_t startBlk) const;
  // The host hands the program walk windows of its image only: a page of
  // the scheme's own at a logical block the image does not reach is never
  // written.  ImageReaches: whether the host's image holds logical block
  // blk (asked with ImageBufGet; a host without any image, a job that
  // programs nothing, reaches every block).  ImageMustReach refuses the job
  // otherwise (error 553 raised at the caller's line and file, LM_HERE):
  // "<what> (logical block B) lies beyond the image's N blocks: the image
  // must reach it".
  bool ImageReaches(uint32_t blk) const;
  void ImageMustReach(uint32_t blk, const char* what, int line, const char* file) const;
  // One event-log line from a printf format (at most 319 characters).
  void EvtLogPostf(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
  // Entries each socket list has room for (m_blk_bad_max + 1, bounded by
  // what a device can hold).
  uint32_t m_list_capacity;
  // The host's image block of logical block 0 (ImageBlockBaseSet).
  uint32_t m_img_block_base;

 private:
  // Whether the host's image holds its block b (ImageBlocksReached).
  bool HostImageHolds(uint64_t b) const;
  // The host's image blocks reached, searched below `limit`.
  uint32_t HostBlocksReached(uint64_t limit) const;
  void ReleaseLists();
  bool SocketFail(int s, const char* msg);
  // Reports an error of this framework's own code, naming its file.
  [[noreturn]] void Raise(uint32_t code, int line, const char* file, const char* msg) const;
  // The file name the host gets for an error of scheme code raised at
  // file:line (the registered one), the debug line naming the code's own.
  const char* ErrorFile(uint32_t code, int line, const char* file) const;
  // The registered source file name of the scheme the registry built this
  // object as (null when built otherwise), and of the one it builds next.
  const char* m_scheme_file;
  static const char* s_next_scheme_file;
  // The registry's construction: the scheme of `query` built by `ctor`,
  // knowing its registered source file name.
  static BadBlockMgr* BuildNamed(QUERY_FP query, CONSTRUCT_FP ctor, BB_SCHEME_PARAMS* params);
};

// The 14 constructor arguments every scheme takes and passes on unchanged,
// for a class whose constructor does more than pass them on:
//
//   BBMgr_Foo(BB_SCHEME_CTOR_PARAMS);                           // .h
//   BBMgr_Foo::BBMgr_Foo(BB_SCHEME_CTOR_PARAMS)                 // .cpp
//       : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) { ose::dbgprintf("BBMgr_Foo construct\n"); }
//
// A class whose constructor only passes them on inherits its base's
// constructors instead (`using BBMgr_Skip::BBMgr_Skip;`).
#define BB_SCHEME_CTOR_PARAMS                                                                    \
  uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,        \
      uint32_t page_size, uint32_t spare_size, FlashProgAPI *flashapi_p, uint8_t dev_width_bits, \
      uint32_t die_area_beg, uint32_t die_img_beg, uint32_t die_area_end, uint32_t die_img_end,  \
      uint32_t dev_avail_bytes, uint32_t bb_mark_offset
#define BB_SCHEME_CTOR_ARGS                                                                              \
  dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_width_bits, \
      die_area_beg, die_img_beg, die_area_end, die_img_end, dev_avail_bytes, bb_mark_offset

// The construction of every scheme object: class T placed in the static
// pool, built from the record's 13 fields in record order and the mark
// offset (0 for every scheme but one).  Registration records point at it.
template <class T, uint32_t kMarkOffset = 0>
BadBlockMgr* SchemeConstruct(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  return new (BadBlockMgr::ALIGNED_BUF_POOL)
      T(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
        p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg, p->die_area_end, p->die_img_end,
        p->dev_avail_bytes, kMarkOffset);
}

// Registers the scheme class of this source file (the file is named after
// the class), once per file, at namespace scope:
//
//   BB_SCHEME_CLASS("Skip Bad Blocks", BBMgr_Skip, 1)
//
// An alias file registers another file's class under a name and id of its
// own:
//
//   BB_SCHEME_ALIAS("Skip BB With Hamming Ecc", "BBMgr_SkipHammingECC", 315, BBMgr_Skip)
#define BB_SCHEME_CLASS(NAME, CLASS, UNIQUE_ID) \
  BB_SCHEME_REGISTRATION(NAME, #CLASS, UNIQUE_ID, (&SchemeConstruct<CLASS>))
#define BB_SCHEME_ALIAS(NAME, FILE_NAME, UNIQUE_ID, CLASS) \
  BB_SCHEME_REGISTRATION(NAME, FILE_NAME, UNIQUE_ID, (&SchemeConstruct<CLASS>))

// The registration record of a scheme file, its query function and its
// static registration; what the two macros above expand to.  CONSTRUCT is
// any function building the scheme from the record.  The record is
// file-local: _BBSchemeName, _BBFileName, _BBUniqueID, _fpBBSchemeCtr, and
// _BBDummy (the registration result, -1 when the registry was full).
#define BB_SCHEME_REGISTRATION(NAME, FILE_NAME, UNIQUE_ID, CONSTRUCT)                               \
  namespace {                                                                                       \
  const char* const _BBSchemeName = NAME;                                                           \
  const char* const _BBFileName = FILE_NAME;                                                        \
  const int _BBUniqueID = UNIQUE_ID;                                                                \
  BadBlockMgr::CONSTRUCT_FP const _fpBBSchemeCtr = CONSTRUCT;                                       \
  bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {                               \
    switch (q) {                                                                                    \
      case BadBlockMgr::BBQ_NAME:                                                                   \
        *out = const_cast<char*>(_BBSchemeName);                                                    \
        return true;                                                                                \
      case BadBlockMgr::BBQ_UNIQUE_ID:                                                              \
        *out = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(_BBUniqueID))); \
        return true;                                                                                \
      case BadBlockMgr::BBQ_FILE_NAME:                                                              \
        *out = const_cast<char*>(_BBFileName);                                                      \
        return true;                                                                                \
      case BadBlockMgr::BBQ_CONSTRUCTOR:                                                            \
        *out = reinterpret_cast<void*>(_fpBBSchemeCtr);                                             \
        return true;                                                                                \
    }                                                                                               \
    return false;                                                                                   \
  }                                                                                                 \
  [[maybe_unused]] const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);                    \
  }
