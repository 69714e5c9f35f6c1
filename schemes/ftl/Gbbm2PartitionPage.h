// The GBBM2 schemes whose generated page kind 1 is a v2.2 partition page
// built from the numbered partition features (77, 172, 262): the list read,
// the entries filled before each generation, the page written under the
// scheme's signature and version.  A member derives from Gbbm2PartitionPage
// in place of Gbbm2Core and hands its signature and version with its Rules;
// it reads the list itself (ReadPartitions, or ReadPartitionList where it
// counts the partitions otherwise) and overrides the rest as on the core.
#pragma once
#include <cstdint>

#include "schemes/ftl/Gbbm2Core.h"

namespace gbbm2 {

class Gbbm2PartitionPage : public Gbbm2Core {
 public:
  Gbbm2PartitionPage(const Rules& rules, const uint8_t sig[8], const uint8_t version[4],
                     BB_SCHEME_CTOR_PARAMS)
      : Gbbm2Core(rules, BB_SCHEME_CTOR_ARGS),
        m_DevWidthBits(dev_width_bits),
        m_parts{},
        m_partition_num(0),
        m_partiSig(sig),
        m_partiVersion(version) {}

  uint8_t m_DevWidthBits;
  PartitionList m_parts;
  uint32_t m_partition_num;

 protected:
  // The list (a debug line per partition when `each`), counted by the
  // start rule.
  void ReadPartitions(bool each);
  void PrepareGeneration() override { FillPartitionEntries(m_parts, m_partition_num); }
  void BuildKind(int s, uint32_t kind, uint8_t* page) override {
    if (kind == kPartitionPage) {
      WritePartitionPage(page, m_partiSig, m_partiVersion, m_partition_num);
      return;
    }
    Gbbm2Core::BuildKind(s, kind, page);
  }

 private:
  const uint8_t* m_partiSig;
  const uint8_t* m_partiVersion;
};

}  // namespace gbbm2
