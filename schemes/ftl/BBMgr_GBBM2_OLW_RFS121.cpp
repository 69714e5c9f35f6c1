#include "schemes/ftl/BBMgr_GBBM2_OLW_RFS121.h"

#include "platform/ose.h"

BB_SCHEME_CLASS("Samsung GBBM2.2 For OLW File", BBMgr_GBBM2_OLW_RFS121, 77)

using namespace gbbm2;

BBMgr_GBBM2_OLW_RFS121::BBMgr_GBBM2_OLW_RFS121(BB_SCHEME_CTOR_PARAMS)
    : Gbbm2PartitionPage(kRules, kXsrPartiSig, kXsrPartiVersion, BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_GBBM2_OLW_RFS121::ctor\n");
}

void BBMgr_GBBM2_OLW_RFS121::ReadLeadingFeatures() { ReadPartitions(false); }

namespace {

constexpr SectorRows kSectors = MapSectorRows(2, 4);

}  // namespace

Layout BBMgr_GBBM2_OLW_RFS121::PageLayout() { return SixBlockLayout({kSectors.rows, 4}); }
