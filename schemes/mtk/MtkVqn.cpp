/*
 * Maps the logical blocks of an image to physical blocks for four sockets, each with its own bad
 * blocks, and builds the pages that record those positions on the device. Initialize reads the
 * features, lays out partitions and file system regions, and switches blocks on or off for
 * programming. BadBlocksReadNotify then fills the block maps by one of two schemes, chosen by
 * Fdm5(). After that BlockNumTranslate looks blocks up, and PageDataGet takes the image page from
 * the base class and replaces the pages whose contents depend on the socket. The maps must be
 * complete before pages are built, because the page builders read them.
 */
#include "schemes/mtk/MtkVqn.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/codec/HammingCodes.h"
#include "platform/ose.h"

namespace mtk {

namespace {
// Stands for a feature that was not given and for an unset partition start. It lies above any real
// block number, so comparisons with device positions do not match it by accident.
constexpr uint32_t kNotUsed = 0xFFFFFFFFu;
// Operation code under which BlockNumTranslate lets an unmapped block pass instead of refusing it.
constexpr int kOpRead = 13;
constexpr uint32_t kMaxPartitions = 16;
constexpr uint32_t kExHeaderBytes = 128;
// The boot page is patched in 8 slices of 64 bytes. Six 16-bit entries from byte 50 end at byte
// 62, so they stay inside their slice, and the four bytes at 24 take the folded ex-header.
constexpr uint32_t kBootSlices = 8, kBootSliceBytes = 64, kBootEntryAt = 50, kBootExAt = 24;
constexpr uint32_t kFreeBeforePart3 = 5;  // good blocks left free before partition 3 (mode 1)
constexpr uint32_t kGroupValues = 8;      // per-group values in a mapping table's last 16 bytes
// Partition attribute bits. The first gives a partition a block table in its start block and a tag
// in the list page; kAttrFs ends the code partitions in mode 1; kAttrTablePage1 moves the block
// table from page 0 to page 1 in mode 1.
constexpr uint32_t kAttrMFlash = 1u << 0, kAttrResb = 1u << 1, kAttrFs = 1u << 2, kAttrFirst = 1u << 3,
                   kAttrUImage = 1u << 4, kAttrTablePage1 = 1u << 5;
}  // namespace

// The pointers start out null because the allocation steps test for null before they allocate, and
// the destructor tests the host-allocated ones before it frees them. The file system start
// defaults to the device end, which means that no file system follows the code.
VqnCore::VqnCore(const VqnRules& rules, BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwPartitionStartBlock{},
      m_dwPartitionSize{},
      m_dwPartitionAttribute{},
      m_dwPartitionMaxblocks{},
      m_ecc_version(0),
      m_fmd_version(0),
      m_Feature(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_map_table_offset(0),
      m_dwBlockMap{},
      m_dwTableIndex{},
      m_page_buf{},
      m_pattern_data(nullptr),
      m_ex_header_buf{},
      m_FS_Start_L(dev_blocks),
      m_FS_Start_P(0),
      m_FS_Phys_Blks(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_header_blocks(0),
      m_BadBlksInRegion{},
      m_bFS(false),
      m_ex_header0(0),
      m_ex_header1(0),
      m_ex_addr(0),
      m_FSRemapRec{},
      m_logical_remap_blk(nullptr),
      m_rules(rules) {
  // Slots beyond the given partitions keep this value. FMD5MapBlocks compares against slot 3 even
  // when there are fewer than four partitions, and a zero there could match a real block number.
  for (uint32_t& s : m_dwPartitionStartBlock) s = kNotUsed;
}

// Two allocators are in use and must stay paired: tables from HostAlloc go back through MemFree,
// while the page, header and counter buffers come from new[] and go to delete[].
VqnCore::~VqnCore() {
  for (int s = 0; s < 4; ++s) {
    if (m_dwBlockMap[s]) m_flashapi_p->MemFree(m_dwBlockMap[s]);
    if (m_dwTableIndex[s]) m_flashapi_p->MemFree(m_dwTableIndex[s]);
    if (m_FSRemapRec[s]) m_flashapi_p->MemFree(m_FSRemapRec[s]);
    delete[] m_page_buf[s];
    delete[] m_ex_header_buf[s];
    delete[] m_BadBlksInRegion[s];
  }
  if (m_logical_remap_blk) m_flashapi_p->MemFree(m_logical_remap_blk);
  delete[] m_pattern_data;
}

// Formats into a fixed 256-byte line, so longer text is cut. The finished line is printed through
// "%s" so that a percent sign in it is not read as a format again.
void VqnCore::Trace(const char* fmt, ...) const {
  if (!m_rules.texts.debug) return;
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  ose::dbgprintf("%s", line);
}

// Callers go straight on to use the value they were checking, so they rely on Fail not coming back
// to them.
void VqnCore::FieldError(const char* field) {
  char msg[96];
  std::snprintf(msg, sizeof msg, "Image Error: %s out of range.", field);
  Fail(ERR_CONFIG, LM_HERE, msg);
}

// Reads one 32-bit little-endian word at a byte offset of the image. The offset arrives as 64 bits
// so that a sum that grew too large is still seen here, before the cast to 32 bits could wrap it.
// The field name is used for the error text.
uint32_t VqnCore::ImageWord(uint64_t offset, const char* field) {
  uint8_t b[4];
  uint8_t* p = b;
  if (offset > 0xFFFFFFFFull - 4 || m_flashapi_p->ImageBufGet(uint32_t(offset), &p, 4) != 4)
    FieldError(field);
  if (m_dev_word_size == 2) SwapPairs(b, 4);
  return GetLe32(b);
}

// Accepts a block number of any size: one beyond the device, or a map not yet allocated, gives
// kUnmapped. Callers can therefore pass sums such as start + size - 1 without a check of their
// own.
uint32_t VqnCore::Phys(int s, uint64_t L) const {
  return m_dwBlockMap[s] != nullptr && L < m_dev_blocks ? m_dwBlockMap[s][L] : kUnmapped;
}

// A logical block beyond the device is dropped silently. A physical number too large for the map
// becomes kUnmapped, so a 64-bit search result cannot be cut down to a low, valid-looking block.
// The map must already be allocated.
void VqnCore::SetPhys(int s, uint64_t L, uint64_t phys) {
  if (L < m_dev_blocks) m_dwBlockMap[s][L] = phys >= kUnmapped ? kUnmapped : uint32_t(phys);
}

// Gives the number that is written into device pages. Without FDM 5 it is the physical block; with
// FDM 5 it is the position in the image's block table, which FMD5MapBlocks fills for code
// partitions from 1 on. Other blocks give kUnmapped there.
uint32_t VqnCore::BlockValue(int s, uint64_t L) const {
  if (!Fdm5()) return Phys(s, L);
  return m_dwTableIndex[s] != nullptr && L < m_dev_blocks ? m_dwTableIndex[s][L] : kUnmapped;
}

// The count is tested before it is used as an index, since count - 1 would wrap with no code
// partitions.
bool VqnCore::UImageLast() const {
  return Mode() == 1 && m_num_code_partitions > 0 &&
         (m_dwPartitionAttribute[m_num_code_partitions - 1] & kAttrUImage) != 0;
}

// Logs the line, then asks the host about this one socket; socket 2, for example, is passed as
// mask 4. Callers treat false as the order to stop the job and true as leave to go on.
bool VqnCore::SocketFails(int s, const char* line) {
  m_flashapi_p->EvtLogPost(line);
  return m_flashapi_p->SocketFailNotify(AlgorithmTypes::DEV_OP_ACCESS, uint8_t(1u << s), 0, 1);
}

SpareLayout VqnCore::Layout() const {
  return {m_mainarea_sz_bytes, m_spare_sz_bytes, m_mainarea_sz_bytes == 4 * kSectorBytes, 4, !Fdm5()};
}

// ---------------------------------------------------------------- image reads

uint32_t VqnCore::GetPhyBlkForFS(uint32_t base, uint32_t i) {
  return ImageWord(uint64_t(base) + 4ull * i, "FS placement table");
}

// Entry i of the image's block table, which follows a 4-byte word. The offset counts main-area
// bytes, so the spare bytes of the pages passed are added. With 2048 + 64 byte pages, an offset of
// 4092 and i = 0, o is 4096, two pages are passed, and the word is read at 4096 + 128 = 4224.
uint32_t VqnCore::GetBlkDataInFile(uint32_t i) {
  const uint64_t o = uint64_t(m_map_table_offset) + 4 + 4ull * i;
  return ImageWord(o + (o / m_mainarea_sz_bytes) * m_spare_sz_bytes, "Map Table Offset");
}

// Copies the 128-byte ex-header out of image block m_ex_header0. m_ex_addr counts main-area bytes
// within that block, so a header that crosses a page end is read in two parts with the spare area
// between them left out.
void VqnCore::GetExtBlkData(uint8_t* dst) {
  const uint64_t bb = uint64_t(m_page_sz_bytes) * m_pages_per_blk;
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t off = m_ex_addr % main;
  const uint64_t page = m_ex_addr / main;
  // The last page touched must still belong to the block, so a header that crosses a page end
  // needs one more page than its start alone would show.
  if (page + (off + kExHeaderBytes > main ? 1 : 0) >= m_pages_per_blk) FieldError("Ex-Header Addr");
  const uint64_t at = m_ex_header0 * bb + page * m_page_sz_bytes + off;
  const uint32_t first = std::min(kExHeaderBytes, main - off);
  uint8_t* p = dst;
  if (m_flashapi_p->ImageBufGet(uint32_t(at), &p, first) != first) FieldError("Ex-Header Addr");
  // With 2048-byte main areas and address 2000, the first read takes 48 bytes from page 0 and this
  // one the other 80 from the start of page 1.
  if (first < kExHeaderBytes) {
    uint8_t* q = dst + first;
    const uint32_t rest = kExHeaderBytes - first;
    if (m_flashapi_p->ImageBufGet(uint32_t(m_ex_header0 * bb + (page + 1) * m_page_sz_bytes), &q, rest) !=
        rest)
      FieldError("Ex-Header Addr");
  }
  if (m_dev_word_size == 2) SwapPairs(dst, kExHeaderBytes);
}

// ---------------------------------------------------------------- Initialize

void VqnCore::Initialize() {
  // The order of the steps below matters, as later ones use fields that earlier ones set.
  BadBlockMgr::Initialize();
  Trace("BBMgr_MTK_VQN: Initialize\n");
  // Has to run before the branches on Mode() and Fdm5(), as it loads the feature set and the
  // version fields.
  VersionsRead();
  if (Mode() == 1)
    ExHeaderFeaturesRead();
  else
    FsFeaturesRead();
  // In mode 1 this step decides whether there is a file system at all, so the buffers and file
  // system steps can only follow it.
  PartitionsRead();
  BuffersAlloc();
  HeaderBlocksLeftOut();
  if (m_bFS) {
    FsProgramListSet();
    FsRecordsAlloc();
  }
  // Must come after FsProgramListSet, which in mode 1 with FDM 5 lowers m_FS_Start_L from the
  // device end to the first file system partition. Run earlier, the gap after the last code
  // partition would reach to the device end and switch the file system blocks off.
  CodeGapsLeftOut();
  if (Mode() == 1) {
    ExHeaderAlloc();
    ImageKindsCheck();
  }
  Trace("end of BBMgr_MTK_VQN: Initialize\n");
}

// ---- the steps of Initialize ----

uint32_t VqnCore::FeatureOr(const char* name, uint32_t missing) {
  // The default is put back when the lookup fails, so the result does not depend on what the call
  // may have left in v.
  uint32_t v = missing;
  if (!m_flashapi_p->SFValueGet(name, &v)) v = missing;
  return v;
}

void VqnCore::VersionsRead() {
  m_fmd_version = FeatureOr("FMD Version", 0);
  m_ecc_version = FeatureOr("ECC Version", 0);
  m_Feature = FeatureOr("Feature set", 0);
  m_map_table_offset = FeatureOr("Map Table Offset", 0);
  Trace("m_Feature = 0x%4X\n", m_Feature);
  Trace("FMD Version = 0x%4X\n", m_fmd_version);
  // FDM 4 in feature mode 0 maps no code block at all.
  if (!Fdm5() && Mode() == 0) Fail(ERR_CONFIG, LM_HERE, "Feature set 0 maps no code block with FDM 4.");
}

// One feature word carries two block numbers: 0x00020001 gives m_ex_header0 = 1 and m_ex_header1 =
// 2.
void VqnCore::ExHeaderFeaturesRead() {
  const uint32_t ex = FeatureOr("Ex-Header Block", 0);
  m_ex_header0 = uint16_t(ex);
  m_ex_header1 = uint16_t(ex >> 16);
  m_ex_addr = FeatureOr("Ex-Header Addr", 0);
  Trace("m_ex_header0 = 0x%4X\n", m_ex_header0);
  Trace("m_ex_header1 = 0x%4X\n", m_ex_header1);
  Trace("m_ex_addr = 0x%4X\n", m_ex_addr);
  // Starting values for mode 1: PartitionsRead turns the file system on when it meets a partition
  // with kAttrFs.
  m_bFS = false;
  m_FS_Start_L = m_dev_blocks;
}

// Modes other than 1 describe the file system by features of its own. The quoted names are lookup
// keys and have to match the feature names letter by letter.
void VqnCore::FsFeaturesRead() {
  const uint32_t fs = FeatureOr("FielSystem Start Block", kNotUsed);
  m_bFS = fs != kNotUsed;
  m_FS_Start_L = m_bFS ? fs : m_dev_blocks;
  if (!m_bFS) return;
  if (fs > m_dev_blocks) Fail(ERR_CONFIG, LM_HERE, "Partition Address exceeds device size.");
  // The first word at the map table offset is the number of logical file system blocks; the
  // placement entries follow it.
  m_logical_blk_num = ImageWord(m_map_table_offset, "Map Table Offset");
  m_FS_Start_P = FeatureOr("FielSystem Start Physical Block", 0);
  m_FS_Phys_Blks = FeatureOr("FileSystem Physical number of Blocks", 0);
  // A region counts 256 physical blocks, so 1024 blocks give 4 regions, and a remainder below 256
  // is dropped.
  m_region_num = uint16_t(m_FS_Phys_Blks >> 8);
  // With FDM 5 the region count is set again by MakeFSData, which finds the regions in the image
  // itself, so the checks below do not apply.
  if (Fdm5()) return;
  // The FS logical blocks, their pattern blocks and the regions lie on the device.
  if (uint64_t(m_FS_Start_L) + m_logical_blk_num + m_region_num > m_dev_blocks)
    FieldError("Map Table Offset");
  if (uint64_t(m_FS_Start_P) + uint64_t(kRegionBlocks) * m_region_num > m_dev_blocks)
    Fail(ERR_CONFIG, LM_HERE, "Partition Address exceeds device size.");
}

// Loads the partition table and splits it into code partitions followed by file system partitions.
// At most 16 are accepted, the number the other loops here also take as their limit.
void VqnCore::PartitionsRead() {
  const uint32_t maxParts = FeatureOr("Max Partitions", 0);
  if (maxParts == 0) Fail(ERR_CONFIG, LM_HERE, "Image Error: Number of Partitions set to 0.");
  if (maxParts > kMaxPartitions) Fail(ERR_CONFIG, LM_HERE, "Max Partitions above 16.");
  m_num_code_partitions = InitialCodePartitions(maxParts);
  bool fsFound = false;
  for (uint32_t i = 0; i < maxParts; ++i) {
    char n[48];
    auto part = [&](const char* what) {
      std::snprintf(n, sizeof n, "MTK Partition %u %s", i, what);
      // A partition value that is not given counts as 0: a missing size is an empty partition, and
      // a missing Max Blks reserves nothing.
      return FeatureOr(n, 0);
    };
    m_dwPartitionStartBlock[i] = part("Start");
    m_dwPartitionSize[i] = part("Size");
    m_dwPartitionAttribute[i] = part("Attribute");
    m_dwPartitionMaxblocks[i] = part("Max Blks");
    // A start equal to the device size still passes, as does kNotUsed; the loops that use the
    // start compare it with the device size again.
    if (m_dwPartitionStartBlock[i] > m_dev_blocks && m_dwPartitionStartBlock[i] != kNotUsed)
      Fail(ERR_CONFIG, LM_HERE, "Partition Address exceeds device size.");
    // The first partition with kAttrFs ends the code partitions in mode 1. Those after it count as
    // file system partitions whatever their own attribute says: with the bit on partition 5 of 8,
    // there are 5 code and 3 file system partitions.
    if (Mode() == 1 && !fsFound && (m_dwPartitionAttribute[i] & kAttrFs)) {
      fsFound = true;
      m_num_code_partitions = i;
      m_bFS = true;
    }
    Trace("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", int(i), m_dwPartitionMaxblocks[i],
          m_dwPartitionAttribute[i] & kAttrMFlash);
  }
  // Blocks in front of partition 0 are header blocks of the image. The limit matters when
  // partition 0 is kNotUsed, as loops run up to this count.
  m_header_blocks = std::min(m_dwPartitionStartBlock[0], m_dev_blocks);
  m_num_fs_partitions = maxParts - m_num_code_partitions;
  Trace("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n", int(maxParts),
        int(m_num_code_partitions), int(m_num_fs_partitions));
}

// Buffers that exist are kept, so a second Initialize does not allocate them again.
void VqnCore::BuffersAlloc() {
  for (int s = 0; s < 4; ++s) {
    auto table = [&](uint32_t*& t) {
      if (t != nullptr) return;
      t = static_cast<uint32_t*>(
          HostAlloc(4 * m_dev_blocks, LM_HERE, "Cannot allocate the block map.", ERR_WORKSPACE));
      // Sets the entries to 0xFFFFFFFF, so a block that no mapping step reaches reads as unmapped
      // and not as block 0.
      std::memset(t, 0xFF, 4 * size_t(m_dev_blocks));
    };
    table(m_dwBlockMap[s]);
    if (Fdm5()) table(m_dwTableIndex[s]);
    if (m_page_buf[s] == nullptr) {
      m_page_buf[s] = new uint8_t[m_page_sz_bytes];
      std::memset(m_page_buf[s], 0xFF, m_page_sz_bytes);
    }
  }
  if (Fdm5() || m_pattern_data != nullptr || !m_bFS) return;
  // FDM 4: the pattern page, the page before the map table.
  m_pattern_data = new uint8_t[m_page_sz_bytes];
  std::memset(m_pattern_data, 0xFF, m_page_sz_bytes);
  uint8_t* p = m_pattern_data;
  // The offset is compared first because the subtraction would wrap for a table in the first page.
  // A whole page is taken, spare area included.
  if (m_map_table_offset < m_page_sz_bytes ||
      m_flashapi_p->ImageBufGet(m_map_table_offset - m_page_sz_bytes, &p, m_page_sz_bytes) != m_page_sz_bytes)
    FieldError("Map Table Offset");
  Trace("Make m_pattern_data : %4X\n", m_map_table_offset - m_page_sz_bytes);
}

// Header blocks are part of the image but get no place on the device: with partition 0 at block 2,
// blocks 0 and 1 are switched off. They also stay unmapped.
void VqnCore::HeaderBlocksLeftOut() {
  for (uint32_t b = 0; b < m_header_blocks; ++b) {
    m_flashapi_p->BlockEnableSet(1, b, false);
    Trace("header_blk = %d does not programmed\n", int(b));
  }
  m_flashapi_p->BlockEnableCommit();
}

void VqnCore::FsProgramListSet() {
  if (Fdm5()) {
    // In mode 1 the file system starts at the first partition after the code, and MakeFSData and
    // the code gap step both build on that.
    if (Mode() == 1) m_FS_Start_L = std::min(m_dwPartitionStartBlock[m_num_code_partitions], m_dev_blocks);
    Trace("Make MakeFSData\n");
    MakeFSData();
    return;
  }
  // FDM 4: the pattern blocks after the FS logical blocks programmed, every
  // block after them not.
  const uint32_t pattern = m_FS_Start_L + m_logical_blk_num;
  // With the file system at 100, 50 logical blocks and 3 regions, blocks 150 to 152 are switched
  // on here, one pattern block per region, and those from 153 on are switched off below.
  for (uint32_t r = 0; r < m_region_num; ++r) {
    m_flashapi_p->BlockEnableSet(1, pattern + r, true);
    Trace("pattern block %d programmed\n", int(pattern + r));
  }
  m_flashapi_p->BlockEnableCommit();
  for (uint32_t b = pattern + m_region_num; b < m_dev_blocks; ++b) m_flashapi_p->BlockEnableSet(1, b, false);
  m_flashapi_p->BlockEnableCommit();
}

// Needs the region count, so it runs after FsProgramListSet, where MakeFSData sets it for FDM 5.
void VqnCore::FsRecordsAlloc() {
  for (int s = 0; s < 4; ++s) {
    Trace("Make m_dwReMapIndex\n");
    if (Fdm5() && m_FSRemapRec[s] == nullptr) {
      // One record more than the bad block limit. MapFs5 stops at the limit, so the last record
      // keeps its 0xFF bytes.
      const uint32_t bytes = uint32_t(sizeof(FsRemapRec)) * (m_blk_bad_max + 1);
      m_FSRemapRec[s] = static_cast<FsRemapRec*>(
          HostAlloc(bytes, LM_HERE, "Cannot allocate the remap records.", ERR_WORKSPACE));
      std::memset(m_FSRemapRec[s], 0xFF, bytes);
    }
    if (!Fdm5() && m_BadBlksInRegion[s] == nullptr) m_BadBlksInRegion[s] = new uint32_t[m_region_num + 1u]();
  }
}

// Switches off the blocks between the end of one code partition and the start of the next, and
// after the last one up to the file system or the device end.
void VqnCore::CodeGapsLeftOut() {
  for (uint32_t i = 0; i < m_num_code_partitions; ++i) {
    const uint32_t start = m_dwPartitionStartBlock[i];
    if (start < m_dev_blocks) {
      // PageDataGet can build pages in a partition's start block, such as its block table, so this
      // block has to be programmed.
      m_flashapi_p->BlockEnableSet(1, start, true);
      Trace("m_dwPartitionStartBlock %d programmed\n", int(start));
    }
    const uint64_t end = uint64_t(start) + m_dwPartitionSize[i];
    const uint64_t next = std::min<uint64_t>(
        i + 1 < m_num_code_partitions ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L, m_dev_blocks);
    // A partition at 2 with 10 blocks, followed by one at 16, leaves blocks 12 to 15 out. The
    // 64-bit end keeps an unused start from wrapping to a low block, in which case the loop does
    // not run.
    for (uint64_t b = end; b < next; ++b) m_flashapi_p->BlockEnableSet(1, uint32_t(b), false);
    if (end < next) Trace("part_end = %d ~ next_st = %d does not programmed\n", int(end), int(next));
    m_flashapi_p->BlockEnableCommit();
  }
}

void VqnCore::ExHeaderAlloc() {
  for (int s = 0; s < 4; ++s)
    if (m_ex_header_buf[s] == nullptr) m_ex_header_buf[s] = new uint8_t[kExHeaderBytes]();
}

// UImageLast looks at the last code partition alone, and the list limits take just that one off.
// An earlier partition with the bit would be handled as an ordinary one, so such an image is
// refused.
void VqnCore::ImageKindsCheck() {
  for (uint32_t i = 0; i + 1 < m_num_code_partitions; ++i)
    if (m_dwPartitionAttribute[i] & kAttrUImage)
      Fail(ERR_CONFIG, LM_HERE, "U-Image is not the last code image");
}

// ---------------------------------------------------------------- FDM 5 regions

uint32_t VqnCore::Disks() const { return Mode() == 1 ? m_num_fs_partitions : 1; }

// In mode 1 each file system partition is a disk of its own, numbered from 0 after the code
// partitions. In the other modes the single disk is the whole logical file system area.
void VqnCore::Disk(uint32_t d, uint64_t& start, uint64_t& blocks) const {
  if (Mode() == 1) {
    start = m_dwPartitionStartBlock[m_num_code_partitions + d];
    blocks = m_dwPartitionSize[m_num_code_partitions + d];
  } else {
    start = m_FS_Start_L;
    blocks = m_logical_blk_num;
  }
}

// Decodes the fields by fixed byte offsets. The word at offset 16 is passed over.
RegionHeader RegionHeaderFrom(const uint8_t* h) {
  RegionHeader r;
  r.HeaderBlkNum = GetLe32(h + 0);
  r.GroupNum = GetLe32(h + 4);
  r.PhysicalBlkNum = GetLe32(h + 8);
  r.DataBlknum = GetLe32(h + 12);
  r.RvdBlkStartAddr = GetLe32(h + 20);
  r.RvdBlkStartLogAddr = GetLe32(h + 24);
  r.mapping_table_size = GetLe32(h + 28);
  return r;
}

// Returns the name of the first field out of range, or null when they fit. A group number takes
// one byte of a region table entry, hence the limit of 255, and the table with its 4 bytes per
// physical block must fit in one block.
const char* RegionHeaderFault(const RegionHeader& r, uint64_t devBlocks, uint64_t blockBytes) {
  if (r.GroupNum == 0 || r.GroupNum > 0xFF) return "GroupNum";
  if (r.PhysicalBlkNum == 0 || r.PhysicalBlkNum > devBlocks ||
      kRegionTableAt + 4ull * r.PhysicalBlkNum > blockBytes)
    return "PhysicalBlkNum";
  if (r.DataBlknum > r.PhysicalBlkNum) return "DataBlknum";
  if (r.RvdBlkStartAddr > r.PhysicalBlkNum) return "RvdBlkStartAddr";
  return nullptr;
}

// Reads the header at the first block of a region and checks it against the disk. MakeFSData and
// MapFs5 step through the image by these numbers, so a value that passes here decides where the
// next region is looked for.
RegionHeader VqnCore::RegionRead(uint64_t L, uint64_t diskEnd) {
  const uint64_t bb = uint64_t(m_page_sz_bytes) * m_pages_per_blk;
  uint8_t h[kRegionTableAt];
  uint8_t* p = h;
  if (L * bb > 0xFFFFFFFFull || m_flashapi_p->ImageBufGet(uint32_t(L * bb), &p, sizeof h) != sizeof h)
    FieldError("HeaderBlkNum");
  if (m_dev_word_size == 2) SwapPairs(h, sizeof h);
  const RegionHeader r = RegionHeaderFrom(h);
  if (const char* field = RegionHeaderFault(r, m_dev_blocks, bb)) FieldError(field);
  // The mapping table keeps one value per group, eight in all.
  if (r.GroupNum > kGroupValues) FieldError("GroupNum");
  // A disk may claim more blocks than the device has, so the nearer of the two ends counts.
  const uint64_t end = std::min<uint64_t>(diskEnd, m_dev_blocks);
  // A region is its header blocks, one map block and its data blocks, in that order. This checks
  // that the map block lies inside the disk, and the next line does the same for the data blocks.
  if (L + r.HeaderBlkNum + 1 > end) FieldError("HeaderBlkNum");
  if (L + r.HeaderBlkNum + 1 + r.DataBlknum > end) FieldError("DataBlknum");
  // The last 16 bytes of the table hold the group values, and MakeMappingTablePage subtracts 16
  // from this size, so a smaller one would wrap. The upper limit is the main area of one block,
  // since the table has a single map block.
  if (r.mapping_table_size < 16 || r.mapping_table_size > uint64_t(m_pages_per_blk) * m_mainarea_sz_bytes)
    FieldError("mapping_table_size");
  return r;
}

// Entry x of the table behind the region header. The low byte is the group and the upper 24 bits
// the physical block: 0x00012302 is block 0x123 in group 2. Callers keep x below PhysicalBlkNum.
uint32_t VqnCore::RegionEntry(uint64_t L, const RegionHeader& h, uint32_t x) {
  const uint64_t bb = uint64_t(m_page_sz_bytes) * m_pages_per_blk;
  const uint32_t e = ImageWord(L * bb + kRegionTableAt + 4ull * x, "PhysicalBlkNum");
  if (!RegionEntryFits(e, h, m_dev_blocks)) FieldError("region table entry");
  return e;
}

// Walks the regions twice: the first pass counts them and sets which blocks are programmed, the
// second fills the array allocated for that count. Both passes must step alike, so that the index
// of a region is the same in each.
void VqnCore::MakeFSData() {
  Trace("BBMgr_MTK_VQN: MakeFSData\n");
  uint32_t count = 0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      m_region_num = uint16_t(count);
      Trace("m_region_num = %d \n", int(count));
      if (m_logical_remap_blk == nullptr && count > 0) {
        m_logical_remap_blk = static_cast<LogicalRemapBlk*>(
            HostAlloc(8 * count, LM_HERE, "Cannot allocate the regions.", ERR_WORKSPACE));
        std::memset(m_logical_remap_blk, 0xFF, 8 * size_t(count));
      }
    }
    uint32_t r = 0;
    for (uint32_t d = 0; d < Disks(); ++d) {
      uint64_t start, blocks;
      Disk(d, start, blocks);
      Trace("disk_loop = %d\n", int(d));
      Trace("disk_start = %d, disk_num_blks = %d, \n", int(start), int(blocks));
      for (uint64_t k = 0; k < blocks;) {
        const uint64_t L = start + k;
        const RegionHeader h = RegionRead(L, start + blocks);
        if (pass == 0) {
          // The region header blocks are input for the mapping and are not programmed themselves.
          // The map block after them is switched on, because its pages are built in PageDataGet.
          for (uint32_t b = 0; b < h.HeaderBlkNum; ++b)
            m_flashapi_p->BlockEnableSet(1, uint32_t(L + b), false);
          m_flashapi_p->BlockEnableCommit();
          m_flashapi_p->BlockEnableSet(1, uint32_t(L + h.HeaderBlkNum), true);
          m_flashapi_p->BlockEnableCommit();
          ++count;
        } else if (r < count) {
          m_logical_remap_blk[r].log_blk_num = uint32_t(L + h.HeaderBlkNum);
          m_logical_remap_blk[r].mapping_table_size = h.mapping_table_size;
          Trace("region_num = %d \n", int(r));
          Trace("m_logical_remap_blk[%d].log_blk_num = %d \n", int(r), int(L + h.HeaderBlkNum));
          Trace("m_logical_remap_blk[%d].mapping_table_size = %d \n", int(r), int(h.mapping_table_size));
          ++r;
        }
        // The step is at least 1 even for a region with no header and no data blocks, so the loop
        // ends. With 1 header block and 250 data blocks the next region starts 252 blocks on.
        k += uint64_t(h.HeaderBlkNum) + h.DataBlknum + 1;
        Trace("logical_blk_idx = %d \n", int(k));
      }
    }
  }
}

// ---------------------------------------------------------------- mapping

uint32_t VqnCore::NumBlocksProgGet() {
  // The largest number of blocks that fits on a device with the full allowance of bad blocks; 0
  // when that allowance is as large as the device.
  return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
}

// Looks the block up for the four sockets. An unmapped block is an error when it would be
// programmed: the socket is active, the block is switched on and the operation is not a read.
// Header blocks and gaps are switched off, so they pass.
void VqnCore::BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) {
  const int* op = m_flashapi_p->CurrentOpGet();
  // With no current operation the call counts as not reading, which is the stricter case.
  const bool reading = op != nullptr && *op == kOpRead;
  const uint32_t active = ::ActiveDUTMaskGet();
  const int s = mtk::TranslateOrRefuse(
      phys, m_dev_blocks, [&](int s) { return Phys(s, logBlk); },
      [&](int s) {
        if (s == 0) Trace("unused %d blk has called\n", int(logBlk));
      },
      // Programming it would put a second logical block on the last block.
      [&](int s) { return !reading && (active & (1u << s)) && m_flashapi_p->BlockEnableGet(1, logBlk); });
  if (s >= 0)
    Fail(ERR_CONFIG, LM_HERE, mtk::UnmappedBlockMessage(logBlk, SocketNumChange(uint32_t(s) + 1)).c_str());
}

// Runs when the bad block lists are known and returns true to stop the job. The limits are checked
// on the four sockets first, so the host hears about each one before any block is mapped.
bool VqnCore::BadBlocksReadNotify() {
  Trace("BBMgr_MTK_VQN: BadBlocksReadNotify\n");
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool stop = false;
  if (m_bFS && Mode() != 1) {
    // The spare room of the file system: what the regions can hold as data less the logical blocks
    // the image needs.
    const uint32_t allowed = kRegionDataBlocks * m_region_num - m_logical_blk_num;
    for (int s = 0; s < 4; ++s) {
      const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
      const uint32_t n =
          bad.CountIn(m_FS_Start_P, uint64_t(m_FS_Start_P) + uint64_t(kRegionBlocks) * m_region_num - 1);
      // With no region the physical range is empty and the limit has no meaning, so the socket is
      // passed over.
      if (m_region_num == 0 || n <= allowed) continue;
      char line[128];
      std::snprintf(line, sizeof line,
                    "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n", int(n),
                    int(SocketNumChange(uint32_t(s) + 1)), int(allowed));
      if (!SocketFails(s, line)) stop = true;
    }
  }
  if (!stop) {
    const bool mapStop = Fdm5() ? FMD5MapBlocks() : FMD4MapBlocks();
    // AfterMapping runs just when mapping went through, as the maps may be incomplete after a
    // stop.
    if (mapStop)
      stop = true;
    else
      AfterMapping();
  }
  return stop;
}

// Places code partitions from k on by the space their predecessors reserve. If partition k-1
// starts on physical block 20 with Max Blks 16, the search for partition k begins at 36, and a bad
// 36 gives 37. With no reserve it begins right after the predecessor's last block.
void VqnCore::MapChain(int s, uint32_t k) {
  const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
  // Partition 0 has no predecessor to be placed after. The order must be ascending, because each
  // turn reads the map entries that the turn before wrote.
  for (uint32_t i = std::max(k, 1u); i < m_num_code_partitions; ++i) {
    const uint32_t prev = i - 1;
    const uint64_t ps = m_dwPartitionStartBlock[prev];
    // The sum is kept in 64 bits, so an unmapped predecessor yields a number past the device and
    // not a low block.
    uint64_t base = m_dwPartitionMaxblocks[prev] != 0
                        ? uint64_t(Phys(s, ps)) + m_dwPartitionMaxblocks[prev]
                        : uint64_t(Phys(s, ps + m_dwPartitionSize[prev] - 1)) + 1;
    const uint64_t start = m_dwPartitionStartBlock[i];
    const uint64_t end = std::min<uint64_t>(start + m_dwPartitionSize[i], m_FS_Start_L);
    for (uint64_t L = start; L < end; ++L) {
      const uint64_t p = bad.FirstGoodFrom(base);
      SetPhys(s, L, p);
      base = p + 1;
    }
  }
}

// FDM 4 mapping. Code blocks first follow a walk over the good blocks; from the first later
// partition with a reserve, MapChain takes over. Then the file system is placed by MapFs4. The
// mode decides which partition may be the first to leave the walk: none in mode 3, partition 2 in
// mode 2, partition 4 in mode 1.
bool VqnCore::FMD4MapBlocks() {
  Trace("BBMgr_MTK_VQN: FMD4MapBlocks\n");
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    // Starts afresh, so entries from an earlier bad block list do not survive.
    std::memset(m_dwBlockMap[s], 0xFF, 4 * size_t(m_dev_blocks));
    const uint32_t hb = m_header_blocks;
    const uint32_t fsL = std::min(m_FS_Start_L, m_dev_blocks);
    auto firstReserving = [&](uint32_t from) {
      uint32_t k = from;
      while (k < m_num_code_partitions && m_dwPartitionMaxblocks[k] == 0) ++k;
      // The start index may already exceed the number of partitions, so the result is limited; a
      // result equal to the count means that no partition reserves space.
      return std::min(k, m_num_code_partitions);
    };
    auto endOf = [&](uint32_t k) {
      return k >= m_num_code_partitions ? fsL : std::min(m_dwPartitionStartBlock[k], fsL);
    };
    uint64_t lastPhys = 0;
    bool any = false;
    // The walk index counts from the first block after the header blocks, so that block gets index
    // 0. Adding extra shifts the blocks that follow: with no header blocks and partition 3 at
    // block 40, extra = 5 turns index 40 into 45.
    auto walk = [&](uint32_t from, uint32_t to, uint32_t extra) {
      for (uint32_t L = from; L < to; ++L) {
        const uint64_t p = SkipWalkSocket(s, L - hb + extra, 0);
        SetPhys(s, L, p);
        lastPhys = p;
        any = true;
      }
    };
    uint32_t chain = m_num_code_partitions;
    switch (Mode()) {
      case 3:
        walk(hb, fsL, 0);
        break;
      case 2:
        chain = firstReserving(2);
        walk(hb, endOf(chain), 0);
        break;
      case 1: {
        chain = firstReserving(4);
        // The limit keeps the range from starting below the header blocks, where L - hb would
        // wrap.
        const uint32_t p3 = std::max(endOf(3), hb);
        walk(hb, p3, 0);
        walk(p3, std::max(endOf(chain), p3), kFreeBeforePart3);
        break;
      }
      default:
        break;
    }
    if (chain < m_num_code_partitions) {
      // Follows the walk, as partition chain is placed after its predecessor, which the walk has
      // just mapped.
      MapChain(s, chain);
      for (uint32_t i = chain; i < m_num_code_partitions; ++i)
        for (uint64_t L = m_dwPartitionStartBlock[i];
             L < std::min<uint64_t>(uint64_t(m_dwPartitionStartBlock[i]) + m_dwPartitionSize[i], fsL); ++L) {
          // Ends up as the physical position of the last code block, for the comparison with the
          // file system start below.
          lastPhys = Phys(s, L);
          any = true;
        }
    }
    if (!m_bFS) continue;
    const int label = int(SocketNumChange(uint32_t(s) + 1));
    char line[128];
    // Code pushed back by bad blocks can run past the fixed physical start of the file system.
    // That socket is reported, and its file system is left unmapped even if the host goes on.
    if (any && m_FS_Start_P < lastPhys) {
      std::snprintf(line, sizeof line, "FS Image start after %d, on DUT%d, currently %d \n",
                    int(m_FS_Start_P), label, int(lastPhys));
      if (!SocketFails(s, line)) stop = true;
      continue;
    }
    if (Mode() == 1) {
      if (!SocketFails(s, "Format 3 does not use FMD4x \n")) stop = true;
      break;
    }
    if (!MapFs4(s)) stop = true;
  }
  return stop;
}

