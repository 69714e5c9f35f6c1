// The FPGA access layer on the simulated programmer: the board, the FPGA,
// four simulated devices and the host.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nandhw/NANDAPI.h"
#include "platform/LM_Phapi.h"
#include "sim/SimProgrammer.h"
#include "tests/TestSupport.h"

class NandHw : public ::testing::Test {
 protected:
  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;
  sim::SimFpga& fpga = *prog.fpga;
  NANDHardwareAPI* hw = nullptr;

  void SetUp() override { LM_Phapi::LMRegisterAPI(&host); }
  void TearDown() override {
    if (hw != nullptr) {
      try {
        hw->DeleteObj();
      } catch (const sim::HostException&) {
      }
    }
  }

  // Creates the layer and initialises it on an FPGA of the given version.
  void Init(uint16_t version, uint8_t revision, bool legacy = false) {
    fpga.set_version(version, revision);
    if (hw == nullptr) hw = NANDHardwareAPI::CreateObj();
    ASSERT_EQ(hw->Initialize(&host, legacy), 0);
  }
  // The device definition's pins: CE 8, WE 10, OE 9, ALE 188, CLE 189.
  void InitDevicePins() { hw->InitPins(8, 10, 9, 188, 189); }
  // Powers the sockets, write protect off, CE low.
  void PowerUp() {
    host.VccSet(330, true);
    host.PinSet(12, 1, 0, 0);
    hw->PinSet(8, 0);
  }

  static sim::HostException ErrorOf(const std::function<void()>& f) { return testsupport::ErrorOf(f); }
  bool Logged(const std::string& line) const { return testsupport::Logged(host, line); }
};
