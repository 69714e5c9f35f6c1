// The members of the partition families side by side: what each one's
// descriptor changes from its family's template (a default-made
// descriptor): the QMP map (qmp::QmpMapRules, BBMgr_QualcommMPF's), its
// v2.1 map (qmp::V21Rules, BBMgr_QualcommMPF_21's), the UBI header map
// (ubi::UbiRules, BBMgr_UBIFS's) and the EFS map (efs::EfsRules,
// BBMgr_QualcommEFS's).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_InfinionMPF.h"
#include "schemes/partition/BBMgr_K7XX_UBIFS.h"
#include "schemes/partition/BBMgr_MBBS_MPF.h"
#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_MarvellMPF.h"
#include "schemes/partition/BBMgr_PK_R714_04.h"
#include "schemes/partition/BBMgr_Pellion.h"
#include "schemes/partition/BBMgr_Pellion_UBI.h"
#include "schemes/partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "schemes/partition/BBMgr_QX410_Broadcom.h"
#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"
#include "schemes/partition/BBMgr_QualcommEFS.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"
#include "schemes/partition/BBMgr_QualcommMPF_21_MaxBB.h"
#include "schemes/partition/BBMgr_QualcommMultiFormat_21.h"
#include "schemes/partition/BBMgr_QualcommSkipEFS.h"
#include "schemes/partition/BBMgr_SkipMPF_MLC.h"
#include "schemes/partition/BBMgr_Skip_BCH4.h"
#include "schemes/partition/BBMgr_Skip_ECC_BL.h"
#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"
#include "schemes/partition/BBMgr_Skip_MPF_WRLX.h"
#include "schemes/partition/BBMgr_Skip_MixedECC.h"
#include "schemes/partition/BBMgr_Skip_With_3ByteSAMECC.h"
#include "schemes/partition/BBMgr_TorvikMPF.h"
#include "schemes/partition/BBMgr_TorvikMPF_V2.h"
#include "schemes/partition/BBMgr_UBIFS.h"
#include "schemes/partition/BBMgr_VR4400E_MICRON_UBI.h"
#include "schemes/partition/BBMgr_ZOLTA_UBI.h"
#include "schemes/partition/BBMgr_ZoltaPVQMPF.h"
#include "schemes/parttable/BBMgr_BBM_QOFB.h"
#include "schemes/parttable/BBMgr_BBM_ZUB.h"
#include "schemes/parttable/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "schemes/parttable/BBMgr_M8300_MPF_BBT.h"
#include "schemes/parttable/BBMgr_NFC_GMPF_LinBBT.h"
#include "schemes/parttable/BBMgr_NewPLK.h"
#include "schemes/parttable/BBMgr_VEXA_MPF_BBT2.h"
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

std::string Num(uint32_t v) { return std::to_string(v); }
std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%X", unsigned(v));
  return b;
}
std::string Quoted(const char* s) {
  if (!s) return "null";
  std::string q = "\"";
  for (; *s; ++s) q += *s == '\n' ? std::string("\\n") : std::string(1, *s);
  return q + "\"";
}

// The shortage line by the constant it is, when it is one.
std::string FailureName(const char* f) {
  if (f && std::strcmp(f, qmp::kNotEnoughOnSkt) == 0) return "kNotEnoughOnSkt";
  if (f && std::strcmp(f, qmp::kNotEnoughOnDut) == 0) return "kNotEnoughOnDut";
  return Quoted(f);
}

std::string ArrayName(const char* const* a) {
  const struct {
    const char* const* array;
    const char* name;
  } known[] = {{qmp::kStartNames, "kStartNames"},   {qmp::kEndNames, "kEndNames"},
               {qmp::kLengthNames, "kLengthNames"}, {qmp::kMmpStartNames, "kMmpStartNames"},
               {qmp::kMmpEndNames, "kMmpEndNames"}, {qmp::kMmpLengthNames, "kMmpLengthNames"}};
  for (const auto& k : known)
    if (a == k.array) return k.name;
  return a ? "other" : "null";
}