// The FDM 4 FS area of socket s; false when the host stops the job.
bool VqnCore::MapFs4(int s) {
  Trace("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n", int(m_FS_Start_L),
        int(m_logical_blk_num), int(m_FS_Start_P));
  // The pattern blocks follow directly on the logical file system blocks, the same place that
  // FsProgramListSet switches on and PageDataGet recognises.
  const Fdm4Area area{
      m_FS_Start_P, m_region_num, m_FS_Start_L, m_logical_blk_num, m_FS_Start_L + m_logical_blk_num,
      m_dev_blocks};
  // The 4 bytes added skip the word with the logical block count that stands before the placement
  // entries.
  auto value = [&](uint32_t j) { return GetPhyBlkForFS(m_map_table_offset + 4, j); };
  auto walk = [&](uint32_t v, uint32_t start) { return SkipWalkSocket(s, v, start); };
  // Stays empty without debug texts, so Fdm4Map gets no callback then.
  Fdm4Trace trace;
  if (m_rules.texts.debug)
    trace = [s](Fdm4Event ev, uint32_t a, uint32_t b, uint32_t c) {
      switch (ev) {
        case Fdm4Event::kBadInRegion:
          ose::dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", s, int(a), int(b));
          break;
        case Fdm4Event::kCapacity:
          ose::dbgprintf("logical_blk_Offset[%d] = %d\n", int(a), int(b));
          break;
        case Fdm4Event::kRegionStart:
          ose::dbgprintf("region_start[%d] = %d\n", int(a), int(b));
          break;
        case Fdm4Event::kPatternBetween:
          ose::dbgprintf("No DATA Make Pattern blk for region%d : %d ==> %d\n", int(a), int(b), int(c));
          break;
        case Fdm4Event::kPattern:
          ose::dbgprintf("Make Pattern blk for region%d : %d ==> %d\n", int(a), int(b), int(c));
          break;
        case Fdm4Event::kPatternLast:
          ose::dbgprintf("LAST Make Pattern blk for region%d : %d ==> %d\n", int(a), int(b), int(c));
          break;
      }
    };
  // Writes straight into this socket's block map and into its count of bad blocks per region,
  // which PageDataGet later puts into the pattern pages.
  const Fdm4Outcome o = Fdm4Map(area, BadList(m_bad_blk_list[s], m_bad_blk_listed[s]), value, walk,
                                m_dwBlockMap[s], m_BadBlksInRegion[s], trace);
  if (o.fault == Fdm4Fault::kNone) return true;
  const int label = int(SocketNumChange(uint32_t(s) + 1));
  char line[128];
  if (o.fault == Fdm4Fault::kPastRegionEnd)
    std::snprintf(line, sizeof line, "FS block %u does not fit in its FS region on DUT%d \n", o.block, label);
  else {
    // The bad blocks are counted again just for the message; the fault itself does not carry the
    // number.
    const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
    const uint32_t n =
        bad.CountIn(m_FS_Start_P, uint64_t(m_FS_Start_P) + uint64_t(kRegionBlocks) * m_region_num - 1);
    std::snprintf(line, sizeof line,
                  "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n", int(n), label,
                  int(kRegionDataBlocks * m_region_num - m_logical_blk_num));
  }
  return SocketFails(s, line);
}

