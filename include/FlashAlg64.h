// Defaults of the FlashAlg64 operations: each reports "not supported" (33)
// with its own line and this file's name, then returns its value.
#pragma once
#include "algorithm/QuarnAlgorithm.h"
#include "platform/LM_Phapi.h"

namespace flashalg64_defaults {
// The helper has a namespace apart from the one in FlashAlg.h, so both headers can be included
// together without a clash between the two kFile constants or the two functions.
constexpr const char* kFile = "FlashAlg64.h";
// The line is passed in as a fixed number and not taken from __LINE__, which is why Program can
// report 60 although it stands after Protect with 67.
inline int unsupported(uint16_t line, int result) {
  LM_Phapi::ExceptionThrow(ERR_NOT_SUPPORTED, line, kFile, nullptr);
  return result;
}
}  // namespace flashalg64_defaults

// This is the one default that does real work and reports nothing. The qualified name calls the
// base version directly, so the call cannot dispatch back to an override and recurse.
inline int FlashAlg64::Initialize() { return QuarnAlgorithm::Initialize(); }
inline void FlashAlg64::PowerUp() { flashalg64_defaults::unsupported(27, 0); }
inline void FlashAlg64::PowerDown() { flashalg64_defaults::unsupported(33, 0); }
inline int FlashAlg64::IDCheck() { return flashalg64_defaults::unsupported(39, 0); }
inline int FlashAlg64::BlankCheck() { return flashalg64_defaults::unsupported(46, 2); }
inline int FlashAlg64::Erase() { return flashalg64_defaults::unsupported(53, 2); }
inline int FlashAlg64::Protect() { return flashalg64_defaults::unsupported(67, 2); }
// The page description is neither read nor changed, so after the return value 2 the caller still
// holds what it passed in.
inline int FlashAlg64::Program(ImagePageInfo&) { return flashalg64_defaults::unsupported(60, 2); }
inline int FlashAlg64::Verify(ImagePageInfo&) { return flashalg64_defaults::unsupported(74, 2); }
inline int FlashAlg64::Read(ImagePageInfo&) { return flashalg64_defaults::unsupported(81, 2); }
inline int FlashAlg64::VerifySecProt() { return flashalg64_defaults::unsupported(90, 2); }
inline int FlashAlg64::ReadSecProt() { return flashalg64_defaults::unsupported(96, 2); }
// The block and function defaults return 0, unlike the whole-device ones above with 2.
inline int FlashAlg64::EraseBlock(int) { return flashalg64_defaults::unsupported(108, 0); }
inline int FlashAlg64::ProgramBlock(int) { return flashalg64_defaults::unsupported(116, 0); }
inline int FlashAlg64::ProtectBlock(int) { return flashalg64_defaults::unsupported(124, 0); }
inline int FlashAlg64::Function1(void*, int) { return flashalg64_defaults::unsupported(133, 0); }
inline int FlashAlg64::Function2(void*, int) { return flashalg64_defaults::unsupported(142, 0); }
inline int FlashAlg64::Function3(void*, int) { return flashalg64_defaults::unsupported(151, 0); }
inline int FlashAlg64::Op1(void*, int) { return flashalg64_defaults::unsupported(160, 0); }
inline int FlashAlg64::Op2(void*, int) { return flashalg64_defaults::unsupported(169, 0); }
inline int FlashAlg64::Op3(void*, int) { return flashalg64_defaults::unsupported(178, 0); }
