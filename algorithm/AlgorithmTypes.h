// Enumerations that cross the interface between the host and the algorithm.
#pragma once
#include <cstdint>

struct AlgorithmTypes {
  enum ALGO_TYPE_E : uint32_t {
    ALGO_TYPE_GENERIC = 1,
    ALGO_TYPE_FLASH = 2,
    ALGO_TYPE_PAGED_FLASH = 5,
  };
  enum ALG_SUPPORT_QUERY_E : uint32_t {
    ALG_SUPPORT_PAGING = 0,
    ALG_SUPPORT_TACHYNE = 2,
  };
  enum DEV_OP_E : uint32_t {
    DEV_OP_IDCHECK = 0,
    DEV_OP_BLANKCHECK = 1,
    DEV_OP_ERASE = 2,
    DEV_OP_PROGRAM = 3,
    DEV_OP_VERIFY = 5,
    DEV_OP_ACCESS = 6,
    DEV_OP_BBSCAN = 7,
    DEV_OP_NONE = 23,
  };
  enum ALG_RESULT_E : int {
    ALG_RESULT_OK = 0,
    ALG_RESULT_ABORTED = 1,
    ALG_RESULT_FAILED = 2,
    ALG_RESULT_BLANK_FAIL = 3,
    ALG_RESULT_PROGRAM_FAIL = 6,
    ALG_RESULT_ERASE_FAIL = 10,
    ALG_RESULT_VERIFY_FAIL = 11,
    ALG_RESULT_READ_FAIL = 12,
  };
};

enum PROG_API_TYPE_E : uint32_t {
  PROG_API_GENERIC = 1,
  PROG_API_FLASH = 2,
};

// Bit 31 of the algorithm's type word: the object lives in the static pool.
constexpr uint32_t ALGO_TYPE_POOL_BIT = 0x80000000u;
