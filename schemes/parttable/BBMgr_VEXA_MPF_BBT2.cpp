/*
 * Builds each socket's two table pages from its bad-block list and steers the last two logical
 * blocks to the physical blocks that take them. Initialize checks the geometry, allocates the page
 * buffers and enables both blocks for programming; BadBlocksReadNotify then runs MapBlocks, which
 * refills the buffers and records two locations per socket. BlockNumTranslate and PageDataGet hand
 * out those results, so they rely on MapBlocks having run for the devices now in the sockets.
 */
#include "schemes/parttable/BBMgr_VEXA_MPF_BBT2.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/codec/Rs10TableCode.h"
#include "platform/ose.h"
#include "schemes/parttable/FlashBBT.h"

BB_SCHEME_CLASS("VEXA Multiple Partition style", BBMgr_VEXA_MPF_BBT2, 308)

namespace {

// f times alpha^e in GF(2^10).
uint16_t TimesAlpha(uint16_t f, long e) {
  const ecc::GaloisField& gf = ecc::rs10::Code().field();
  return uint16_t(gf.mul(f & 0x3FFu, gf.exp(e)));
}

}  // namespace

BBMgr_VEXA_MPF_BBT2::BBMgr_VEXA_MPF_BBT2(BB_SCHEME_CTOR_PARAMS) : QmpPartitionMap(BB_SCHEME_CTOR_ARGS) {
  ose::dbgprintf("BBMgr_VEXA_MPF_BBT2: ctor\n");
}

BBMgr_VEXA_MPF_BBT2::~BBMgr_VEXA_MPF_BBT2() {
  ose::dbgprintf("BBMgr_VEXA_MPF_BBT2: dtor\n");
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    delete[] m_bbt_mirror_p[s];
    delete[] m_bbt_main_p[s];
    m_bbt_mirror_p[s] = m_bbt_main_p[s] = nullptr;
  }
}

