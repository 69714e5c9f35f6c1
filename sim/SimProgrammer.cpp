#include "sim/SimProgrammer.h"

#include "loadmodule/lm_alg.h"
#include "loadmodule/main.h"

namespace sim {

SimProgrammer::SimProgrammer() : fpga(new SimFpga) {
  fpga->attach_host(&host);
  // The four devices share one page store: a page programmed into every
  // socket is held once.
  auto store = std::make_shared<PageStore>();
  for (int dut = 0; dut < 4; ++dut) {
    chips[dut].reset(new SimNand(NandGeometry(), store));
    fpga->attach_chip(dut, chips[dut].get());
  }
  os::attach_current("host");
  host.set_active_duts(0xF);
}

SimProgrammer::~SimProgrammer() { os::shutdown(); }

QuarnAlgorithm* SimProgrammer::Load(int timeout_ms) {
  m_module = os::create_process(lm_static_process.name, lm_static_process.entry);
  ose::SIGNAL* sig = ose::alloc(sizeof(AlgoHandshakeSig), ALGO_HANDSHAKE_SIG);
  reinterpret_cast<AlgoHandshakeSig*>(sig)->ptr = static_cast<ProgAPI*>(&host);
  ose::send(&sig, m_module);
  const ose::SIGSELECT sel[] = {1, ALGO_HANDSHAKE_SIG};
  ose::SIGNAL* reply = os::receive_for(sel, timeout_ms);
  if (reply == nullptr) return nullptr;
  auto* alg = static_cast<QuarnAlgorithm*>(reinterpret_cast<AlgoHandshakeSig*>(reply)->ptr);
  ose::free_buf(&reply);
  return alg;
}

bool SimProgrammer::Unload(int timeout_ms) {
  ose::SIGNAL* sig = ose::alloc(sizeof(AlgoDestructSig), ALGO_DESTRUCT_SIG);
  ose::send(&sig, m_module);
  const ose::SIGSELECT sel[] = {1, ALGO_DESTRUCT_SIG};
  ose::SIGNAL* reply = os::receive_for(sel, timeout_ms);
  if (reply == nullptr) return false;
  ose::free_buf(&reply);
  return true;
}

}  // namespace sim
