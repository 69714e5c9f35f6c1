// The i.MX header skip schemes: the image's body is skipped onto the good
// blocks from the device start (logical 0 .. device blocks - maximum bad
// blocks - 1) and the device's top logical blocks (header or table blocks)
// go, per socket, onto the last good blocks at the device end by a downward
// walk.  One map per socket, rebuilt after every scan that passed the base
// checks.  The header schemes copy the first pages of image block
// m_dev_blocks - 4 into the host's work space (area 0), check and read them,
// and give every socket its own rewritten copy (area s + 1) for the first
// pages of each header block.
//
// Two layers:
// - ImxSkipMaps<Derived>: the page's byte sizes and the maps (MapsAlloc,
//   MapsBuild, BlockNumTranslate, UnplacedLeftOut).
// - ImxHeaderSkip<Derived>, on it, for the header schemes: what a member
//   declares (ImxHeaderRules, `kRules`): the page it supports, the size of
//   a work-space area and the header pages it holds, the gap a record's
//   offset takes past the first 512 data bytes.  It gives the header read
//   (HeaderCopy, RecordsRead: work space, image copy, records), the
//   per-socket copies (NewDevicesNotify), the records' translation and the
//   header pages' hand-out (HeaderPageGet).
//
// Writing a header member
// -----------------------
//   class BBMgr_Foo : public ImxHeaderSkip<BBMgr_Foo> {
//    public:
//     static constexpr ImxHeaderRules kRules = ImxHeaderRules().Page(4096, 128).Area(0x4200, 4);
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS);
//     ~BBMgr_Foo() override;
//     void Initialize() override;          // PageSupported, HeaderCopy, its checks, RecordsRead, MapsAlloc
//     bool BadBlocksReadNotify() override; // MapsBuild, RecordsTranslate into each socket's area
//     void PageDataGet(...) override;      // HeaderPageGet, UnplacedLeftOut, its own pages
//   };
//
// The descriptor starts as Skip_MX31's (a default-made ImxHeaderRules) and
// names only what the member changes; the header pages must fit an area
// (checked when the class is compiled).
#pragma once
#include <cstdint>
#include <cstdio>

#include "bbm/BBMgr_Skip.h"
#include "bbm/ByteOrder.h"
#include "platform/ose.h"

namespace imxskip {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
constexpr uint32_t kRecords = 16;
constexpr uint32_t kUnusedRecord = 255;
constexpr uint8_t kHeaderSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};

using byteorder::GetLe32;
using byteorder::PutLe32;

// Socket s's physical block of logical block `top` (one of the device's
// top blocks) by the downward walk: start at the block itself; while listed
// blocks lie between it and the device's last block (the range shrinking
// below the previous candidate each round), step down by their number.
// Returns kUnmapped when the walk runs below block 0.
uint32_t TopWalk(const BadBlockMgr::BadBlkTable* list, uint32_t listed, uint32_t logBlk, uint32_t devBlocks);

}  // namespace imxskip

// How a header member differs; a default-made descriptor is Skip_MX31's.
// Every field is the header's format on the device; the members' debug
// lines are their own.
struct ImxHeaderRules {
  uint32_t main_bytes = 2048, spare_bytes = 64;  // the page the scheme supports
  uint32_t area_bytes = 0x4200;                  // one work-space area
  uint32_t header_pages = 8;                     // pages of a header block from the areas
  uint32_t record_gap = 16;                      // added to a record offset beyond 512

  constexpr ImxHeaderRules Page(uint32_t main, uint32_t spare) const {
    ImxHeaderRules r = *this;
    r.main_bytes = main;
    r.spare_bytes = spare;
    return r;
  }
  constexpr ImxHeaderRules Area(uint32_t bytes, uint32_t headerPages) const {
    ImxHeaderRules r = *this;
    r.area_bytes = bytes;
    r.header_pages = headerPages;
    return r;
  }
  constexpr ImxHeaderRules RecordGap(uint32_t gap) const {
    ImxHeaderRules r = *this;
    r.record_gap = gap;
    return r;
  }
  // The header pages fit their area.
  constexpr bool Valid() const { return uint64_t(header_pages) * (main_bytes + spare_bytes) <= area_bytes; }
};

