// The FlashFX 3.0 block map, shared by the FlashFX 3.0 schemes (76 and its
// 4.1 variants 210 and 212), the Monahans-ECC copy (142) and the X-Loader
// layout (141).
//
// The image's data blocks D lie in place below a reserved block area (RBA)
// of R blocks at the top of the device; each bad data block is replaced by a
// reserve block, and two copies of a block-map page (BMP) on a pair of good
// reserve blocks tell the translation layer which.  The BMP copies are the
// logical blocks D and D + 1 (page 0 only; the other pages stay erased).
//
// BMP page (little-endian fields; P(k): the field's bit k makes its number
// of 1 bits odd, InsertParityBit kind 1):
//   0  DB C0 95 77 7A 5C F7 2C    8  first RBA block, P(31)
//   12 block-size code, P(15)     14 copy flag 00 00 / FF FF
//   16 bytes 8-11 again           20 bytes 12-13 again
//   22 page size 512 / 2048       24 FF FF
//   26 R, P(15)                   28 bytes 26-27 again     30 FF FF
//   32 map: (main bytes - 32) / 4 entries, entry i for block N - 1 - i:
//      0xFFFFFFFF free, 0x7FFFFFFE bad reserve block, 0x7FFFFFFF a BMP copy,
//      a replacement (0x80000000 + bad block, or the partition's own form)
//   the spare area 0xFF (or the scheme's own code)
// A socket whose map was not built at power-up (failed for its bad blocks)
// receives no BMP page: its buffers keep their fill bytes and are not
// handed out.
// On 16-bit devices the page buffers hold every byte pair swapped (the
// device words go out high byte first).
//
// Writing a member
// ----------------
// A member is a BmpCore with a descriptor; the map walks and the BMP pages
// are the core's, the member's Initialize sizes the RBA (InitializeFixedArea,
// or its own steps ending in SetUpArea) and its BMPBufferGenerate strings the
// steps together per socket:
//
//   class BBMgr_Foo : public ffx3::BmpCore {
//    public:
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : BmpCore(kRules, BB_SCHEME_CTOR_ARGS) {}
//     void Initialize() override;      // InitializeFixedArea(); PostUserDataSize();
//     bool BMPBufferGenerate() override;
//     static constexpr ffx3::BmpRules kRules = [] {
//       ffx3::BmpRules r;  // as "Datalight FlashFX Pro 3.0"
//       r.special_marks = false;
//       r.texts.dtor_line = "BBMgr_Foo: dtor\n";
//       return r;
//     }();
//   };
//
// A new member gets its row in the members' table of the family test.
#pragma once
#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace ffx3 {

constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kBadReserve = 0x7FFFFFFEu;
constexpr uint32_t kBmpCopy = 0x7FFFFFFFu;
constexpr uint32_t kReplacement = 0x80000000u;  // + the bad block
constexpr uint8_t kFillBmp = 0x50;              // BMP buffers before their map: 0x50 + 2 socket + copy

// The header fields a BMP announces.
struct HeaderFields {
  uint32_t rba_start;         // bytes 8 and 16, before its parity bit
  uint32_t block_code;        // bytes 12 and 20 (16 bits stored), before its parity bit
  bool block_code_parity_32;  // the code's parity over its 32 bits (else over the 16 stored)
  uint32_t reserve;           // bytes 26 and 28, before its parity bit
};

// A host buffer returned when it goes out of scope (an error unwinding too);
// none to be had is the scheme's error 553 "Malloc is not successful.".
struct HostBuffer {
  HostBuffer(const BadBlockMgr& scheme, uint32_t bytes, int line, const char* file)
      : h(scheme.m_flashapi_p), p(scheme.HostAlloc(bytes, line, file)) {}
  ~HostBuffer() {
    if (p != nullptr) h->MemFree(p);
  }
  HostBuffer(const HostBuffer&) = delete;
  HostBuffer& operator=(const HostBuffer&) = delete;
  FlashProgAPI* h;
  void* p;
};

// A member's own texts.
struct BmpTexts {
  const char* dtor_line = nullptr;  // debug output of the destructor
};

// What a member varies; the defaults are those of "Datalight FlashFX Pro
// 3.0" (76).
struct BmpRules {
  bool special_marks = true;  // 16-bit devices: the special bad-block-mark table
  BmpTexts texts;
};

class BmpCore : public BadBlockMgr {
 public:
  BmpCore(const BmpRules& rules, BB_SCHEME_CTOR_PARAMS);

