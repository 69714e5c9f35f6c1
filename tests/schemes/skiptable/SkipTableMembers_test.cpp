// The members of the two skip-table families side by side: what each one's
// descriptor changes from its family's template (a default-made qj::QjRules,
// 272's; a default-made stm::StmRules, 319's).
#include <gtest/gtest.h>

#include <string>

#include "schemes/skiptable/BBMgr_Skip_BBT_MPF_BCH18_STM.h"
#include "schemes/skiptable/BBMgr_Skip_BBT_MPF_HD62ECC_HCC.h"
#include "schemes/skiptable/BBMgr_Skip_QJ_BBT.h"
#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF.h"
#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_BCH4.h"
#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_BCH8.h"
#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_V2.h"
#include "schemes/skiptable/BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT.h"
#include "tests/schemes/DescriptorFields.h"

namespace {

// Flattens a rule set into named fields, so a member can be compared with a default-made one as
// text. The rows below name their changes in the order of these calls, so a reordered or renamed
// field means editing the rows too. A rule left out here can change in a member without this test
// seeing it.
desctest::Fields List(const qj::QjRules& r) {
  desctest::Fields f;
  f.Enum("mapping", r.mapping, {"kSkip", "kPartitions"});
  f.Num("hardware_ecc", r.hardware_ecc);
  f.Enum("geometry", r.geometry, {"kAny", "kPages2048Mark48"});
  f.Enum("format", r.format, {"kNone", "kHamming16", "kBch18"});
  f.Num("served_pages", r.served_pages);
  f.Num("enable_table_blocks", r.enable_table_blocks);
  f.Num("map_table_blocks", r.map_table_blocks);
  f.Num("work_space", r.work_space);
  f.Num("read_back", r.read_back);
  f.Enum("style", r.style, {"BBMARK_DEFAULT", "BBMARK_PAGECHECK", "BBMARK_TABLE"});
  f.Num("mark_info", r.mark_info);
  return f;
}

TEST(SkipTableMembers, QjMembersChangesFromTheTemplate) {
  const struct {
    const char* name;
    const qj::QjRules& rules;
    // The fields that differ from the template, as name=value pairs; empty when none of the listed
    // ones do. Values equal to the template's stay out: 303 lists served_pages=2 and 314
    // served_pages=0, so the template's own is neither.
    const char* format;
  } members[] = {
      {"272 V2", BBMgr_Skip_QJ_BBT_MPF_V2::kQj, ""},
      {"303 V2 2PBBT", BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT::kQj, "served_pages=2"},
      {"244 QJ BBT MPF", BBMgr_QJ_BBT_MPF::kQj,
       "hardware_ecc=true format=kHamming16 served_pages=2 read_back=false style=BBMARK_DEFAULT "
       "mark_info=false"},
      {"227 QJ BBT", BBMgr_QJ_BBT::kQj,
       "mapping=kSkip hardware_ecc=true format=kHamming16 served_pages=2 read_back=false "
       "style=BBMARK_DEFAULT mark_info=false"},
      {"309 BCH4", BBMgr_Skip_QJ_BBT_MPF_BCH4::kQj,
       "format=kNone served_pages=0 enable_table_blocks=false style=BBMARK_DEFAULT"},
      {"314 BCH8", BBMgr_Skip_QJ_BBT_MPF_BCH8::kQj,
       "geometry=kAny format=kNone served_pages=0 enable_table_blocks=false map_table_blocks=false "
       "work_space=false read_back=false style=BBMARK_DEFAULT"},
  };
  // The lambda picks the QjRules overload of List, whose name alone would be ambiguous.
  desctest::ExpectFormatRows(members, [](const qj::QjRules& r) { return List(r); });
}

// The 319 family's counterpart: numbers and layout come from the format part, the message line
// from the texts part.
desctest::Fields List(const stm::StmRules& r) {
  desctest::Fields f;
  f.Enum("layout", r.format.layout, {"kSignedPages", "kSpareSignature"});
  f.Num("boot_check", r.format.boot_check);
  f.Num("readback_pages", r.format.readback_pages);
  f.Num("min_workspace", r.format.min_workspace);
  // Added as text, so a changed message shows up by field name in the texts column, without its
  // wording.
  f.Text("last_four_line", r.texts.last_four_line);
  return f;
}

TEST(SkipTableMembers, StmMembersChangesFromTheTemplate) {
  const struct {
    const char* name;
    const stm::StmRules& rules;
    // Numbers are written in decimal: 323's min_workspace of 2097152 is 0x200000.
    const char* format;
    const char* texts;
  } members[] = {
      {"319 BCH18 STM", BBMgr_Skip_BBT_MPF_BCH18_STM::kStm, "", ""},
      {"323 HD62ECC HCC", BBMgr_Skip_BBT_MPF_HD62ECC_HCC::kStm,
       "layout=kSpareSignature boot_check=false readback_pages=4 min_workspace=2097152", "last_four_line"},
  };
  // Unlike the table above, these rows carry a texts column as well.
  desctest::ExpectRows(members, [](const stm::StmRules& r) { return List(r); });
}

}  // namespace
