#include "schemes/ftl/BBMgr_GBBM22_TLQImageFormat.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/BBMgr_ECC.h"
#include "bbm/ByteOrder.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("GBBM v2.2 for TLQ Image Format", BBMgr_GBBM22_TLQImageFormat, 95)

using namespace gbbm2;

namespace {

using byteorder::PutLe32;

// Text features copied into 252 bytes as far as they go.
constexpr uint32_t kInfoField = 252;

}  // namespace

BBMgr_GBBM22_TLQImageFormat::BBMgr_GBBM22_TLQImageFormat(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_GBBM22_TLQImageFormat(kRules, "BBMgr_GBBM22_TLQImageFormat::ctor\n", BB_SCHEME_CTOR_ARGS) {}

BBMgr_GBBM22_TLQImageFormat::BBMgr_GBBM22_TLQImageFormat(const Rules& rules, const char* ctorLine,
                                                         BB_SCHEME_CTOR_PARAMS)
    : Gbbm2Core(rules, BB_SCHEME_CTOR_ARGS),
      m_InfoID(0),
      m_InfoSize(0),
      m_InfoBytes{},
      m_PartID{},
      m_PartAttr{},
      m_PartStart{},
      m_PartLength{},
      m_NumOfPartEntry(0) {
  ose::dbgprintf("%s", ctorLine);
}

void BBMgr_GBBM22_TLQImageFormat::ReadLeadingFeatures() {
  Feature("NumOfPartEntry", &m_NumOfPartEntry, LM_HERE);
  // There are feature names for 31 partitions, and 31 entries fill the page.
  if (m_NumOfPartEntry > kMaxPartitions) Fail(ERR_CONFIG, LM_HERE, "NumOfPartEntry exceeds 31");
  for (uint32_t i = 0; i < m_NumOfPartEntry; ++i) {
    static const char* const kField[4] = {"ID", "Attribute", "Start", "Length"};
    uint32_t* const dst[4] = {&m_PartID[i], &m_PartAttr[i], &m_PartStart[i], &m_PartLength[i]};
    for (int f = 0; f < 4; ++f) {
      char name[40];
      std::snprintf(name, sizeof name, "Partition %d %s", int(i + 1), kField[f]);
      Feature(name, dst[f], LM_HERE);
    }
  }
}

void BBMgr_GBBM22_TLQImageFormat::ReadMoreFeatures() {
  Feature("EOLWID", &m_InfoID, LM_HERE);
  Feature("EOLWSize", &m_InfoSize, LM_HERE);
  std::memset(m_InfoBytes, 0xFF, sizeof m_InfoBytes);
  const char* const names[2] = {"EOLWInf1", "EOLWInf2"};
  for (int f = 0; f < 2; ++f) {
    char* text = nullptr;
    if (!m_flashapi_p->SFStringGet(names[f], &text) || text == nullptr) continue;
    // A value shorter than the field fills what it covers; the rest stays 0xFF.
    std::memcpy(m_InfoBytes + kInfoField * f, text, strnlen(text, kInfoField));
    m_flashapi_p->MemFree(text);
  }
}

void BBMgr_GBBM22_TLQImageFormat::PrepareGeneration() {
  for (uint32_t i = 0; i < m_NumOfPartEntry; ++i) {
    uint8_t* e = m_pPartEntries + 16 * i;
    PutLe32(e, m_PartID[i]);
    PutLe32(e + 4, m_PartAttr[i]);
    PutLe32(e + 8, m_PartStart[i]);
    PutLe32(e + 12, m_PartLength[i]);
  }
}

void BBMgr_GBBM22_TLQImageFormat::BuildKind(int s, uint32_t kind, uint8_t* page) {
  if (kind == kPartitionPage) {
    WritePartitionPage(page, kXsrPartiSig, kXsrPartiVersion, m_NumOfPartEntry);
    return;
  }
  if (kind == kInfoPage) {
    PutLe32(page, m_InfoID);
    PutLe32(page + 4, m_InfoSize);
    std::memcpy(page + 8, m_InfoBytes, 504);
    return;
  }
  Gbbm2Core::BuildKind(s, kind, page);
}

void BBMgr_GBBM22_TLQImageFormat::AfterAssemble(int, const PageRow& row, uint8_t* page) {
  // Slots of 2 KB pages carry the complemented code of their sector; the
  // slot of a blank sector stays 0xFF.
  if (m_mainBytes != 2048) return;
  for (int i = 0; i < 4; ++i)
    if (row.sec.at[i].from != From::kBlank) EccGen3(page + 512 * i, true, page + m_mainBytes + 16 * i + 8);
}

namespace {

constexpr uint8_t kUpcbB = BBMgr_GBBM22_TLQImageFormat::kUpcbPageB;
constexpr uint8_t kInfo = BBMgr_GBBM22_TLQImageFormat::kInfoPage;

// A slot's source: slot 0 of its sector's page.
constexpr Source SlotOf(Source sector) { return sector.from == From::kPage ? Src(sector.kind) : sector; }
// Four sectors; every slot from its sector's page.
constexpr PageRow Sectors(uint8_t k, uint16_t page, Source a, Source b, Source c, Source d) {
  return PageRow::Assembled(k, page, page, Base::kBlank, {a, b, c, d},
                            {SlotOf(a), SlotOf(b), SlotOf(c), SlotOf(d)});
}
const PageRow k1024[] = {
    Sectors(2, 0, Src(kUpcbPage), Src(kUpcbPage), kBlank, kBlank),
    Sectors(2, 1, Src(kUbmp), Src(kUbmp), Src(kUbmp, 1), Src(kUbmp, 1)),
    Sectors(4, 0, Src(kLpcbPage), Src(kLpcbPage), Src(kPartitionPage), Src(kPartitionPage)),
    Sectors(4, 1, Src(kLbmp), Src(kLbmp), Src(kLbmp, 1), Src(kLbmp, 1)),
};
const PageRow k2048[] = {
    Sectors(2, 0, Src(kUpcbPage), Src(kUpcbPage), Src(kInfo), Src(kInfo)),
    Sectors(2, 1, Src(kUbmp), Src(kUbmp), Src(kUbmp, 1), Src(kUbmp, 1)),
    Sectors(3, 0, Src(kUpcbB), Src(kUpcbB), Src(kInfo), Src(kInfo)),
    Sectors(3, 1, Src(kUbmp), Src(kUbmp), Src(kUbmp, 1), Src(kUbmp, 1)),
    Sectors(4, 0, Src(kLpcbPage), Src(kLpcbPage), Src(kPartitionPage), Src(kPartitionPage)),
    Sectors(4, 1, Src(kLbmp), Src(kLbmp), Src(kLbmp, 1), Src(kLbmp, 1)),
};

}  // namespace

Layout BBMgr_GBBM22_TLQImageFormat::PageLayout() {
  if (m_page_size == 512) return SixBlockSmall();
  if (m_page_size == 1024 || m_page_size == 2048) {
    if (m_mainBytes != 2048 || m_spareBytes < 64) Fail(ERR_ALGORITHM, LM_HERE, "Not defined page layout.");
    return m_page_size == 1024 ? Layout{k1024, 4} : Layout{k2048, 6};
  }
  PageSizeFail(LM_HERE);
}
