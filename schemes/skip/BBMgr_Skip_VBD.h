// Scheme "Skip VBD": the skip layout of "Skip Bad Blocks", with up to
// eight small areas of the image ("VBD Partition n Start" / "Size", in
// main-area words) whose data the host changes per device (a serial
// number).  A page of such an area that is not blank goes out with the
// spare bytes of each of its 1024 + 32-byte sectors recomputed: a BCH-12
// code over GF(2^14) of the sector's data and its first nine spare bytes.
#pragma once
#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_VBD : public BBMgr_Skip {
 public:
  static constexpr uint32_t kAreas = 8;
  // A sector of the target's page: 1024 data bytes, then 32 spare bytes of
  // which 0..8 are 0xFF, 9..29 the code and 30..31 0xFF.
  static constexpr uint32_t kSectorData = 1024;
  static constexpr uint32_t kSectorSpare = 32;
  static constexpr uint32_t kSector = kSectorData + kSectorSpare;
  static constexpr uint32_t kCodeAt = 9;
  static constexpr uint32_t kUnused = 0xFFFFFFFFu;
  // The host's program list, as the debug listing of an area's blocks names it.
  static constexpr uint32_t PROGRAM_SECTOR_OP = 1;

  // Where an area lies: all four kUnused = the area is not used.
  struct SnUpdateInfo {
    uint32_t StartBlock, EndBlock, StartPage, EndPage;
  };

  BBMgr_Skip_VBD(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Skip_VBD() override;

  void Initialize() override;
  // The image page; a page of an area that is not blank from the page
  // buffer, with its sectors' codes recomputed, for every socket.
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Recomputes the spare bytes of every sector of a page (main plus spare bytes).
  void SetSpareAreaValues(uint8_t* page);
  // The code of one sector: data = its 1024 bytes, spare = its 32 spare
  // bytes (0..8 are part of the message, 9..29 receive the code).
  void iGenBch(const uint8_t* data, uint8_t* spare);

  uint8_t* m_pPageBuf;    // one page, host memory, owned
  uint8_t* m_pBlankPage;  // one page of 0xFF, host memory, owned
  const char* m_pszPartitionStartName[kAreas];
  const char* m_pszPartitionSizeName[kAreas];
  uint32_t m_dwAreaStart[kAreas];
  uint32_t m_dwAreaSize[kAreas];
  SnUpdateInfo m_SnUpdateInfo[kAreas];

 private:
  uint32_t Sectors() const { return (m_page_size * m_dev_word_size + kSectorData - 1) / kSectorData; }
  void AreaSet(uint32_t i);
  bool InArea(const SnUpdateInfo& a, uint32_t blk, uint32_t page) const;
};
