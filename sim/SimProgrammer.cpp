#include "sim/SimProgrammer.h"

#include "loadmodule/lm_alg.h"
#include "loadmodule/main.h"
#include "platform/ModuleLife.h"
#include "sim/SimBoard.h"

namespace sim {

SimProgrammer::SimProgrammer() : fpga(new SimFpga) {
  // A programmer as it starts: its board's memory controller maps the FPGA
  // on chip select 3 and the OS's debug output is empty.
  Board::instance().set_board_type(1);
  os::clear_debug_output();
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

// The firmware ends every job with signal 4, whatever ended the job: a
// module still loaded destroys its objects before the processes stop.
SimProgrammer::~SimProgrammer() {
  if (m_module != 0 && !m_unloaded && os::process_running(m_module)) Unload();
  os::shutdown();
  // The module leaves the controller's memory with its job: the next
  // programmer loads it afresh.
  ModuleLife::Restart();
}

QuarnAlgorithm* SimProgrammer::Load(int timeout_ms) {
  m_unloaded = false;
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
  m_unloaded = true;
  return true;
}

}  // namespace sim
