/*
 * Runs a bad-block scheme against four simulated flash devices in memory, making the calls that a
 * programming algorithm would make. Build creates and initialises the scheme, PowerUp lets it scan
 * for bad blocks and reports the resulting map to it, and Program, Verify and Read then walk the
 * logical blocks one image window at a time. For each block walked the scheme supplies the
 * physical blocks and the page buffers, and the bench moves or compares the bytes in a sparse page
 * store per device. The walks rely on the map and mark lists that PowerUp leaves behind, so the
 * order is Build, PowerUp, then the walks. The Expect methods compare the stores, the programmed
 * flags and the recorded placements with what a test wants.
 */
#include "tests/bbm/SchemeBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/LM_Phapi.h"

namespace bbmtest {

// Page and spare sizes count device words, not bytes, so the x16 geometry below with 1024+32 words
// has the same 2112-byte page as this one. The last number is the spare word that holds the
// bad-block mark.
Geometry Geometry::ThisBuild() { return Geometry{"2048+64 x8", 4096, 64, 2048, 64, 8, 80, 0}; }
Geometry Geometry::Wide16() { return Geometry{"1024+32 x16", 2048, 64, 1024, 32, 16, 40, 0}; }
Geometry Geometry::Small512() { return Geometry{"512+16 x8", 4096, 32, 512, 16, 8, 80, 5}; }
Geometry Geometry::Tiny(uint32_t blocks, uint32_t pages, uint32_t blk_bad_max) {
  return Geometry{"tiny 2048+64 x8", blocks, pages, 2048, 64, 8, blk_bad_max, 0};
}

std::vector<Geometry> AllGeometries() {
  return {Geometry::ThisBuild(), Geometry::Wide16(), Geometry::Small512()};
}

SchemeBench::SchemeBench(const Geometry& g, uint32_t img_blocks) : m_prog(), m_geo(g), m_params() {
  LM_Phapi::LMRegisterAPI(&host());
  m_params.dev_blocks = g.dev_blocks;
  m_params.img_blocks = img_blocks;
  m_params.pages_per_blk = g.pages_per_blk;
  m_params.blk_bad_max = g.blk_bad_max;
  m_params.page_size = g.page_words;
  m_params.spare_size = g.spare_words;
  m_params.flashapi_p = &host();
  m_params.dev_width_bits = g.width_bits;
  m_params.die_area_beg = 0;
  m_params.die_img_beg = 0;
  m_params.die_area_end = 0;
  m_params.die_img_end = 0;
  m_params.dev_avail_bytes = 0;
  // Two lengths are kept: img_blocks is what the scheme is told, m_real_blocks is how many blocks
  // have bytes in the host's image. They start equal, and PadImage raises the first alone.
  m_real_blocks = img_blocks;
  m_erased_page.assign(g.page_bytes(), 0xFF);
  m_map.assign(g.dev_blocks, 0);
  m_mark_page.assign(g.page_bytes(), 0xFF);
  for (int d = 0; d < 4; ++d) {
    m_programmed[d].assign(size_t(g.dev_blocks) * g.pages_per_blk, 0);
    m_dev[d].held.assign(g.dev_blocks, 0);
  }
  FillImage();
}

// A destructor must not let an exception out, or the test program would end. Errors raised while
// the scheme is deleted therefore become a test failure here.
SchemeBench::~SchemeBench() {
  try {
    Destroy();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "scheme destruction failed: " << e.what();
  }
}

// The first six bytes name the block and page, high byte first, so a misplaced page can be
// recognised. Block 1 page 2 has d[3] = 1 and d[5] = 2, and its byte 6 is 31 + 14 + 78 = 123. The
// spare area stays 0xFF.
void SchemeBench::FillImage() {
  image().assign(size_t(m_real_blocks) * m_geo.block_bytes(), 0xFF);
  for (uint32_t b = 0; b < m_real_blocks; ++b)
    for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p) {
      uint8_t* d = ImagePage(b, p);
      d[0] = uint8_t(b >> 24);
      d[1] = uint8_t(b >> 16);
      d[2] = uint8_t(b >> 8);
      d[3] = uint8_t(b);
      d[4] = uint8_t(p >> 8);
      d[5] = uint8_t(p);
      for (uint32_t i = 6; i < m_geo.main_bytes(); ++i) d[i] = uint8_t(b * 31 + p * 7 + i * 13);
    }
}

// Valid for blocks below m_real_blocks; JobImagePage is the variant that also answers for padded
// blocks.
uint8_t* SchemeBench::ImagePage(uint32_t blk, uint32_t page) {
  return image().data() + (size_t(blk) * m_geo.pages_per_blk + page) * m_geo.page_bytes();
}

const uint8_t* SchemeBench::JobImagePage(uint32_t blk, uint32_t page) const {
  // A padded block has no bytes in the host's image, so one shared erased page stands for each of
  // its pages.
  if (blk >= m_real_blocks) return m_erased_page.data();
  return m_prog.host.image.data() + (size_t(blk) * m_geo.pages_per_blk + page) * m_geo.page_bytes();
}

// Undoes an earlier PadImage as well: the reader is dropped and both lengths become n again. Call
// it before Build, because the scheme receives m_params at construction.
void SchemeBench::SetImageBlocks(uint32_t n) {
  m_params.img_blocks = n;
  m_real_blocks = n;
  host().image_reader = nullptr;
  host().image_reader_size = 0;
  FillImage();
}

