// Scheme "VEXA Multiple Partition style" (308): the QMP partition map
// (bad blocks skipped inside each of 16 partitions) and a flash bad-block
// table in two copies per socket: the main table ("Bbt0") in the highest
// good block of the device, the mirror ("1tbB") in the next good block below
// it, each written as page 0 of the last two logical blocks.
//
// The table page is cut into chunks of 540 bytes: chunk c holds the pairs of
// blocks 2048 c .. 2048 c + 2047 in its first 512 bytes and their
// complemented Reed-Solomon group (bbm/codec/Rs10TableCode.h) in the next
// ten; chunk 0 then carries the version, the pattern, three 0xFF bytes and
// the group of those eight bytes.  Devices of up to 2048 blocks use one
// chunk, larger ones (whole multiples of 2048, up to 6144) one per 2048.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

class BBMgr_VEXA_MPF_BBT2 : public QmpPartitionMap<BBMgr_VEXA_MPF_BBT2, BBMgr_Qualcomm, 16> {
 public:
  BBMgr_VEXA_MPF_BBT2(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_VEXA_MPF_BBT2() override;

  static constexpr qmp::QmpMapRules kMapRules =
      qmp::QmpMapRules()
          .End(qmp::EndRule::kUpToDevice)
          .MainSizes(qmp::kAnyMainSize)
          .Marks(qmp::MarkTable::TemplateByMainArea(qmp::kSpareEntries, qmp::kSpareEntries,
                                                    qmp::kSpareEntries, 0));

  // Table layout.
  static constexpr uint32_t kChunkBytes = 540;        // one chunk of the table page
  static constexpr uint32_t kChunkBlocks = 2048;      // blocks whose pairs a chunk holds
  static constexpr uint32_t kMaxBlocks = 6144;        // three chunks
  static constexpr uint32_t kGroupAt = 512;           // the chunk's group behind its pairs
  static constexpr uint32_t kVersionAt = 522;         // chunk 0: version, pattern, 0xFF x 3 ..
  static constexpr uint32_t kSignatureGroupAt = 530;  // .. and their group

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  using QmpPartitionMap::BlockNumTranslate;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // The maps, the two table pages of every socket and where they go.
  void MapBlocks();
  // The groups of a table page: the chunks in use, each behind its pairs.
  void MakeSpare(unsigned char* page);
  // The complemented group of data[0 .. n-1] (n = 512) into ecc[0 .. 9].
  static void CalculateECC(unsigned char* ecc, const unsigned char* data, int n);
  // The encoder's register: msg[0 .. count-1] (first the highest power)
  // fed through the eight cells r[0 .. 7], which start as given.
  static void encode_rs(const uint16_t* msg, int count, uint16_t r[8]);
  // f times the generator's coefficients g0 .. g7, named by their
  // logarithms (g0 = alpha^36 .. g7 = alpha^540).
  static uint16_t s_x36_fig(uint16_t f);
  static uint16_t s_x567_fig(uint16_t f);
  static uint16_t s_x403_fig(uint16_t f);
  static uint16_t s_x407_fig(uint16_t f);
  static uint16_t s_x607_fig(uint16_t f);
  static uint16_t s_x398_fig(uint16_t f);
  static uint16_t s_x385_fig(uint16_t f);
  static uint16_t s_x540_fig(uint16_t f);
  // Exchanges the two bytes of every 16-bit word of buf[0 .. n-1].
  static void SwapEndianBuff(unsigned char* buf, uint32_t n);

  // Members after the partition map's, in order.
  uint8_t* m_bbt_mirror_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_bbt_main_p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_location_mirror[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t m_location_main[MAX_SOCKET_NUM] = {0, 0, 0, 0};
  uint32_t m_bbt_mirror_blk = 0;
  uint32_t m_bbt_main_blk = 0;

 private:
  // Chunks of the table page in use on this device.
  uint32_t Chunks() const { return m_dev_blocks <= kChunkBlocks ? 1 : m_dev_blocks / kChunkBlocks; }
  void GeometryCheck();
  // An erased page with chunk 0's version, pattern and their group.
  void PageReset(uint8_t* page, bool mirror);
  uint8_t* PageAlloc();
};
