// The EFS layout shared by the Qualcomm EFS schemes: a boot/code partition
// from block 0 of the image and of the device, and an EFS area whose data
// start at image block "EFS: Image Start block" and whose blocks start at
// device block "EFS: Device Start block".  The device blocks between the
// code partition and the EFS area are padding for the code partition's bad
// blocks; the image blocks between the code partition and the EFS data
// carry no data and are left out of the program list.  Bad blocks are
// skipped inside each region, per socket.
//
// A scheme is a class on this core and a descriptor of what it varies:
//
//   class BBMgr_Foo : public QualcommEfsMap {
//    public:
//     using QualcommEfsMap::QualcommEfsMap;
//     static constexpr efs::EfsRules kEfsRules = [] {
//       efs::EfsRules r;
//       r.gap = efs::Gap::kCodeWalk;
//       return r;
//     }();
//     bool BadBlocksReadNotify() override { return EfsBadBlocksReadNotify(kEfsRules); }
//   };
//
// (the descriptor's fields are all format: the family's wording is its own)
//   checks  which per-socket tests fail a socket before the maps are built
//   gap     what becomes of the image blocks between the code partition and
//           the EFS data
#pragma once
#include <cstdint>

#include "schemes/partition/BBMgr_Qualcomm.h"

namespace efs {

constexpr uint32_t kUnmapped = 0xFFFFFFFFu;

enum class Checks : uint8_t {
  // Too many bad blocks; the device FS start block bad; more bad blocks up
  // to the device FS start than the padding holds (first failing only).
  kPaddingTests,
  // The same without the test of the device FS start block.
  kPaddingTestsStartMayBeBad,
  // One test: more bad blocks on the socket than the maximum or than the
  // padding ("Reserved block array too small").
  kReservedArray,
};

enum class Gap : uint8_t {
  kUnmapped,  // the gap's image blocks have no physical block
  // The gap continues the code partition's walk up to the device FS start;
  // gap blocks beyond it are unmapped and removed from the erase list.
  kCodeWalk,
};

// A default-made descriptor is BBMgr_QualcommEFS's; a scheme changes fields
// member-wise in a constexpr lambda.
struct EfsRules {
  Checks checks = Checks::kPaddingTests;
  Gap gap = Gap::kUnmapped;
};

}  // namespace efs

class QualcommEfsMap : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  ~QualcommEfsMap() override;

  // The base Initialize, the three EFS parameters, the maps, and the gap's
  // image blocks disabled for programming.
  void Initialize() override;
  // The socket's map; an unmapped gap block answers the entry of the last
  // image block before the EFS data.
  using BBMgr_Qualcomm::BlockNumTranslate;
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;

 protected:
  // The base checks, the descriptor's socket tests, then the maps; true
  // when the host answered that the job cannot go on.
  bool EfsBadBlocksReadNotify(const efs::EfsRules& rules);
  // Builds the four maps; a socket whose walk would pass the device's last
  // block is failed.  Returns true when the host answered that the job
  // cannot go on.
  bool MapBlocks(const efs::EfsRules& rules);

  uint32_t m_dwImageFSStart = 1023;
  uint32_t m_dwDeviceFSStart = 1023;
  uint32_t m_dwPaddingBlocks = 0;
  uint32_t m_dwCodePartitionSize = 900;
  uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 private:
  // Posts the line and fails socket s; true when the job cannot go on.
  bool SocketFailed(int s, const char* line);
};
