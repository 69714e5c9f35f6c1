// The command bytes and status bits the algorithm uses and the simulated
// device's own command set are written apart: they must agree.
#include <gtest/gtest.h>

#include "algorithm/NandCommands.h"
#include "sim/SimNand.h"

// A value changed on one side only fails here under its own name. The table is filled by hand, so
// a command added to either set is compared only once it has a row.
TEST(NandCommands, AgreeWithTheSimulatedDevice) {
  using N = sim::SimNand;
  const struct {
    const char* name;
    // Brace initialisation does not allow narrowing, so a constant above 0xFF fails to compile
    // instead of being cut to a byte that might match.
    uint8_t module, device;
  } cases[] = {
      {"read", nandcmd::READ, N::CMD_READ},
      {"read confirm", nandcmd::READ_CONFIRM, N::CMD_READ_CONFIRM},
      {"program", nandcmd::PROGRAM, N::CMD_PROGRAM},
      {"program confirm", nandcmd::PROGRAM_CONFIRM, N::CMD_PROGRAM_CONFIRM},
      {"erase", nandcmd::ERASE, N::CMD_ERASE},
      {"erase confirm", nandcmd::ERASE_CONFIRM, N::CMD_ERASE_CONFIRM},
      {"status", nandcmd::READ_STATUS, N::CMD_STATUS},
      {"read ID", nandcmd::READ_ID, N::CMD_READ_ID},
      {"set features", nandcmd::SET_FEATURES, N::CMD_SET_FEATURES},
      {"get features", nandcmd::GET_FEATURES, N::CMD_GET_FEATURES},
      {"reset", nandcmd::RESET, N::CMD_RESET},
      {"array-mode feature", nandcmd::FEATURE_ARRAY_MODE, N::FEATURE_ARRAY_MODE},
      {"status fail", nandcmd::STATUS_FAIL, N::ST_FAIL},
      {"status ready", nandcmd::STATUS_READY, N::ST_RDY},
      {"status not protected", nandcmd::STATUS_NOT_PROTECTED, N::ST_NOT_WP},
  };
  // EXPECT lets the loop go on after a mismatch, so one run names them all.
  for (const auto& c : cases) EXPECT_EQ(c.module, c.device) << c.name;
}