// The byte sizes and the maps.
template <class Derived>
class ImxSkipMaps : public BBMgr_Skip {
 public:
  ImxSkipMaps(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
        m_dwMainAreaBytes(m_dev_word_size * m_page_size),
        m_dwSpareAreaBytes(m_dev_word_size * m_spare_size),
        m_dwPageBytes(m_dwMainAreaBytes + m_dwSpareAreaBytes),
        m_dwBlockBytes(m_pages_per_blk * m_dwPageBytes),
        m_dwBlockMap{nullptr, nullptr, nullptr, nullptr} {}
  ~ImxSkipMaps() override {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
      m_dwBlockMap[s] = nullptr;
    }
  }

  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    // The maps cover the device; a block beyond it would be read past them.
    if (logBlk >= m_dev_blocks || m_dwBlockMap[0] == nullptr) this->Fail(ERR_INDEX, LM_HERE, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_dwBlockMap[s][logBlk];
  }
  uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return m_dev_blocks; }

  uint32_t m_dwMainAreaBytes;
  uint32_t m_dwSpareAreaBytes;
  uint32_t m_dwPageBytes;
  uint32_t m_dwBlockBytes;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM];

 protected:
  void MapsAlloc() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_dwBlockMap[s]) continue;
      m_dwBlockMap[s] = static_cast<uint32_t*>(this->HostAlloc(4 * m_dev_blocks, LM_HERE));
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = imxskip::kUnmapped;
    }
  }
  // The maps: the body by the skip walk, the `top` top logical blocks by the
  // downward walk.
  void MapsBuild(uint32_t top) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      for (uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = imxskip::kUnmapped;
    const uint32_t body = m_dev_blocks - m_blk_bad_max;
    for (uint32_t l = 0; l < body && l < m_dev_blocks; ++l) {
      uint32_t phys[4];
      BBMgr_Skip::BlockNumTranslate(l, phys, 0);
      for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_dwBlockMap[s][l] = phys[s];
    }
    for (uint32_t i = 1; i <= top && i <= m_dev_blocks; ++i) {
      const uint32_t l = m_dev_blocks - i;
      for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        m_dwBlockMap[s][l] = imxskip::TopWalk(m_bad_blk_list[s], m_bad_blk_listed[s], l, m_dev_blocks);
    }
  }
  // A socket whose map has no block inside the device for `blk` receives
  // nothing for it (a null buffer) rather than a page for a folded address.
  void UnplacedLeftOut(uint32_t blk, DATA_MODE_E& mode, uint8_t* bufs[4]) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      const uint32_t phys = m_dwBlockMap[s] && blk < m_dev_blocks ? m_dwBlockMap[s][blk] : imxskip::kUnmapped;
      if (phys < m_dev_blocks) continue;
      mode = DM_SOCKET_BUFFERS;
      bufs[s] = nullptr;
    }
  }
};

template <class Derived>
class ImxHeaderSkip : public ImxSkipMaps<Derived> {
  using Maps = ImxSkipMaps<Derived>;

 public:
  static constexpr uint32_t kHeaderBlocks = 4;
  using Maps::m_bad_blk_listed, Maps::m_blk_bad_max, Maps::m_dev_blocks, Maps::m_dwBlockBytes,
      Maps::m_dwBlockMap, Maps::m_dwMainAreaBytes, Maps::m_dwPageBytes, Maps::m_dwSpareAreaBytes,
      Maps::m_flashapi_p;
  using typename Maps::DATA_MODE_E;

