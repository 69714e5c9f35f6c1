/*
 * Places three fixed areas of image blocks on each socket around its bad blocks and makes the
 * system block that records the blocks skipped. Initialize reads the area sizes and disables image
 * blocks outside them. Once the framework has accepted the bad block lists, BMPBufferGenerate
 * works socket by socket: clear the system block, write its fixed fields, map the areas (which
 * appends the skipped blocks), then turn the result into page images. That order matters, as each
 * step builds on the buffers left by the one before. BlockNumTranslate then answers from the maps,
 * and PageDataGet serves the images in block 0.
 */
#include "schemes/vendor/BBMgr_UlvarisJ4_Skip.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "bbm/ByteOrder.h"
#include "bbm/codec/TableCopyCodes.h"
#include "platform/ose.h"

BB_SCHEME_CLASS("Ulvaris Bad Block Management", BBMgr_UlvarisJ4_Skip, 118)

namespace {

const char kFsSignature[] = "OKNFS_SYS_FAT_100S";  // written with its zero byte
const char kRecordSignature[] = "OKNFS1S0";        // 8 bytes, no zero byte

// System-block offsets.
constexpr uint32_t kHeaderAt = 0x0200;      // 3, 13, 11
constexpr uint32_t kDescriptorAt = 0x020C;  // + 164 p
constexpr uint32_t kDescriptorBytes = 164;
constexpr uint32_t kRecordAt = 0x0A00;  // + 2048 p
constexpr uint32_t kRecordBytes = 2048;
constexpr uint32_t kTailSignatureAt = 0x3E00;

// Partition start and size in sixteenths of a block.
constexpr uint32_t kDescriptors[3][2] = {{16, 0x17F0}, {0x1800, 0x2800}, {0x4000, 0x4000}};

const char* const kBootSizeName = "Ulvaris_Skip: Boot and DMSS Size (in blocks)";
const char* const kData1SizeName = "Ulvaris_Skip: Data 1 Size (in blocks)";
const char* const kData2SizeName = "Ulvaris_Skip: Data 2 Size (in blocks)";

using byteorder::PutLe32;

}  // namespace

BBMgr_UlvarisJ4_Skip::~BBMgr_UlvarisJ4_Skip() {
  ose::dbgprintf("BBMgr_UlvarisJ4_Skip: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (uint8_t** p : {&m_SysBlock_p[s], &m_SysImage_p[s]}) {
      if (*p) m_flashapi_p->MemFree(*p);
      *p = nullptr;
    }
    if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
    m_dwBlockMap[s] = nullptr;
  }
}

