// Where the skip-table schemes put their two table copies, and the check
// that no block of the image lands on them.
//
// The main copy goes to a socket's highest good block, the mirror to the
// next good block below it.  A socket with fewer than two good blocks, or
// whose image data would land on one of the two (or on the logical blocks
// the tables take), is reported at power-up with one of the lines below
// (socket label 4 - s) and failed (DEV_OP_ACCESS, 1 << s, 0, 1); the other
// sockets go on.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace skiptable {

constexpr uint32_t kNone = 0xFFFFFFFFu;

constexpr const char* kDataOnTable = "Data block %d falls on the bad block table on DUT%d \n";
constexpr const char* kNoTableBlocks = "Less than two good blocks for the bad block table on DUT%d \n";

// A skip layout keeps its data on logical blocks below m_dev_blocks -
// "BB: max allowed" and the two tables on the two highest: a maximum below
// 2 (or past the device) puts data on a table block on every socket.  The
// job is refused with this line (error 553; %u the maximum).
constexpr const char* kNoTableRoom = "BB: max allowed %u leaves no blocks for the BB table.";
inline bool NoTableRoom(uint32_t blkBadMax, uint32_t devBlocks) {
  return blkBadMax < 2 || blkBadMax > devBlocks;
}

// Socket s's two highest good blocks, highest first, into top (kNone where
// it has none); the number found (0 .. 2).
uint32_t TopTwoGood(const BadBlockMgr& scheme, int s, uint32_t top[2]);

// A run of logical blocks holding image data: first .. end - 1.
struct DataRun {
  uint32_t first, end;
};

// The first logical block of the runs whose map entry is one of top[] or
// that is one of the logical blocks from `reserved` on (the blocks the
// tables take over); kNone when there is none.  map has devBlocks entries;
// runs are clipped to them.
uint32_t DataOnTable(const uint32_t* map, uint32_t devBlocks, const DataRun* runs, uint32_t nRuns,
                     const uint32_t top[2], uint32_t reserved);

// The same for a skip layout: data blocks 0 .. dataBlocks - 1 on the
// socket's good blocks in order (its ascending bad list).
uint32_t SkipDataOnTable(const BadBlockMgr& scheme, int s, uint32_t dataBlocks, const uint32_t top[2]);

// Posts the line and fails socket s.
void NoTableBlocksReport(FlashProgAPI* host, int s);
void DataOnTableReport(FlashProgAPI* host, int s, uint32_t log);

}  // namespace skiptable
