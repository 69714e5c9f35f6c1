// Scheme 287 "BBM Mixed RK4471": three boot-loader copies in blocks 1..3,
// each with a boot header page in its page 0 (the copy's own pages move
// down one page), a three-block RAW window that moves past bad blocks, RSC
// partitions of 25 blocks and ARM DSP instances of 80 blocks that skip bad
// blocks inside their extents, and per socket a partition-table page in the
// last page of block 0 and page 0 of the RAW window's first good block.
// The partitions come from "RK4471 Partition n Attribute" (its top byte the
// kind and index) and their StartBlk/StartPage/SizeByte features.  The
// device's last R blocks are not programmed and R bounds the bad blocks per
// socket.  The scheme restricts the blank check to the sockets it programs.
#pragma once
#include <cstdint>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_Mixed_RK4471 : public BadBlockMgr {
 public:
  static constexpr uint32_t kPartitions = 256;
  static constexpr uint32_t kBootCopies = 3;
  static constexpr uint32_t kArmDspMax = 2;    // their records sit below byte 400
  static constexpr uint32_t kRscMax = 48;      // 0x40 .. 0x6F
  static constexpr uint32_t kCompanions = 48;  // 0x70 .. 0x9F
  static constexpr uint32_t kHeaderWords = 128;
  static constexpr uint32_t kTableBytes = 2048;  // the table page's laid-out part
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // One partition's features.
  struct Part {
    uint32_t startBlk = 0, startPage = 0, sizeByte = 0, pages = 0, endBlk = 0;
  };

  BBMgr_Mixed_RK4471(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Mixed_RK4471() override;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override { return true; }
  void MapBlocks();

  uint32_t m_dwReservedBlocks;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
  uint8_t* m_pucBootHeaderPage[kBootCopies] = {};
  uint8_t* m_pucTablePage[MAX_SOCKET_NUM] = {};
  uint32_t m_dwBootHeaderVersion = 0;
  uint32_t m_dwStartBootAddr = 0;
  uint32_t m_startRaw[MAX_SOCKET_NUM] = {};
  uint32_t m_endRaw[MAX_SOCKET_NUM] = {};
  uint32_t m_dwArmDspEnd[MAX_SOCKET_NUM] = {};
  uint32_t m_dwLastBlk[MAX_SOCKET_NUM] = {};
  uint32_t m_dwRSCBlocks = 25;
  uint32_t m_dwArmDspBlocks = 80;
  uint32_t m_dwRawStartBlk = 0;
  uint32_t m_pdwPartAttr[kPartitions] = {};
  std::vector<Part> m_boot, m_rsc, m_armDsp, m_armDspCompanion;
  std::vector<uint32_t> m_pdwRSCAttr, m_pdwArmDspChecksum;
  Part m_companion[kCompanions];

  // The boot header of copy i, 128 words.
  void BootHeader(uint32_t i, uint32_t words[kHeaderWords]) const;

 private:
  uint32_t Feature(uint32_t n, const char* what);
  [[noreturn]] void Refuse(uint32_t n, const char* why);
  bool Listed(int s, uint32_t blk) const;
  uint32_t Translated(int s, uint32_t blk) const;
  void SkipExtent(int s, uint32_t first, uint32_t blocks);
  void TablePageFill(int s);
};