uint32_t BBMgr_UlvarisJ4_Skip::NumBlocksProgGet() {
  // Room is kept for the most bad blocks allowed: 2048 device blocks with a limit of 40 cap the
  // count at 2008. A limit at or above the device size gives 0 instead of a wrapped difference.
  const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_UlvarisJ4_Skip::SwapEndian(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The highest start is tested first, because a Data 2 block also lies past the start of Data 1:
// 383 gives 0, 384 gives 1 and 1024 gives 2.
int BBMgr_UlvarisJ4_Skip::getLogicalPartion(int block) {
  if (uint32_t(block) >= m_dwData2Start) return 2;
  if (uint32_t(block) >= m_dwData1Start) return 1;
  return 0;
}

void BBMgr_UlvarisJ4_Skip::Initialize() {
  FlashProgAPI* host = m_flashapi_p;
  const struct {
    const char* name;
    uint32_t* value;
    uint32_t max;
    const char* tooLarge;
  } sizes[] = {{kBootSizeName, &m_dwBootSize, 384, "Too many bytes in Boot and DMSS Code"},
               {kData1SizeName, &m_dwData1Size, 640, "Data 1 Size too large"},
               {kData2SizeName, &m_dwData2Size, 1023, "Data 2 Size too large"}};
  // The limits are the widths of the areas: 384 for boot, 1024 - 384 = 640 for Data 1 and 2047 -
  // 1024 = 1023 for Data 2. A missing size is an error, while zero is accepted.
  for (const auto& z : sizes) {
    if (!host->SFValueGet(z.name, z.value)) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "Missing parameter: %s", z.name);
      Fail(ERR_CONFIG, LM_HERE, msg);
    }
    if (*z.value > z.max) Fail(ERR_CONFIG, LM_HERE, z.tooLarge);
  }
  // The system block's page image is made of 2112-byte pages.
  if (m_page_sz_bytes != kPageBytes || m_pages_per_blk < kSysPages)
    Fail(ERR_CONFIG, LM_HERE, "This BBM only supports pages of 2048 + 64 bytes.");

  m_dwData1Start = 384;
  m_dwData2Start = 1024;
  m_dwData2End = 2047;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_dwBlockMap[s] == nullptr)
      m_dwBlockMap[s] = static_cast<int32_t*>(HostAlloc(4 * m_dev_blocks, LM_HERE));

  // Blocks past each area's size, and the image blocks past Data 2, are not
  // programmed.
  const uint32_t n = m_img_blocks;
  // An empty or reversed range disables nothing, and no block past the image is touched. With a
  // boot size of 100, blocks 100 to 383 are switched off.
  auto disable = [&](uint32_t from, uint32_t to) {
    for (uint32_t b = from; b < to && b < n; ++b) host->BlockEnableSet(1, b, false);
  };
  disable(m_dwBootSize, m_dwData1Start);
  disable(m_dwData1Start + m_dwData1Size, m_dwData2Start);
  disable(m_dwData2Start + m_dwData2Size, m_dwData2End);
  disable(m_dwData2End, n);
  // Block 0 is switched back on after the ranges, since a boot size of 0 would have disabled it
  // and its first eight pages carry the system block.
  host->BlockEnableSet(1, 0, true);
  host->BlockEnableCommit();

  BadBlockMgr::Initialize();
  ose::dbgprintf("Initialize Function Out\n");
}

void BBMgr_UlvarisJ4_Skip::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    const int32_t m = logBlk < m_dev_blocks && m_dwBlockMap[s] ? m_dwBlockMap[s][logBlk] : -1;
    if (m >= 0) {
      phys[s] = uint32_t(m);
      continue;
    }
    // A read goes through every image block: one that has no place keeps
    // its number (and is not read, PageDataGetRead).  A socket out of the
    // job (its data had no place) sits the job out the same way.
    if (*m_flashapi_p->CurrentOpGet() == 13 || !(::ActiveDUTMaskGet() & (1u << s))) {
      phys[s] = logBlk;
      continue;
    }
    Fail(ERR_CONFIG, LM_HERE, "A bad block (unused) padding sector is being translated.");
  }
}

void BBMgr_UlvarisJ4_Skip::PageDataGetRead(uint32_t blk, uint32_t page, uint8_t*& buf, ImagePageInfo& info) {
  if (blk >= m_dev_blocks || m_dwBlockMap[0] == nullptr || m_dwBlockMap[0][blk] < 0) {
    buf = nullptr;
    return;
  }
  BadBlockMgr::PageDataGetRead(blk, page, buf, info);
}

void BBMgr_UlvarisJ4_Skip::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                       ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  ose::dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", int(blk), int(page));
  if (blk != 0 || page >= kSysPages) return;
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* p = m_SysImage_p[s] + kPageBytes * page;
    bufs[s] = p;
    ose::dbgprintf("\n\n\n SKT num = %d\n\n", s);
    for (uint32_t i = 0; i < kPageBytes; i += 16) {
      char line[16 * 3 + 16];
      int at = std::snprintf(line, sizeof line, "\n%08X :", unsigned(i));
      for (uint32_t k = 0; k < 16 && i + k < kPageBytes; ++k)
        at += std::snprintf(line + at, sizeof line - size_t(at), "%02X ", p[i + k]);
      ose::dbgprintf("%s", line);
    }
    ose::dbgprintf("\n");
  }
}

bool BBMgr_UlvarisJ4_Skip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