  ImxHeaderSkip(BB_SCHEME_CTOR_PARAMS) : Maps(BB_SCHEME_CTOR_ARGS), m_pWorkSpace(nullptr) {
    static_assert(Derived::kRules.Valid(), "the header pages fit a work-space area");
    for (uint32_t q = 0; q < imxskip::kRecords; ++q) m_dwRecordId[q] = m_dwRecordBlock[q] = 0;
  }
  // Each power-up starts from the header as read.
  void NewDevicesNotify() override {
    BadBlockMgr::NewDevicesNotify();
    if (m_pWorkSpace == nullptr) return;
    for (int s = 1; s <= MAX_SOCKET_NUM; ++s)
      for (uint32_t i = 0; i < Rules().area_bytes; ++i) Area(s)[i] = m_pWorkSpace[i];
  }

  uint32_t m_dwRecordId[imxskip::kRecords];
  uint32_t m_dwRecordBlock[imxskip::kRecords];
  uint8_t* m_pWorkSpace;  // host-owned: area 0 as read, areas 1..4 per socket

 protected:
  static constexpr const ImxHeaderRules& Rules() { return Derived::kRules; }
  uint8_t* Area(int a) const { return m_pWorkSpace + a * Rules().area_bytes; }
  // Offset of record q's fields (id at +4, block at +8) within a header.
  static uint32_t RecordOffset(uint32_t q) {
    const uint32_t r = 96 + 48 * q;
    return r <= 512 ? r : r + Rules().record_gap;
  }

  // Refuses a page other than the one the scheme supports: the header's
  // areas and fields are laid out for it.
  bool PageSupported() const {
    return m_dwMainAreaBytes == Rules().main_bytes && m_dwSpareAreaBytes == Rules().spare_bytes;
  }
  // The work space (five areas), the header from image block
  // m_dev_blocks - 4 into area 0, the records.  The signature is checked by
  // the member between the copy and the records.
  void HeaderCopy() {
    void* ws = nullptr;
    const uint32_t size = m_flashapi_p->WorkSpaceGet(&ws);
    if (ws == nullptr || size < 5 * Rules().area_bytes)
      this->Fail(ERR_WORKSPACE, LM_HERE, "Work Space not large enough, check Database !!!");
    m_pWorkSpace = static_cast<uint8_t*>(ws);
    m_flashapi_p->ImageBufGet(m_dwBlockBytes * (m_dev_blocks - kHeaderBlocks), &m_pWorkSpace,
                              Rules().area_bytes);
  }
  void RecordsRead() {
    for (uint32_t q = 0; q < imxskip::kRecords; ++q) {
      m_dwRecordId[q] = imxskip::GetLe32(m_pWorkSpace + RecordOffset(q) + 4);
      m_dwRecordBlock[q] = imxskip::GetLe32(m_pWorkSpace + RecordOffset(q) + 8);
      // The record's block indexes the maps.
      if (m_dwRecordId[q] != imxskip::kUnusedRecord && m_dwRecordBlock[q] >= m_dev_blocks) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "Header record %u names block %u beyond the device (%u blocks).",
                      unsigned(q), unsigned(m_dwRecordBlock[q]), unsigned(m_dev_blocks));
        this->Fail(ERR_CONFIG, LM_HERE, msg);
      }
    }
  }
  // Writes every used record's physical block of socket s into `header`.
  void RecordsTranslate(int s, uint8_t* header) const {
    for (uint32_t q = 0; q < imxskip::kRecords; ++q)
      if (m_dwRecordId[q] != imxskip::kUnusedRecord)
        imxskip::PutLe32(header + RecordOffset(q) + 8, m_dwBlockMap[s][m_dwRecordBlock[q]]);
  }
  // Pages 0 .. header_pages - 1 of a header block: the socket's copies.
  bool HeaderPageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) {
    if (blk < m_dev_blocks - kHeaderBlocks || page >= Rules().header_pages || !m_pWorkSpace) return false;
    mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) bufs[s] = Area(s + 1) + page * m_dwPageBytes;
    return true;
  }
};
