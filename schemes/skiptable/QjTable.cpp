#include "schemes/skiptable/QjTable.h"

namespace qj {

void HeaderWrite(uint8_t* page, bool mirror, uint32_t lengthWord, uint32_t listed) {
  // The zero run holds the signature's last byte.
  for (int i = 0; i < 3; ++i) page[i] = kSignature[i];
  page[8] = mirror ? 0x01 : 0x00;
  for (int i = 0; i < 4; ++i) {
    page[12 + i] = uint8_t(lengthWord >> (8 * i));
    page[16 + i] = uint8_t(listed >> (8 * i));
  }
}

}  // namespace qj