// Lengthens the job's image without storing the extra blocks. A shorter n is refused, since
// m_real_blocks must never exceed img_blocks.
void SchemeBench::PadImage(uint32_t n) {
  if (n < m_real_blocks) {
    ADD_FAILURE() << "PadImage(" << n << ") is shorter than the image's " << m_real_blocks << " blocks";
    return;
  }
  m_params.img_blocks = n;
  // The host's image is as long: the real blocks, then erased bytes.
  sim::SimHost& h = host();
  h.image_reader_size = uint64_t(n) * m_geo.block_bytes();
  // Reads may straddle the end of the real bytes. With 2 real blocks of 135168 bytes and more
  // padding behind them, a read of 1000 bytes at offset 270000 copies 336 and fills 664 with 0xFF.
  // At or past the padded end it returns 0.
  h.image_reader = [&h](uint64_t offset, uint8_t* dst, uint32_t len) -> uint32_t {
    if (offset >= h.image_reader_size) return 0;
    const uint32_t got = uint32_t(std::min<uint64_t>(len, h.image_reader_size - offset));
    const uint64_t real = offset < h.image.size() ? std::min<uint64_t>(got, h.image.size() - offset) : 0;
    if (real) std::memcpy(dst, h.image.data() + offset, size_t(real));
    std::memset(dst + real, 0xFF, got - size_t(real));
    return got;
  };
}

// Partitions are numbered from 1 in the feature names, so rows[0] fills number 1. All count slots
// are written, the unused ones with 0xFFFFFFFF bounds and length 0, so nothing remains from a
// longer table set before; rows past count are ignored. Each format must take one int and give a
// name shorter than 96 characters.
void SchemeBench::SetPartitions(const std::vector<PartitionRow>& rows, const char* startFmt,
                                const char* endFmt, const char* lengthFmt, unsigned count) {
  char name[96];
  for (unsigned p = 0; p < count; ++p) {
    const bool used = p < rows.size();
    std::snprintf(name, sizeof name, startFmt, int(p + 1));
    SetFeature(name, used ? rows[p].start : 0xFFFFFFFFu);
    std::snprintf(name, sizeof name, endFmt, int(p + 1));
    SetFeature(name, used ? rows[p].end : 0xFFFFFFFFu);
    std::snprintf(name, sizeof name, lengthFmt, int(p + 1));
    SetFeature(name, used ? rows[p].length : 0);
  }
}

// ------------------------------------------------------------ the scheme

BadBlockMgr* SchemeBench::Construct(uint32_t id) {
  SetFeature(BadBlockMgr::m_spec_func_BB_type, id);
  return Construct();
}

BadBlockMgr* SchemeBench::Construct() {
  // The old scheme goes first. If it were still alive, its pool blocks and host buffers would be
  // counted in the levels taken next, and the leak check in Destroy would compare against wrong
  // numbers.
  Destroy();
  m_pool_before = LM_Phapi::PoolLiveBlocks();
  m_host_allocs_before = host().live_allocations();
  m_scheme = BadBlockMgr::Construct(&m_params, nullptr);
  return m_scheme;
}

// The bench keeps ownership of the returned scheme; it is deleted by Destroy, by the next
// Construct or by the bench's destructor. The pointer must not be used after any of these.
BadBlockMgr* SchemeBench::Build(uint32_t id) {
  Construct(id);
  m_mark_offset = m_scheme->GetBadBlockMarkOffset();
  m_scheme->Initialize();
  m_scheme->NewImageDataNotify();
  return m_scheme;
}

void SchemeBench::Destroy() {
  if (m_scheme == nullptr) return;
  BadBlockMgr* s = m_scheme;
  // Cleared before DeleteObj, so that if the deletion throws, the destructor's call to Destroy
  // finds no scheme and does not delete it a second time.
  m_scheme = nullptr;
  s->DeleteObj();
  EXPECT_EQ(LM_Phapi::PoolLiveBlocks(), m_pool_before) << "pool blocks left after DeleteObj";
  EXPECT_EQ(host().live_allocations(), m_host_allocs_before) << "host buffers left after DeleteObj";
}

uint32_t SchemeBench::Phys(int dut, uint32_t log) {
  // Entries the scheme leaves alone read as the logical block itself. Unlike Translate, this
  // method does not check the range first, so a test can catch the scheme's own range error
  // through it.
  uint32_t phys[4] = {log, log, log, log};
  m_scheme->BlockNumTranslate(log, phys);
  return phys[dut];
}

// ------------------------------------------------------------ devices

void SchemeBench::SetBadBlocks(int dut, const std::vector<uint32_t>& blocks) {
  // The marks of the last set go with it.
  for (uint32_t b : m_bad[dut])
    for (uint32_t p = 0; p < 2 && p < m_geo.pages_per_blk; ++p) m_dev[dut].pages.erase(Key(b, p));
  // The pages just erased held the old marks together with anything programmed over them. The held
  // flags stay set, which is harmless: DevicePage then searches the store and finds no page.
  m_bad[dut].clear();
  for (uint32_t b : blocks) {
    m_bad[dut].insert(b);
    Page pg(m_geo.page_bytes(), 0xFF);
    // The mark is one whole device word, written to the first two pages. It starts at byte 2048 on
    // the 2048+64 x8 device, at 512 + 5 = 517 on the 512+16 one, and covers bytes 2048 and 2049 on
    // the x16 device.
    const uint32_t at = m_geo.main_bytes() + m_geo.mark_unit * m_geo.word_bytes();
    for (uint32_t i = 0; i < m_geo.word_bytes(); ++i) pg[at + i] = 0x00;
    SetDevicePage(dut, b, 0, pg);
    if (m_geo.pages_per_blk > 1) SetDevicePage(dut, b, 1, pg);
  }
}

// The value is a mask with bit d for DUT d: {7, 0x5} makes block 7 bad on DUTs 0 and 2. All four
// lists are replaced, including those of DUTs that no entry names.
void SchemeBench::SetBadBlocks(const std::map<uint32_t, uint8_t>& block_duts) {
  for (int d = 0; d < 4; ++d) {
    std::vector<uint32_t> blocks;
    for (const auto& kv : block_duts)
      if (kv.second & (1u << d)) blocks.push_back(kv.first);
    SetBadBlocks(d, blocks);
  }
}

