// A small paged algorithm used where a test needs an algorithm object but
// not the NAND algorithm itself.
#pragma once
#include <new>

#include "algorithm/QuarnAlgorithm.h"
#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "platform/LM_Phapi.h"

struct TestAlgLog {
  int destroyed = 0;
  int deleted = 0;
};

class TestAlg : public FlashAlg64 {
 public:
  explicit TestAlg(TestAlgLog* log, uint32_t type = AlgorithmTypes::ALGO_TYPE_PAGED_FLASH)
      : FlashAlg64(nullptr, nullptr, nullptr), m_log(log) {
    m_type = type;
  }
  ~TestAlg() override { m_log->destroyed++; }
  void SetType(uint32_t t) { m_type = t; }

  static TestAlg* InPool(TestAlgLog* log) {
    void* mem = LM_Phapi::AlignedBufGet(sizeof(TestAlg));
    auto* a = new (mem) TestAlg(log);
    a->SetPoolBit();
    return a;
  }

 private:
  TestAlgLog* m_log;
};
