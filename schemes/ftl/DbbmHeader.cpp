#include "schemes/ftl/DbbmHeader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "bbm/ByteOrder.h"
#include "bbm/codec/EccToolkit.h"
#include "platform/ose.h"

namespace dbbm {

namespace {

using byteorder::PutLe16;
using byteorder::PutLe32;

constexpr uint32_t kHeaderTag = 0x10000000u;  // remap entry of a header location: block + this
constexpr uint32_t kBlockBits = 0x0FFFFFFFu;

}  // namespace

HeaderCore::HeaderCore(const HeaderRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_HeaderBytes(0),
      m_pHeader{nullptr, nullptr, nullptr, nullptr},
      m_pPageBuf{nullptr, nullptr, nullptr, nullptr},
      m_ReservedAreaBlocks(0),
      m_SerialNumber(0),
      m_HeaderPhyBlock{dev_blocks - 2, dev_blocks - 2, dev_blocks - 2, dev_blocks - 2},
      m_HeaderPhyBlockNext{dev_blocks - 1, dev_blocks - 1, dev_blocks - 1, dev_blocks - 1},
      m_rules(rules) {}

HeaderCore::~HeaderCore() {
  for (int s = 0; s < 4; ++s) {
    delete[] m_pHeader[s];
    delete[] m_pPageBuf[s];
    m_pHeader[s] = m_pPageBuf[s] = nullptr;
  }
}

void HeaderCore::Initialize() {
  const uint32_t N = m_dev_blocks;
  uint32_t r0 = uint32_t(uint64_t(N) * m_rules.format.reserve_per_1024 / 1024);
  uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("BB: max allowed", &v) && v < N) r0 = v;
  m_blk_bad_max = r0;
  m_ReservedAreaBlocks = r0 + 2;
  ose::dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", unsigned(m_blk_bad_max),
                 unsigned(m_ReservedAreaBlocks));
  m_flashapi_p->SFValueGet("Serial Number", &m_SerialNumber);
  ReadOwnFeatures();
  ose::dbgprintf("Serial Number = 0x%X\n", unsigned(m_SerialNumber));
  BadBlockMgr::Initialize();

  m_HeaderBytes = 48 + 4 * m_ReservedAreaBlocks;
  for (int s = 0; s < 4; ++s) {
    if (m_pHeader[s] == nullptr) m_pHeader[s] = new (std::nothrow) uint8_t[m_HeaderBytes + m_page_sz_bytes];
    if (m_pPageBuf[s] == nullptr) m_pPageBuf[s] = new (std::nothrow) uint8_t[m_page_sz_bytes];
    if (m_pHeader[s] == nullptr || m_pPageBuf[s] == nullptr) Fail(553, LM_HERE, "NO enough memory gotten\n");
    std::memset(m_pHeader[s], 0xFF, m_HeaderBytes + m_page_sz_bytes);
    std::memset(m_pPageBuf[s], 0xFF, m_page_sz_bytes);
  }

  const uint32_t H = HeaderBlock();
  ImageMustReach(H, "The header block", LM_HERE);
  if (m_img_blocks < N)
    EvtLogPostf(
        "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, Please "
        "note "
        "the block#%dth within your data file have to be empty, otherwise this BBM CANNOT work properly!\n",
        int(m_img_blocks), int(N), int(H));
  EvtLogPostf(
      "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
      "area!\n",
      int(N - r0), int(N - 1));
  for (uint32_t b = N; b-- > N - r0;)
    if (b < m_img_blocks && b != H) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableSet(1, H, true);
  m_flashapi_p->BlockEnableCommit();
  EvtLogPostf("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

bool HeaderCore::Listed(int s, uint32_t b) const {
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j)
    if (m_bad_blk_list[s][j].block == b) return true;
  return false;
}

int HeaderCore::FailSocket(int s, const char* fmt) {
  char line[96];
  std::snprintf(line, sizeof line, fmt, s);
  m_flashapi_p->EvtLogPost(line);
  return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1) ? 1 : 2;
}

