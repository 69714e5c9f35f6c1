#include "schemes/ftl/BBMgr_Samsung_GBBM2_XSR.h"

#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Samsung GBBM2 XSR", BBMgr_Samsung_GBBM2_XSR, 262)

using namespace gbbm2;

namespace {

const uint8_t kPartiSig[8] = {'P', 'A', 'R', 'T', 'I', 0, 0, 0};

}  // namespace

BBMgr_Samsung_GBBM2_XSR::BBMgr_Samsung_GBBM2_XSR(BB_SCHEME_CTOR_PARAMS)
    : Gbbm2PartitionPage(kRules, kPartiSig, kXsrPartiVersion, BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_Samsung_GBBM2_XSR::ctor\n");
}

void BBMgr_Samsung_GBBM2_XSR::ReadLeadingFeatures() {
  ose::dbgprintf("OK1\n");
  ReadPartitions(true);
  ose::dbgprintf("OK1\n");
}

// The partition page: main area 0x00 under the entries, spare 0xFF.
void BBMgr_Samsung_GBBM2_XSR::ClearKind(uint32_t kind, uint8_t* page) {
  Gbbm2Core::ClearKind(kind, page);
  if (kind == kPartitionPage) std::memset(page, 0x00, m_mainBytes);
}

void BBMgr_Samsung_GBBM2_XSR::BuildKind(int s, uint32_t kind, uint8_t* page) {
  if (kind == kPartitionPage) ClearKind(kind, page);
  Gbbm2PartitionPage::BuildKind(s, kind, page);
}

void BBMgr_Samsung_GBBM2_XSR::AfterAssemble(int, const PageRow& row, uint8_t* page) {
  // Only the four-sector pages of 1024-word pages carry the sector code.
  if (m_page_size != 1024 || m_mainBytes != 2048) return;
  // Page 0 of the UPCB block: sectors 2-3 are 0xFF with the word 0x01F8 at
  // bytes 4-5, their slots 0xFF with 0xFE at byte 4.
  if (row.k == 0 && row.first == 0) {
    for (uint32_t i = 2; i < 4; ++i) {
      uint8_t* sector = page + 512 * i;
      std::memset(sector, 0xFF, 512);
      const uint8_t mark[4] = {0x01, 0xF8, 0x00, 0x00};
      std::memcpy(sector + 4, mark, 4);
      uint8_t* slot = page + m_mainBytes + 16 * i;
      std::memset(slot, 0xFF, 16);
      slot[4] = 0xFE;
    }
  }
  // The code of each sector goes into its slot: over the main bytes with the
  // 16-bit halves of every 32-bit group exchanged, bytes 8, 9 and 11 of the
  // slot, byte 10 taking what byte 11 held.
  uint8_t copy[2048];
  for (uint32_t i = 0; i < 2048; i += 4) {
    copy[i] = page[i + 2], copy[i + 1] = page[i + 3];
    copy[i + 2] = page[i], copy[i + 3] = page[i + 1];
  }
  for (uint32_t j = 0; j < 4; ++j) {
    uint8_t ecc[3];
    ECC_GenM(ecc, copy + 512 * j, 0);
    uint8_t* slot = page + m_mainBytes + 16 * j;
    slot[10] = slot[11];
    slot[8] = ecc[1];
    slot[9] = ecc[0];
    slot[11] = ecc[2];
  }
}

namespace {

const PageRow kSmall8[] = {
    PageRow::Whole(0, 0, 1, kUpcbPage), PageRow::Whole(0, 4, kLast, kUbmp),
    PageRow::Whole(2, 0, 1, kLpcbPage), PageRow::Whole(2, 2, 3, kPartitionPage),
    PageRow::Whole(2, 4, kLast, kLbmp),
};
const PageRow kSmall16[] = {
    Doubled(0, 0, 0, kUpcbPage),      Doubled(0, 2, 3, kUbmp), Doubled(2, 0, 0, kLpcbPage),
    Doubled(2, 1, 1, kPartitionPage), Doubled(2, 2, 3, kLbmp),
};
// Sectors 2-3 of page 0 of the UPCB block are laid on by AfterAssemble.
constexpr SectorRows kSectors = MapSectorRows(0, 2);

}  // namespace

Layout BBMgr_Samsung_GBBM2_XSR::PageLayout() {
  if (m_page_size == 512) return m_dev_word_size == 1 ? Layout{kSmall8, 5} : Layout{kSmall16, 5};
  if (m_page_size == 1024) {
    if (m_mainBytes != 2048 || m_spareBytes < 64) Fail(ERR_ALGORITHM, LM_HERE, "Not defined page layout.");
    return {kSectors.rows, 4};
  }
  if (m_page_size == 2048) Fail(ERR_ALGORITHM, LM_HERE, "Under development.");
  PageSizeFail(LM_HERE);
}
