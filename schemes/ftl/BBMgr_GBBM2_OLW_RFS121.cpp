#include "schemes/ftl/BBMgr_GBBM2_OLW_RFS121.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Samsung GBBM2.2 For OLW File", BBMgr_GBBM2_OLW_RFS121, 77)

using namespace gbbm2;

BBMgr_GBBM2_OLW_RFS121::BBMgr_GBBM2_OLW_RFS121(BB_SCHEME_CTOR_PARAMS)
    : Gbbm2Core(kRules, BB_SCHEME_CTOR_ARGS), m_DevWidthBits(dev_width_bits), m_parts{}, m_partition_num(0) {
  ose::dbgprintf("BBMgr_GBBM2_OLW_RFS121::ctor\n");
}

void BBMgr_GBBM2_OLW_RFS121::ReadLeadingFeatures() {
  ReadPartitionList(m_parts, false);
  m_partition_num = EntriesByStartRule(m_parts);
  ose::dbgprintf("m_partition_num = %d\n", int(m_partition_num));
}

void BBMgr_GBBM2_OLW_RFS121::PrepareGeneration() { FillPartitionEntries(m_parts, m_partition_num); }

void BBMgr_GBBM2_OLW_RFS121::BuildKind(int s, uint32_t kind, uint8_t* page) {
  if (kind == 1) {
    WritePartitionPage(page, kXsrPartiSig, kXsrPartiVersion, m_partition_num);
    return;
  }
  Gbbm2Core::BuildKind(s, kind, page);
}

namespace {

constexpr uint8_t B = kBlank;

const PageRow kSectors[] = {
    {2, 0, 0, Serve::kAssembled, 0, Base::kBlank, {Src(0), Src(0), B, B}, {Src(0), Src(0), B, B}},
    {2, 1, 1, Serve::kAssembled, 0, Base::kBlank, {Src(3), Src(3), Head(3), Head(3)},
     {Src(3), Src(3), Src(3), Src(3)}},
    {4, 0, 0, Serve::kAssembled, 0, Base::kBlank, {Src(2), Src(2), Src(1), Src(1)},
     {Src(2), Src(2), Src(1), Src(1)}},
    {4, 1, 1, Serve::kAssembled, 0, Base::kBlank, {Src(4), Src(4), Head(4), Head(4)},
     {Src(4), Src(4), Src(4), Src(4)}},
};

}  // namespace

Layout BBMgr_GBBM2_OLW_RFS121::PageLayout() { return SixBlockLayout({kSectors, 4}); }