  void BlockNumTranslate(uint32_t blk, uint32_t phys[4]) override;
  uint32_t NumBlocksProgGet() override { return m_DataBlkAmount + 2; }
  uint32_t NumBlocksReadGet() override { return m_DataBlkAmount; }
  uint32_t NumWordsProgPerPageGet(uint32_t blk, uint32_t page) override;
  uint32_t NumWordsReadPerPageGet(uint32_t blk, uint32_t page) override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  bool HasSpecialBBmark() override { return m_rules.special_marks && m_dev_word_size == 2; }
  uint16_t* GetSpecialBBmark() override { return m_pSpecialBBmark; }
  ~BmpCore() override;
  // Builds every socket's map and BMP pages; true = stop.
  virtual bool BMPBufferGenerate() = 0;

  // Sets bit `bit` of value so that the value holds an odd (kind 1) or even
  // (any other kind) number of 1 bits; error 553 "parity bit location
  // invalid" for a bit outside the value.
  void InsertParityBit(uint16_t& value, int kind, int bit) const;
  void InsertParityBit(uint32_t& value, int kind, int bit) const;

  uint32_t m_RBAStartBlk;      // N - R
  uint32_t m_RBABlkCount;      // R
  uint32_t m_UBAStartBlk;      // 0
  uint32_t m_DataBlkAmount;    // D
  uint32_t m_PageBytes;        // a page with its spare
  uint8_t* m_pBMPPage[4][2];   // per socket and copy
  uint8_t* m_pBlankPage;       // one erased page for every socket
  uint16_t* m_pSpecialBBmark;  // 16-bit devices: 9 entries from the host
  uint32_t m_LastBlk;          // N - 1
  uint32_t m_BMPBlk[4];        // per socket: copy 0's block; copy 1 above it
  bool m_bMapBuilt[4];         // per socket: its BMP pages hold this power-up's map

 protected:
  // Main-area sectors of 512 bytes.
  uint32_t Sectors() const { return m_mainarea_sz_bytes / 512; }
  // Entries of a BMP's map: (main bytes - 32) / 4.
  uint32_t MapEntries() const { return (m_mainarea_sz_bytes - 32) / 4; }
  // R = N * 24 / 1024 as the sockets' limit (before the framework's lists
  // are sized), the map able to describe every reserve block (else error
  // 553), then SetUpArea(R).
  void InitializeFixedArea();
  // The setup every scheme of the family makes in Initialize after its own
  // steps: page buffers, the RBA (m_img_blocks > N: error 553 "Image blks
  // exceed device blks"), D, the BMP blocks enabled in the program list,
  // the special-mark table.
  void SetUpArea(uint32_t R);
  // The "Max user data size" line.
  void PostUserDataSize() const;
  // A socket's BMP buffers refilled, its list's blocks standing for
  // themselves until replaced.
  void ResetSocket(int s);
  // The checks of a socket's L listed bad blocks: more than R - 2 ("Reserved
  // block array too small, need:%d blocks on DUT%d \n") or than the map
  // holds ("Map table is too small for %d blocks on DUT%d \n"), each a
  // socket failure.  0 = passed, 1 = failed, 2 = failed and the host stops.
  int SocketChecks(int s);
  // A socket failure with its line; 1, or 2 when the host stops.
  int FailSocket(int s, const char* line) const;
  // The socket failure "Reserved block array too small, ...".
  int FailRbaTooSmall(int s) const;
  // The pass from the top of the device that the Monahans-ECC copy and the
  // X-Loader layout build their map with (mapEntries entries): the BMP pair
  // (m_BMPBlk), then the replacements of the listed blocks below the RBA,
  // each entry 0x80000000 + the bad block, or, for a partition starting at
  // partFirst, the bad blocks from partFirst on with the entry b - partFirst
  // and its parity in bit 31.  False when the pair, a replacement or an
  // entry would leave the RBA or the map (the socket keeps no replacement).
  bool TopPassMap(int s, uint32_t* map, uint32_t mapEntries, bool partition, uint32_t partFirst);
  // A socket's map by TopPassMap (map cleared first), then SocketChecks; a
  // walk leaving the RBA or the map fails the socket with the RBA line.  As
  // SocketChecks: 0 = the map stands.
  int MapSocketFromTop(int s, uint32_t* map, uint32_t clear, uint32_t mapEntries, bool partition,
                       uint32_t partFirst);
  // Copy c of socket s's BMP page: header, the first MapEntries() entries of
  // map, 0xFF spare, in the device's byte order.
  void WriteBmpPage(int s, int c, const HeaderFields& h, const uint32_t* map);
  // The header of the device's RBA (FlashFX 3.0 as it stands).
  HeaderFields DeviceHeader() const;

 private:
  const BmpRules& m_rules;
};

}  // namespace ffx3