// FDM 5 mapping. Partition 0 takes good blocks in walk order. The later code partitions follow the
// order of the image's block table, and both the physical block and its table position are stored,
// since the pages hold the position. File system regions have tables of their own and go through
// MapFs5.
bool VqnCore::FMD5MapBlocks() {
  Trace("BBMgr_MTK_VQN: FMD5MapBlocks\n");
  bool stop = false;
  for (int s = 0; s < 4; ++s) {
    std::memset(m_dwBlockMap[s], 0xFF, 4 * size_t(m_dev_blocks));
    std::memset(m_dwTableIndex[s], 0xFF, 4 * size_t(m_dev_blocks));
    const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
    const uint32_t hb = m_header_blocks;
    const uint64_t end0 = std::min<uint64_t>(uint64_t(hb) + m_dwPartitionSize[0], m_dev_blocks);
    for (uint64_t L = hb; L < end0; ++L) {
      SetPhys(s, L, SkipWalkSocket(s, uint32_t(L - hb), 0));
      Trace("m_dwBlockMap[%d][%d] = %d \n", s, int(L), int(Phys(s, L)));
    }
    if (m_num_code_partitions > 1) {
      // The table position of partition 0's last block.
      const uint32_t last0 = end0 > hb ? Phys(s, end0 - 1) : kUnmapped;
      // The table is searched for the block on which partition 0 ended, and partition 1 continues
      // at the entry after it. Bad blocks move that end, so the search is made for each socket.
      uint32_t t = 0;
      while (t < m_dev_blocks && GetBlkDataInFile(t) != last0) ++t;
      if (t >= m_dev_blocks) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "Image Error: the block table holds no block %u.", last0);
        Fail(ERR_CONFIG, LM_HERE, msg);
      }
      ++t;
      Trace("remap_idx = %d, m_dwPartitionStartBlock[1] = %d, fs_start_blk = %d \n", int(t),
            int(m_dwPartitionStartBlock[1]), int(m_FS_Start_L));
      for (uint32_t i = 1; i < m_num_code_partitions; ++i) {
        const uint32_t prev = i - 1;
        if (i > 1 && m_dwPartitionMaxblocks[prev] != 0) {
          // The reserve is counted in table entries from the predecessor's start: position 30 with
          // Max Blks 12 continues at 42. Partition 0 has no table positions, which is why i must
          // be above 1.
          const uint32_t ti = BlockValue(s, m_dwPartitionStartBlock[prev]);
          if (ti == kUnmapped) FieldError("Max Blks");
          t = ti + m_dwPartitionMaxblocks[prev];
        }
        // True when partition 3 begins where the predecessor ends in the logical order. Five table
        // entries are then passed over. With fewer than four partitions slot 3 holds kNotUsed and
        // does not match.
        if (uint64_t(m_dwPartitionStartBlock[3]) ==
            uint64_t(m_dwPartitionStartBlock[prev]) + m_dwPartitionSize[prev])
          t += kFreeBeforePart3;
        const uint64_t start = m_dwPartitionStartBlock[i];
        const uint64_t end = std::min<uint64_t>(start + m_dwPartitionSize[i], m_dev_blocks);
        for (uint64_t L = start; L < end; ++L) {
          // Reads on past entries that are bad on this socket. A value outside the device ends the
          // search as well and is refused, since it means that the table has run out.
          uint32_t v = GetBlkDataInFile(t);
          while (v < m_dev_blocks && bad.Has(v)) v = GetBlkDataInFile(++t);
          if (v >= m_dev_blocks) FieldError("Map Table Offset");
          SetPhys(s, L, v);
          m_dwTableIndex[s][L] = t;
          ++t;
        }
      }
    }
    if (!m_bFS) continue;
    // Counts the remap records of one socket over its disks and regions, so it starts at 0 for
    // each socket.
    uint32_t remaps = 0;
    if (!MapFs5(s, remaps)) stop = true;
  }
  return stop;
}

