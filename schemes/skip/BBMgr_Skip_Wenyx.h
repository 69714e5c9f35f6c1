// Scheme "Skip Wenyx" (267): the plain skip layout over up to 16 host-given
// partitions that follow each other; only the blocks carrying partition
// data are programmed.  Page 0 of logical block 0 receives per socket a
// 428-byte header describing the first nine partitions with the socket's
// physical addresses, and a spare area with a fixed marker and four BCH-8
// codes (GF(2^13), one per 512-byte sector).
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_Wenyx : public BBMgr_Skip {
 public:
  static constexpr uint32_t kPartitions = 16;
  static constexpr uint32_t kHeaderEntries = 9;  // partitions 1..9 are described
  static constexpr uint32_t kHeaderBytes = 428;  // per socket
  static constexpr uint32_t kHeadBytes = 4 * kHeaderBytes + 100;
  static constexpr uint32_t kMagic = 0xB005F1AD;
  static constexpr uint32_t kEntryAt = 8;      // entry j at 8 + 28 j
  static constexpr uint32_t kEntryBytes = 28;  // start, length, size, 16-byte name
  static constexpr uint32_t kNameAt = 12;
  static constexpr uint32_t kNameBytes = 16;
  static constexpr uint8_t kMarker[3] = {0xFF, 0x85, 0x19};  // spare bytes 0..2
  static constexpr uint32_t kCodeAt = 3;                     // sector k's code at spare + 3 + k spare / 4
  static constexpr uint32_t kSectors = 4;
  static constexpr uint32_t kSectorBytes = 512;
  static constexpr uint32_t kCodeBytes = 13;
  static constexpr uint32_t kMinMainBytes = 2048;
  static constexpr uint32_t kMinSpareBytes = kSectors * 16;
  static constexpr uint32_t kUnused = 0xFFFFFFFFu;
  static const char* const kNames[kHeaderEntries];

  explicit BBMgr_Skip_Wenyx(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_Wenyx() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Builds the four header copies from the sockets' current bad blocks.
  int GenerateHead();
  // Reverses the byte order of every 4-byte word of buffer, in place.
  void SwapEndianBuff_4BYTE(uint8_t* buffer, uint32_t length);
  // The binary BCH code over GF(2^13) (x^13 + x^4 + x^3 + x + 1) correcting
  // t errors of a message of 8 m + 4096 - 13 t bits, the data read most
  // significant bit first, the parity highest power first; held for m = 13,
  // t = 8 (512 data bytes, 13 code bytes).  -1 for any other form or
  // length, nothing written.
  int bch_ecc(const uint8_t* data, uint32_t length, uint8_t* ecc, int m, int t);

  // ---- members after the BBMgr_Skip part ----
  uint32_t m_dwDevicePartitionStartBlock[kPartitions];
  uint32_t m_dwDevicePartitionEndBlock[kPartitions];
  uint32_t m_dwDevicePartitionLength[kPartitions];
  uint8_t* m_pHeadPage[MAX_SOCKET_NUM];
  uint32_t m_blocksize;
  uint32_t m_dwPartitionNoDataBlocks[kPartitions];
  uint8_t* m_pHead;

 private:
  bool Used(uint32_t p) const { return m_dwDevicePartitionStartBlock[p] != kUnused; }
  // Takes blocks hi - 1 down to lo (those inside the device) out of the
  // program list.
  void Disable(uint64_t lo, uint64_t hi);
};