// Creates the page when it is missing, and a new page is empty, so the caller has to give it its
// size. blk must be below dev_blocks because it indexes held.
Page& SchemeBench::StorePage(int dut, uint32_t blk, uint32_t page) {
  m_dev[dut].held[blk] = 1;
  return m_dev[dut].pages[Key(blk, page)];
}

// A null result means the page is erased or the block lies beyond the device. The held flag spares
// blocks that were never written the search in the page store.
const Page* SchemeBench::DevicePage(int dut, uint32_t blk, uint32_t page) const {
  if (blk >= m_geo.dev_blocks || !m_dev[dut].held[blk]) return nullptr;
  auto it = m_dev[dut].pages.find(Key(blk, page));
  return it == m_dev[dut].pages.end() ? nullptr : &it->second;
}

// Replaces the whole page: short data is followed by 0xFF and long data is cut. The page is not
// flagged as programmed, so programming over a planted mark does not count as a second write.
void SchemeBench::SetDevicePage(int dut, uint32_t blk, uint32_t page, const Page& data) {
  Page& pg = StorePage(dut, blk, page);
  pg.assign(m_geo.page_bytes(), 0xFF);
  std::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), pg.size()), pg.begin());
}

bool SchemeBench::Programmed(int dut, uint32_t blk, uint32_t page) const {
  const uint64_t k = Key(blk, page);
  return blk < m_geo.dev_blocks && page < m_geo.pages_per_blk && m_programmed[dut][k] != 0;
}

// Works from the programmed flags, whose index is block * pages + page: with 64 pages per block,
// index 130 belongs to block 2. Blocks that received nothing but erased pages are therefore
// included, while planted marks and zero fill are not.
std::set<uint32_t> SchemeBench::WrittenBlocks(int dut) const {
  std::set<uint32_t> out;
  for (size_t k = 0; k < m_programmed[dut].size(); ++k)
    if (m_programmed[dut][k]) out.insert(uint32_t(k / m_geo.pages_per_blk));
  return out;
}

void SchemeBench::EraseAll() {
  for (int d = 0; d < 4; ++d) {
    m_dev[d].pages.clear();
    std::fill(m_dev[d].held.begin(), m_dev[d].held.end(), 0);
    std::fill(m_programmed[d].begin(), m_programmed[d].end(), 0);
    m_placed[d].clear();
    // SetBadBlocks clears m_bad[d] itself, so the list is copied out first. The marks are then
    // planted again, as the device's bad blocks have to survive an erase.
    const std::vector<uint32_t> bad(m_bad[d].begin(), m_bad[d].end());
    m_bad[d].clear();
    SetBadBlocks(d, bad);
  }
}

// A missing page reads as erased in the device's own width: 0xFFFF for 16 bits, but 0x00FF for 8
// bits, where the high byte stays 0.
uint16_t SchemeBench::PageUnit(const Page* pg, uint32_t k) const {
  if (m_geo.width_bits == 16) {
    if (pg == nullptr) return 0xFFFF;
    // 16-bit device words are stored high byte first.
    return uint16_t(((*pg)[2 * k] << 8) | (*pg)[2 * k + 1]);
  }
  return pg == nullptr ? 0xFF : (*pg)[k];
}

// ------------------------------------------------------------ power-up

void SchemeBench::ScanPageCheck(PowerUpResult& r, uint8_t active) {
  // The algorithm's three buffers: one 16-bit unit per device word of the
  // page in the controller's order (BBUnitGet/BBUnitSet), set once for the
  // whole scan (expected erased, mask 0, result 0) and then left to the
  // scheme.  A unit compares as the FPGA compares it: all 16 bits of what
  // the socket returns (an 8-bit device's byte with a 0 high byte) against
  // the expected unit, where the mask has 0 bits.
  const uint32_t words = m_geo.page_words + m_geo.spare_words;
  std::vector<uint16_t> expected(words), mask(words), result(words);
  std::memset(expected.data(), 0xFF, 2 * size_t(words));
  std::memset(mask.data(), 0, 2 * size_t(words));
  std::memset(result.data(), 0, 2 * size_t(words));
  for (uint32_t b = 0; b < m_geo.dev_blocks; ++b) {
    // The number of pages is asked per block and capped at the block's size, so a scheme answering
    // with a larger number cannot lead the scan out of the block.
    for (uint32_t j = 0; j < m_geo.pages_per_blk && int(j) < m_scheme->BB_MarkGetNumPages(int(b)); ++j) {
      int page = 0;
      m_scheme->BB_MarkQueryPage(int(j), int(b), page, expected.data(), mask.data());
      if (page < 0 || uint32_t(page) >= m_geo.pages_per_blk) {
        ADD_FAILURE() << "BB_MarkQueryPage names page " << page << " of block " << b;
        return;
      }
      const Page* pgs[4];
      for (int d = 0; d < 4; ++d) pgs[d] = DevicePage(d, b, uint32_t(page));
      for (uint32_t k = 0; k < words; ++k) {
        // An 8-bit device returns 0x00FF for an erased byte. Against an expected unit of 0xFFFF
        // with mask 0 it differs in the high byte, so a scheme has to set the mask or the expected
        // value for the units it cares about. If DUTs 1 and 3 differ, the result unit is 0x0A.
        const uint16_t want = BadBlockMgr::BBUnitGet(expected.data(), k);
        const uint16_t care = uint16_t(~BadBlockMgr::BBUnitGet(mask.data(), k));
        uint16_t m = 0;
        for (int d = 0; d < 4; ++d) {
          if (!(active & (1u << d))) continue;
          if ((PageUnit(pgs[d], k) ^ want) & care) m = uint16_t(m | (1u << d));
        }
        BadBlockMgr::BBUnitSet(result.data(), k, m);
      }
      ++r.scan_pages;
      const int a = m_scheme->BB_MarkAnalyzePageResult(int(j), int(b), result.data());
      // Bits 8 to 11 of the answer stand for DUTs 0 to 3. One active DUT among them ends the whole
      // scan for all sockets: 0x0200 stops it when DUT 1 is active.
      if ((a >> 8) & active) return;
    }
  }
}

