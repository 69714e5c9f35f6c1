// Boot-ROM BCH codec: binary BCH over GF(2^15) (x^15 + x + 1), t = 16,
// shortened to 2080 data bytes and 30 parity bytes (16880 code bits).
#pragma once
#include <array>
#include <cstdint>

class BCH {
 public:
  static constexpr int kFieldBits = 15;
  static constexpr int kLogZero = 0x7FFF;  // logarithm standing for 0
  static constexpr int kParityBits = 240;  // degree of g(x)
  static constexpr int kDataBits = 16640;  // 2080 bytes
  static constexpr int kCodeBits = 16880;

  // exp2IntConversionTable[i] = alpha^i for i = 0 .. 32766; entry 32767 = 0.
  static const std::array<uint32_t, 32768> exp2IntConversionTable;
  // Exponents of the generator's 240 roots: the cyclotomic cosets of
  // 1, 3, .., 31, fifteen exponents each.
  static const std::array<int, kParityBits> rootTable;

  // Builds the logarithm table and the generator g(x) (241 coefficients).
  BCH();

  // Remainder of msg(x) mod gen(x) over GF(2), one coefficient per int
  // (index = degree); rem receives genDegree coefficients.
  static void findRemainderGF2(int* msg, int msgDegree, int* gen, int genDegree, int* rem);
  // Product of two polynomials with coefficients in logarithm form.
  void polyMult(int* a, int degA, int* b, int degB, int* product) const;
  int multiply(int a, int b) const;
  int add(int a, int b) const;
  // Clears the 240 lowest coefficients of msg (degree 16879) and writes
  // rem = msg(x) mod g(x) (240 coefficients).
  void encode(int* msg, int* rem) const;

  const int* generator() const { return m_gen; }  // g[0..240], 0 or 1
  bool valid() const { return m_valid; }

 private:
  std::array<int, 32768> m_log;
  int m_gen[kParityBits + 1];
  bool m_valid = true;
};

// The 30 parity bytes of 2080 data bytes.  Data byte i bit j is the
// coefficient of x^(16879 - 8i - j); parity byte k bit 7 - b is the
// coefficient of x^(8k + b) of the remainder.
void CalBootRomEcc(const uint8_t* data, uint8_t* parity);