std::string MainSizesText(uint32_t sizes) {
  if (sizes == qmp::kAnyMainSize) return "any";
  std::string s;
  const uint32_t bytes[4] = {512, 2048, 4096, 8192};
  for (int i = 0; i < 4; ++i)
    if (sizes & (1u << i)) s += (s.empty() ? "" : "|") + Num(bytes[i]);
  return s;
}

std::string FixedText(const qmp::FixedMarks& f) {
  std::string s = "Entries(" + Num(f.entries) + ").EndAt(" + Num(f.end) + ").MarksAt({";
  for (uint32_t i = 0; i < f.count && i < 4; ++i) s += (i ? "," : "") + Num(f.at[i]);
  return s + "})";
}

std::string MarksText(const qmp::MarkTable& t) {
  const auto n = [](uint32_t v) { return v == qmp::kSpareEntries ? std::string("spare") : Num(v); };
  std::string s;
  if (t.kind == qmp::MarkTable::kNone)
    s = "None()";
  else if (t.kind == qmp::MarkTable::kFixed)
    s = "Fixed(" + FixedText(t.narrow) + ", " + FixedText(t.wide) + ")";
  else if (t.ByMainArea())
    s = "TemplateByMainArea(" + n(t.by_main[0]) + "," + n(t.by_main[1]) + "," + n(t.by_main[2]) + "," +
        n(t.by_main[3]) + ")";
  else
    s = "Template(" + Num(t.entries) + ")";
  if (t.offer == qmp::MarkOffer::kPagesUpTo512Words) s += ".Offered(kPagesUpTo512Words)";
  if (t.offer == qmp::MarkOffer::kPagesAbove512Words) s += ".Offered(kPagesAbove512Words)";
  return s;
}

std::string ListText(const qmp::ProgramList& l) {
  if (l.kind == qmp::ProgramList::kDataOnly) return "DataOnly()";
  return std::string("NoDataGaps(") + (l.tail_of_last_slot ? "true" : "false") + "," +
         (l.commit_each ? "true" : "false") + ")";
}

desctest::Fields List(const qmp::QmpMapRules& rules) {
  desctest::Fields f;
  const qmp::QmpMapRules::Format& r = rules.format;
  if (r.start_fmt)
    f.Value("names", "NameFormats(" + Quoted(r.start_fmt) + ", " + Quoted(r.end_fmt) + ", " +
                         Quoted(r.length_fmt) + ")");
  else
    f.Value("names", "Names(" + ArrayName(r.start_names) + "," + ArrayName(r.end_names) + "," +
                         ArrayName(r.length_names) + ")");
  f.Num("first_number", r.first_number);
  f.Enum("end_rule", r.end_rule, {"kBelowDevice", "kUpToDevice"});
  f.Enum("check", r.check, {"kLayout", "kStartAndLength", "kStartAndLengthInSize"});
  f.Value("list", ListText(r.list));
  f.Value("main_sizes", MainSizesText(r.main_sizes));
  f.Value("marks", MarksText(r.marks));
  f.Num("identity_fill", r.identity_fill);
  f.Num("map_past_end", r.map_past_end);
  f.TextValue("failure", FailureName(rules.texts.failure));
  return f;
}

desctest::Fields List(const qmp::V21Rules& r) {
  desctest::Fields f;
  f.Value("fixed_data_offset", Hex(r.format.fixed_data_offset));
  f.Num("offset_blocks_less", r.format.offset_blocks_less);
  f.Value("length_mask", Hex(r.format.length_mask));
  f.Num("wide_mark_halved", r.format.wide_mark_halved);
  f.Num("active_sockets_only", r.format.active_sockets_only);
  f.TextValue("log_values", r.texts.log_values ? "true" : "false");
  f.TextValue("failure", FailureName(r.texts.failure));
  return f;
}

