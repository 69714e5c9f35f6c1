// The UBI-aware partition schemes: the partition table comes from the
// image's own header (image block 0, not programmed); each partition's
// image blocks are laid onto the good blocks of its device range; the
// physical blocks of a UBI partition beyond its data are reached through
// virtual image blocks after the real ones ("extra blocks") and receive
// only one prepared page, the partition's erase-counter header page.
//
// Image header (image block 0, page 0; 32-bit values little-endian):
//   4      number of entries used (1..15)
//   512    15 entries of LStart, LSize, PStart, PSize (the partition's data
//          are image blocks LStart + 1 .. LStart + LSize)
//   752    15 flags, 1 = UBI partition
//
// A scheme is a class on this core and a descriptor (ubi::UbiRules):
//
//   class BBMgr_Foo : public UbiPartitionMap {
//    public:
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : UbiPartitionMap(BB_SCHEME_CTOR_ARGS, kUbiRules) {}
//     static constexpr ubi::UbiRules kUbiRules = [] {
//       ubi::UbiRules r;
//       r.format.prepared = ubi::Prepared::kImage2112;
//       r.texts.dtor = "BBMgr_Foo: dtor\n";
//       return r;
//     }();
//   };
//
// Its format:
//   prepared   where the prepared page of UBI partition n comes from
//   delivery   the page delivery of the data and extra blocks
//   cut        extra blocks past the image end are cut (image block 0 then
//              goes to the device's last block) instead of refused
//   zero_block image block 0 carries a per-socket boot page in device block 0
//   fixed_geometry  the scheme's image strides are those of 2048 + 64-byte
//              pages of 64 a block: other devices are refused
// and its texts: the destructor's debug line.
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"

namespace ubi {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;
constexpr uint32_t kEntries = 15;
constexpr uint32_t kCountAt = 4, kTableAt = 512, kFlagsAt = 752;

enum class Prepared : uint8_t {
  kImagePage,  // image page n + 1 of block 0 (page stride of the device)
  kImage2112,  // image bytes 2112 (n + 1) .. (fixed 2112-byte stride)
  kZolta,      // generated: words byte-reversed, BCH-4 over GF(2^14)
  kVr4410e,    // generated: UBI byte order, bit-reflected BCH-8
};

enum class Delivery : uint8_t {
  kExtraBlocksOnly,  // data blocks as the image; extra blocks the prepared page
  kBlankTest,        // also data blocks whose page 0 is erased in the image
};

// Everything a scheme varies, in two parts: the format and the texts.  A
// default-made descriptor is BBMgr_UBIFS's; a scheme changes fields
// member-wise in a constexpr lambda.
struct UbiRules {
  struct Format {
    Prepared prepared = Prepared::kImagePage;
    Delivery delivery = Delivery::kExtraBlocksOnly;
    bool cut = true;
    bool zero_block = false;
    bool fixed_geometry = false;  // only 2048 + 64-byte pages, 64 a block
  };
  struct Texts {
    const char* dtor = "BBMgr_UBIFSMPF: dtor\n";  // debug line of the destructor
  };
  Format format;
  Texts texts;
};

struct PartInfo {
  uint32_t LStart, LSize, PStart, PSize;
};
struct BlankInfo {
  uint32_t start, end;
};

}  // namespace ubi

class UbiPartitionMap : public BBMgr_Qualcomm {
 public:
  UbiPartitionMap(BB_SCHEME_CTOR_PARAMS, const ubi::UbiRules& rules);
  ~UbiPartitionMap() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;

  // Generated erase-counter header page of UBI partition n with image
  // sequence bytes seq (ZOLTA and VR4410E).
  void EcPageBuild(uint8_t* page, const uint8_t seq[4]) const;
  // The spare-area codes of a generated page.
  void SpareEccAdd(uint8_t* page) const;

  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint8_t* m_pUBIPage[ubi::kEntries] = {};
  uint8_t* m_pBlankPage = nullptr;
  ubi::PartInfo m_PartInfo[ubi::kEntries] = {};
  ubi::BlankInfo m_Blank_info[ubi::kEntries] = {};
  uint32_t m_num_partitions = 0;
  uint32_t m_tot_img_blks = 0;
  uint32_t m_tot_real_img_blks = 0;
  uint8_t IsUBIFS[ubi::kEntries] = {};
  uint32_t blankdatacheck = 0;
  uint32_t currentblocknum = 0;
  uint32_t m_dwHeaderBlocks = 1;
  bool m_bLastBlockToBlock0 = false;
  // Image block 0's boot page per socket (zero_block schemes).
  uint8_t* m_pBootPage[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
  uint32_t m_dwZeroBlock = 0;

 protected:
  const ubi::UbiRules& m_rules;

 private:
  bool Ubi(uint32_t n) const { return IsUBIFS[n] == 1 && m_PartInfo[n].LSize != 0; }
  void HeaderRead();
  void HeaderCheck();
  void ProgramListSet();
  void PreparedPagesBuild();
  void MapBlocks();
  void BootPageBuild(int s);
  // The UBI partition whose extra blocks hold image block blk, or -1.
  int ExtraPartition(uint32_t blk) const;
  [[noreturn]] void ImageError(const char* fmt, unsigned n, unsigned a, unsigned b, unsigned c);
  uint32_t PageBytes() const { return m_page_sz_bytes; }
};