// The FDM 5 FS area of socket s; false when the host stops the job.
bool VqnCore::MapFs5(int s, uint32_t& h) {
  // Takes each region's data blocks from its table and replaces bad ones from the reserve of the
  // same group, leaving a record for each replacement. MakeMappingTablePage later writes these
  // records to the device.
  const BadList bad(m_bad_blk_list[s], m_bad_blk_listed[s]);
  const int label = int(SocketNumChange(uint32_t(s) + 1));
  std::memset(m_FSRemapRec[s], 0xFF, sizeof(FsRemapRec) * (m_blk_bad_max + 1));
  char line[128];
  // Gives back the host's answer, and the callers return it directly: the mapping of this socket
  // ends here in either case.
  auto outOfReserve = [&]() {
    std::snprintf(line, sizeof line, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n",
                  label);
    return SocketFails(s, line);
  };
  uint32_t n = 0;
  for (uint32_t d = 0; d < Disks(); ++d) {
    uint64_t start, blocks;
    Disk(d, start, blocks);
    for (uint64_t k = 0; k < blocks;) {
      const uint64_t L = start + k;
      const RegionHeader rh = RegionRead(L, start + blocks);
      Trace("Region.GroupNum = %d\n", int(rh.GroupNum));
      Trace("PhysicalBlkNum = %d, DataBlknum = %d\n", int(rh.PhysicalBlkNum), int(rh.DataBlknum));
      Trace("RvdBlkStartLogAddr = %d, RvdBlkStartAddr = %d\n", int(rh.RvdBlkStartLogAddr),
            int(rh.RvdBlkStartAddr));
      Trace("Region.DataBlknum = %d\n", int(rh.DataBlknum));
      // One cursor per group into the reserve part of the table. A group number is one byte, so
      // 256 slots cover it. The cursors start again for each region.
      uint32_t rsv[256];
      for (uint32_t g = 0; g < rh.GroupNum; ++g) rsv[g] = rh.RvdBlkStartAddr;
      const uint64_t M = L + rh.HeaderBlkNum;
      for (uint32_t j = 0; j < rh.DataBlknum; ++j) {
        const uint32_t e = RegionEntry(L, rh, j);
        const uint32_t g = e & 0xFF;
        uint32_t phys = e >> 8;
        // A replacement can be bad too, so this repeats until a good block is found. Each turn
        // uses up one reserve entry and one record, and a later record for the same j takes
        // precedence when the table page is written.
        while (bad.Has(phys)) {
          while (rsv[g] < rh.PhysicalBlkNum && (RegionEntry(L, rh, rsv[g]) & 0xFF) != g) ++rsv[g];
          if (rsv[g] >= rh.PhysicalBlkNum || h >= m_blk_bad_max) return outOfReserve();
          phys = RegionEntry(L, rh, rsv[g]) >> 8;
          // Entries divided by groups give the position within the group. With 2 groups and
          // reserve entry 241, t is 120, and the record also keeps 121 as the next position to
          // use.
          const uint32_t t = rsv[g] / rh.GroupNum;
          m_FSRemapRec[s][h] = {n, j, g, t + 1, t};
          ++rsv[g];
          ++h;
        }
        SetPhys(s, M + 1 + j, phys);
        // The check is made on the first data block of the first disk. In mode 1 the physical
        // start is not read and stays 0, so the condition cannot hold there.
        if (d == 0 && j == 0 && phys < m_FS_Start_P) {
          std::snprintf(line, sizeof line, "FS Image start after %d, on DUT%d, currently %d \n",
                        int(m_FS_Start_P), label, int(phys));
          if (!SocketFails(s, line)) return false;
        }
      }
      // The map block: the highest good block of group 0 above the reserve.
      uint32_t x = rh.PhysicalBlkNum - 1;
      // The search runs down from the last table entry while the reserve is used upwards. With 256
      // entries, where 255 belongs to group 1 and 254 is a good block of group 0, the map block
      // goes to entry 254.
      uint32_t e = 0;
      for (;;) {
        Trace("remap_idx = %d  RvdBlkIdx[0]  = %d \n", int(x), int(rsv[0]));
        // Where the two directions meet, the region has no block left for its map, which counts as
        // running out of reserve.
        if (rsv[0] >= x) return outOfReserve();
        e = RegionEntry(L, rh, x);
        while (bad.Has(e >> 8)) {
          if (x <= rsv[0]) return outOfReserve();
          e = RegionEntry(L, rh, --x);
        }
        Trace("physical_blk = %d  \n", int(e >> 8));
        --x;
        if ((e & 0xFF) == 0) break;
      }
      SetPhys(s, M, e >> 8);
      Trace("FS map block : m_dwBlockMap[%d][%d] = %d  \n", s, int(M), int(e >> 8));
      k += uint64_t(rh.HeaderBlkNum) + rh.DataBlknum + 1;
      // Regions are numbered in the same walk order as in MakeFSData, so n matches the index into
      // m_logical_remap_blk that PageDataGet passes on.
      ++n;
    }
  }
  return true;
}

