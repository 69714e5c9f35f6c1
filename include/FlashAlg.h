// Defaults of the FlashAlg operations: each reports "not supported" (33)
// with its own line and this file's name, then returns its value.
#pragma once
#include "algorithm/QuarnAlgorithm.h"
#include "platform/LM_Phapi.h"

namespace flashalg_defaults {
// The name is a literal, as the line numbers below are, so a report keeps naming the same place
// however this text is moved or reformatted.
constexpr const char* kFile = "FlashAlg.h";
// The result is handed back only when ExceptionThrow returns to its caller, so an override that is
// missing shows up as a report first and as a plain return value second.
inline int unsupported(uint16_t line, int result) {
  LM_Phapi::ExceptionThrow(ERR_NOT_SUPPORTED, line, kFile, nullptr);
  return result;
}
}  // namespace flashalg_defaults

// A void operation has nothing to hand back: the 0 is dropped and the report is the whole effect.
inline void FlashAlg::PowerUp() { flashalg_defaults::unsupported(28, 0); }
inline void FlashAlg::PowerDown() { flashalg_defaults::unsupported(34, 0); }
inline int FlashAlg::IDCheck() { return flashalg_defaults::unsupported(40, 0); }
// The whole-device operations from here to Read return 2, while the ID check and the block and
// function calls return 0.
inline int FlashAlg::BlankCheck() { return flashalg_defaults::unsupported(47, 2); }
inline int FlashAlg::Erase() { return flashalg_defaults::unsupported(54, 2); }
inline int FlashAlg::Program() { return flashalg_defaults::unsupported(61, 2); }
inline int FlashAlg::Protect() { return flashalg_defaults::unsupported(68, 2); }
inline int FlashAlg::Verify() { return flashalg_defaults::unsupported(75, 2); }
inline int FlashAlg::Read() { return flashalg_defaults::unsupported(82, 2); }
// The block number is left unnamed because the default ignores it.
inline int FlashAlg::EraseBlock(int) { return flashalg_defaults::unsupported(90, 0); }
inline int FlashAlg::ProgramBlock(int) { return flashalg_defaults::unsupported(98, 0); }
inline int FlashAlg::ProtectBlock(int) { return flashalg_defaults::unsupported(106, 0); }
inline int FlashAlg::Function1(void*, int) { return flashalg_defaults::unsupported(115, 0); }
inline int FlashAlg::Function2(void*, int) { return flashalg_defaults::unsupported(124, 0); }
inline int FlashAlg::Function3(void*, int) { return flashalg_defaults::unsupported(133, 0); }
inline int FlashAlg::Op1(void*, int) { return flashalg_defaults::unsupported(142, 0); }
inline int FlashAlg::Op2(void*, int) { return flashalg_defaults::unsupported(151, 0); }
inline int FlashAlg::Op3(void*, int) { return flashalg_defaults::unsupported(160, 0); }
