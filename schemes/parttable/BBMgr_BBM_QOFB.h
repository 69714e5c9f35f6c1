// Scheme "BBM QOFB" (75): the QMP partition map and, for the target's boot
// software,
//   - a flash bad-block table per socket, main ("Bbt0") and mirror ("1tbB"),
//     in the device's two highest good blocks, the signature at spare byte 8;
//   - two block heads KFS0 and KFS1 (128 KiB each, per socket) in the first
//     three blocks of two consecutive partitions: a software version, the
//     physical distance of each following block of the partition from its
//     first, and a CRC over 32-bit words;
//   - in every 512-byte sector's spare chunk of the pages it generates: the
//     sector's 3-byte Hamming code, "AFM" and the parities of its halves.
// Devices programmed before are read back from their tables; a fresh device
// beside programmed ones is refused.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_BBM_QOFB : public QmpPartitionMap<BBMgr_BBM_QOFB, BBMgr_Qualcomm, 16> {
 public:
  using QmpPartitionMap::QmpPartitionMap;
  ~BBMgr_BBM_QOFB() override;

  static constexpr qmp::QmpMapRules kMapRules = qmp::QmpMapRules()
                                                    .End(qmp::EndRule::kUpToDevice)
                                                    .MainSizes(qmp::kAnyMainSize)
                                                    .Marks(qmp::MarkTable::None());

  static constexpr uint32_t kTableImageBytes = 2048;  // pairs of 8192 blocks
  static constexpr uint32_t kHeadBytes = 131072;      // one block head
  static constexpr uint32_t kHeadWords = kHeadBytes / 4;
  static constexpr uint32_t kMaxHeadEntries = kHeadWords - 2;  // between version and CRC
  static constexpr uint32_t kHeadBlocks = 3;                   // blocks of a partition carrying its head
  static constexpr uint32_t kSignatureAt = 8;                  // spare byte of "Bbt0" / "1tbB"

  void Initialize() override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  uint32_t GetNumBlocksPreProg() override { return 2; }
  uint32_t GetPreProgBlock(uint32_t i, uint32_t* phys) override;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int i, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int i, uint16_t** pages) override;
  int BB_TableGetNumPages() override { return 2; }
  bool BB_GetBadBlockInfo(uint8_t* map) override;

  void MapBlocks();
  // The physical block of table block blk (m_dev_blocks - 1: the highest
  // good block; m_dev_blocks - 2: the next below it) on socket s.
  uint32_t GETBBTBLOCK(int s, uint32_t blk);
  // Each socket's table image: the pairs, every 32-bit word byte-reversed.
  bool mapBBT();
  // Each socket's KFS0 and KFS1.
  bool GenerateBlockHead();
  // Each sector's spare chunk: code, "AFM", half parities.
  void SetSpareECC(uint8_t* page);
  void SetSpareBBTSignature(uint8_t* page, uint32_t blk);
  // The 3-byte Hamming code of `size` bytes (512) into ecc[0 .. 2].
  static void stm_ecc_gen(const uint8_t* data, uint8_t* ecc, uint32_t size);
  // Bit 0 the parity of bytes 0 .. 255, bit 1 of bytes 256 .. 511.
  static uint8_t stm_afm_lp1617(const uint8_t* data);
  // The head's CRC of words 0 .. 32766 (little-endian in head[0 ..]).
  static uint32_t HeadCrc(const uint8_t* head);
  // The CRC's table: polynomial 0x04C11DB7, most significant bit first.
  static const uint32_t* crctab4QOFB();
  void Flexmemcpy(uint8_t* dst, uint8_t* src, uint32_t n, uint8_t width);

  // Members after the partition map's, in order.
  uint8_t* m_bbt_image_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_page_buf_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_kfs0_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_kfs1_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_SwVersion = 0;
  uint32_t m_TotalBlocks = 0;
  uint32_t m_BlockHeadStartPartition = 2;
  uint8_t* m_read_buf_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  int32_t m_bbt_found_index = -1;
  uint8_t* m_mark_info_p = nullptr;
  uint32_t m_bbt_found_blk[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t alg_debug = 0;

 private:
  void GeometryCheck();
  void HeadParametersRead();
  uint32_t HeadStart(uint32_t k) const {
    return m_dwDevicePartitionStartBlock[m_BlockHeadStartPartition - 1 + k];
  }
  uint8_t* Alloc(uint32_t bytes, uint8_t fill);
  void TableOwnBlock(int s, uint32_t b, int i);
  void Post(const char* line);
};
