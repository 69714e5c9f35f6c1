// Codes of a special bad-block-mark table: one 16-bit entry per spare unit
// of a page (spare bytes on 8-bit devices, spare words on 16-bit devices),
// in spare order from the first unit, closed by SPECIAL_BBMARK_END.  A
// scheme hands such a table to the NAND algorithm through
// HasSpecialBBmark()/GetSpecialBBmark().  Codes 7 to 14 act as 0.
#pragma once
#include <cstdint>

enum SPECIAL_BBMARK_E : uint16_t {
  SPECIAL_BBMARK_NONE = 0,      // unit read and ignored
  SPECIAL_BBMARK_WORD_AND = 1,  // whole word, AND
  SPECIAL_BBMARK_WORD_OR = 2,   // whole word, OR
  SPECIAL_BBMARK_LOW_AND = 3,   // low byte, AND
  SPECIAL_BBMARK_LOW_OR = 4,    // low byte, OR
  SPECIAL_BBMARK_HIGH_AND = 5,  // high byte, AND
  SPECIAL_BBMARK_HIGH_OR = 6,   // high byte, OR
  SPECIAL_BBMARK_END = 15,      // last entry
};
