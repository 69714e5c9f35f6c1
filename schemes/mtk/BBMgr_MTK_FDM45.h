// Scheme "MTK NAND FDM 4.5": the File Trans layout (MtkFileTrans.h) with
// reserved extents and chained partitions, "RESB" tags, the version-2 spare
// layout and the FOTA pages.
//
// Partitions carry MRFlag (1 "ENFB" and, with CodeFlag 1, a block table;
// 2 "RESB") and "Max blocks" (physical blocks reserved for a chained
// partition; for the FS partition its data blocks).  "Version" 2 gives every
// rewritten page the version-2 spare codes (no checksum, the pattern value
// only in the main area).  With bit 0 of "Feature set" clear, the code
// partitions from the first with a reservation on are chained: each starts
// at the first good block after its predecessor's reservation (or its last
// block), and block Start[1] holds the FOTA header, partition table and
// partition list in pages 0..2; with the bit set the code area is the
// device's good blocks in order and the partition list is the last page of
// block Start[1].
#pragma once
#include "schemes/mtk/MtkFileTrans.h"

class BBMgr_MTK_FDM45 : public mtk::FileTransCore {
 public:
  BBMgr_MTK_FDM45(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_MTK_FDM45() override;

  void SetSpareAreaValues_Ver2(const uint8_t* main, uint8_t* spare, bool fsPage, int value);
  void make_ecc_256_ECC2(uint8_t* ecc3, const uint8_t* data256);
  void make_ecc_8_ECC2(uint8_t* ecc2, const uint8_t* data8);

  uint32_t m_dwPartitionMRFlag[mtk::kPartitions];
  uint32_t m_dwPartitionMaxBlocks[mtk::kPartitions];
  uint32_t m_dwVersion;
  uint32_t m_dwFeatureSet;

  static constexpr mtk::FileTransRules kRules =
      mtk::FileTransRules().List(mtk::FileTransRules::ListCount::kFourBytes).NoDebugLines();

 protected:
  void PartitionFeaturesRead(int k) override;
  void OtherFeaturesRead() override;
  uint32_t FsDataBlocks(int k) const override { return m_dwPartitionMaxBlocks[k]; }
  bool TablePartition(int k) const override {
    return m_dwPartitionMRFlag[k] == 1 && m_dwPartitionCodeFlag[k] == 1;
  }
  const char* PartitionTag(int k) const override;
  void MapCodeArea(int s) override;
  void CodePageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) override;
  void Finish(uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value) override;

 private:
  bool Chained() const { return (m_dwFeatureSet & 1) == 0; }
};
