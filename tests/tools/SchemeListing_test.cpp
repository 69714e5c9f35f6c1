// The scheme listing of `nandjob schemes` holds every scheme of the
// reserved-area, FTL and MTK families once, each under its own name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bbm/BBSchemeTable.h"
#include "tools/nandjob/Report.h"

namespace {

struct IdName {
  unsigned id;
  const char* name;
};

const IdName kFamilySchemes[] = {
    {11, "File System style"},
    {16, "Samsung Windows CE style"},
    {21, "1000 Logical Block Skip"},
    {23, "Mirdon Navigation Skip"},
    {28, "Samsung GBBM2_UPCB"},
    {33, "Samsung GBBM2"},
    {54, "1000 Logical Block Skip 2.0"},
    {76, "Datalight FlashFX Pro 3.0"},
    {77, "Samsung GBBM2.2 For OLW File"},
    {93, "Kelv MultiPartition"},
    {95, "GBBM v2.2 for TLQ Image Format"},
    {99, "MTK File Trans format"},
    {108, "Monahans BBM"},
    {111, "Samsung PocketMory Filesystem"},
    {112, "OVRA GBBM v2.2"},
    {118, "Ulvaris Bad Block Management"},
    {127, "QOR No Map style"},
    {140, "BBM_ReadBack"},
    {141, "TI X-Loader and FFX3.0"},
    {142, "FlashFX Pro 3.0 with MarvelECC"},
    {146, "VYR File System for SDKM4D"},
    {148, "HBQ NAND Training"},
    {150, "Sorvelin Navigation large blocks"},
    {152, "BBM ICERA"},
    {156, "Mixed style Multiple Partition"},
    {157, "MTK NAND FDM 4.5"},
    {163, "ADI With HiFFS System"},
    {169, "QOR No Map Config style"},
    {172, "XSR with ADI solution"},
    {174, "Qaltrexa NAND"},
    {178, "MTK VQN/PX4/RM8 Style"},
    {185, "MTK VQN/PX4/RM8 Style V306"},
    {193, "BCM Rererved Style"},
    {201, "Monahans with AtmelECC"},
    {206, "Datalight FlashFX Pro 3.3"},
    {208, "FlashFX Pro 3.3 with BCM5892"},
    {210, "Datalight FlashFX Pro 4.1"},
    {212, "FlashFX Pro 4.1 with OMAP"},
    {213, "MTK_MTD_MP"},
    {214, "MTK_MTD_MP"},
    {218, "CORBELI"},
    {222, "Dunvale RBA style"},
    {225, "Boot Rom"},
    {230, "Monahans with InternalECC"},
    {232, "MTK VQN/PX4/RM8 Style V310"},
    {233, "Monahans with InternalECC V2"},
    {236, "Monahans_FX41_MIX"},
    {240, "BBM ICERA 4bit ECC"},
    {248, "Monahans with BCH ECC"},
    {262, "Samsung GBBM2 XSR"},
    {263, "Datalight FlashFX Tera"},
    {273, "None_IgnoreBB"},
    {275, "RBAQDT25"},
    {277, "RBAQDT14"},
    {279, "Qualcomm V2.1 FlashFXPro 4"},
    {280, "RBAQDT22"},
    {286, "BBM_Reserve_BBT"},
    {287, "BBM Mixed RK4471"},
};

// id -> the names listed under it.
std::multimap<unsigned, std::string> Listing() {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* f = open_memstream(&buf, &len);
  nandjob::PrintSchemes(f);
  std::fclose(f);
  std::istringstream in(std::string(buf, len));
  std::free(buf);
  std::multimap<unsigned, std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find("\tID=0x");
    if (tab == std::string::npos) continue;
    std::string name = line.substr(0, tab);
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    out.emplace(unsigned(std::stoul(line.substr(tab + 6, 3), nullptr, 16)), name);
  }
  return out;
}

TEST(SchemeListing, EveryFamilySchemeOnceUnderItsName) {
  const auto listed = Listing();
  EXPECT_EQ(sizeof kFamilySchemes / sizeof kFamilySchemes[0], 58u);
  for (const IdName& s : kFamilySchemes) {
    SCOPED_TRACE(s.id);
    const auto range = listed.equal_range(s.id);
    ASSERT_EQ(std::distance(range.first, range.second), 1) << "scheme " << s.id << " \"" << s.name << "\"";
    EXPECT_EQ(range.first->second, s.name);
  }
}

// Every id of the registry table is built: each is listed once, 313 among
// them under its name.
TEST(SchemeListing, EveryRegisteredIdOnce) {
  const auto listed = Listing();
  EXPECT_EQ(BB_SCHEME_TABLE_ROWS, 180);
  for (int i = 0; i < BB_SCHEME_TABLE_ROWS; ++i)
    EXPECT_EQ(listed.count(BBSchemeTable[i].id), 1u) << "scheme " << BBSchemeTable[i].id;
  const auto newPlk = listed.find(313);
  ASSERT_NE(newPlk, listed.end());
  EXPECT_EQ(newPlk->second, "NewPLK MP With BBT");
}

}  // namespace