// ---------------------------------------------------------------- pages

void VqnCore::SetSpareAreaValues(const uint8_t* main, uint8_t* spare, bool fsPage, int value) {
  if (!SpareValues(Layout(), main, spare, fsPage, uint32_t(value)))
    Fail(ERR_CONFIG, LM_HERE, "The spare area is too small for the sector codes.");
}

void VqnCore::SetSpareAreaValues_Ver2(const uint8_t* main, uint8_t* spare, bool fsPage) {
  if (!SpareValuesVer2(Layout(), main, spare, fsPage))
    Fail(ERR_CONFIG, LM_HERE, "The spare area is too small for the sector codes.");
}

// Belongs after the last change to the main area, as the spare values are worked out from it. The
// extra value is passed on for ECC versions other than 2.
void VqnCore::Finish(uint8_t* main, uint8_t* spare, bool fsPage, uint32_t value) {
  if (m_ecc_version == 2)
    SetSpareAreaValues_Ver2(main, spare, fsPage);
  else
    SetSpareAreaValues(main, spare, fsPage, int(value));
}

// Ten words from byte 32 take the positions of successive blocks, and byte 72 that of partition
// 1's last block. With a nonzero m_ex_header0 and partition 1 at block 4 with 3 blocks, blocks 4,
// 5 and 6 fill three words, the other seven keep the image's bytes, and byte 72 gets block 6
// again.
void VqnCore::FillExHeader(uint8_t* h, int s) {
  const uint64_t first = m_ex_header0 != 0 ? m_dwPartitionStartBlock[1] : 0;
  const uint64_t last = uint64_t(m_dwPartitionStartBlock[1]) + m_dwPartitionSize[1] - 1;
  for (uint32_t k = 0; k < 10; ++k)
    if (first + k <= last) PutLe32(h + 32 + 4 * k, BlockValue(s, first + k));
  PutLe32(h + 72, BlockValue(s, last));
}

