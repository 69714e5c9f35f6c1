// The Brelvanic table skip schemes ("Brelvanic Mode4 style", "Brelvanic
// Mode5 style"): the image on the good blocks of each socket in order,
// shifted by "device blocks offset" good blocks; with an offset of 0 the
// socket's first good block is the table block, every page of it the
// socket's bad-block table page, and image block b goes to good block b + 1.
// With an offset N > 0 good blocks 0 .. N stay unprogrammed, image block b
// goes to good block b + N + 1 and no table is written.
//
// The table block is the logical block after the image's blocks.  The host
// hands windows of the image only, so a job whose image does not reach it
// is refused; a socket whose bad blocks leave no good block for the last
// image block, or whose list the table page cannot hold, fails at power-up.
//
// Table page (main and spare bytes; n = the socket's listed bad blocks):
//   0-12 the table name, 13 0x00, 14-15 0xFF 0xFF, 16 (n + 1) low byte,
//   17 (n + 1) high byte (or 0x00 for a one-byte count), 18 0x00, then
//   from `entries_at` the n block numbers, 16 bits each, low byte first;
//   0xFF elsewhere.
//
// Writing a member
// ----------------
// A member is a class shell and a descriptor.  The header:
//
//   class BBMgr_Foo : public ModeTableSkip {
//    public:
//     static constexpr ModeTableRules kRules =
//         ModeTableRules().Name("NAND256MMODE6").Count(ModeTableRules::CountWidth::kTwoBytes);
//     static_assert(kRules.Valid(), "a 13-letter name, entries after byte 18");
//     BBMgr_Foo(BB_SCHEME_CTOR_PARAMS) : ModeTableSkip(kRules, BB_SCHEME_CTOR_ARGS) {}
//     ~BBMgr_Foo() override;   // prints its dtor line
//   };
//
// and BBMgr_Foo.cpp registers it (BB_SCHEME_CLASS) and prints that line.
// The descriptor starts as the Mode4 table (a default-made ModeTableRules)
// and names only what the member changes.  Every field is the table page's
// format or the host's lists; the family has no texts of its own.
#pragma once
#include <cstdint>

#include "bbm/BBMgr_Skip.h"

struct ModeTableRules {
  // Width of the count (n + 1) at byte 16.
  enum class CountWidth : uint8_t {
    kOneByte,   // byte 16 only (modulo 256), byte 17 0x00
    kTwoBytes,  // bytes 16-17, low byte first
  };
  static constexpr uint32_t kNameBytes = 13;  // no terminator on the page

  const char* name = "NAND128MMODE4";  // the table name, kNameBytes letters
  CountWidth count = CountWidth::kOneByte;
  uint32_t entries_at = 19;  // first entry's byte
  // Initialize enables the table block in the host's program and erase lists.
  bool enable_table_block = false;

  constexpr ModeTableRules Name(const char* n) const {
    ModeTableRules r = *this;
    r.name = n;
    return r;
  }
  constexpr ModeTableRules Count(CountWidth w) const {
    ModeTableRules r = *this;
    r.count = w;
    return r;
  }
  constexpr ModeTableRules EntriesAt(uint32_t at) const {
    ModeTableRules r = *this;
    r.entries_at = at;
    return r;
  }
  constexpr ModeTableRules TableBlockEnabled() const {
    ModeTableRules r = *this;
    r.enable_table_block = true;
    return r;
  }
  // The name has its kNameBytes letters and the entries follow the fixed
  // bytes 0-18.
  constexpr bool Valid() const {
    uint32_t n = 0;
    while (name[n] != '\0') ++n;
    return n == kNameBytes && entries_at >= 19;
  }
};

class ModeTableSkip : public BBMgr_Skip {
 public:
  static const char* const m_spec_func_offset;  // "device blocks offset"

  ModeTableSkip(const ModeTableRules& rules, BB_SCHEME_CTOR_PARAMS);
  ~ModeTableSkip() override;

  void Initialize() override;
  bool BadBlocksReadNotify() override;
  void PageDataGet(uint32_t blk, uint32_t page, DATA_MODE_E& mode, uint8_t* bufs[4],
                   ImagePageInfo& info) override;
  // The table block on good block 0, image block b on good block
  // b + offset + 1 (through the three-argument form).
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4]) override;
  // The skip walk; a result past the device is error 40 on an active socket.
  void BlockNumTranslate(uint32_t logBlk, uint32_t phys[4], uint32_t startBlk) override;
  // The image's blocks and, with offset 0, the table block after them.
  uint32_t NumBlocksProgGet() override;
  // min(image blocks, device blocks - offset - maximum bad blocks).
  uint32_t NumBlocksReadGet() override;

  uint8_t* m_pTablePage[MAX_SOCKET_NUM];  // main + spare bytes per socket, heap, owned
  uint32_t m_dwBlocksOffset;

 protected:
  const ModeTableRules& m_rules;

 private:
  bool TableBlock(uint32_t blk) { return m_dwBlocksOffset == 0 && blk + 1 == NumBlocksProgGet(); }
  // Entries the table page holds.
  uint32_t TableCapacity() const { return (m_page_sz_bytes - m_rules.entries_at) / 2; }
  void TablePageBuild(int s);
};