void SchemeBench::ScanTable(PowerUpResult& r, uint8_t) {
  const uint32_t words = m_geo.page_words + m_geo.spare_words;
  std::vector<uint16_t> buf[4];
  uint16_t* ptrs[4];
  for (int d = 0; d < 4; ++d) {
    buf[d].assign(words, 0xFFFF);
    ptrs[d] = buf[d].data();
  }
  // As the algorithm: the answer of BB_TableQueryPage is not asked, the page
  // it names (block 0 page 0 when it names none) is read.
  const uint64_t all_pages = uint64_t(m_geo.pages_per_blk) * m_geo.dev_blocks;
  // The page count is asked again on each round, so it may grow as the scheme analyses what it has
  // read. The number of pages on the device bounds the loop.
  for (int idx = 0; uint64_t(idx) < all_pages && idx < m_scheme->BB_TableGetNumPages(); ++idx) {
    int blk = 0, page = 0;
    m_scheme->BB_TableQueryPage(idx, blk, page);
    if (blk < 0 || uint32_t(blk) >= m_geo.dev_blocks || page < 0 || uint32_t(page) >= m_geo.pages_per_blk) {
      ADD_FAILURE() << "BB_TableQueryPage(" << idx << ") names block " << blk << " page " << page;
      break;
    }
    for (int d = 0; d < 4; ++d) {
      const Page* pg = DevicePage(d, uint32_t(blk), uint32_t(page));
      for (uint32_t k = 0; k < words; ++k) BadBlockMgr::BBUnitSet(ptrs[d], k, PageUnit(pg, k));
    }
    ++r.scan_pages;
    if (!m_scheme->BB_TableAnalyzeResult(idx, ptrs)) break;
  }
}

// Takes the devices from insertion to the point where the scheme can translate blocks: scan,
// bad-block map, new marks, then the reports to the scheme. It can be called again for another set
// of devices, and the map and mark lists are rebuilt each time.
PowerUpResult SchemeBench::PowerUp() {
  PowerUpResult r;
  // Arms FirstProgramWork for the next Program call and forgets the blocks pre-programmed on the
  // last devices.
  m_first_program = true;
  m_preprog.clear();
  const uint8_t active = host().active_dut_mask();
  m_scheme->ResetVariantBeforeBBScan();
  m_map.assign(m_geo.dev_blocks, 0);
  m_scheme->BB_InitialHandleBBMark();

  bool have_map = false;
  uint32_t detection = 0;
  host().SFValueGet("bad block detection", &detection);
  if (detection != 0) {
    const int style = m_scheme->BB_QueryStyle();
    if (style == BadBlockMgr::BBMARK_PAGECHECK) ScanPageCheck(r, active);
    if (style == BadBlockMgr::BBMARK_TABLE) ScanTable(r, active);
    if (style == BadBlockMgr::BBMARK_PAGECHECK || style == BadBlockMgr::BBMARK_TABLE) {
      // The scheme may decline to give a map. With detection 1 that fails the active sockets and
      // throws; with another non-zero value the map is built from the planted bad blocks below.
      if (m_scheme->BB_GetBadBlockInfo(m_map.data())) {
        have_map = r.scheme_map = true;
      } else if (detection == 1) {
        host().SocketFailNotify(AlgorithmTypes::DEV_OP_BBSCAN, active, 0, 0);
        host().ExceptionThrow(ERR_CONFIG, __LINE__, "SchemeBench", "Unknown error calling BadBlockMemUpdate");
      }
    }
  }
  // Without a map from the scheme, the planted lists serve as the scan result, limited to active
  // DUTs. This is also the route when detection is 0 or the scheme's style is neither of the two
  // scanned here.
  if (!have_map)
    for (int d = 0; d < 4; ++d)
      if (active & (1u << d))
        for (uint32_t b : m_bad[d])
          if (b < m_geo.dev_blocks) m_map[b] = uint8_t(m_map[b] | (1u << d));

  for (int d = 0; d < 4; ++d) {
    m_mark_counts[d] = 0;
    m_mark_lists[d] = nullptr;
    m_marks[d].clear();
  }
  std::fill(m_mark_page.begin(), m_mark_page.end(), 0xFF);
  m_pages_to_mark = 0;
  r.mark_result =
      m_scheme->GetBlocksToMarkBad(m_mark_counts, m_mark_lists, m_mark_page.data(), &m_pages_to_mark);
  m_mark_result = r.mark_result;
  // With result 2 the lists are not looked at. With any other result their blocks join the map as
  // bad, but FirstProgramWork writes marks on the chips for result 0 alone.
  if (r.mark_result != 2) {
    for (int d = 0; d < 4; ++d) {
      if (m_mark_lists[d] == nullptr) continue;
      for (int i = 0; i < m_mark_counts[d]; ++i) {
        const uint32_t b = m_mark_lists[d][i];
        // The numbers are copied because PowerDown gives the scheme's lists back, and Program may
        // still need them afterwards.
        m_marks[d].push_back(b);
        if (!(active & (1u << d))) continue;
        if (b >= m_geo.dev_blocks) {
          ADD_FAILURE() << "block to mark " << b << " beyond the device on DUT " << d;
          continue;
        }
        m_map[b] = uint8_t(m_map[b] | (1u << d));
      }
    }
  }

  // The scheme hears of new devices before their bad blocks. These are then reported in ascending
  // order, once per block with the mask of the DUTs concerned, and the complete map follows. r.map
  // is copied at the end, so it shows the map as it stands after these calls.
  m_scheme->NewDevicesNotify();
  for (uint32_t b = 0; b < m_geo.dev_blocks; ++b) {
    if (m_map[b] == 0) continue;
    if (m_scheme->ReportBadBlock(m_map[b], b) != 0)
      host().ExceptionThrow(ERR_CONFIG, __LINE__, "SchemeBench", "Unknown error calling ReportBadBlock");
  }
  m_scheme->ReportBackBadBlock(m_map.data());
  m_scheme->PostBadBlockInfo();
  r.stop = m_scheme->BadBlocksReadNotify();
  r.map = m_map;
  return r;
}