// Needs finished maps. The header is read from the image anew for each socket, so positions from
// another socket or an earlier run do not remain in it.
void VqnCore::MakeExHeaderPage() {
  if (Mode() != 1) return;
  for (int s = 0; s < 4; ++s) {
    GetExtBlkData(m_ex_header_buf[s]);
    FillExHeader(m_ex_header_buf[s], s);
  }
}

void VqnCore::ExHeaderOf(int s, uint8_t* h) { std::memcpy(h, m_ex_header_buf[s], kExHeaderBytes); }

// Works out how far the list or space page goes. In mode 1 with 6 code partitions and a U-Image
// last, limit is 5, while count is 2 for the space page and 3 for the list page. In mode 2 with 5
// partitions, limit is 5 and both counts are 3.
void VqnCore::ListLimits(bool space, uint32_t& limit, uint32_t& count, uint32_t& skip) const {
  const bool u = UImageLast();
  const uint32_t n = m_num_code_partitions;
  limit = u ? n - 1 : n;
  if (space)
    count = n - (Mode() == 1 ? (u ? 4 : 3) : 2);
  else
    count = n - (Mode() == 3 ? 1 : u ? 3 : 2);
  skip = kNoPartition;
}

// The U-Image is left out of the records by ListLimits, so its first and last block go here.
// Without one the 16 bytes stay 0xFF.
void VqnCore::SpaceInserted(int s, uint32_t, uint8_t* ins) {
  std::memset(ins, 0xFF, 16);
  if (!UImageLast()) return;
  const uint32_t ui = m_num_code_partitions - 1;
  const uint64_t start = m_dwPartitionStartBlock[ui];
  PutLe32(ins, BlockValue(s, start));
  PutLe32(ins + 4, BlockValue(s, start + m_dwPartitionSize[ui] - 1));
}