uint16_t BBMgr_VEXA_MPF_BBT2::s_x36_fig(uint16_t f) { return TimesAlpha(f, 36); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x567_fig(uint16_t f) { return TimesAlpha(f, 567); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x403_fig(uint16_t f) { return TimesAlpha(f, 403); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x407_fig(uint16_t f) { return TimesAlpha(f, 407); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x607_fig(uint16_t f) { return TimesAlpha(f, 607); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x398_fig(uint16_t f) { return TimesAlpha(f, 398); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x385_fig(uint16_t f) { return TimesAlpha(f, 385); }
uint16_t BBMgr_VEXA_MPF_BBT2::s_x540_fig(uint16_t f) { return TimesAlpha(f, 540); }

// The cells in r carry over between calls, so a message can be fed in pieces. A count of zero or
// less leaves r untouched; a negative one would otherwise become a huge size_t.
void BBMgr_VEXA_MPF_BBT2::encode_rs(const uint16_t* msg, int count, uint16_t r[8]) {
  if (count > 0) ecc::rs10::Code().feed(r, msg, size_t(count));
}

void BBMgr_VEXA_MPF_BBT2::CalculateECC(unsigned char* ecc, const unsigned char* data, int n) {
  ecc::rs10::ComplementedGroup(data, n > 0 ? size_t(n) : 0, ecc);
}

void BBMgr_VEXA_MPF_BBT2::SwapEndianBuff(unsigned char* buf, uint32_t n) { fbbt::SwapEndianBuff(buf, n); }

// Must run after the last pair is cleared and before any byte swap. Chunk 1, for example, has its
// pairs at 540 and its group at 1052. The signature group at 530 is left alone because PageReset
// already computed it and bytes 522 to 529 do not change afterwards.
void BBMgr_VEXA_MPF_BBT2::MakeSpare(unsigned char* page) {
  for (uint32_t c = 0; c < Chunks(); ++c)
    CalculateECC(page + kChunkBytes * c + kGroupAt, page + kChunkBytes * c, int(ecc::rs10::kRowBytes));
}

void BBMgr_VEXA_MPF_BBT2::PageReset(uint8_t* page, bool mirror) {
  std::memset(page, 0xFF, m_page_sz_bytes);
  page[kVersionAt] = fbbt::kVersion;
  std::memcpy(page + kVersionAt + 1, mirror ? fbbt::kMirrorPattern : fbbt::kMainPattern, 4);
  // Comes last because the group covers the version at 522, the pattern at 523 to 526 and the 0xFF
  // bytes at 527 to 529 left by the fill.
  CalculateECC(page + kSignatureGroupAt, page + kVersionAt, 8);
}

uint8_t* BBMgr_VEXA_MPF_BBT2::PageAlloc() {
  uint8_t* p = new (std::nothrow) uint8_t[m_page_sz_bytes];
  if (p == nullptr) Fail(ERR_CONFIG, LM_HERE, "Malloc is not successful.");
  return p;
}

// The chunks in use must lie inside the page, each chunk's 2048 blocks
// whole: larger or other devices have no place for their pairs or groups.
void BBMgr_VEXA_MPF_BBT2::GeometryCheck() {
  const uint32_t dev = m_dev_blocks;
  // Chunks() divides by 2048 and drops the remainder: 3000 blocks would give one chunk and leave
  // blocks 2048 and up without pairs, hence the multiple. A 6144-block device needs 3 * 540 = 1620
  // page bytes.
  if (dev <= kMaxBlocks && (dev <= kChunkBlocks || dev % kChunkBlocks == 0) &&
      kChunkBytes * Chunks() <= m_page_sz_bytes)
    return;
  char msg[200];
  std::snprintf(msg, sizeof msg,
                "BBMgr_VEXA_MPF_BBT2 does not take %u blocks of %u + %u-byte pages: its table needs at most "
                "6144 blocks (above 2048 a multiple of 2048) and a page of 540 bytes per 2048 blocks.",
                unsigned(dev), unsigned(m_mainarea_sz_bytes), unsigned(m_spare_sz_bytes));
  Fail(ERR_CONFIG, LM_HERE, msg);
}

void BBMgr_VEXA_MPF_BBT2::Initialize() {
  BBMgr_Qualcomm::Initialize();
  ose::dbgprintf("BBMgr_VEXA_MPF_BBT2: Initialize\n");
  GeometryCheck();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    // The null tests let a repeated Initialize keep the buffers it already has instead of leaking
    // them.
    if (!m_bbt_mirror_p[s]) {
      m_bbt_mirror_p[s] = PageAlloc();
      PageReset(m_bbt_mirror_p[s], true);
    }
    if (!m_bbt_main_p[s]) {
      m_bbt_main_p[s] = PageAlloc();
      PageReset(m_bbt_main_p[s], false);
    }
  }
  PartitionTableRead();
  PartitionTableCheck();
  // The no-data gaps start from partition 1.
  if (!IsPartitionUsed(0)) Fail(ERR_CONFIG, LM_HERE, "Partition 1 is not used: the layout starts with it.");
  ProgramListSet();
  m_bbt_mirror_blk = m_dev_blocks - 2;
  m_bbt_main_blk = m_dev_blocks - 1;
  // Added after ProgramListSet so that both table blocks are programmed even when no partition's
  // data reaches them.
  m_flashapi_p->BlockEnableSet(1, m_bbt_mirror_blk, true);
  m_flashapi_p->BlockEnableSet(1, m_bbt_main_blk, true);
  m_flashapi_p->BlockEnableCommit();
  BlockMapsAlloc();
  SpecialMarkTableSet();
  ImageMustReach(m_bbt_main_blk, "The main table block", LM_HERE);
}

bool BBMgr_VEXA_MPF_BBT2::BadBlocksReadNotify() {
  ose::dbgprintf("BBMgr_VEXA_MPF_BBT2: BadBlocksReadNotify\n");
  const bool stop = BadBlockMgr::BadBlocksReadNotify();
  // A true answer from the base handler ends the pass, and the maps and table pages stay as they
  // were.
  if (!stop) MapBlocks();
  return stop;
}

void BBMgr_VEXA_MPF_BBT2::MapBlocks() {
  ose::dbgprintf("BBMgr_VEXA_MPF_BBT2: MapBlocks\n");
  const uint32_t dev = m_dev_blocks;
  // The partition maps come first: the collision check at the end of the loop reads m_dwBlockMap.
  QmpPartitionMap::MapBlocks();
  for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
    uint8_t* mirror = m_bbt_mirror_p[s];
    uint8_t* main = m_bbt_main_p[s];
    // Marking only clears bits, so each pass starts from fresh pages; otherwise the previous
    // devices' bad blocks would stay marked. The reset also discards the earlier byte swap.
    PageReset(mirror, true);
    PageReset(main, false);
    const std::vector<uint32_t> bad = qmp::SortedBadBlocks(*this, s);
    for (uint32_t b : bad) {
      if (b >= kMaxBlocks)
        Fail(ERR_CONFIG, LM_HERE,
             "Can't find the location of Bad Block Marking in Bad Block Table. It would be exceeded the "
             "range.");
      // List entries past the device but below 6144 are ignored, while the test above stops the
      // job for larger ones.
      if (b >= dev) continue;
      // The 28 is the distance between one chunk's pairs and the next, 540 - 512. Block 2049 gives
      // 512 + 28 = byte 540, and keep is 0xF3, which clears bits 2 and 3.
      const uint32_t at = b / 4 + 28 * (b / kChunkBlocks);
      const uint8_t keep = uint8_t(~(3u << (2 * (b % 4))));
      mirror[at] &= keep;
      main[at] &= keep;
    }
    MakeSpare(mirror);
    MakeSpare(main);
    // Swapping comes after the groups, which are computed over the bytes in table order.
    if (m_dev_word_size == 2) {
      SwapEndianBuff(mirror, m_page_sz_bytes);
      SwapEndianBuff(main, m_page_sz_bytes);
    }
    ose::dbgprintf("Searching physical location of main,mirror BBT\n");
    // Slots the search cannot fill keep these defaults. With 1024 blocks and block 1023 bad, the
    // main table goes to 1022 and the mirror to 1021.
    uint32_t top[2] = {dev - 1, dev - 2};
    fbbt::HighestGoodBlocks(bad.data(), uint32_t(bad.size()), dev - 1, 0, 2, top);
    m_location_main[s] = top[0];
    ose::dbgprintf("FindmainBBT::m_location_main\n");
    m_location_mirror[s] = top[1];
    ose::dbgprintf("FindmainBBT::m_location_mirror\n");
    const uint32_t tables[2] = {top[0], top[1]};
    // Data blocks pushed up by skipping may land on a table's physical block. The call itself
    // reports the socket, so its answer is not used and the loop goes on to the next one.
    fbbt::TableCollisionReport(m_flashapi_p, m_dwDevicePartitionStartBlock, m_dwDevicePartitionLength, 16,
                               m_dwBlockMap[s], m_bbt_mirror_blk, tables, 2, s);
  }
}

void BBMgr_VEXA_MPF_BBT2::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  // The table blocks bypass the partition map, since their physical places come from the search
  // over the whole device.
  if (logBlk == m_bbt_main_blk || logBlk == m_bbt_mirror_blk) {
    const uint32_t* at = logBlk == m_bbt_main_blk ? m_location_main : m_location_mirror;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = at[s];
    return;
  }
  QmpPartitionMap::BlockNumTranslate(logBlk, phys);
}

void BBMgr_VEXA_MPF_BBT2::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                                      ImagePageInfo& info) {
  mode = DM_IMAGE_PAGE;
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  // Pages from 1 up of the table blocks, like all other blocks, keep what the base call set up.
  if (page != 0 || (blk != m_bbt_mirror_blk && blk != m_bbt_main_blk)) return;
  // Sockets differ in their bad blocks, so each needs its own buffer. The pointers refer to pages
  // this object owns and the next MapBlocks rewrites.
  mode = DM_SOCKET_BUFFERS;
  for (int s = 0; s < MAX_SOCKET_NUM; ++s)
    bufs[s] = blk == m_bbt_main_blk ? m_bbt_main_p[s] : m_bbt_mirror_p[s];
}
