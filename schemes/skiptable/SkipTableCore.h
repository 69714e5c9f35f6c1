// What the QJ table family (QjTable.h) and the STM table family
// (StmTable.h) share: the QMP partition map on the skip base, the page
// sizes, the logical-to-physical translation through m_dwBlockMap, the
// partition attribute, the one-page check of the two-bit table, the maps'
// allocation, and the frame of the table read-back (the signatures found,
// the marks gathered, the mixed-device refusal).
//
// A family core derives from SkipTableCore<Derived>; Derived declares the
// family's descriptors.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/QmpPartitionMap.h"
#include "schemes/parttable/FlashBBT.h"

// The wording both families post.
namespace qj {

constexpr const char* kWorkSpaceShort = "Work Space not large enough, check Database !!!";
constexpr const char* kMapNoMemory = "No engoht memory for m_dwBlockMap\n";
constexpr const char* kOnePage =
    "Current only support BBT 1 page,Device block is %d, page main area size is %d\n";

}  // namespace qj

namespace skiptable {

template <class Derived>
class SkipTableCore : public QmpPartitionMap<Derived, BBMgr_Skip, 16> {
  using Map = QmpPartitionMap<Derived, BBMgr_Skip, 16>;

 public:
  SkipTableCore(BB_SCHEME_CTOR_PARAMS) : Map(BB_SCHEME_CTOR_ARGS) {
    m_dwPageMainBytes = this->m_page_size * this->m_dev_word_size;
    m_dwPageSpareBytes = this->m_spare_size * this->m_dev_word_size;
    m_dwPageBytes = m_dwPageMainBytes + m_dwPageSpareBytes;
  }

  ~SkipTableCore() override {
    if (m_mark_info_p) this->m_flashapi_p->MemFree(m_mark_info_p);
    m_mark_info_p = nullptr;
  }

  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override {
    if (logBlk >= this->m_dev_blocks || !this->m_dwBlockMap[0]) this->Fail(ERR_INDEX, LM_HERE, "");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = this->m_dwBlockMap[s][logBlk];
  }
  using BBMgr_Skip::BlockNumTranslate;
  uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  // The partition's fourth parameter, read right after its length.
  void PartitionReadMore(unsigned p) {
    this->SFValueGetPrivate(qmp::kAttributeNames[p], &m_dwDevicePartitionAttribute[p], LM_HERE);
  }

  // ---- members ----
  uint32_t m_dwPageMainBytes = 0;
  uint32_t m_dwPageSpareBytes = 0;
  uint32_t m_dwPageBytes = 0;
  uint8_t* m_pWorkSpace = nullptr;
  char m_msg_buf[100] = {};
  uint8_t m_bMainSigFound[MAX_SOCKET_NUM] = {};
  uint8_t m_bMirrorSigFound[MAX_SOCKET_NUM] = {};
  uint8_t* m_mark_info_p = nullptr;
  int32_t m_bbt_found_index = -1;
  uint32_t m_bbt_found_blk[MAX_SOCKET_NUM] = {};
  char m_msg_buf2[100] = {};
  uint32_t m_dwDevicePartitionAttribute[16] = {};

 protected:
  // The two-bit table must fit one page's data area.
  void OnePageCheck() {
    const uint32_t dev = this->m_dev_blocks;
    if (uint64_t(dev) * 2 / 8 > this->m_mainarea_sz_bytes) {
      std::snprintf(m_msg_buf, sizeof m_msg_buf, qj::kOnePage, int(dev), int(this->m_mainarea_sz_bytes));
      this->m_flashapi_p->EvtLogPost(m_msg_buf);
      this->Fail(ERR_CONFIG, LM_HERE, m_msg_buf);
    }
  }

  // A map of m_dev_blocks entries for every socket that has none yet.
  void MapsAlloc() {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!this->m_dwBlockMap[s])
        this->m_dwBlockMap[s] = static_cast<uint32_t*>(
            this->HostAlloc(4 * this->m_dev_blocks, LM_HERE, qj::kMapNoMemory, ERR_WORKSPACE));
  }

  void SignaturesForget() {
    std::memset(m_bMainSigFound, 0, sizeof m_bMainSigFound);
    std::memset(m_bMirrorSigFound, 0, sizeof m_bMirrorSigFound);
  }

  // ---- read-back frame ----
  // Nothing found yet: no table, no marks, no signatures.
  void ReadBackStart() {
    m_bbt_found_index = -1;
    if (m_mark_info_p) std::memset(m_mark_info_p, 0, this->m_dev_blocks);
    SignaturesForget();
  }
  // Each socket of `active` still without a table whose page was read:
  // look(s, bytes) on that page in byte order.
  template <class Look>
  void ReadBackPages(uint16_t** pages, uint32_t active, Look look) {
    std::vector<uint8_t> bytes(this->m_page_sz_bytes, 0xFF);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s)) || m_bbt_found_blk[s] != 0 || pages[s] == nullptr) continue;
      fbbt::Flexmemcpy(*this, bytes.data(), reinterpret_cast<uint8_t*>(pages[s]), 0, 0);
      look(s, bytes.data());
    }
  }
  // The marks of the tables found, a fresh device among them refused.
  bool ReadBackResult(uint8_t* info) {
    if (info == nullptr || m_bbt_found_index == -1) return false;
    fbbt::MixedDevicesRefuse(this->m_flashapi_p, ActiveDUTMaskGet(), m_bbt_found_blk, m_bbt_found_index);
    std::memcpy(info, m_mark_info_p, this->m_dev_blocks);
    return true;
  }
};

}  // namespace skiptable
