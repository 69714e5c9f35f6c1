// Spare-area ECC for schemes that fill a page's spare area with codes: the
// main area is taken in steps of an engine's step size, each step's code is
// computed by the engine and written into the spare area where the layout
// says.  A scheme picks an engine and a layout instead of coding the fill:
//
//   // 512-byte Hamming steps as the Linux MTD software ECC, the codes
//   // packed from spare byte 40 (40..42 step 0, 43..45 step 1, ...):
//   const SpareEccHamming512 hamming(SpareEccHamming512::kEccGen3Complement);
//   if (!SpareEccFill(hamming, SpareEccLayout::Packed(40), page, m_mainarea_sz_bytes,
//                     page + m_mainarea_sz_bytes, m_spare_sz_bytes))
//     ...the layout does not fit this page: report it...
//
//   // BCH-8 over GF(2^13), 13 code bytes per 512 data bytes, each step's
//   // code in its own 16-byte spare chunk at offset 3:
//   const SpareEccBch bch({13, 0x201B, 8, 512, 13, {}, {}});
//   SpareEccFill(bch, SpareEccLayout::PerStep(3, 16), ...);
//
// Engines are built once (a scheme member or a function-local static) and
// hold the toolkit's tables; Compute only reads them.  The codes come from
// the shared helpers (bbm/BBMgr_ECC.h) and the codec toolkit
// (bbm/codec/EccToolkit.h) with its conventions for bit orders and packings.
#pragma once
#include <cstdint>

#include "bbm/codec/EccToolkit.h"

class SpareEccEngine {
 public:
  virtual ~SpareEccEngine() = default;
  // Data bytes of one step.
  virtual uint32_t StepBytes() const = 0;
  // Bytes of one step's code.
  virtual uint32_t CodeBytes() const = 0;
  // One step's code: StepBytes() bytes in, CodeBytes() bytes out.
  virtual void Compute(const uint8_t* data, uint8_t* code) const = 0;
};

// Hamming codes of 512-byte steps, 3 code bytes in the helpers' layout.
class SpareEccHamming512 : public SpareEccEngine {
 public:
  enum Kind {
    kEccGen3,            // EccGen3 without complement
    kEccGen3Complement,  // EccGen3 complemented (EccGen_S; the Linux MTD software ECC)
    kMakeEcc512,         // make_ecc_512 (32-bit words numbered from the low byte)
  };
  explicit SpareEccHamming512(Kind kind) : m_kind(kind) {}
  uint32_t StepBytes() const override { return 512; }
  uint32_t CodeBytes() const override { return 3; }
  void Compute(const uint8_t* data, uint8_t* code) const override;

 private:
  Kind m_kind;
};

// A binary BCH code over GF(2^m): x^(m t) * d(x) mod g(x) of the
// narrow-sense generator correcting t errors, fed with the step's bytes in
// `input` and written out in `packing` (toolkit conventions).
class SpareEccBch : public SpareEccEngine {
 public:
  struct Params {
    int m;
    uint32_t poly;  // field polynomial with its x^m term
    int t;
    uint32_t step_bytes;
    uint32_t code_bytes;  // usually ceil(m t / 8)
    ecc::Input input;
    ecc::Packing packing;
  };
  explicit SpareEccBch(const Params& p);
  uint32_t StepBytes() const override { return m_params.step_bytes; }
  uint32_t CodeBytes() const override { return m_params.code_bytes; }
  void Compute(const uint8_t* data, uint8_t* code) const override;

 private:
  Params m_params;
  ecc::RemainderEngine m_engine;
};

// A Reed-Solomon code over GF(2^m), every data byte one symbol; the parity
// symbols are written as a bit stream of m bits each.
class SpareEccReedSolomon : public SpareEccEngine {
 public:
  struct Params {
    int m;
    uint32_t poly;
    int fcr;
    int prim;
    int nroots;
    uint32_t step_bytes;
    uint32_t code_bytes;  // at least ceil(m nroots / 8)
    bool highest_first;   // the parity of x^(nroots-1) first, else x^0 first
    ecc::BitOrder fill;   // stream bits into each byte from bit 7 or bit 0
    ecc::BitOrder value;  // each symbol enters from its top bit or bit 0
  };
  explicit SpareEccReedSolomon(const Params& p);
  uint32_t StepBytes() const override { return m_params.step_bytes; }
  uint32_t CodeBytes() const override { return m_params.code_bytes; }
  void Compute(const uint8_t* data, uint8_t* code) const override;

 private:
  Params m_params;
  ecc::ReedSolomon m_rs;
};

// Where each step's code goes in the spare area (byte offsets from the
// spare area's first byte).
struct SpareEccLayout {
  // Step s's code bytes from first + s * stride; stride 0 = the engine's
  // code bytes (the codes packed one after the other).
  uint32_t first;
  uint32_t stride;
  // Or every code byte's own offset, step after step (count entries).
  const uint16_t* positions;
  uint32_t count;
  // Steps of a page; 0 = the main area divided by the step size.
  uint32_t steps;

  static constexpr SpareEccLayout Packed(uint32_t first, uint32_t steps = 0) {
    return SpareEccLayout{first, 0, nullptr, 0, steps};
  }
  static constexpr SpareEccLayout PerStep(uint32_t first, uint32_t stride, uint32_t steps = 0) {
    return SpareEccLayout{first, stride, nullptr, 0, steps};
  }
  static constexpr SpareEccLayout At(const uint16_t* positions, uint32_t count, uint32_t steps = 0) {
    return SpareEccLayout{0, 0, positions, count, steps};
  }
};

// Computes the code of every step of `main` and writes it into `spare` at
// the layout's places.  Returns false and writes nothing when a step runs
// past the main area, a code byte past the spare area, or a position list
// is shorter than the codes.
bool SpareEccFill(const SpareEccEngine& engine, const SpareEccLayout& layout, const uint8_t* main,
                  uint32_t mainBytes, uint8_t* spare, uint32_t spareBytes);
