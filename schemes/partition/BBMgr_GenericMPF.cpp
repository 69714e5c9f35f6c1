#include "schemes/partition/BBMgr_GenericMPF.h"

#include <cstdio>

#include "platform/ose.h"

BB_SCHEME_REGISTRATION("Generic Multiple Partition", "BBMgr_GenericMPF", 116,
                       BBMgr_GenericMPF::Construct)

BBMgr_GenericMPF::BBMgr_GenericMPF(uint32_t dev_blocks, uint32_t img_blocks,
                                   uint32_t pages_per_blk, uint32_t blk_bad_max,
                                   uint32_t page_size, uint32_t spare_size,
                                   FlashProgAPI* flashapi_p, uint8_t dev_width_bits,
                                   uint32_t die_area_beg, uint32_t die_img_beg,
                                   uint32_t die_area_end, uint32_t die_img_end,
                                   uint32_t dev_avail_bytes, uint32_t bb_mark_offset)
    : QmpPartitionMap(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                      flashapi_p, dev_width_bits, die_area_beg, die_img_beg, die_area_end,
                      die_img_end, dev_avail_bytes, bb_mark_offset, LM_FILE) {}

BBMgr_GenericMPF::~BBMgr_GenericMPF() { ose::dbgprintf("BBMgr_GenericMPF: dtor\n"); }

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* p) {
  return new (ALIGNED_BUF_POOL) BBMgr_GenericMPF(
      p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size, p->spare_size,
      p->flashapi_p, p->dev_width_bits, p->die_area_beg, p->die_img_beg, p->die_area_end,
      p->die_img_end, p->dev_avail_bytes, 0);
}

void BBMgr_GenericMPF::Initialize() {
  BBMgr_Qualcomm::Initialize();
  char line[100];
  std::snprintf(line, sizeof line, "Generic Multiple Partition was built on %s %s", __DATE__,
                __TIME__);
  m_flashapi_p->EvtLogPost(line);

  PartitionNamesPoint(qmp::kStartNames, qmp::kEndNames, qmp::kLengthNames);
  PartitionTableRead(qmp::QmpEndRule::kBelowDevice);
  // Every partition is checked before the program list is touched.
  for (unsigned p = 0; p < kPartitions; ++p) {
    if (!IsPartitionUsed(p)) continue;
    const uint32_t start = m_dwDevicePartitionStartBlock[p];
    const uint32_t dataEnd = start + m_dwDevicePartitionLength[p];
    if (int32_t(start) < 0 || start > m_dev_blocks)
      QmpError(ERR_CONFIG, __LINE__, "Partition Start Address is invalid value.");
    if (int32_t(dataEnd) < 0 || dataEnd > m_dev_blocks || dataEnd < start)
      QmpError(ERR_CONFIG, __LINE__, "Partition Length is invalid value.");
  }
  PartitionLayoutCheck();
  DataBlocksEnableOnly();
  BlockMapsAlloc();

  if (m_pSpecialBBmark == nullptr) {
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
      QmpError(ERR_CONFIG, __LINE__, "device data width specified niether 16 nor 8!?");
    const uint32_t marks[] = {0, 5};
    SpecialMarkTableFixed(
        9, marks, 2, m_dev_word_size == 1 ? SPECIAL_BBMARK_LOW_AND : SPECIAL_BBMARK_WORD_AND, 6);
  }
}

bool BBMgr_GenericMPF::BadBlocksReadNotify() {
  const bool stop = BBMgr_Qualcomm::BadBlocksReadNotify();
  if (!stop) MapBlocks();
  return stop;
}

void BBMgr_GenericMPF::MapBlocks() {
  qmp::QmpMapRules rules;
  rules.not_enough_fmt = "Not enough blocks in partition %d on DUT%d \n";
  PartitionMapsBuild(rules);
}
