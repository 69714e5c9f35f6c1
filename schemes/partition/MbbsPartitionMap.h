// The multi bad-block-strategy partitions shared by schemes 243 and 249: up
// to 16 partitions from "ALG_MBBS: Partition %d Start/Length/Size" (0-based,
// optional: a partition missing one is not defined), laid in consecutive
// groups of partitions, each group with its own treatment of bad blocks:
//
//   hole groups  every logical block stays at its own device block and a
//                bad block is a hole (not programmed on that socket); the
//                blocks go in units of `unit` blocks (HoleRule below)
//   skip group   bad blocks skipped inside the partition, as the QMP map
//
// A scheme on this core reads its partitions (PartitionsRead), its group
// bounds (BbsIndexRead), disables the no-data blocks as the QMP map does,
// and per socket flags its bad blocks (FlagsSet) and maps each group
// (HoleBranch, SkipBranch) in its own MapBlocks.  PageDataGet leaves the
// holes out per socket (HolesLeaveOut).
#pragma once
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/ose.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionMap.h"

namespace mbbs {

constexpr uint32_t kUndefined = 0xFFFFFFFFu;

// A hole group's units and when a socket fails it.
struct HoleRule {
  uint32_t unit = 1;        // blocks per unit
  bool whole_unit = false;  // a bad block makes its whole unit a hole (else only itself)
  // true: every unit needs a good block; false: the partition needs one
  // good unit (a unit without holes)
  bool every_unit = false;

  // Each block a unit of its own.
  static constexpr HoleRule EachBlock() { return HoleRule{}; }
  // Aligned pairs, both good or both holes.
  static constexpr HoleRule AlignedPairs() {
    HoleRule r;
    r.unit = 2;
    r.whole_unit = true;
    return r;
  }
  // Groups of n blocks, each bad block a hole of its own, every group
  // needing a good block.
  static constexpr HoleRule GroupsEachWithAGoodBlock(uint32_t n) {
    HoleRule r;
    r.unit = n;
    r.every_unit = true;
    return r;
  }
};

constexpr HoleRule kNoSkip = HoleRule::EachBlock();
constexpr HoleRule kPairs = HoleRule::AlignedPairs();

}  // namespace mbbs

template <class Derived>
class MbbsPartitionMap : public QmpPartitionMap<Derived, BBMgr_Qualcomm, 16> {
  using Map = QmpPartitionMap<Derived, BBMgr_Qualcomm, 16>;

 public:
  using Map::Map;

  ~MbbsPartitionMap() override {
    for (uint8_t*& f : m_pBadBlockFlags) {
      if (f) this->m_flashapi_p->MemFree(f);
      f = nullptr;
    }
  }

  // The image page; a socket whose block is a hole gets no buffer.
  void PageDataGet(uint32_t blk, uint32_t page, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
    HolesLeaveOut(blk, mode, bufs);
  }

  bool BBMDisturbBlankCheck() override { return true; }

  uint8_t* m_pBadBlockFlags[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};

