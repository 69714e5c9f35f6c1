// Scheme "File System style": every image block at its own number, each bad
// block replaced by a good block of a reserved-block area (RBA) of
// "BB: max allowed" blocks at the top of the device, and the replacements
// of each socket in a map table on page 0 of block 0:
//
//   bytes 0-7     the image's own first 8 bytes
//   bytes 8 + 4k  entry k, one per listed bad block in list order: the bad
//                 block, then its replacement (low 16 bits each)
//   the rest      0xFF, through the end of the spare area
//
// A 16-bit device stores the numbers high byte first unless the host's
// option flag 8 is set; an 8-bit device low byte first.
#pragma once
#include "bbm/BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
 public:
  BBMgrFS(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t log, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override;
  uint32_t NumBlocksReadGet() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  // Reading and comparing see the image page, never the map page.
  void PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  ~BBMgrFS() override;

  // Every socket's replacements and map table; true = the host stops.
  bool BMPBufferGenerate();

  uint32_t m_usRBAStartNo;    // first RBA block: m_dev_blocks - m_blk_bad_max
  uint32_t m_usRBABlkAmount;  // RBA blocks: m_blk_bad_max
  uint32_t m_map_size;        // one whole page, data and spare
  uint8_t* m_map_buf_p[4];    // per socket: the map table (bytes 8 on)
  uint8_t* m_map_page_p[4];   // per socket: the finished map page

 private:
  // Entries the map page has room for behind its first 8 bytes.
  uint32_t MapEntries() const { return (m_map_size - 8) / 4; }
  // One socket's map; true = the host stops.
  bool SocketMap(int s);
  bool FailSocket(int s, const char* line, uint32_t value) const;
  void Put16(uint8_t* at, uint32_t v) const;
};