bool BBMgr_UlvarisJ4_Skip::BMPBufferGenerate() {
  bool stop = false;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    init_system_block(s);
    fill_j4_system_parameters(s);
    const char* overrun = MapBlocks(s);
    gen_nand_system_block_image(s);
    if (overrun != nullptr) {
      EvtLogPostf("Device Block in block map exceeds the %s area on Skt%d: its data blocks have no place",
                  overrun, int(SocketNumChange(uint32_t(s) + 1)));
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) return true;
      continue;
    }
    for (uint32_t p = 0; p < kPartitions; ++p) {
      if (!(m_RecordFull[s] & (1u << p))) continue;
      EvtLogPostf("Too many bad blocks in partition %d on Skt%d, only %d can be recorded", int(p),
                  int(SocketNumChange(uint32_t(s) + 1)), int(kRecordEntries));
      if (!m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1)) stop = true;
      // One full record is enough to fail the socket, so the partitions after it are not reported.
      break;
    }
    if (stop) return true;
  }
  return false;
}

void BBMgr_UlvarisJ4_Skip::init_system_block(int s) {
  if (m_SysBlock_p[s] == nullptr) m_SysBlock_p[s] = static_cast<uint8_t*>(HostAlloc(kSysBlockBytes, LM_HERE));
  if (m_SysImage_p[s] == nullptr)
    m_SysImage_p[s] = static_cast<uint8_t*>(HostAlloc(kSysPages * kPageBytes, LM_HERE));
  // The buffers are kept between runs, so this also clears the records of an earlier run; bytes
  // that nothing writes later stay 0xFF.
  std::memset(m_SysBlock_p[s], 0xFF, kSysBlockBytes);
}

void BBMgr_UlvarisJ4_Skip::fill_j4_system_parameters(int s) {
  m_CurSysBlock_p = m_SysBlock_p[s];
  m_cur_socket = s;
  m_RecordFull[s] = 0;
  uint8_t* sb = m_CurSysBlock_p;
  std::memcpy(sb, kFsSignature, sizeof kFsSignature);
  std::memcpy(sb + kTailSignatureAt, kFsSignature, sizeof kFsSignature);
  PutLe32(sb + kHeaderAt, 3);
  PutLe32(sb + kHeaderAt + 4, 13);
  PutLe32(sb + kHeaderAt + 8, 11);
  for (uint32_t p = 0; p < kPartitions; ++p) {
    // The descriptors lie at 0x20C, 0x2B0 and 0x354. The first covers units 16 to 6143, that is
    // blocks 1 to 383, so block 0 is left out of it.
    uint8_t* d = sb + kDescriptorAt + kDescriptorBytes * p;
    PutLe32(d + 4, 0x00010001);
    PutLe32(d + 8, kDescriptors[p][0]);
    PutLe32(d + 12, kDescriptors[p][1]);
    uint8_t* r = sb + kRecordAt + kRecordBytes * p;
    std::memcpy(r, kRecordSignature, 8);
    // add_bad_block reads this count back, so it must be zero before MapBlocks runs.
    PutLe32(r + 8, 0);
    std::memcpy(r + kRecordBytes - 8, kRecordSignature, 8);
  }
}

void BBMgr_UlvarisJ4_Skip::add_bad_block(int partition, int block) {
  uint8_t* r = m_CurSysBlock_p + kRecordAt + kRecordBytes * uint32_t(partition);
  const uint32_t count = uint32_t(r[8]) | uint32_t(r[9]) << 8 | uint32_t(r[10]) << 16 | uint32_t(r[11]) << 24;
  ose::dbgprintf("add_bad_block drive = %d, bad_block = %d\n", partition, block);
  // An entry past the 507th would run into the closing signature, as 12 + 4 * 507 = 2040 = 2048 -
  // 8. The overflow is noted in m_RecordFull, which BMPBufferGenerate examines after mapping.
  if (count >= kRecordEntries) {
    m_RecordFull[m_cur_socket] = uint8_t(m_RecordFull[m_cur_socket] | (1u << partition));
    return;
  }
  // Stored in the sixteenths of a block that the descriptors use: block 385 becomes 6160.
  PutLe32(r + 12 + 4 * count, uint32_t(block) * 16);
  PutLe32(r + 8, count + 1);
}

