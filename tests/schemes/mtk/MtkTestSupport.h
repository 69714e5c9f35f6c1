// Helpers of the MTK scheme tests: expected pages worked out byte by byte
// (little-endian numbers, the sector codes at the positions each layout
// names, the spare checksum), the pages a scheme hands out, and images with
// chosen words.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bbm/codec/HammingCodes.h"
#include "tests/bbm/SchemeBench.h"

namespace mtktest {

using Bytes = std::vector<uint8_t>;

inline void Le16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void Le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void Tag(uint8_t* p, const char* t) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(t[i]);
}
inline Bytes PairSwapped(Bytes v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

// The 4-byte sector code of main bytes 512 i .. at spare byte `at`.
inline void SectorCode(Bytes& page, uint32_t mainBytes, uint32_t i, uint32_t at) {
  ecc::hamming::GetECCVal(page.data() + 512 * i, page.data() + mainBytes + at);
}
// Version-2 slice of sector i at spare byte 16 i (16 * slice for one sector).
inline void Ver2Slice(Bytes& page, uint32_t mainBytes, uint32_t i, bool meta) {
  uint8_t* slice = page.data() + mainBytes + 16 * i;
  ecc::hamming::make_ecc_256_ECC2(slice + 8, page.data() + 512 * i);
  ecc::hamming::make_ecc_256_ECC2(slice + 11, page.data() + 512 * i + 256);
  if (meta) ecc::hamming::make_ecc_8_ECC2(slice + 14, slice);
}
// The spare checksum: the low 16 bits of the sum of the spare's little-endian
// words but the last, in the last two bytes.
inline void Checksum(Bytes& page, uint32_t mainBytes) {
  const uint32_t spare = uint32_t(page.size()) - mainBytes;
  uint32_t sum = 0;
  for (uint32_t w = 0; w + 1 < spare / 2; ++w)
    sum += page[mainBytes + 2 * w] | page[mainBytes + 2 * w + 1] << 8;
  Le16(page.data() + page.size() - 2, sum);
}
// The 32-bit sum of the 67 words at bytes 0..267.
inline uint32_t Sum67(const uint8_t* p) {
  uint32_t s = 0;
  for (int w = 0; w < 67; ++w) s += GetLe32(p + 4 * w);
  return s;
}

// The page the bench's scheme hands DUT d for logical block blk, page p, and
// the mode it answered.
struct Handed {
  BadBlockMgr::DATA_MODE_E mode;
  Bytes page[4];
};
inline Handed HandOut(bbmtest::SchemeBench& b, uint32_t blk, uint32_t p) {
  Handed h{};
  uint8_t* bufs[4] = {};
  const uint32_t bb = b.geo().block_bytes();
  ImagePageInfo info{};
  info.beg_data_p = b.image().data();
  info.end_data_p = b.image().data() + b.image().size() - 1;
  info.start_sector = 0;
  info.num_sectors = uint32_t(b.image().size() / bb);
  b.scheme()->PageDataGet(blk, p, h.mode, bufs, info);
  for (int d = 0; d < 4; ++d) {
    const uint8_t* src = h.mode == BadBlockMgr::DM_IMAGE_PAGE ? bufs[0] : bufs[d];
    if (src != nullptr) h.page[d].assign(src, src + b.geo().page_bytes());
  }
  return h;
}

// The image page as a vector.
inline Bytes ImagePage(bbmtest::SchemeBench& b, uint32_t blk, uint32_t p) {
  const uint8_t* s = b.ImagePage(blk, p);
  return Bytes(s, s + b.geo().page_bytes());
}

// A page of DUT d as the bench holds it (erased when never written).
inline Bytes DevicePage(const bbmtest::SchemeBench& b, int d, uint32_t blk, uint32_t p) {
  const bbmtest::Page* pg = b.DevicePage(d, blk, p);
  return pg ? *pg : Bytes(b.geo().page_bytes(), 0xFF);
}

// First byte where two pages differ, for messages.
inline std::string Diff(const Bytes& got, const Bytes& want) {
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (got[i] != want[i]) {
      char m[96];
      std::snprintf(m, sizeof m, "byte %zu: got %02X, want %02X", i, got[i], want[i]);
      return m;
    }
  return got.size() == want.size() ? "same" : "sizes differ";
}

}  // namespace mtktest
