// The NAND algorithm on the simulated programmer: the module is loaded
// through its handshake, and the test drives it as the host does.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "algorithm/StdNand.h"
#include "devices/MTI_29F4G08ABADA_TSOP48_W7741.h"
#include "loadmodule/lm_alg.h"
#include "platform/LM_Phapi.h"
#include "sim/SimProgrammer.h"
#include "tests/TestSupport.h"
#include "tests/algorithm/ImageScheme.h"
#include "tests/algorithm/TestScheme.h"

class StdNandTest : public ::testing::Test {
 protected:
  sim::SimProgrammer prog;
  sim::SimHost& host = prog.host;
  sim::SimFpga& fpga = *prog.fpga;
  QuarnAlgorithm* view = nullptr;
  StdNand* alg = nullptr;

  void SetUp() override {
    LM_Phapi::LMRegisterAPI(&host);
    host.features["Bad block handling type"] = 1;
    // The test schemes' answers start as configured by no test.
    TestScheme() = TestSchemeConfig{};
    ImageScheme() = ImageSchemeConfig{};
  }
  // A test that loads another device definition leaves this build's to the next.
  void TearDown() override { LmAlgSetCreator(&AlgoCreate); }

  void Load() {
    view = prog.Load();
    ASSERT_NE(view, nullptr);
    alg = StdNand::FromQuarn(view);
  }
  void LoadAndInit() {
    Load();
    ASSERT_EQ(alg->Initialize(), 0);
  }
  sim::SimNand& chip(int dut) { return prog.chip(dut); }

  static sim::HostException ErrorOf(const std::function<void()>& f) { return testsupport::ErrorOf(f); }
  bool Logged(const std::string& text) const { return testsupport::LogHas(host, text); }
  size_t FailuresOf(AlgorithmTypes::DEV_OP_E op) const { return testsupport::FailuresOf(host, op).size(); }
  uint32_t Row(uint32_t block, uint32_t page = 0) const { return block * 64 + page; }
  // Programs a page raw so that a later erase shows.
  void Dirty(int dut, uint32_t block) {
    std::vector<uint8_t> bytes(2112, 0x00);
    chip(dut).raw_write(Row(block, 3), bytes);
  }
};