// The list has to be in ascending order, as both the list index and the physical block j only move
// forward. With first 0, count 4 and blocks 1 and 2 bad, logical 0, 1, 2 and 3 go to 0, 3, 4 and
// 5, and blocks 1 and 2 are recorded. Bad blocks behind the last one placed are not reached and so
// not recorded.
bool BBMgr_UlvarisJ4_Skip::MapArea(int s, uint32_t first, uint32_t count, uint32_t limit, uint32_t& a) {
  const BadBlkTable* list = m_bad_blk_list[s];
  const uint32_t listed = list ? m_bad_blk_listed[s] : 0;
  int32_t* map = m_dwBlockMap[s];
  uint64_t j = first;
  for (uint32_t i = first; i < first + count && i < m_dev_blocks; ++i) {
    while (a < listed && list[a].block < j) ++a;  // entries below the area
    while (a < listed && list[a].block == j) {
      add_bad_block(getLogicalPartion(int(j)), int(j));
      ++a;
      ++j;
    }
    if (j >= limit || j >= m_dev_blocks) return false;
    map[i] = int32_t(j);
    ++j;
  }
  return true;
}

const char* BBMgr_UlvarisJ4_Skip::MapBlocks(int s) {
  ose::dbgprintf("MapBlocks Function In Socket Count = %d\n", s);
  int32_t* map = m_dwBlockMap[s];
  for (uint32_t i = 0; i < m_dev_blocks; ++i) map[i] = -1;
  uint32_t a = 0;
  if (!MapArea(s, 0, m_dwBootSize, m_dwData1Start, a)) return "Boot and DMSS";
  if (!MapArea(s, m_dwData1Start, m_dwData1Size, m_dwData2Start, a)) return "Data 1";
  // Data 2 holds "Data 2 Size" image blocks, those the program list keeps.
  const uint64_t want = uint64_t(m_dwData2Start) + m_dwData2Size, p = NumBlocksProgGet();
  // The smallest bound wins: with Data 2 Size 1000 and 1500 blocks to program, min(2024, 1500,
  // 2047) = 1500 leaves 476 blocks to place. An end at or below 1024 skips the area.
  const uint32_t data2End = uint32_t(std::min<uint64_t>({want, p, m_dwData2End}));
  if (data2End > m_dwData2Start && !MapArea(s, m_dwData2Start, data2End - m_dwData2Start, m_dwData2End, a))
    return "Data 2";
  return nullptr;
}

void BBMgr_UlvarisJ4_Skip::shm_gen_ecc520(const uint8_t* in, uint8_t* out) {
  ecc::table::Rs10Sys520(in, out);
}

void BBMgr_UlvarisJ4_Skip::gen_nand_system_block_image(int s) {
  const uint8_t* sb = m_SysBlock_p[s];
  for (uint32_t page = 0; page < kSysPages; ++page) {
    for (uint32_t j = 0; j < 4; ++j) {
      uint8_t input[520];
      std::memcpy(input, sb + 2048 * page + 512 * j, 512);
      std::memset(input + 512, 0xFF, 8);
      // In the first two pages the last sector gives up data bytes 2000 to 2003 (1536 + 464) to
      // the bad-block mark, so the first sector carries them behind its own 512 bytes.
      if (page < 2 && j == 0) std::memcpy(input + 512, sb + 2048 * page + 2000, 4);
      // Page bytes 2048..2051 (the bad-block mark) stay 0xFF.
      if (page < 2 && j == 3) std::memset(input + 464, 0xFF, 4);
      uint8_t* sector = m_SysImage_p[s] + kPageBytes * page + kSectorBytes * j;
      // Input bytes 0, 1, 2, 3 go out as 3, 2, 1, 0, and the parity is taken over the reversed
      // bytes as they stand in the page. 464 is a multiple of four, so the 0xFF bytes of the mark
      // stay together at 3 * 528 + 464 = 2048.
      for (uint32_t k = 0; k < 520; k += 4)
        for (uint32_t b = 0; b < 4; ++b) sector[k + b] = input[k + 3 - b];
      shm_gen_ecc520(sector, sector + 520);
    }
  }
}
