// Scheme "MTK File Trans format": the File Trans layout (MtkFileTrans.h)
// with MFlag partitions: a code partition of MFlag 1 is listed "ENFB" and,
// with CodeFlag 1, carries a block table; the FS partition's MFlag is its
// number of data blocks.  The code area lands on the device's good blocks in
// order.
#pragma once
#include "schemes/mtk/MtkFileTrans.h"

class BBMgr_MTK : public mtk::FileTransCore {
 public:
  BBMgr_MTK(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK() override;

  uint32_t m_dwPartitionMFlag[mtk::kPartitions];

  static constexpr mtk::FileTransRules kRules = mtk::FileTransRules();  // the template

 protected:
  void PartitionFeaturesRead(int k) override;
  uint32_t FsDataBlocks(int k) const override { return m_dwPartitionMFlag[k]; }
  bool TablePartition(int k) const override {
    return m_dwPartitionMFlag[k] == 1 && m_dwPartitionCodeFlag[k] == 1;
  }
  const char* PartitionTag(int k) const override {
    return m_dwPartitionMFlag[k] == 1 ? mtk::kTagEnfb : nullptr;
  }
};
