// Scheme "Skip DBBT MPF BCH8 iMX6" (325): the NAND boot medium of i.MX6
// targets, built as the i.MX28 scheme (281) is, with these differences: the
// DBBT header page has the version form (version 1, no checksum, no
// count; a socket without bad blocks gets an erased table page), every
// partition takes an attribute besides its start, end and length (read and
// kept), and the FCB-seen flag and DBBT-log counter belong to the object.
// The read-back asks pages 0 and 4 of each DBBT block and takes the table
// page of the block whose header it saw (an erased one: no bad block).
#pragma once
#include "schemes/bootlayout/ImxBootLayout.h"

namespace imxboot {
struct SkipDbbtState : gmpf::ObjectState {
  int32_t once = 0;         // DBBT and chip-ID log lines
  int32_t programming = 0;  // an FCB page with a matching checksum was handed out
  int32_t& FcbSeen() { return programming; }
  int32_t& DbbtLog() { return once; }
};
}  // namespace imxboot

class BBMgr_Skip_DBBT_MPF_BCH8_iMX6
    : public ImxBootLayout<BBMgr_Skip_DBBT_MPF_BCH8_iMX6, imxboot::SkipDbbtState> {
 public:
  using ImxBootLayout::ImxBootLayout;
  ~BBMgr_Skip_DBBT_MPF_BCH8_iMX6() override;

  static constexpr gmpf::FamilyRules kGmpf = imxboot::BootFamily("BBMgr_Skip_DBBT_MPF_BCH8_iMX6");
  static constexpr imxboot::BootRules kBoot = [] {
    imxboot::BootRules r;
    r.format.form = imxboot::DbbtForm::kVersion;
    r.format.readback = imxboot::ReadBack::kPlacedPages;
    r.texts.class_name = "BBMgr_Skip_DBBT_MPF_BCH8_iMX6";
    r.texts.banner = "BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d";
    r.texts.query_level = 1;
    r.texts.entry_level = 1;
    return r;
  }();

  void ComputeCheckSum_IMX28(uint8_t* page, uint8_t* out, int start, int count) {
    ComputeCheckSum(page, out, start, count);
  }
  static constexpr auto kCheckSum = &BBMgr_Skip_DBBT_MPF_BCH8_iMX6::ComputeCheckSum_IMX28;

  // "QMP Partition n Attribute", after the partition's Length.
  void PartitionExtraRead(unsigned p);

  uint32_t m_part_attribute[16] = {};
  const char* m_pszPartitionAttributeName[16] = {};
};
