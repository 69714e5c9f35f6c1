// Scheme "TI X-Loader and FFX3.0": a TI boot device: two boot images, each in
// a block range with spare blocks behind it that absorb its bad blocks, and
// from a file-system start block to the end of the device a FlashFX 3.0
// partition whose BMP counts the partition instead of the device.
#pragma once
#include "schemes/ftl/FlashFx3Map.h"

class BBMgr_TI_XL_FFX3 : public ffx3::BmpCore {
 public:
  BBMgr_TI_XL_FFX3(BB_SCHEME_CTOR_PARAMS);
  void Initialize() override;
  void BlockNumTranslate(uint32_t blk, uint32_t phys[4]) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_TI_XL_FFX3() override;
  bool BMPBufferGenerate() override;
  // The image regions' block maps of every socket.
  void MapBlocks();

  static constexpr ffx3::BmpRules kRules = [] {
    ffx3::BmpRules r;
    r.special_marks = false;
    r.texts.dtor_line = "BBMgr_TI_XL_FFX3: dtor\n";
    return r;
  }();

  uint32_t* m_dwBlockMap[4];  // per socket, one entry per device block
  uint32_t m_Img1Padding;     // S2 - S1 - Z1
  uint32_t m_Img2Padding;     // F - S2 - Z2
  uint32_t m_Img1Start;       // S1
  uint32_t m_Img2Start;       // S2
  uint32_t m_FSStart;         // F
  uint32_t m_Img1Size;        // Z1
  uint32_t m_Img2Size;        // Z2
  const char* m_pImg1StartName;
  const char* m_pImg1SizeName;
  const char* m_pImg2StartName;
  const char* m_pImg2SizeName;
  const char* m_pFSStartName;

 private:
  // The physical block after the last of a region mapped from `first` on
  // past the socket's bad blocks.
  uint32_t RegionEnd(int s, uint32_t first, uint32_t count, uint32_t* map) const;
  bool Listed(int s, uint32_t b) const;
};