// Hands back the lists that GetBlocksToMarkBad filled in, so it belongs after PowerUp and before
// the scheme is destroyed.
void SchemeBench::PowerDown() { m_scheme->CleanUpGetBlocksToMarkBad(m_mark_counts, m_mark_lists); }

// ------------------------------------------------------------ walks

uint32_t SchemeBench::WindowBlocks(uint32_t window_blocks) const {
  // By default an unpadded image is walked in one window. A padded one is cut into windows of at
  // most 64 blocks, because WindowFill has to copy windows with padding: 4096 blocks of 135168
  // bytes would need over 500 MB at once. The result is at least 1, so the walks always advance.
  if (window_blocks != 0) return window_blocks;
  const uint32_t n = std::max<uint32_t>(m_params.img_blocks, 1);
  return m_params.img_blocks > m_real_blocks ? std::min<uint32_t>(n, 64) : n;
}

void SchemeBench::WindowFill(WindowData& w, uint32_t first, uint32_t count) {
  const size_t bb = m_geo.block_bytes();
  // A window of real blocks points straight into the host's image. Any other window is a copy,
  // with erased_from and erased_end enclosing its padding: with 2 real blocks, window 0 to 63 has
  // its padding from block 2 on. The pointers stay valid until w is filled again or destroyed.
  if (first + count <= m_real_blocks) {
    w.base = image().data() + first * bb;
    w.erased_from = w.erased_end = nullptr;
    return;
  }
  w.copy.assign(count * bb, 0xFF);
  const uint32_t real = first < m_real_blocks ? m_real_blocks - first : 0;
  if (real) std::memcpy(w.copy.data(), image().data() + first * bb, real * bb);
  w.base = w.copy.data();
  w.erased_from = w.base + real * bb;
  w.erased_end = w.base + count * bb;
}

ImagePageInfo SchemeBench::Window(uint8_t* base, uint32_t first, uint32_t count) {
  ImagePageInfo info{};
  const uint64_t bb = m_geo.block_bytes();
  const uint64_t off = first * bb;
  info.beg_data_p = base;
  // The end pointer is inclusive: it names the window's last byte. CheckBuffer and the schemes'
  // own address checks depend on that, and count must not be 0.
  info.end_data_p = info.beg_data_p + size_t(count) * bb - 1;
  info.img_offset_lo = uint32_t(off);
  info.img_offset_hi = uint32_t(off >> 32);
  info.start_sector = first;
  info.num_sectors = count;
  info.b15 = 1;
  info.h16 = 1;
  info.h18 = 1;
  info.data_source = 1;
  info.ms_offset_hi = 0xFFFFFFFFu;
  info.ms_offset_lo = 0xFFFFFFFFu;
  return info;
}

void SchemeBench::Translate(uint32_t blk, uint32_t phys[4]) {
  for (int d = 0; d < 4; ++d) phys[d] = blk;
  // Blocks past both of the scheme's counts keep their logical number, because BlockNumTranslate
  // may throw for a block out of range.
  if (blk < m_scheme->NumBlocksProgGet() || blk < m_scheme->NumBlocksReadGet())
    m_scheme->BlockNumTranslate(blk, phys);
}

// In image mode one buffer serves all four DUTs, so bufs[0] alone decides. In the other case each
// DUT has its own pointer: {a, null, c, null} gives 0x5. A null pointer means the page is not
// programmed there.
uint8_t SchemeBench::DutLife(BadBlockMgr::DATA_MODE_E mode, uint8_t* bufs[4]) const {
  if (mode == BadBlockMgr::DM_IMAGE_PAGE) return bufs[0] ? 0xF : 0;
  uint8_t m = 0;
  for (int d = 0; d < 4; ++d)
    if (bufs[d]) m = uint8_t(m | (1u << d));
  return m;
}

void SchemeBench::CheckBuffer(const uint8_t* p, uint32_t bytes, const ImagePageInfo& info, const char* what,
                              uint32_t blk, uint32_t page) const {
  // An image-mode pointer may also name a buffer of the scheme's own (an
  // erased page it keeps); a pointer into the host's image must lie in the
  // window.
  const std::vector<uint8_t>& img = m_prog.host.image;
  const bool inImage = !img.empty() && p + bytes > img.data() && p < img.data() + img.size();
  const bool inWindow = p >= info.beg_data_p && p + bytes - 1 <= info.end_data_p;
  // Fails when the buffer touches the host's image outside the window, or starts in the window and
  // runs past its end. A buffer that lies clear of both is the scheme's own and passes.
  if (!inWindow && (inImage || Inside(p, info.beg_data_p, info.end_data_p + 1)))
    ADD_FAILURE() << what << " buffer of block " << blk << " page " << page
                  << " lies outside the image window";
}

void SchemeBench::ProgramPage(int dut, uint32_t log, uint32_t phys, uint32_t page, const uint8_t* data,
                              uint32_t bytes) {
  if (phys >= m_geo.dev_blocks) {
    ADD_FAILURE() << "logical block " << log << " page " << page << " sent to physical block " << phys
                  << " of DUT " << dut << ", beyond the device's " << m_geo.dev_blocks;
    return;
  }
  const uint64_t key = Key(phys, page);
  if (m_programmed[dut][key]) {
    ADD_FAILURE() << "page " << page << " of physical block " << phys << " on DUT " << dut
                  << " programmed twice (logical block " << log << ")";
    return;
  }
  // Set before the return for erased data, so such a page counts as programmed too and a second
  // write to it is still reported.
  MarkProgrammed(dut, key);
  // Erased image pages change nothing on the chip: the store stays sparse.
  if (Erased(data)) return;
  Page& pg = StorePage(dut, phys, page);
  // A page new to the store starts erased, so the AND below yields the data itself. On a page that
  // already holds a mark, the mark's 0x00 stays whatever is programmed over it.
  if (pg.empty()) pg.assign(m_geo.page_bytes(), 0xFF);
  // Programming only clears bits.
  for (uint32_t i = 0; i < bytes && i < pg.size(); ++i) pg[i] = uint8_t(pg[i] & data[i]);
}