desctest::Fields List(const ubi::UbiRules& r) {
  desctest::Fields f;
  f.Enum("prepared", r.format.prepared, {"kImagePage", "kImage2112", "kZolta", "kVr4410e"});
  f.Enum("delivery", r.format.delivery, {"kExtraBlocksOnly", "kBlankTest"});
  f.Num("cut", r.format.cut);
  f.Num("zero_block", r.format.zero_block);
  f.Num("fixed_geometry", r.format.fixed_geometry);
  f.Text("dtor", r.texts.dtor);
  return f;
}

desctest::Fields List(const efs::EfsRules& r) {
  desctest::Fields f;
  f.Enum("checks", r.checks, {"kPaddingTests", "kPaddingTestsStartMayBeBad", "kReservedArray"});
  f.Enum("gap", r.gap, {"kUnmapped", "kCodeWalk"});
  return f;
}

// One row per member: the format fields it changes with their values, the
// texts it changes by name.  The flash-table family (the core's own
// descriptor, as every member's) and the skip-table members keep the QMP
// map too.
TEST(PartitionMembers, QmpMapMembersChangesFromTheTemplate) {
  const struct {
    const char* name;
    const qmp::QmpMapRules& rules;
    const char* format;
    const char* texts;
  } members[] = {
      {"26 QualcommMPF", BBMgr_QualcommMPF::kMapRules, "", ""},
      {"116 GenericMPF", BBMgr_GenericMPF::kMapRules,
       "check=kStartAndLengthInSize list=DataOnly() main_sizes=any marks=Fixed(Entries(9).EndAt(6)."
       "MarksAt({0,5}), Entries(9).EndAt(6).MarksAt({0,5})).Offered(kPagesUpTo512Words)",
       "failure=kNotEnoughOnDut"},
      {"136 InfinionMPF", BBMgr_InfinionMPF::kMapRules,
       "names=NameFormats(\"IMP Partition %d Start\", \"IMP Partition %d End\", \"IMP Partition %d "
       "Length\") main_sizes=any marks=Fixed(Entries(55).EndAt(54).MarksAt({0,52,53}), Entries(29)."
       "EndAt(28).MarksAt({0,26,27})).Offered(kPagesAbove512Words)",
       "failure=kNotEnoughOnDut"},
      {"105 Marvell", BBMgr_Marvell::kMapRules,
       "list=NoDataGaps(false,false) main_sizes=any marks=Fixed(Entries(7).EndAt(6).MarksAt({0,5}), "
       "Entries(7).EndAt(6).MarksAt({0,5}))",
       "failure=kNotEnoughOnDut"},
      {"283 MarvellMPF", MarvellMPF::kMapRules,
       "names=Names(kMmpStartNames,kMmpEndNames,kMmpLengthNames) main_sizes=any marks=Fixed(Entries(225)."
       "EndAt(224).MarksAt({0,90}), Entries(113).EndAt(112).MarksAt({0,45}))",
       ""},
      {"86 QX410 Broadcom", BBMgr_QX410_Broadcom::kMapRules, "main_sizes=any marks=None()",
       "failure=kNotEnoughOnDut"},
      {"243 MBBS MPF", BBMgr_MBBS_MPF::kMapRules, "", ""},
      {"249 MBBS MPF BCH4", BBMgr_MBBS_MPF_BCH4::kMapRules, "marks=None()", ""},
      {"153 SkipMPF MLC", BBMgr_SkipMPF_MLC::kMapRules, "main_sizes=any marks=Template(64)",
       "failure=kNotEnoughOnDut"},
      {"311 Skip BCH4", BBMgr_Skip_BCH4::kMapRules, "main_sizes=any marks=None()", ""},
      {"261 Skip ECC BL", BBMgr_Skip_ECC_BL::kMapRules, "marks=None()", ""},
      {"217 Skip MPF OMAP", BBMgr_Skip_MPF_OMAP::kMapRules,
       "main_sizes=any marks=TemplateByMainArea(16,64,224,0)", ""},
      {"237 Skip MPF WRLX", BBMgr_MPF_WLRX::kMapRules,
       "check=kStartAndLengthInSize main_sizes=any marks=None()", "failure=kNotEnoughOnDut"},
      {"259 Skip MixedECC", BBMgr_Skip_MixedECC::kMapRules, "marks=None()", ""},
      {"295 Skip 3ByteSAMECC", BBMgr_Skip_With_3ByteSAMECC::kMapRules,
       "names=NameFormats(\"QMP Partition %d Start\", \"QMP Partition %d End\", \"QMP Partition %d "
       "Length\") main_sizes=any marks=TemplateByMainArea(spare,spare,spare,0)",
       ""},
      {"190 TorvikMPF", BBMgr_TorvikMPF::kMapRules, "main_sizes=any marks=Template(64)",
       "failure=kNotEnoughOnDut"},
      {"221 TorvikMPF V2", BBMgr_TorvikMPF_V2::kMapRules, "main_sizes=any marks=Template(64)",
       "failure=kNotEnoughOnDut"},
      {"154 ZoltaPVQMPF", BBMgr_ZoltaPVQMPF::kMapRules,
       "main_sizes=any marks=TemplateByMainArea(spare,spare,spare,0)", ""},
      {"265 Pellion", BBMgr_Pellion::kMapRules,
       "names=NameFormats(\"QMP Partition %d Start\", \"QMP Partition %d End\", \"QMP Partition %d "
       "Length\") main_sizes=any marks=TemplateByMainArea(spare,spare,spare,0)",
       ""},
      {"276 Pellion UBI", BBMgr_Pellion_UBI::kMapRules,
       "names=NameFormats(\"QMP Partition %d Start\", \"QMP Partition %d End\", \"QMP Partition %d "
       "Length\") map_past_end=false",
       ""},
      {"75 QOFB", BBMgr_BBM_QOFB::kMapRules, "end_rule=kUpToDevice main_sizes=any marks=None()", ""},
      {"300 ZUB", BBMgr_BBM_ZUB::kMapRules,
       "names=NameFormats(\"ZUB Partition %d Start\", \"ZUB Partition %d End\", \"ZUB Partition %d Size\") "
       "end_rule=kUpToDevice main_sizes=any marks=None()",
       ""},
      {"117 M8300", BBMgr_M8300_MPF_BBT::kMapRules,
       "names=NameFormats(\"SMP Partition %d Start\", \"SMP Partition %d End\", \"SMP Partition %d "
       "Length\") end_rule=kUpToDevice main_sizes=any marks=TemplateByMainArea(spare,spare,spare,0)",
       ""},
      {"160 LinBBT", BBMgr_NFC_GMPF_LinBBT::kMapRules,
       "end_rule=kUpToDevice check=kStartAndLength list=DataOnly() main_sizes=any marks=Fixed(Entries(64)."
       "EndAt(54).MarksAt({0,53}), Entries(64).EndAt(6).MarksAt({0,5}))",
       "failure=kNotEnoughOnDut"},
      {"313 NewPLK", BBMgr_NewPLK::kMapRules, "end_rule=kUpToDevice", ""},
      {"308 VEXA", BBMgr_VEXA_MPF_BBT2::kMapRules,
       "end_rule=kUpToDevice main_sizes=any marks=TemplateByMainArea(spare,spare,spare,0)", ""},
      {"GMPF family", BBMgr_GMPF_Xilinx_ECC_BBT::kMapRules, "end_rule=kUpToDevice",
       "failure=kNotEnoughOnDut"},
      {"227 QJ BBT", BBMgr_QJ_BBT::kMapRules,
       "end_rule=kUpToDevice check=kStartAndLength list=DataOnly() main_sizes=any marks=None()",
       "failure=kNotEnoughOnDut"},
      {"244 QJ BBT MPF", BBMgr_QJ_BBT_MPF::kMapRules,
       "end_rule=kUpToDevice check=kStartAndLength list=DataOnly() main_sizes=any marks=None()",
       "failure=kNotEnoughOnDut"},
      {"272 QJ V2", BBMgr_Skip_QJ_BBT_MPF_V2::kMapRules, "end_rule=kUpToDevice main_sizes=any marks=None()",
       "failure=kNotEnoughOnDut"},
      {"303 QJ V2 2PBBT", BBMgr_Skip_QJ_BBT_MPF_V2_2PBBT::kMapRules,
       "end_rule=kUpToDevice main_sizes=any marks=None()", "failure=kNotEnoughOnDut"},
      {"309 QJ BCH4", BBMgr_Skip_QJ_BBT_MPF_BCH4::kMapRules,
       "end_rule=kUpToDevice main_sizes=any marks=None()", "failure=kNotEnoughOnDut"},
      {"314 QJ BCH8", BBMgr_Skip_QJ_BBT_MPF_BCH8::kMapRules,
       "end_rule=kUpToDevice main_sizes=any marks=None()", "failure=kNotEnoughOnDut"},
      {"319 STM", BBMgr_Skip_BBT_MPF_BCH18_STM::kMapRules, "end_rule=kUpToDevice main_sizes=any marks=None()",
       "failure=kNotEnoughOnDut"},
      {"323 HCC", BBMgr_Skip_BBT_MPF_HD62ECC_HCC::kMapRules,
       "end_rule=kUpToDevice main_sizes=any marks=None()", "failure=kNotEnoughOnDut"},
  };
  desctest::ExpectRows(members, [](const qmp::QmpMapRules& r) { return List(r); });
}