void VqnCore::MakeListHeaderPage(uint8_t* page, int) { WriteFotaHeader(page); }

void VqnCore::MakeListPage(uint8_t* page, int s) {
  // In mode 3 the list stands in partition 1 and starts with that partition; in the other modes it
  // starts with partition 2.
  const uint32_t first = Mode() == 3 ? 1 : 2;
  uint32_t limit, count, skip;
  ListLimits(false, limit, count, skip);
  ListRecord rec[kListRecords];
  for (uint32_t k = 0; k < kListRecords; ++k) {
    const uint32_t i = first + k;
    if (i == skip) continue;  // the record keeps the image's bytes
    const uint32_t attr = m_dwPartitionAttribute[i];
    // In mode 1 record 0 is partition 2, whose start block holds this very page, and its value is
    // written as 0. So are those at or beyond the limit.
    const bool valued = i < limit && !(Mode() == 1 && k == 0);
    rec[k].set = true;
    rec[k].block = valued ? BlockValue(s, m_dwPartitionStartBlock[i]) : 0;
    rec[k].alsoFirst = valued && (attr & kAttrFirst) != 0;
    // The first attribute wins when both bits are set.
    rec[k].tag = (attr & kAttrMFlash) ? kTagEnfb : (attr & kAttrResb) ? kTagResb : nullptr;
  }
  WriteListPage(page, rec, count, 4);
}

void VqnCore::MakeSpacePage(uint8_t* page, int s) {
  // The partition that carries the page is left out: partition 2 in mode 1, partition 1 in mode 2.
  const uint32_t first = Mode() == 1 ? 3 : 2;
  uint32_t limit, count, skip;
  ListLimits(true, limit, count, skip);
  constexpr uint32_t kRecords = 14;
  SpaceRecord rec[kRecords];
  for (uint32_t k = 0; k < kRecords; ++k) {
    const uint32_t i = first + k;
    rec[k].kind = SpaceRecord::kZero;
    if (i >= limit || i >= kMaxPartitions || i == skip) continue;
    const uint64_t start = m_dwPartitionStartBlock[i];
    const uint32_t a = BlockValue(s, start);
    const uint32_t b = BlockValue(s, start + m_dwPartitionSize[i] - 1);
    // The last number is the end of the space the partition may use. A start of 100 with Max Blks
    // 20 gives 119; without a reserve it is the partition's own last block.
    rec[k] = {SpaceRecord::kSet, a, b,
              m_dwPartitionMaxblocks[i] != 0 ? a + m_dwPartitionMaxblocks[i] - 1 : b};
  }
  uint8_t inserted[16];
  SpaceInserted(s, limit, inserted);
  WriteSpacePage(page, rec, kRecords, inserted, &count, true);
}