 protected:
  // Partitions 0..15: Start, Length and Size when all three are given (End
  // = Start + Size - 1), else all four kUndefined.  Refused with 553: a
  // Length above its Size ("Partition size too small for data."), a
  // partition starting before the previous one ends ("Partition overlap."),
  // a partition reaching past the device.
  void PartitionsRead(bool debugLines) {
    FlashProgAPI* host = this->m_flashapi_p;
    for (unsigned n = 0; n < 16; ++n) {
      char name[64];
      uint32_t start = 0, length = 0, size = 0;
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Start", int(n));
      bool found = host->SFValueGet(name, &start);
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Length", int(n));
      found = found && host->SFValueGet(name, &length);
      std::snprintf(name, sizeof name, "ALG_MBBS: Partition %d Size", int(n));
      found = found && host->SFValueGet(name, &size);
      if (debugLines)
        ose::dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", int(n), unsigned(start),
                       unsigned(length), unsigned(size));
      if (!found) {
        this->m_dwDevicePartitionStartBlock[n] = this->m_dwDevicePartitionLength[n] = mbbs::kUndefined;
        this->m_dwDevicePartitionSize[n] = this->m_dwDevicePartitionEndBlock[n] = mbbs::kUndefined;
        continue;
      }
      if (length > size) this->Fail(ERR_CONFIG, LM_HERE, "Partition size too small for data.");
      if (n >= 1 &&
          uint64_t(this->m_dwDevicePartitionStartBlock[n - 1]) + this->m_dwDevicePartitionSize[n - 1] > start)
        this->Fail(ERR_CONFIG, LM_HERE, "Partition overlap.");
      // Every strategy indexes the maps with the partition's blocks.
      if (size == 0 || uint64_t(start) + size > this->m_dev_blocks)
        this->Fail(ERR_CONFIG, LM_HERE, "Partition End Address exceeds device size.");
      this->m_dwDevicePartitionStartBlock[n] = start;
      this->m_dwDevicePartitionLength[n] = length;
      this->m_dwDevicePartitionSize[n] = size;
      this->m_dwDevicePartitionEndBlock[n] = start + size - 1;
    }
  }

  // "ALG_MBBS: BBS %d partition" for %d = 0 .. count - 1 (defaults 0, 1),
  // each below 16 and above the one before: 553 "BBS Partition index
  // error." otherwise.
  void BbsIndexRead(uint32_t* bbs, unsigned count, bool debugLines) {
    for (unsigned j = 0; j < count; ++j) {
      char name[40];
      std::snprintf(name, sizeof name, "ALG_MBBS: BBS %d partition", int(j));
      uint32_t v = j;
      if (this->m_flashapi_p->SFValueGet(name, &v))
        bbs[j] = v;
      else
        bbs[j] = j;
      if (debugLines) ose::dbgprintf("BBS %d End block 0x%X\n", int(j), unsigned(bbs[j]));
      if (bbs[j] >= 16 || (j > 0 && bbs[j] <= bbs[j - 1]))
        this->Fail(ERR_CONFIG, LM_HERE, "BBS Partition index error.");
    }
  }

  void FlagsAlloc() {
    for (uint8_t*& f : m_pBadBlockFlags)
      if (!f) f = static_cast<uint8_t*>(this->HostAlloc(this->m_dev_blocks, LM_HERE));
  }

  // Socket s's flags (1 = listed bad) and its ascending list.
  std::vector<uint32_t> FlagsSet(int s) {
    uint8_t* flags = m_pBadBlockFlags[s];
    std::memset(flags, 0, this->m_dev_blocks);
    std::vector<uint32_t> bad;
    for (uint32_t i = 0; i < this->m_bad_blk_listed[s]; ++i) {
      const uint32_t b = this->m_bad_blk_list[s][i].block;
      if (b < this->m_dev_blocks) flags[b] = 1;
      bad.push_back(b);
    }
    std::sort(bad.begin(), bad.end());
    return bad;
  }

  // The failure line of a partition and its socket.
  void PartitionFail(int s, unsigned n) {
    char line[80];
    std::snprintf(line, sizeof line, "Not enough blocks in partition %d on SKT %d \n", int(n),
                  int(BadBlockMgr::SocketNumChange(uint32_t(s) + 1)));
    this->m_flashapi_p->EvtLogPost(line);
    this->m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
  }

  // Partitions first..last without skipping, in units of the rule; a
  // partition that breaks the rule ends the group for the socket.
  void HoleBranch(int s, unsigned first, unsigned last, const mbbs::HoleRule& rule) {
    const uint8_t* flags = m_pBadBlockFlags[s];
    uint32_t* map = this->m_dwBlockMap[s];
    const uint32_t dev = this->m_dev_blocks;
    for (unsigned n = first; n <= last && n < 16; ++n) {
      if (!this->IsPartitionUsed(n)) continue;
      const uint32_t start = this->m_dwDevicePartitionStartBlock[n],
                     end = this->m_dwDevicePartitionEndBlock[n];
      bool failed = rule.unit == 0 || end < start, goodUnit = false;
      for (uint64_t c = start; !failed && c <= end; c += rule.unit) {
        uint32_t good = 0, blocks = 0;
        for (uint64_t i = c; i < c + rule.unit && i < dev; ++i, ++blocks) good += flags[i] ? 0 : 1;
        const bool whole = good == blocks;
        for (uint64_t i = c; i < c + rule.unit && i < dev; ++i)
          map[i] = (rule.whole_unit ? whole : flags[i] == 0) ? uint32_t(i) : qmp::kUnmapped;
        goodUnit = goodUnit || (rule.whole_unit ? whole : good > 0);
        if (rule.every_unit && good == 0) failed = true;
      }
      if (!failed && !goodUnit) failed = true;
      if (failed) {
        PartitionFail(s, n);
        return;
      }
    }
  }

  // Partitions first..15 with bad blocks skipped, as the QMP map.
  void SkipBranch(int s, unsigned first, const std::vector<uint32_t>& bad) {
    const uint32_t dev = this->m_dev_blocks;
    for (unsigned n = first; n < 16; ++n) {
      if (!this->IsPartitionUsed(n)) continue;
      const uint32_t start = this->m_dwDevicePartitionStartBlock[n],
                     end = this->m_dwDevicePartitionEndBlock[n];
      const uint32_t inside = qmp::BadBlocksInside(bad.data(), uint32_t(bad.size()), start, end);
      this->m_dwPartitionBadBlocks[s][n] = inside;
      if (inside > this->m_dwDevicePartitionSize[n] - this->m_dwDevicePartitionLength[n]) PartitionFail(s, n);
      if (end >= dev) this->AssertFail(LM_HERE, "assert failed: endPart<m_dev_blocks");
      if (int32_t(start) < 0) this->AssertFail(LM_HERE, "assert failed: logBlock>=0");
      qmp::PartitionWalk(map(s), dev, bad.data(), uint32_t(bad.size()), start, end, true);
    }
  }

  void HolesLeaveOut(uint32_t blk, BadBlockMgr::DATA_MODE_E& mode, uint8_t* bufs[4]) {
    if (blk >= this->m_dev_blocks) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (this->m_dwBlockMap[s][blk] != qmp::kUnmapped) continue;
      bufs[s] = nullptr;
      mode = BadBlockMgr::DM_SOCKET_BUFFERS;
    }
  }

  // The special-mark table of the family: one entry per spare byte, by the
  // template's rules, for main areas of 512, 2048 and 4096 bytes.
  void MbbsMarkTableSet() {
    const uint32_t main = this->m_mainarea_sz_bytes;
    if (main == 512 || main == 2048 || main == 4096) this->SpecialMarkTableBuild(this->m_spare_sz_bytes);
  }

  uint32_t* map(int s) { return this->m_dwBlockMap[s]; }
};
