// The dBBM5.00 header of the FlashFX 3.3 and Tera schemes, and their
// replacement of bad blocks from a reserved area at the top of the device.
//
// The image is programmed block for block; each bad block below the
// reserved area (blocks N - R0 .. N - 1, image blocks there not programmed)
// takes the next good reserve block counting down from the top, N - R0
// the last one; one image block near the end of the image is
// the header block: each socket receives it on one of its two highest good
// blocks, and the header names the other as the next header location.
//
// Header (L = 48 + 4 RA bytes, RA = R0 + 2; fields little-endian):
//   0 "dBBM5.00"   8 serial number   12 12   16 pages per block (16 bits)
//   18 page-size shift   19 0   20 RA (16 bits)   22 0 (16 bits)
//   24 N - RA   28 RA   32 1   36 next header block (24 bits)   39 0
//   40 0   44 CRC-32 of bytes 0 .. L - 1 with these four bytes 0
//   44 + 4i (i = 1 .. RA): remap entry of block N - i: 0xFFFFFFFF free; the
//   bad block a reserve block replaces (a bad reserve block: itself); the
//   header and next header blocks their own number + 0x10000000.
// On 16-bit devices the header is held with every byte pair swapped (the
// device words go out high byte first).
//
// Writing a member
// ----------------
// A member is a HeaderCore with a descriptor; its header pages' spare bytes
// are its own (override PageDataGet, call HeaderCore::PageDataGet first,
// then edit the socket buffers of the header pages, IsHeaderPage), and its
// own features are read in ReadOwnFeatures:
//
//   class BBMgr_Foo : public dbbm::HeaderCore {
//    public:
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : HeaderCore(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ~BBMgr_Foo() override;               // its "BBMgr_Foo: dtor" line
//     static constexpr dbbm::HeaderRules kRules = [] {
//       dbbm::HeaderRules r;  // as "Datalight FlashFX Pro 3.3"
//       r.format.reserve_per_1024 = 20;
//       return r;
//     }();
//   };
//
// A new member gets its row in the members' table of the family test.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace dbbm {

// Which of a socket's two highest good blocks receives the header; the other
// is the next header location.
enum class HeaderOn : uint8_t {
  kSecondHighest,  // the next location above it
  kHighest,        // the next location below it
};

// Where the reserved area and the header lie; the defaults are those of
// "Datalight FlashFX Pro 3.3" (206).
struct HeaderFormat {
  uint32_t reserve_per_1024 = 24;  // R0 = N * this / 1024 unless "BB: max allowed" is below N
  uint32_t header_from_end = 2;    // the header's logical block: m_img_blocks - this
  HeaderOn header_on = HeaderOn::kSecondHighest;
};

struct HeaderRules {
  HeaderFormat format;
};

// The lines of a socket without a highest good block above N - R0, without
// a good block below it at or above N - R0 (the same two lines whichever
// of the two takes the header), and whose replacements would leave the
// reserved area.
constexpr const char* kUpperMissing = "FAILED to found m_HeaderPhyBlockNext at dut%d";
constexpr const char* kLowerMissing = "FAILED to found m_HeaderPhyBlock at dut%d";
constexpr const char* kNoReplacement = "FAILED to found a replacement block at dut%d";

class HeaderCore : public BadBlockMgr {
 public:
  HeaderCore(const HeaderRules& rules, BB_SCHEME_CTOR_PARAMS);

  void Initialize() override;
  void BlockNumTranslate(uint32_t blk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_img_blocks; }
  uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~HeaderCore() override;
  // Builds every socket's header; true = stop.
  virtual bool BMPBufferGenerate();

  uint32_t m_HeaderBytes;            // L
  uint8_t* m_pHeader[4];             // per socket: the header, L + one page
  uint8_t* m_pPageBuf[4];            // per socket: the page handed out
  uint32_t m_ReservedAreaBlocks;     // RA
  uint32_t m_SerialNumber;           // "Serial Number"
  uint32_t m_HeaderPhyBlock[4];      // per socket: the block receiving the header
  uint32_t m_HeaderPhyBlockNext[4];  // per socket: the next header location

 protected:
  // Read right after "Serial Number" (a scheme's own features).
  virtual void ReadOwnFeatures() {}
  uint32_t HeaderBlock() const { return m_img_blocks - m_rules.format.header_from_end; }
  // Whether PageDataGet hands out this page as a header page.
  bool IsHeaderPage(uint32_t blk, uint32_t page) const;
  // Main-area sectors of 512 bytes (n).
  uint32_t Sectors() const { return m_mainarea_sz_bytes / 512; }

 private:
  // The socket's header blocks and replacements; 0 = built, 1 = the socket
  // failed and the host goes on, 2 = the host stops.
  int PlaceSocket(int s);
  bool Listed(int s, uint32_t b) const;
  int FailSocket(int s, const char* fmt);
  void BuildHeader(int s);

  const HeaderRules& m_rules;
};

}  // namespace dbbm
