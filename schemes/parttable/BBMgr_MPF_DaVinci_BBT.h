// Scheme "MPF DavinCi with Bbt" (318): the partition family with its table
// page built on the image's own page: the image page as it is, each
// socket's bad blocks cleared in its two-bit entries, and the DaVinci
// controller's Reed-Solomon group of every 512-byte row at 2054 + 16 r (ten
// bytes behind the first six of each 16-byte spare chunk).  The image page
// carries the pattern and whatever else the table page holds.
//
// The code is the 10-bit table code of the toolkit (bbm/codec/Rs10TableCode.h),
// reached through the thin field, element and code classes below.
#pragma once
#include <cstdint>

#include "bbm/codec/EccToolkit.h"
#include "schemes/parttable/GmpfPartitionMap.h"

// An element of GF(2^m) in polynomial form (bit i = coefficient of x^i).
class BinaryGaloisFieldElement {
 public:
  BinaryGaloisFieldElement(int32_t value = 0) : m_value(value) {}  // NOLINT: an element is its value
  int32_t Value() const { return m_value; }
  // Index of the highest set bit (31 with the sign bit; 0 for 0 and 1).
  static int Order(BinaryGaloisFieldElement e);
  bool operator==(const BinaryGaloisFieldElement& o) const { return m_value == o.m_value; }

 private:
  int32_t m_value;
};

// GF(2^10) with x^10 + x^3 + 1, alpha = x: the toolkit's field of the code.
class BinaryGaloisField {
 public:
  // Primitive polynomials by degree 0 .. 16; the code uses degree 10.
  static const uint32_t kPrimitivePolynomials[17];
  static constexpr int kDegree = 10;

  BinaryGaloisField();
  uint32_t Polynomial() const { return m_field.poly(); }
  uint32_t Size() const { return m_field.size(); }
  BinaryGaloisFieldElement PrimitiveElement() const { return BinaryGaloisFieldElement(2); }
  // The product: a's low 16 bits times b, reduced by the polynomial.
  BinaryGaloisFieldElement Multiply(BinaryGaloisFieldElement a, BinaryGaloisFieldElement b) const;
  // alpha^(i mod (Size() - 1)), i >= 0.
  BinaryGaloisFieldElement AlphaFromIndex(int i) const;

 private:
  const ecc::GaloisField& m_field;
};

// The shortened code of 512 data and 8 check symbols over that field,
// generator (x + alpha) .. (x + alpha^8).
class ReedSolomonECC {
 public:
  ReedSolomonECC();
  int n() const { return m_n; }  // 520
  int k() const { return m_k; }  // 512
  int t() const { return m_t; }  // 4
  // g0 .. g8 (g8 = 1).
  BinaryGaloisFieldElement Generator(int i) const;
  const BinaryGaloisField& Field() const { return m_field; }

 private:
  int m_n = 520, m_k = 512, m_t = 4;
  BinaryGaloisField m_field;
};

class BBMgr_MPF_DaVinci_BBT : public GmpfPartitionMap<BBMgr_MPF_DaVinci_BBT> {
 public:
  using GmpfPartitionMap::GmpfPartitionMap;
  ~BBMgr_MPF_DaVinci_BBT() override;

  static constexpr gmpf::FamilyRules kGmpf = [] {
    gmpf::FamilyRules r = gmpf::FamilyRules::Reference(
        "BBMgr_MPF_DaVinci_BBT", "BBMgr_MPF_DaVinci_BBT was built on %s %s    Bbt-P?:%d dbg:%d");
    r.format.geometry = gmpf::Geometry::ExactPages(2048, 64, 8192);
    r.format.page.base = gmpf::TablePage::kImagePage;
    r.texts.geometry_needs = "2048 + 64-byte pages (its check bytes at 2054 + 16 r) and at most 8192 blocks";
    r.texts.prints = gmpf::Prints::kWhenDebug;
    r.texts.page.adding = gmpf::Line::Log("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", 1);
    return r;
  }();

  // The ten-byte group of data[0 .. 511] (byte 0 the highest power).
  static void Compute512_ReedSolomon(const unsigned char* data, unsigned char* ecc);
  // The group of every 512-byte row r at 2054 + 16 r.
  void TableCheckBytes(uint8_t* page, uint32_t blk);
};

// The same code on 512 symbols given as words: ten bytes of 0xFF when the
// low byte of every symbol is 0xFF, else symbol k the coefficient of
// x^(8 + k) (symbol 0 the lowest data power), each taken as a field element
// (its low 16 bits reduced by the polynomial).
void SolomonECC(int* symbols, unsigned char* ecc);
// Packs the low ten bits of `count` values, bit 0 first, filling bytes from
// bit 0; the bits of a last, incomplete byte are not written.
void co(int* values, unsigned char* out, int count);