// Patches one page of a region's table, which spans several pages of 16-bit entries. A record's
// entry is at byte 2 * index: with 2048-byte main areas, index 1100 is byte 2200, so it falls on
// page 1 at offset 152. Records for other pages are passed over.
void VqnCore::MakeMappingTablePage(uint8_t* page, int s, int pageNum, uint8_t region) {
  const uint64_t pb = m_mainarea_sz_bytes;
  const uint64_t lo = uint64_t(pageNum) * pb, hi = lo + pb;
  const uint64_t S = m_logical_remap_blk[region].mapping_table_size;
  const uint32_t n = std::min(m_bad_blk_listed[s], m_blk_bad_max);
  for (uint32_t h = 0; h < n; ++h) {
    const FsRemapRec& r = m_FSRemapRec[s][h];
    if (r.region != region) continue;
    const uint64_t at = 2ull * r.index;
    if (at >= lo && at + 1 < hi && at + 1 < S) PutLe16(page + (at - lo), r.t);
    // The group values fill the last 16 bytes, two for each of eight groups. Records are in
    // ascending order, so the last one of a group leaves the next free position.
    const uint64_t gat = S - 16 + 2ull * r.group;
    if (S - 16 >= lo && S - 16 < hi && r.group < kGroupValues && gat + 1 < hi)
      PutLe16(page + (gat - lo), r.next);
    Trace("skt = %d, page_num = %d, remap_data_idx = %d, page_data_p = 0x%X%X\n", s, pageNum, int(h),
          page[at >= lo && at < hi ? at - lo : 0], page[at >= lo && at + 1 < hi ? at + 1 - lo : 0]);
  }
}

// Builds a page of the block table that stands in the start block of a partition with kAttrMFlash.
// Returns false when the page is not part of such a table and the image's page stays as it is.
bool VqnCore::TablePageGet(uint32_t blk, uint32_t page, uint32_t from, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  for (uint32_t i = from; i < m_num_code_partitions; ++i) {
    if (m_dwPartitionStartBlock[i] != blk || !(m_dwPartitionAttribute[i] & kAttrMFlash)) continue;
    uint32_t p = page;
    // With this bit the table begins on page 1: page 0 keeps its contents, and the page number is
    // shifted down so that the entries still count from 0.
    if (Mode() == 1 && (m_dwPartitionAttribute[i] & kAttrTablePage1)) {
      if (page == 0) return false;
      p = page - 1;
    }
    const uint32_t n = m_mainarea_sz_bytes / 4;
    const uint32_t entries = TableEntriesOnPage(p, n, m_dwPartitionSize[i]);
    if (entries == 0) return false;
    // The table begins with the block after the one it stands in. With 2048-byte main areas there
    // are 512 entries on a page, so page 1 starts with block blk + 513.
    const uint64_t first = uint64_t(blk) + 1 + uint64_t(p) * n;
    Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* pg) {
      for (uint32_t e = 0; e < entries; ++e) PutLe32(pg + 4 * e, BlockValue(s, first + e));
      Finish(pg, pg + m_mainarea_sz_bytes, false, 0);
    });
    return true;
  }
  return false;
}

// The same header goes into both blocks named by the features. The page numbers come from
// m_ex_addr, counted in main-area bytes as in GetExtBlkData.
bool VqnCore::ExHeaderPageGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4]) {
  if (blk != m_ex_header0 && blk != m_ex_header1) return false;
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t p0 = m_ex_addr / main, off = m_ex_addr % main;
  // The second page is where the byte after the header lies. It equals p0 when the header ends
  // inside its page. At address 1920 with 2048-byte main areas the header ends exactly with page
  // 0, so page 1 is also taken, with 0 bytes copied and its spare area set.
  if (page != p0 && page != (m_ex_addr + kExHeaderBytes) / main) return false;
  const uint32_t first = std::min(kExHeaderBytes, main - off);
  Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* pg) {
    if (page == p0)
      std::memcpy(pg + off, m_ex_header_buf[s], first);
    else
      std::memcpy(pg, m_ex_header_buf[s] + first, kExHeaderBytes - first);
    Finish(pg, pg + main, false, 0);
  });
  return true;
}

// Decides from the block and page whether the image page can be used as it is. The boot page is
// tested first, then the code area by mode, and last the file system; a page that matches nothing
// leaves with what the base class supplied.
void VqnCore::PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                          ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(blk, page, mode, bufs, info);
  // Kept before any Rewrite call, because those take the image page as their source while they
  // change the buffers.
  m_image_page = bufs[0];
  const uint32_t main = m_mainarea_sz_bytes;
  const uint32_t lastPage = m_pages_per_blk - 1;
  if (blk == m_header_blocks && page == 0) {
    Trace("blk == 0 &&  page_num == 0\n");
    Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
      // The header is folded by XOR into four bytes, byte m into x[m % 4], and the result is XORed
      // into each slice. It contains block positions, so it differs between sockets, and the
      // header must have been filled before this page is asked for.
      uint8_t x[4] = {0, 0, 0, 0};
      if (Mode() == 1) {
        uint8_t h[kExHeaderBytes];
        ExHeaderOf(s, h);
        for (uint32_t m = 0; m < kExHeaderBytes; ++m) x[m % 4] ^= h[m];
      }
      for (uint32_t g = 0; g < kBootSlices; ++g) {
        uint8_t* rec = p + kBootSliceBytes * g;
        if (Mode() == 1)
          for (int m = 0; m < 4; ++m) rec[kBootExAt + m] ^= x[m];
        // The six blocks after the first one, as the low 16 bits of their physical numbers. With
        // no header blocks and partition 1 at block 4, blocks 1 to 3 are entered and the other
        // three entries are 0.
        for (uint32_t j = 1; j <= 6; ++j) {
          const uint64_t L = uint64_t(m_header_blocks) + j;
          PutLe16(rec + kBootEntryAt + 2 * (j - 1), L < m_dwPartitionStartBlock[1] ? Phys(s, L) & 0xFFFF : 0);
        }
      }
      Finish(p, p + main, false, 0);
    });
    return;
  }
  if (blk < m_FS_Start_L) {
    // Handles the first three pages of the given partition's start block: the header, the space
    // page and the list page. Page 0 leaves before Finish, so its spare area is not set here.
    auto fota = [&](uint32_t at) {
      if (blk != m_dwPartitionStartBlock[at] || page > 2) return false;
      Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
        if (page == 0) {
          MakeListHeaderPage(p, s);
          return;
        }
        if (page == 1)
          MakeSpacePage(p, s);
        else
          MakeListPage(p, s);
        Finish(p, p + main, false, 0);
      });
      return true;
    };
    switch (Mode()) {
      case 3:
        // In mode 3 the list page stands alone on the last page of partition 1's start block, and
        // there is no space page.
        if (blk == m_dwPartitionStartBlock[1] && page == lastPage) {
          Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
            MakeListPage(p, s);
            Finish(p, p + main, false, 0);
          });
          return;
        }
        TablePageGet(blk, page, 2, mode, bufs);
        return;
      case 2:
        if (!fota(1)) TablePageGet(blk, page, 3, mode, bufs);
        return;
      case 1:
        // The order decides when blocks coincide: the ex-header comes first, then the three pages
        // in partition 2, then the block tables from partition 4 on.
        if (!ExHeaderPageGet(blk, page, mode, bufs) && !fota(2)) TablePageGet(blk, page, 4, mode, bufs);
        return;
      default:
        return;
    }
  }
  if (!m_bFS) return;
  if (Mode() == 1) {
    if (!Fdm5()) return;
    for (uint32_t r = 0; r < m_region_num; ++r) {
      const LogicalRemapBlk& rb = m_logical_remap_blk[r];
      // Pages of the map block behind the end of the table keep the image's contents.
      if (rb.log_blk_num != blk || uint64_t(page) * main >= rb.mapping_table_size) continue;
      Trace("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n", int(blk), int(page),
            int(r));
      Rewrite(mode, bufs, m_image_page, [&](int s, uint8_t* p) {
        MakeMappingTablePage(p, s, int(page), uint8_t(r));
        Finish(p, p + main, true, 0);
      });
      return;
    }
    return;
  }
  if (Fdm5()) return;
  const uint32_t pattern = m_FS_Start_L + m_logical_blk_num;
  // Just page 0 of a pattern block is built. The block is compared with the start first, since the
  // subtraction would wrap for lower blocks.
  if (page != 0 || blk < pattern || blk - pattern >= m_region_num) return;
  const uint32_t r = blk - pattern;
  Rewrite(mode, bufs, m_pattern_data, [&](int s, uint8_t* p) {
    // The number of bad blocks in this region on this socket, raised by a fixed base. The same
    // value goes into the main area and on to Finish, so the two have to be changed together.
    const uint32_t v = m_BadBlksInRegion[s][r] + kPatternValueBase;
    for (uint32_t at : kPatternValueAt) PutLe32(p + at, v);
    Finish(p, p + main, true, v);
  });
}

}  // namespace mtk