// Runs once after each PowerUp, before the first window is programmed. Marks come first, then the
// zero fill, which overwrites whole pages, then the pre-program blocks.
void SchemeBench::FirstProgramWork(ProgramStats& st) {
  const uint8_t active = host().active_dut_mask();
  // New bad-block marks the scheme asked for.
  if (m_mark_result == 0) {
    for (int d = 0; d < 4; ++d) {
      if (!(active & (1u << d))) continue;
      for (uint32_t b : m_marks[d]) {
        // Blocks planted as bad already carry their mark on the chip, so they are not programmed
        // again.
        if (b >= m_geo.dev_blocks || m_bad[d].count(b)) continue;
        for (int p = 0; p < m_pages_to_mark && uint32_t(p) < m_geo.pages_per_blk; ++p)
          ProgramPage(d, b, b, uint32_t(p), m_mark_page.data(), m_geo.page_bytes());
      }
    }
  }
  // Zero fill of bad blocks.
  uint32_t fill = 0;
  host().SFValueGet("Fill bad block with zero", &fill);
  // The scheme can demand the fill even when the feature is off.
  if (m_scheme->FillBadBlocksWithZeros()) fill = 1;
  if (fill == 1) {
    for (uint32_t b = 0; b < m_geo.dev_blocks; ++b)
      for (int d = 0; d < 4; ++d)
        if (m_map[b] & (1u << d))
          for (uint32_t p = 0; p < 2 && p < m_geo.pages_per_blk; ++p) {
            // Written straight to the store and not through ProgramPage: the page is replaced, not
            // ANDed, and gets no programmed flag.
            StorePage(d, b, p).assign(m_geo.page_bytes(), 0);
          }
  }
  // Pre-program blocks: one-block records of their own image data.
  const uint32_t bb = m_geo.block_bytes();
  for (uint32_t i = 0; i < m_scheme->GetNumBlocksPreProg(); ++i) {
    uint32_t phys[4] = {0, 0, 0, 0};
    const uint32_t L = m_scheme->GetPreProgBlock(i, phys);
    std::vector<uint8_t> buf(bb, 0xFF);
    // A block inside the image is taken if it is enabled, then disabled so that the window walk
    // does not program it again. A block beyond the image starts from an erased buffer, which the
    // scheme can fill or replace in PageDataGet.
    if (L < m_params.img_blocks) {
      if (!host().BlockEnableGet(1, L)) continue;
      for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p)
        std::memcpy(buf.data() + size_t(p) * m_geo.page_bytes(), JobImagePage(L, p), m_geo.page_bytes());
      host().BlockEnableSet(1, L, false);
    }
    m_preprog.insert(L);
    ImagePageInfo info = Window(buf.data(), L, 1);
    m_scheme->QueryExpOnChipECCState(int(L));
    // Passing false leaves out the window check and the m_placed entry, so ExpectPlacement does
    // not find pre-programmed blocks.
    ProgramBlock(L, phys, info, st, false);
    ++st.preprog_blocks;
  }
}

void SchemeBench::ProgramBlock(uint32_t b, const uint32_t phys[4], ImagePageInfo& info, ProgramStats& st,
                               bool in_window) {
  const uint8_t active = host().active_dut_mask();
  uint8_t placed = 0;
  ++st.blocks;
  for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p) {
    uint32_t bytes = m_scheme->NumWordsProgPerPageGet(b, p) * m_geo.word_bytes();
    if (bytes > m_geo.page_bytes()) {
      ADD_FAILURE() << "NumWordsProgPerPageGet(" << b << ", " << p << ") is longer than a page";
      bytes = m_geo.page_bytes();
    }
    // Mode and pointers are reset for each page. A scheme that sets no buffer thus skips the page,
    // and no pointer from the page before is used again.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
    uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
    m_scheme->PageDataGet(b, p, mode, bufs, info);
    const uint8_t life = uint8_t(DutLife(mode, bufs) & active);
    if (life == 0) {
      ++st.skipped_pages;
      continue;
    }
    for (int d = 0; d < 4; ++d) {
      if (!(life & (1u << d))) continue;
      const uint8_t* data = mode == BadBlockMgr::DM_IMAGE_PAGE ? bufs[0] : bufs[d];
      if (mode == BadBlockMgr::DM_IMAGE_PAGE && in_window && bytes > 0)
        CheckBuffer(data, bytes, info, "PageDataGet", b, p);
      ProgramPage(d, b, phys[d], p, data, bytes);
      placed = uint8_t(placed | (1u << d));
      ++st.pages;
    }
  }
  if (in_window)
    for (int d = 0; d < 4; ++d)
      if (placed & (1u << d)) m_placed[d][b] = phys[d];
}

