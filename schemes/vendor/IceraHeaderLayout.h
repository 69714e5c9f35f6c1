// The header-copy layout core: H header copies in blocks 0 .. H - 1 (page 0
// a header with a checksum and the socket's boot-copy blocks, page 1 a
// bitmap of the socket's bad blocks, both with a page code in the spare
// area), C boot-code copies of B blocks from block H with the bad blocks
// skipped and a spare pool up to F, and up to five file-system partitions
// from F, each skipping its bad blocks into the gap before the next.  At
// power-up the bitmaps of an earlier programming are read back as the
// table style.
//
// Writing a member: a class on the core with a descriptor (IceraRules
// below, handed to the constructor: whether the header holds the last block
// of boot copy 3, the name its lines carry) that starts as 152's and names
// only what the member changes, and its page code: EccFieldsWrite writes
// the code of every 528-byte fragment into its field at main + 16f + 8 of a
// page in stream order, EccFieldsSound checks a page read back (and prints
// its own lines on a mismatch).
//
//   class BBMgr_Foo : public IceraHeaderLayout {
//    public:
//     static constexpr IceraRules kRules = IceraRules().LastBootBlockField().Name("BBMgr_Foo");
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : IceraHeaderLayout(kRules, BB_SCHEME_CTOR_ARGS) {}
//    protected:
//     void EccFieldsWrite(uint8_t* page) override;
//     bool EccFieldsSound(int index, int dut, uint8_t* page) override;
//   };
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

// A member's descriptor; a default-made one is "BBM ICERA"'s (152).
struct IceraRules {
  struct Format {
    // Header bytes 56-59: the physical block of H + 4B - 1 (the last block
    // of boot copy 3).
    bool last_boot_block_field = false;
  };
  struct Texts {
    const char* name = "BBMgr_ICERA";  // the class name its debug lines carry
  };
  Format format;
  Texts texts;

  constexpr IceraRules LastBootBlockField() const {
    IceraRules r = *this;
    r.format.last_boot_block_field = true;
    return r;
  }
  constexpr IceraRules Name(const char* className) const {
    IceraRules r = *this;
    r.texts.name = className;
    return r;
  }
};

class IceraHeaderLayout : public BadBlockMgr {
 public:
  static constexpr uint32_t kFragmentBytes = 528;
  static constexpr uint32_t kPartitions = 5;

  IceraHeaderLayout(const IceraRules& rules, BB_SCHEME_CTOR_PARAMS);
  ~IceraHeaderLayout() override;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& block, int& page) override;
  int BB_TableAnalyzeResult(int index, uint16_t** data) override;
  int BB_TableGetNumPages() override { return int(m_dwNumHeaderCpy); }
  bool BB_GetBadBlockInfo(uint8_t* dst) override;

  int FindFSPartition(int block);
  static uint32_t CalculateChecksumI4(const uint8_t* data, int len);

  long m_iLastHeaderPage = -1;
  uint8_t* m_BadBlockInfo_p = nullptr;
  uint32_t m_dwNumHeaderCpy = 4;
  uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
  uint32_t m_dwBootCodeBlocks = 1;
  uint32_t m_dwBootCodeCopies = 4;
  uint32_t m_dwImageFSStartBlock = 16;
  uint32_t m_dwFSPartStartBlock[kPartitions] = {};
  uint32_t m_dwFSPartDataBlocks[kPartitions] = {};
  long m_dwFSPartMaxBB[kPartitions] = {};
  uint32_t m_dwBootAreaSpare = 0;
  uint8_t* m_header_page_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_bbmap_page_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_ecc_page_p[MAX_SOCKET_NUM] = {};

 protected:
  virtual void EccFieldsWrite(uint8_t* page) = 0;
  virtual bool EccFieldsSound(int index, int dut, uint8_t* page) = 0;
  // Whole fragments of a page, and the offset of fragment f's field.
  uint32_t Fragments() const { return m_page_sz_bytes / kFragmentBytes; }
  uint32_t FieldAt(uint32_t f) const { return m_mainarea_sz_bytes + 16 * f + 8; }
  const IceraRules& m_rules;

 private:
  // P: the smaller of the image's blocks and the device's less "BB: max
  // allowed".
  uint32_t ProgBlocks() const;
  bool PartitionUsed(uint32_t p) const;
  void HeaderPageBuild(int s, uint32_t blk, const uint8_t* image);
  void BitmapPageBuild(int s);
  bool Listed(int s, uint32_t blk) const;
};
