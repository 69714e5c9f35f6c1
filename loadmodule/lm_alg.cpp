/*
 * Runs the module's process: it creates the algorithm through an installed function, swaps
 * interface pointers with the host by signal, then serves destroy requests in an endless loop. The
 * creator must be installed before LmAlgInit starts, since it is read once there. Separately, two
 * fixed-layout byte blocks, one of configuration text and one of build details, are built on first
 * request and then kept for the life of the program.
 */
#include "loadmodule/lm_alg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algorithm/QuarnAlgorithm.h"
#include "platform/ose.h"

namespace {

// A constant initialiser, set before any constructor runs, so a creator installed by another
// file's static object is not overwritten.
AlgoCreateFn s_creator = nullptr;

// The first number is the count of signal numbers that follow; a count of 0 accepts any signal.
const ose::SIGSELECT kHandshakeOnly[] = {1, ALGO_HANDSHAKE_SIG};
const ose::SIGSELECT kAnySignal[] = {0};

// Shifting fixes the byte order whatever the processor's own is: 0x12345678 is stored as 12 34 56
// 78.
void put_be32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

const char* const kConfigLines[] = {
    "OSE_LM_IDENTITY=7B9D04E6",
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000",
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000",
    "OSE_LM_POOL_SIZE=0x8000",
    "OSE_LM_SUPERVISOR_MODE=YES",
    "OSE_LM_MAIN_NAME=7B9D04E6",
    "OSE_LM_MAIN_STACK_SIZE=0x1000",
    "OSE_LM_MAIN_PRIORITY=20",
};

// Text starts at 0x44, which leaves 4164 - 68 = 4096 bytes; the joined lines with their newlines
// must fit there.
struct ConfigBlock {
  unsigned char bytes[LM_CONFIGURATION_SIZE];
  ConfigBlock() {
    std::memset(bytes, 0, sizeof bytes);
    put_be32(bytes + 0x00, 0x2BAD4ADAu);
    put_be32(bytes + 0x04, 4096);
    // The block's own load address: on the controller a relocated 32-bit
    // pointer; here the low word of its address.
    put_be32(bytes + 0x14, uint32_t(reinterpret_cast<uintptr_t>(bytes)));
    std::memcpy(bytes + 0x24, "OSE load module", 15);
    size_t at = 0x44;
    for (const char* line : kConfigLines) {
      size_t n = std::strlen(line);
      std::memcpy(bytes + at, line, n);
      at += n;
      bytes[at++] = '\n';
    }
    // The text length is known only after the loop, so this header word is filled in last.
    put_be32(bytes + 0x08, uint32_t(at - 0x44));
  }
};

// The "Signature=" value (22 bytes as 44 hexadecimal digits) is written by
// the release signing step after the build; a build that was not signed
// carries 22 zero bytes.
constexpr const char* kSignature = "00000000000000000000000000000000000000000000";

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

struct SignatureBlock {
  unsigned char bytes[ALGO_SIGNATURE_SIZE];
  SignatureBlock() {
    std::memset(bytes, 0, sizeof bytes);
    std::memcpy(bytes, "Vantorix Corporation Algorithm", 30);
    // __DATE__ is "Mmm dd yyyy"; the block names the month in full.
    const char* d = __DATE__;
    const char* month = "January";
    for (const char* m : kMonths)
      if (std::strncmp(m, d, 3) == 0) month = m;
    // For a one-digit day the field is padded with a space, which atoi skips; the year starts at d
    // + 7.
    int day = std::atoi(d + 4);
    char text[ALGO_SIGNATURE_SIZE - 0x28];
    int n = std::snprintf(text, sizeof text,
                          "OS=OSE 4.3.1\nCompiler=GNU C++ %s\nBuilddate=%s %d %s %s\n"
                          "Encryption=1\nSignature=%s",
                          __VERSION__, month, day, d + 7, __TIME__, kSignature);
    if (n < 0) n = 0;
    // snprintf returns the length it wanted, which may exceed the buffer, so the copy is limited
    // to what was really written.
    size_t len = std::min(size_t(n), sizeof text - 1);
    std::memcpy(bytes + 0x28, text, len);  // the last line ends with the zero byte
  }
};

}  // namespace

void LmAlgSetCreator(AlgoCreateFn fn) { s_creator = fn; }
AlgoCreateFn LmAlgGetCreator() { return s_creator; }

const unsigned char* lm_configuration() {
  static ConfigBlock block;
  return block.bytes;
}

const unsigned char* algo_signature() {
  static SignatureBlock block;
  return block.bytes;
}

void LmAlgInit() {
  QuarnAlgorithm* alg = s_creator ? s_creator() : nullptr;

  if (alg != nullptr) {
    ose::SIGNAL* sig = ose::receive(kHandshakeOnly);
    ose::dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
    auto* in = reinterpret_cast<AlgoHandshakeSig*>(sig);
    // The host interface is set before the reply hands out the algorithm, so the host cannot call
    // it without one.
    alg->ProgApiPtrSet(static_cast<ProgAPI*>(in->ptr));
    ose::SIGNAL* reply = ose::alloc(sizeof(AlgoHandshakeSig), ALGO_HANDSHAKE_SIG);
    reinterpret_cast<AlgoHandshakeSig*>(reply)->ptr = alg;
    // The sender is read from the received signal, which is therefore freed only afterwards.
    ose::send(&reply, ose::sender(&sig));
    ose::dbgprintf("LmAlgInit():  Sent ptr to QuarnAlgorithm.\n");
    ose::free_buf(&sig);
  } else {
    ose::dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
  }

  for (;;) {
    ose::SIGNAL* sig = ose::receive(kAnySignal);
    if (sig->sig_no == ALGO_DESTRUCT_SIG) {
      // A repeated request destroys nothing but is still answered, so its sender does not wait in
      // vain.
      if (alg != nullptr) {
        QuarnAlgorithm::AlgorithmDestruct(alg);
        alg = nullptr;
      }
      ose::SIGNAL* reply = ose::alloc(sizeof(AlgoDestructSig), ALGO_DESTRUCT_SIG);
      ose::send(&reply, ose::sender(&sig));
    } else {
      ose::dbgprintf("LmAlgInit(): Received unknown signal\n");
    }
    ose::free_buf(&sig);
  }
}

void lm_alg_main() {
  LmAlgInit();
  ose::stop(ose::current_process());
}
