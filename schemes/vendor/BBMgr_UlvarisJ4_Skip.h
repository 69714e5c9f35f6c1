// Scheme 118 "Ulvaris Bad Block Management": three fixed areas (boot and
// DMSS code 0..383, Data 1 384..1023, Data 2 1024..2046), each placing its
// image blocks in order with the bad blocks skipped, and per socket a
// 16 KiB NAND system block (file-system signature, three partition
// descriptors, per partition the bad blocks skipped in it) in the first
// eight pages of its first good block, written as 528-byte sectors whose
// bytes go out in reversed groups of four with a Reed-Solomon parity.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_UlvarisJ4_Skip : public BadBlockMgr {
 public:
  static constexpr uint32_t kSysBlockBytes = 16384;
  static constexpr uint32_t kSysPages = 8;
  static constexpr uint32_t kPageBytes = 2112;  // the system block's page image
  static constexpr uint32_t kSectorBytes = 528;
  static constexpr uint32_t kRecordEntries = 507;  // between a record's count and its closing signature
  static constexpr uint32_t kPartitions = 3;

  using BadBlockMgr::BadBlockMgr;
  ~BBMgr_UlvarisJ4_Skip() override;

  void Initialize() override;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  bool BMPBufferGenerate();
  // The socket's map; the name of the first area whose data blocks have no
  // place in it, else null.
  const char* MapBlocks(int socket);
  void init_system_block(int socket);
  void fill_j4_system_parameters(int socket);
  void gen_nand_system_block_image(int socket);
  void add_bad_block(int partition, int block);
  int getLogicalPartion(int block);
  void shm_gen_ecc520(const uint8_t* in, uint8_t* out);
  void ecc_gen_ecc(const uint8_t* in, uint8_t* out) { shm_gen_ecc520(in, out); }
  static uint32_t SwapEndian(uint32_t v);

  uint32_t m_dwData1Start = 384;
  uint32_t m_dwData2Start = 1024;
  uint32_t m_dwData2End = 2047;
  uint32_t m_dwBootSize = 0;
  uint32_t m_dwData1Size = 0;
  uint32_t m_dwData2Size = 0;
  int32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
  uint8_t* m_SysBlock_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_SysImage_p[MAX_SOCKET_NUM] = {};
  uint8_t* m_CurSysBlock_p = nullptr;
  // Partitions whose record could not take another entry, per socket (bit p).
  uint8_t m_RecordFull[MAX_SOCKET_NUM] = {};

 private:
  int m_cur_socket = 0;
  // Places `count` logical blocks from `first` in order from physical
  // `first`, past the socket's listed blocks (index a runs on); false when
  // a block would land at or past `limit`.
  bool MapArea(int s, uint32_t first, uint32_t count, uint32_t limit, uint32_t& a);
};
