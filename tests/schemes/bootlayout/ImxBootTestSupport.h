// The i.MX28 / i.MX6 boot pages as a test expects them, worked out here from
// their byte layout (the chunks' parity from the reference-checked BCH-8 of
// the codec toolkit, the FCB's parity from its check-bit equations).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "bbm/codec/ImxBootCodes.h"
#include "tests/bbm/SchemeBench.h"

namespace imxtest {

using bbmtest::Page;

constexpr uint32_t kP = 2112;  // this build's page with its spare area

inline void Put32(Page& p, uint32_t at, uint32_t v) {
  for (uint32_t b = 0; b < 4; ++b) p[at + b] = uint8_t(v >> (8 * b));
}
inline uint32_t Complement32Sum(const Page& p, uint32_t from, uint32_t count) {
  uint32_t s = 0;
  for (uint32_t i = 0; i < count; ++i) s += p[from + i];
  return ~s;
}

// The FCB code of one byte from its five equations.
inline uint8_t Hamming13(uint8_t d) {
  auto b = [d](int i) { return (d >> i) & 1; };
  return uint8_t((b(6) ^ b(5) ^ b(3) ^ b(2)) | (b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1)) << 1 |
                 (b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0)) << 2 | (b(7) ^ b(4) ^ b(3) ^ b(0)) << 3 |
                 (b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0)) << 4);
}

// A valid FCB page over `base`: a control block of `seed`, its checksum at
// 12..15, its parity at 524..1035.
inline Page FcbPage(Page base, uint8_t seed = 7) {
  for (uint32_t i = 16; i < 524; ++i) base[i] = uint8_t(i * seed + 3);
  Put32(base, 12, Complement32Sum(base, 16, 508));
  for (uint32_t i = 0; i < 512; ++i) base[524 + i] = Hamming13(base[12 + i]);
  return base;
}

// A DBBT template: "DBBT" at 14..17, bytes that name themselves elsewhere.
inline Page Template(uint32_t P = kP) {
  Page t(P, 0xFF);
  for (uint32_t i = 0; i < 2048 && i < P; ++i) t[i] = uint8_t(i * 3 + 1);
  const char* sig = "DBBT";
  for (int k = 0; k < 4; ++k) t[14 + uint32_t(k)] = uint8_t(sig[k]);
  return t;
}

// The parity of every chunk of a page in the BCH layout.
inline void Chunks(Page& p) {
  const uint32_t C = uint32_t(p.size()) / 512;
  for (uint32_t j = 0; j < C; ++j) {
    const uint32_t at = 10 + 525 * j;
    const uint32_t from = j == 0 ? 0 : at;
    ecc::ImxBootBch8(&p[from], at + 512 - from, &p[at + 512]);
  }
}
// The 13 parity bytes of the last chunk.
inline std::vector<uint8_t> LastParity(const Page& p) {
  const uint32_t at = 10 + 525 * (uint32_t(p.size()) / 512 - 1) + 512;
  return std::vector<uint8_t>(p.begin() + at, p.begin() + at + 13);
}

inline void Swap16(Page& p) {
  for (size_t k = 0; k + 1 < p.size(); k += 2) std::swap(p[k], p[k + 1]);
}

enum class Form { kChecksum, kVersion };

// The header page of a socket with n table entries.
inline Page HeaderPage(Page t, Form form, uint32_t n, uint32_t mainBytes = 2048, bool wide = false) {
  if (form == Form::kChecksum) {
    Put32(t, 22, n);
    Put32(t, 26, 4 * n / 2048 + 1);
    Put32(t, 10, Complement32Sum(t, 14, 508));
  } else {
    Put32(t, 10, 0);
    t[18] = t[19] = t[20] = 0;
    t[21] = 1;
    Put32(t, 26, (4 * n + mainBytes - 1) / mainBytes);
  }
  Chunks(t);
  if (wide) Swap16(t);
  return t;
}

// The table page of the listed blocks (entries in data order).
inline Page TablePage(Form form, const std::vector<uint32_t>& blocks, uint32_t P = kP, uint32_t markAt = 2048,
                      bool wide = false) {
  Page t(P, form == Form::kChecksum ? 0x00 : 0xFF);
  if (form == Form::kVersion && blocks.empty()) return t;
  t[0] = 0x00;
  for (int i = 1; i < 10; ++i) t[size_t(i)] = 0xFF;
  t[markAt] = 0xFF;
  Put32(t, 10, 0);
  Put32(t, 14, uint32_t(blocks.size()));
  for (size_t k = 0; k < blocks.size(); ++k)
    for (uint32_t b = 0; b < 4; ++b) {
      const uint32_t L = 18 + 4 * uint32_t(k) + b;
      const uint32_t at = L < 10 ? L : L + 13 * ((L - 10) / 512);
      t[at] = uint8_t(blocks[k] >> (8 * b));
    }
  Chunks(t);
  if (wide) Swap16(t);
  return t;
}

// The chip-ID page over an image page: the record (or the page's own first
// 32 bytes) moved to 10..41 behind ten 0xFF bytes, with every chunk's
// parity; the image page itself when those 32 bytes are all 0xFF.
inline Page ChipIdPage(Page image, const std::vector<uint8_t>& record, bool wide = false) {
  if (record.size() == 32 && (record[0] != 0xFF || record[1] != 0xFF))
    std::copy(record.begin(), record.end(), image.begin());
  bool blank = true;
  for (int i = 0; i < 32; ++i) blank = blank && image[size_t(i)] == 0xFF;
  if (!blank) {
    const Page first(image.begin(), image.begin() + 32);
    std::copy(first.begin(), first.end(), image.begin() + 10);
    std::fill(image.begin(), image.begin() + 10, 0xFF);
    Chunks(image);
  }
  if (wide) Swap16(image);
  return image;
}

// A page of 16-bit read-back units as the scan reads it back.
inline Page Bytes(const uint8_t* p, size_t n) { return Page(p, p + n); }

}  // namespace imxtest
