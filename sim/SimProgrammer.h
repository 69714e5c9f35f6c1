// The simulated programmer as the firmware runs a job: the board, the FPGA,
// the host object and the module's process with its signal handshake.
#pragma once
#include <memory>

#include "sim/SimFpga.h"
#include "sim/SimHost.h"
#include "sim/SimNand.h"
#include "sim/SimOS.h"

class QuarnAlgorithm;

namespace sim {

// One programmer at a time: it is the job's whole world (the OS's
// processes, the board, the module's static data).
class SimProgrammer {
 public:
  SimProgrammer();
  // Unloads a module still loaded, stops the processes and starts a new
  // module life for the next programmer (ModuleLife).
  ~SimProgrammer();

  SimHost host;
  std::unique_ptr<SimFpga> fpga;
  // The devices in the four socket positions (index = DUT); the FPGA reaches
  // them as long as they are attached (empty_socket detaches one).
  std::unique_ptr<SimNand> chips[4];
  // A device as the module's cycles left it (a fast-path transfer in
  // progress is handed to the devices first).
  SimNand& chip(int dut) {
    fpga->fast_end();
    return *chips[dut];
  }
  void empty_socket(int dut) { fpga->attach_chip(dut, nullptr); }

  // Starts the module's process and performs the handshake (signal 3);
  // returns the algorithm's QuarnAlgorithm view, or null when the module
  // could not create it (then no answer comes; waits timeout_ms).
  QuarnAlgorithm* Load(int timeout_ms = 5000);
  // Sends signal 4 and waits for its answer; false when none came.  The
  // destructor sends it when the module is still loaded.
  bool Unload(int timeout_ms = 5000);

  ose::PROCESS module_pid() const { return m_module; }

 private:
  ose::PROCESS m_module = 0;
  bool m_unloaded = false;  // signal 4 was answered since the last Load
};

}  // namespace sim