ProgramStats SchemeBench::Program(uint32_t window_blocks) {
  ProgramStats st;
  if (m_first_program) {
    m_first_program = false;
    FirstProgramWork(st);
  }
  // The walk ends with the image, even when the scheme counts more blocks. Blocks the scheme adds
  // behind the image, such as its tables, are reached only if the image was padded that far.
  const uint32_t n = m_params.img_blocks;
  const uint32_t wb = WindowBlocks(window_blocks);
  WindowData w;
  for (uint32_t s = 0; s < n; s += wb) {
    const uint32_t cnt = std::min(wb, n - s);
    WindowFill(w, s, cnt);
    m_erased_from = w.erased_from;
    m_erased_end = w.erased_end;
    ImagePageInfo info = Window(w.base, s, cnt);
    const uint32_t end = std::min(s + cnt, m_scheme->NumBlocksProgGet());
    for (uint32_t b = s; b < end; ++b) {
      // m_preprog also covers pre-programmed blocks that were beyond the image and so were not
      // disabled in the host.
      if (!host().BlockEnableGet(1, b) || m_preprog.count(b)) continue;
      uint32_t phys[4];
      Translate(b, phys);
      m_scheme->QueryExpOnChipECCState(int(b));
      ProgramBlock(b, phys, info, st, true);
    }
  }
  // The padding pointers refer to w.copy, which is gone after the return.
  m_erased_from = m_erased_end = nullptr;
  return st;
}

// Asks the scheme for the same buffers as Program and compares them with the store. Differences
// are returned and not raised as test failures, so a test can also expect them.
std::vector<VerifyFault> SchemeBench::Verify(uint32_t window_blocks) {
  std::vector<VerifyFault> faults;
  const uint8_t active = host().active_dut_mask();
  const uint32_t n = m_params.img_blocks;
  const uint32_t wb = WindowBlocks(window_blocks);
  WindowData w;
  for (uint32_t s = 0; s < n; s += wb) {
    const uint32_t cnt = std::min(wb, n - s);
    WindowFill(w, s, cnt);
    ImagePageInfo info = Window(w.base, s, cnt);
    const uint32_t limit =
        host().current_op == 13 ? m_scheme->NumBlocksReadGet() : m_scheme->NumBlocksProgGet();
    const uint32_t end = std::min(s + cnt, limit);
    for (uint32_t b = s; b < end; ++b) {
      if (!host().BlockEnableGet(1, b)) continue;
      uint32_t phys[4];
      Translate(b, phys);
      // When the scheme answers non-zero, the spare words at the page's end are not compared: 2112
      // words with 64 spare leave 2048. A page no longer than the spare area compares nothing.
      const uint32_t excluded = m_scheme->QueryExpOnChipECCState(int(b)) ? m_geo.spare_words : 0;
      for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p) {
        const uint32_t words = m_scheme->NumWordsProgPerPageGet(b, p);
        const uint32_t bytes =
            std::min((words > excluded ? words - excluded : 0) * m_geo.word_bytes(), m_geo.page_bytes());
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DM_IMAGE_PAGE;
        uint8_t* bufs[4] = {nullptr, nullptr, nullptr, nullptr};
        m_scheme->PageDataGet(b, p, mode, bufs, info);
        const uint8_t life = uint8_t(DutLife(mode, bufs) & active);
        for (int d = 0; d < 4; ++d) {
          if (!(life & (1u << d))) continue;
          const uint8_t* want = mode == BadBlockMgr::DM_IMAGE_PAGE ? bufs[0] : bufs[d];
          // A block translated beyond the device compares as blank, so it shows up as a fault
          // wherever data was wanted.
          const Page* have = phys[d] < m_geo.dev_blocks ? DevicePage(d, phys[d], p) : nullptr;
          // An erased page against an erased image page: nothing to compare.
          if (have == nullptr && Inside(want, w.erased_from, w.erased_end)) continue;
          for (uint32_t i = 0; i < bytes; ++i) {
            const uint8_t h = have ? (*have)[i] : 0xFF;
            if (h != want[i]) {
              // One fault per page and DUT is recorded, at the first differing byte.
              faults.push_back(VerifyFault{d, b, phys[d], p, i});
              break;
            }
          }
        }
      }
    }
  }
  return faults;
}

// Returns the bytes of the real image's blocks as read from one DUT. Whatever the scheme gives no
// buffer for stays 0xFF, and padding is read but not returned.
std::vector<uint8_t> SchemeBench::Read(int dut, uint32_t window_blocks) {
  std::vector<uint8_t> out(image().size(), 0xFF);
  const uint32_t n = m_params.img_blocks;
  const uint32_t wb = WindowBlocks(window_blocks);
  const size_t bb = m_geo.block_bytes();
  std::vector<uint8_t> scratch;
  for (uint32_t s = 0; s < n; s += wb) {
    const uint32_t cnt = std::min(wb, n - s);
    uint8_t* base;
    // A window of real blocks is read directly into the result. One that reaches into the padding
    // goes through scratch, as out has no room for the padded blocks.
    if (s + cnt <= m_real_blocks) {
      base = out.data() + s * bb;
    } else {
      scratch.assign(cnt * bb, 0xFF);
      base = scratch.data();
    }
    ImagePageInfo info = Window(base, s, cnt);
    const uint32_t end = std::min(s + cnt, m_scheme->NumBlocksReadGet());
    // Blocks disabled in the host are read as well, unlike in Program and Verify.
    for (uint32_t b = s; b < end; ++b) {
      uint32_t phys[4];
      Translate(b, phys);
      for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p) {
        const uint32_t bytes = m_scheme->NumWordsReadPerPageGet(b, p) * m_geo.word_bytes();
        uint8_t* buf = nullptr;
        m_scheme->PageDataGetRead(b, p, buf, info);
        if (buf == nullptr || bytes == 0) continue;
        CheckBuffer(buf, bytes, info, "PageDataGetRead", b, p);
        if (phys[dut] >= m_geo.dev_blocks) {
          ADD_FAILURE() << "Read of logical block " << b << " from physical block " << phys[dut]
                        << " beyond the device";
          continue;
        }
        const Page* pg = DevicePage(dut, phys[dut], p);
        const uint32_t n = std::min(bytes, m_geo.page_bytes());
        if (pg != nullptr)
          std::memcpy(buf, pg->data(), n);
        else
          std::memset(buf, 0xFF, n);
      }
    }
    // A window across the real image's end: its real part goes out.
    if (base == scratch.data() && s < m_real_blocks)
      std::memcpy(out.data() + s * bb, scratch.data(), (m_real_blocks - s) * bb);
  }
  // The scheme was last shown windows over out and scratch, not over the host's image. The same
  // notification as in Build tells it to treat the image data as new.
  m_scheme->NewImageDataNotify();
  return out;
}