int HeaderCore::PlaceSocket(int s) {
  const int64_t N = m_dev_blocks, floor = int64_t(m_dev_blocks) - int64_t(m_blk_bad_max);
  // Until a replacement is found every listed block stands for itself.
  BadBlkTable* list = m_bad_blk_list[s];
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) list[j].second = list[j].block;
  // The highest block at or below `from` that the socket does not list (-1: none).
  auto highest = [&](int64_t from) {
    while (from >= 0 && Listed(s, uint32_t(from))) --from;
    return from;
  };
  // The highest good block, then the highest good block below it; the upper
  // one fails the socket when it had to come down to N - R0 or below, the
  // lower one when it had to come down below N - R0, each with its line
  // whichever of them takes the header.
  const int64_t upper = highest(N - 1);
  const bool upperLow = upper != N - 1 && upper <= floor;
  if (upperLow) return FailSocket(s, kUpperMissing);
  const int64_t lower = highest(upper - 1);
  if (lower != upper - 1 && lower < floor) return FailSocket(s, kLowerMissing);
  const bool onHighest = m_rules.format.header_on == HeaderOn::kHighest;
  m_HeaderPhyBlock[s] = uint32_t(onHighest ? upper : lower);
  m_HeaderPhyBlockNext[s] = uint32_t(onHighest ? lower : upper);

  // Replacements in list order: a bad reserve block replaces itself; every
  // other bad block takes the next good reserve block counting down, down to
  // N - R0, the reserved area's lowest block (a data block below it is never
  // handed out).
  int64_t cand = N - 1;
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) {
    if (int64_t(list[j].block) > floor) continue;
    while (cand >= floor &&
           (cand == m_HeaderPhyBlock[s] || cand == m_HeaderPhyBlockNext[s] || Listed(s, uint32_t(cand))))
      --cand;
    if (cand < floor) {
      for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) list[i].second = list[i].block;
      return FailSocket(s, kNoReplacement);
    }
    list[j].second = uint32_t(cand--);
  }
  return 0;
}

bool HeaderCore::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int s = 0; s < 4; ++s)
    if (PlaceSocket(s) == 2) return true;  // the host stops: later sockets keep their last headers
  return BMPBufferGenerate();
}

bool HeaderCore::BMPBufferGenerate() {
  for (int s = 0; s < 4; ++s) {
    if (m_pHeader[s] == nullptr) Fail(553, LM_HERE, "NO enough memory gotten\n");
    BuildHeader(s);
  }
  return false;
}

void HeaderCore::BuildHeader(int s) {
  uint8_t* h = m_pHeader[s];
  const uint32_t N = m_dev_blocks, RA = m_ReservedAreaBlocks, L = m_HeaderBytes;
  std::memset(h, 0xFF, L);
  std::memcpy(h, "dBBM5.00", 8);
  PutLe32(h + 8, m_SerialNumber);
  PutLe32(h + 12, 12);
  PutLe16(h + 16, m_pages_per_blk);
  uint8_t shift = 1;
  while (shift < 31 && (1u << shift) < m_mainarea_sz_bytes) ++shift;
  h[18] = shift;
  h[19] = 0;
  PutLe16(h + 20, RA);
  PutLe16(h + 22, 0);
  PutLe32(h + 24, N - RA);
  PutLe32(h + 28, RA);
  PutLe32(h + 32, 1);
  PutLe32(h + 36, m_HeaderPhyBlockNext[s] & 0x00FFFFFFu);  // byte 39 stays 0
  PutLe32(h + 40, 0);
  PutLe32(h + 44, 0);
  // Remap entry i (1 .. RA) at 44 + 4i describes block N - i.
  auto entry = [&](uint32_t blk, uint32_t value) {
    const uint32_t i = N - blk;
    if (blk < N && i >= 1 && i <= RA) PutLe32(h + 44 + 4 * i, value);
  };
  const BadBlkTable* list = m_bad_blk_list[s];
  for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j) entry(list[j].second, list[j].block & kBlockBits);
  entry(m_HeaderPhyBlock[s], m_HeaderPhyBlock[s] + kHeaderTag);
  entry(m_HeaderPhyBlockNext[s], m_HeaderPhyBlockNext[s] + kHeaderTag);
  static const ecc::Crc crc(ecc::crc::kCrc32);
  PutLe32(h + 44, crc.compute(h, L));
  if (m_dev_word_size == 2) BBMgr_SwapEndian(h, L, nullptr, 0);
}

bool HeaderCore::IsHeaderPage(uint32_t blk, uint32_t page) const {
  return blk == HeaderBlock() && page <= m_HeaderBytes / m_mainarea_sz_bytes;
}

void HeaderCore::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                             ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  if (!IsHeaderPage(blk, page)) return;
  const uint8_t* image = bufs[0];
  const uint32_t main = m_mainarea_sz_bytes;
  for (int s = 0; s < 4; ++s) {
    std::memcpy(m_pPageBuf[s], image, m_page_sz_bytes);
    std::memcpy(m_pPageBuf[s], m_pHeader[s] + page * main, main);
    bufs[s] = m_pPageBuf[s];
  }
  mode = DM_SOCKET_BUFFERS;
}

void HeaderCore::BlockNumTranslate(uint32_t blk, uint32_t phys[4]) {
  if (blk == HeaderBlock()) {
    for (int s = 0; s < 4; ++s) phys[s] = m_HeaderPhyBlock[s];
    ose::dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n", int(phys[0]),
                   int(phys[1]), int(phys[2]), int(phys[3]));
    return;
  }
  for (int s = 0; s < 4; ++s) {
    phys[s] = blk;
    for (uint32_t j = 0; j < m_bad_blk_listed[s]; ++j)
      if (m_bad_blk_list[s][j].block == blk) {
        phys[s] = m_bad_blk_list[s][j].second;
        break;
      }
  }
}

}  // namespace dbbm
