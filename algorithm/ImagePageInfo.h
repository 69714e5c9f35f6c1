// One window of the operator's image, as the host hands it to Program,
// Verify and Read.
#pragma once
#include <cstdint>

struct ImagePageInfo {
  unsigned char* beg_data_p;  // first byte of the window's data
  unsigned char* end_data_p;  // last valid byte (inclusive)
  uint32_t img_offset_lo;     // image byte offset of beg_data_p, low word
  uint32_t start_sector;      // first logical block
  uint32_t num_sectors;       // number of logical blocks
  uint8_t b14;                // 0 in the algorithm's own records
  uint8_t b15;                // 1 in the algorithm's own records
  uint16_t h16;               // 1 in the algorithm's own records
  uint16_t h18;               // 1 in the algorithm's own records
  uint8_t b1A;                // 0 in the algorithm's own records
  uint8_t pad1B;
  uint32_t img_offset_hi;  // image byte offset, high word
  uint32_t data_source;    // 4: streamable from the host's mass storage; 1: memory
  uint32_t reserved24;
  uint32_t ms_offset_hi;  // offset in the mass-storage stream; both words
  uint32_t ms_offset_lo;  // 0xFFFFFFFF: the same as the image offset

  uint64_t img_offset() const { return (uint64_t(img_offset_hi) << 32) | img_offset_lo; }
  uint64_t ms_offset() const {
    if (ms_offset_hi == 0xFFFFFFFFu && ms_offset_lo == 0xFFFFFFFFu) return img_offset();
    return (uint64_t(ms_offset_hi) << 32) | ms_offset_lo;
  }
};
