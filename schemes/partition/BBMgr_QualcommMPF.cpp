#include "schemes/partition/BBMgr_QualcommMPF.h"

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("Qualcomm Multiple Partition style", "BBMgr_QualcommMPF", 26,
                       BBMgr_QualcommMPF::Construct)

BBMgr_QualcommMPF::BBMgr_QualcommMPF(uint32_t dev_blocks, uint32_t img_blocks,
                                     uint32_t pages_per_blk, uint32_t blk_bad_max,
                                     uint32_t page_size, uint32_t spare_size,
                                     FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
                                     uint32_t die_area_beg, uint32_t die_img_beg,
                                     uint32_t die_area_end, uint32_t die_img_end,
                                     uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : QmpPartitionMap(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                      flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end,
                      die_img_end, dev_avail_bytes, bb_mark_offset, LM_FILE) {}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { ose::dbgprintf("BBMgr_QualcommMPF: dtor\n"); }

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL) BBMgr_QualcommMPF(
      p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
      p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg, p->die_area_end,
      p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_QualcommMPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  PartitionNamesPoint(qmp::kStartNames, qmp::kEndNames, qmp::kLengthNames);
  PartitionTableRead(qmp::QmpEndRule::kBelowDevice);
  PartitionLayoutCheck();
  NoDataBlocksDisable(/*tailOfLastSlot=*/true, /*commitEach=*/true);
  BlockMapsAlloc();
  const uint32_t mainBytes = m_dev_word_size * m_page_size;
  if (mainBytes != 512 && mainBytes != 2048 && mainBytes != 4096 && mainBytes != 8192)
    QmpError(ERR_CONFIG, __LINE__, "Page Size is not supported");
  SpecialMarkTableBuild(m_spare_size * m_dev_word_size);
}

bool BBMgr_QualcommMPF::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (!stop) MapBlocks();
  return stop;
}

void BBMgr_QualcommMPF::MapBlocks() {
  qmp::QmpMapRules rules;
  rules.not_enough_fmt = "Not enough blocks in partition %d on SKT %d \n";
  PartitionMapsBuild(rules);
}
