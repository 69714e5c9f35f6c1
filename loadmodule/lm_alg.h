// The module's process and its handshake with the host.
#pragma once
#include <cstddef>
#include <cstdint>

class QuarnAlgorithm;

enum : uint32_t {
  ALGO_HANDSHAKE_SIG = 3,
  ALGO_DESTRUCT_SIG = 4,
};

// Signal layouts (the first word of every signal is its number).
struct AlgoHandshakeSig {
  uint32_t sig_no;
  void* ptr;  // host to module: ProgAPI*; module to host: QuarnAlgorithm*
};
struct AlgoDestructSig {
  uint32_t sig_no;
};

// The body of the module's process; never returns.
void lm_alg_main();
// Creates the algorithm, performs the handshake, serves destroy requests.
void LmAlgInit();

// Creation seam: the device definition installs its AlgoCreate here.
using AlgoCreateFn = QuarnAlgorithm* (*)();
void LmAlgSetCreator(AlgoCreateFn fn);
AlgoCreateFn LmAlgGetCreator();

// The load-module configuration block and the algorithm signature block, as
// the loader and the host read them from the module file.
constexpr size_t LM_CONFIGURATION_SIZE = 4164;
constexpr size_t ALGO_SIGNATURE_SIZE = 1052;
const unsigned char* lm_configuration();
const unsigned char* algo_signature();