// ------------------------------------------------------------ layout

std::vector<int> SchemeBench::Duts(int dut) const {
  // A DUT named by number is returned even if it is inactive, while kEveryDut stands for the
  // active ones.
  if (dut != kEveryDut) return {dut};
  std::vector<int> out;
  const uint8_t active = m_prog.host.active_dut_mask();
  for (int d = 0; d < 4; ++d)
    if (active & (1u << d)) out.push_back(d);
  return out;
}

// Looks at the blocks recorded by the window walk. A logical block counts as placed once at least
// one of its pages was sent to the DUT.
void SchemeBench::ExpectPlacement(int dut, const std::map<uint32_t, uint32_t>& log_to_phys) const {
  for (auto& kv : log_to_phys) {
    auto it = m_placed[dut].find(kv.first);
    if (it == m_placed[dut].end()) {
      ADD_FAILURE() << "logical block " << kv.first << " was not programmed on DUT " << dut;
      continue;
    }
    EXPECT_EQ(it->second, kv.second) << "physical block of logical block " << kv.first << " on DUT " << dut;
  }
}

void SchemeBench::ExpectSkipPlacement() const {
  const uint8_t active = m_prog.host.active_dut_mask();
  for (int d = 0; d < 4; ++d) {
    if (!(active & (1u << d))) continue;
    uint32_t phys = 0, log = 0;
    for (auto& kv : m_placed[d]) {
      // One pass serves all entries because the logical blocks come in ascending order: good
      // blocks advance both counters, bad ones the physical one alone. With physical block 1 bad,
      // logical 1 first moves to physical 1, then past it, and is expected at 2.
      while (log < kv.first || (phys < m_geo.dev_blocks && (m_map[phys] & (1u << d)))) {
        if (!(m_map[phys] & (1u << d))) ++log;
        ++phys;
      }
      EXPECT_EQ(kv.second, phys) << "logical block " << kv.first << " on DUT " << d;
    }
  }
}

void SchemeBench::ExpectBlocksAt(const std::vector<BlockAt>& rows, Area area) const {
  const uint32_t len = area == Area::kMain ? m_geo.main_bytes() : m_geo.page_bytes();
  for (const BlockAt& r : rows)
    for (int d : Duts(r.dut))
      for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p) {
        const Page* pg = DevicePage(d, r.phys_block, p);
        const uint8_t* want = JobImagePage(r.image_block, p);
        bool same = true;
        uint32_t i = 0;
        // i is advanced once more after the byte that differs, hence i - 1 in the message. A blank
        // page counts as 0xFF and so matches an erased image page.
        for (; i < len && same; ++i) same = (pg ? (*pg)[i] : 0xFF) == want[i];
        if (!same) {
          ADD_FAILURE() << "image block " << r.image_block << " is not at physical block " << r.phys_block
                        << " of DUT " << d << ": page " << p << " byte " << i - 1 << " differs";
          break;
        }
      }
}

void SchemeBench::ExpectPagesHold(const std::vector<PageHolds>& rows) const {
  for (const PageHolds& r : rows)
    for (int d : Duts(r.dut)) ExpectPageBytes(d, r.phys_block, r.page, r.offset, r.bytes);
}

void SchemeBench::ExpectBlocksBlank(const std::vector<BlockBlank>& rows) const {
  for (const BlockBlank& r : rows)
    for (int d : Duts(r.dut))
      for (uint32_t p = 0; p < m_geo.pages_per_blk; ++p)
        if (Programmed(d, r.phys_block, p)) {
          ADD_FAILURE() << "physical block " << r.phys_block << " of DUT " << d << " was programmed (page "
                        << p << ")";
          break;
        }
}

void SchemeBench::ExpectPageIsImage(int dut, uint32_t phys, uint32_t page, uint32_t log, uint32_t log_page,
                                    uint32_t n) const {
  const Page* pg = DevicePage(dut, phys, page);
  // A blank page fails even if the image page is erased too, which ExpectBlocksAt would accept.
  // With n = 0 the whole page is compared, spare area included.
  if (pg == nullptr) {
    ADD_FAILURE() << "DUT " << dut << " block " << phys << " page " << page << " is blank";
    return;
  }
  const uint32_t len = n == 0 ? m_geo.page_bytes() : n;
  const uint8_t* want = JobImagePage(log, log_page);
  for (uint32_t i = 0; i < len; ++i)
    if ((*pg)[i] != want[i]) {
      ADD_FAILURE() << "DUT " << dut << " block " << phys << " page " << page << " byte " << i
                    << " differs from image block " << log << " page " << log_page;
      return;
    }
}

void SchemeBench::ExpectPageBytes(int dut, uint32_t phys, uint32_t page, uint32_t offset,
                                  const std::vector<uint8_t>& bytes) const {
  const Page* pg = DevicePage(dut, phys, page);
  // Bytes of a blank page, or past the end of a page, read as 0xFF, so expecting 0xFF there
  // passes.
  std::vector<uint8_t> have(bytes.size(), 0xFF);
  for (size_t i = 0; i < bytes.size() && pg && offset + i < pg->size(); ++i) have[i] = (*pg)[offset + i];
  EXPECT_EQ(have, bytes) << "DUT " << dut << " block " << phys << " page " << page << " at " << offset;
}

void SchemeBench::ExpectPageBlank(int dut, uint32_t phys, uint32_t page) const {
  EXPECT_FALSE(Programmed(dut, phys, page))
      << "DUT " << dut << " block " << phys << " page " << page << " was programmed";
}

std::string SchemeBench::EventLog() const {
  std::string s;
  for (auto& l : m_prog.host.event_log) s += l + "\n";
  return s;
}

}  // namespace bbmtest