TEST(PartitionMembers, V21MembersChangesFromTheTemplate) {
  const struct {
    const char* name;
    const qmp::V21Rules& rules;
    const char* format;
    const char* texts;
  } members[] = {
      {"115 QMP v2.1", BBMgr_QualcommMPF_21::kV21Rules, "", ""},
      {"316 MaxBB", BBMgr_QualcommMPF_21_MaxBB::kV21Rules, "active_sockets_only=true",
       "failure=\"Not enough blocks in partition %d on Skt%d \\n\""},
      {"306 MultiFormat", BBMgr_QualcommMultiFormat_21::kV21Rules,
       "offset_blocks_less=1 length_mask=0x7FFFFFFF", "log_values=true"},
      {"298 BB Limitation", BBMgr_QMP_v21_En_with_BB_Limitation::kV21Rules, "fixed_data_offset=0x42000", ""},
      {"182 PK R714", BBMgr_PK_R714_04::kV21Rules, "wide_mark_halved=false", ""},
  };
  desctest::ExpectRows(members, [](const qmp::V21Rules& r) { return List(r); });
}

TEST(PartitionMembers, UbiMembersChangesFromTheTemplate) {
  const struct {
    const char* name;
    const ubi::UbiRules& rules;
    const char* format;
    const char* texts;
  } members[] = {
      {"282 UBIFS", BBMgr_UBIFSMPF::kUbiRules, "", ""},
      {"260 K7XX", BBMgr_K7XX_UBIFS::kUbiRules,
       "prepared=kImage2112 delivery=kBlankTest cut=false fixed_geometry=true", "dtor"},
      {"253 VR4410E", BBMgr_VR4410E_MICRON_UBI::kUbiRules,
       "prepared=kVr4410e delivery=kBlankTest cut=false zero_block=true fixed_geometry=true", "dtor"},
      {"250 ZOLTA", BBMgr_ZOLTAUBI::kUbiRules, "prepared=kZolta delivery=kBlankTest cut=false", "dtor"},
  };
  desctest::ExpectRows(members, [](const ubi::UbiRules& r) { return List(r); });
}

TEST(PartitionMembers, EfsMembersChangesFromTheTemplate) {
  const struct {
    const char* name;
    const efs::EfsRules& rules;
    const char* format;
  } members[] = {
      {"9 EFS", BBMgr_QualcommEFS::kEfsRules, ""},
      {"43 Skip EFS", BBMgr_QualcommSkipEFS::kEfsRules, "checks=kPaddingTestsStartMayBeBad gap=kCodeWalk"},
      {"56 6280 EFS", BBMgr_Qualcomm6280EFS::kEfsRules, "checks=kReservedArray"},
  };
  desctest::ExpectFormatRows(members, [](const efs::EfsRules& r) { return List(r); });
}

}  // namespace
