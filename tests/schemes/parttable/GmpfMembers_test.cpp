// The members of the partition family with a flash table, side by side:
// what each one's descriptor changes from the family's template (a
// default-made gmpf::FamilyRules, the reference members' rules).
#include <gtest/gtest.h>

#include <string>

#include "schemes/bootlayout/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "schemes/bootlayout/BBMgr_GMPF_NFC_IMX6_BBT.h"
#include "schemes/bootlayout/BBMgr_Skip_DBBT_MPF_BCH8_iMX6.h"
#include "schemes/parttable/BBMgr_GMPF_BCH24_45_ECC_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_MPC8313_ECC_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX27_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "schemes/parttable/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "schemes/parttable/BBMgr_MPF_DaVinci.h"
#include "schemes/parttable/BBMgr_MPF_DaVinci_BBT.h"
#include "schemes/parttable/BBMgr_MPF_IECC.h"
#include "schemes/parttable/BBMgr_MPF_MECC.h"
#include "tests/schemes/DescriptorFields.h"

namespace {

// The two layouts that have a name come back as that name; other layouts show their raw numbers,
// so a run of 512 with a gap of 0 reads "{512,0}" in a mismatch instead of passing for one of the
// known forms.
std::string LayoutText(const fbbt::EntryLayout& l) {
  if (l.run == 0 && l.gap == 0) return "Contiguous()";
  if (l.run == 512 && l.gap == 16) return "Sectors528()";
  return "{" + std::to_string(l.run) + "," + std::to_string(l.gap) + "}";
}
// The quarter_page flag is looked at first, so a byte value left beside it never reaches the text.
// Without the flag, byte 2056 gives "At(2056)", the spelling the rows use.
std::string SigText(const gmpf::SigPlace& p) {
  return p.quarter_page ? "QuarterPage()" : "At(" + std::to_string(p.byte) + ")";
}
// Both halves have to be the shared pair to earn the name NfcSectors(). One half alone, or a main
// from the pair beside a foreign mirror, comes out as "other", so a half-changed descriptor cannot
// pass as the known one.
std::string KnownText(const gmpf::KnownBytes& k) {
  if (!k.main && !k.mirror) return "none";
  if (k.main == gmpf::kNfcKnownMain && k.mirror == gmpf::kNfcKnownMirror) return "NfcSectors()";
  return "other";
}
// kNoLevel is a marker and not a number to compare, so it is spelled out. Level 0 is a real level
// and prints as "0"; the i.MX25 row relies on that with enable_from=0.
std::string LevelText(uint32_t l) { return l == gmpf::kNoLevel ? "never" : std::to_string(l); }
// The order of the tests matters: quarter_page overrides the numbers, and Any() needs all three
// limits to be zero. A single nonzero limit leads to the full form, where spare_exact only picks
// the word in front: 2048, 64 and 8192 give Pages(2048,64,8192) or ExactPages(2048,64,8192).
std::string GeometryText(const gmpf::Geometry& g) {
  if (g.quarter_page) return "QuarterPage()";
  if (!g.main_bytes && !g.spare_bytes && !g.max_blocks) return "Any()";
  return std::string(g.spare_exact ? "ExactPages(" : "Pages(") + std::to_string(g.main_bytes) + "," +
         std::to_string(g.spare_bytes) + "," + std::to_string(g.max_blocks) + ")";
}
const char* Flag(bool b) { return b ? "true" : "false"; }

// Flattens a descriptor into named fields, first the format half and then the texts half; the
// names given here are the ones the rows below must use. A field of FamilyRules that is not listed
// here can differ in a member without a row showing it, so a new field needs a line here too. The
// enumerator names are typed by hand and have to stay in step with their enums.
desctest::Fields List(const gmpf::FamilyRules& r) {
  desctest::Fields f;
  // A Line has three parts that go in under one name. The rows mark which part differs:
  // page.adding@1 for a level, preprog:dbg for the debug output, page.request:none for a line that
  // is dropped.
  const auto line = [&f](const std::string& n, const gmpf::Line& l) {
    f.Line(n, l.fmt, l.level, l.debug_out);
  };
  const gmpf::FamilyRules::Format& o = r.format;
  f.Enum("params", o.params, {"kNone", "kBbtEnabledAndDebug", "kDebugAndEccStart", "kKernelBlockAndDebug"});
  f.Value("geometry", GeometryText(o.geometry));
  f.Enum("checks", o.checks, {"kFour", "kThree"});
  // Num takes flags as well as counts: the rows spell this one as true, but preprog.count as 1 or
  // 2.
  f.Num("formatted_names", o.formatted_names);
  f.Enum("table", o.table, {"kByBbtEnabled", "kAlways", "kNone"});
  f.Enum("enable", o.enable, {"kFromEnd", "kFromStart", "kTopFour"});
  f.Enum("search", o.search, {"kTopDown", "kMainOnly", "kTopFour", "kReservedTop", "kNone"});
  f.Num("in_place.whole_below", o.in_place.whole_below);
  f.Enum("marks", o.marks, {"kFamily", "kOffsetOnly"});
  f.Num("preprog.count", o.preprog.count);
  f.Num("preprog.per_index", o.preprog.per_index);
  const gmpf::TablePage& p = o.page;
  f.Enum("page.which", p.which, {"kMainAndMirror", "kMainOnly", "kNoTable"});
  f.Enum("page.others", p.others, {"kImage", "kErasedOnAll", "kUnprogrammed"});
  f.Enum("page.sockets", p.sockets, {"kActive", "kAll", "kAllBlank"});
  f.Enum("page.base", p.base, {"kErased", "kImageTemplate", "kImagePage"});
  f.Value("page.sig", SigText(p.sig));
  f.Num("page.ff_after", p.ff_after);
  f.Value("page.known", KnownText(p.known));
  f.Value("page.layout", LayoutText(p.layout));
  f.Enum("page.swap", p.swap, {"kAlways", "kUnlessOptionFlag8"});
  f.Num("page.swap_after_check_bytes", p.swap_after_check_bytes);
  const gmpf::ReadBack& b = o.readback;
  f.Num("readback.recognises", b.recognises);
  // Where a table is written and where it is looked for are separate fields, so nothing in the
  // descriptor ties them together. The three rows that change readback.sig name At(512) in
  // page.sig as well, and their two layouts agree too; a change to one side alone shows up as a
  // row that no longer pairs.
  f.Value("readback.sig", SigText(b.sig));
  f.Value("readback.layout", LayoutText(b.layout));
  f.Num("readback.mirror_until_found", b.mirror_until_found);
  f.Num("readback.until_all_found", b.until_all_found);
  // The two thresholds are independent: the MECC row sets only enable_from, and its disable_from
  // stays at the template's value.
  f.Value("readback.own_block.disable_from", LevelText(b.own_block.disable_from));
  f.Value("readback.own_block.enable_from", LevelText(b.own_block.enable_from));
  f.Num("readback.own_block.target_block_read", b.own_block.target_block_read);
  const gmpf::FamilyRules::Texts& t = r.texts;
  // Text fields appear in the rows by name alone, so this test pins that a wording differs from
  // the template, not what it says. TextEnum, TextNum and TextValue fields carry their value, as
  // in prints=kWhenDebug or debug_floor=1.
  f.Text("class_name", t.class_name);
  line("banner", t.banner);
  f.TextEnum("debug", t.debug, {"kMember", "kNone"});
  f.TextNum("debug_floor", t.debug_floor);
  f.TextValue("reread_debug", Flag(t.reread_debug));
  f.Text("geometry_needs", t.geometry_needs);
  f.Text("length_msg", t.length_msg);
  f.TextValue("check_lines", Flag(t.check_lines));
  f.Text("not_enough", t.not_enough);
  f.Text("too_many", t.too_many);
  f.Text("end_assert", t.end_assert);
  f.TextEnum("prints", t.prints, {"kAlways", "kWhenDebug", "kDetailed", "kNever"});
  f.TextEnum("mapped", t.mapped, {"kWithNotUsed", "kNotUsedWhenDetailed", "kPlain", "kNone"});
  f.Text("in_place.not_enough_good", t.in_place.not_enough_good);
  line("in_place.ignored", t.in_place.ignored);
  f.TextValue("warn_unwritten_table", Flag(t.warn_unwritten_table));
  line("preprog", t.preprog);
  line("page.request", t.page.request);
  f.TextValue("page.request_always", Flag(t.page.request_always));
  line("page.adding", t.page.adding);
  line("page.added", t.page.added);
  line("readback.search", t.readback.search);
  f.TextValue("readback.search_names_block", Flag(t.readback.search_names_block));
  f.TextValue("readback.search_repeat_level", LevelText(t.readback.search_repeat_level));
  line("readback.hello", t.readback.hello);
  line("readback.found", t.readback.found);
  line("readback.disabling", t.readback.disabling);
  line("readback.enabling", t.readback.enabling);
  f.TextValue("readback.line_after_edit", Flag(t.readback.line_after_edit));
  return f;
}

// One row of the test. The rules are held by reference to the member class's static kGmpf, so the
// row reads the very descriptor the class exposes and no copy can go stale.
struct Member {
  const char* name;
  const gmpf::FamilyRules& rules;
  // Fields are written as name=value with one space between them, in the order List visits them.
  // The value texts made above contain no spaces, which keeps the fields apart.
  const char* format;  // the format fields it changes, with their values
  const char* texts;   // the texts it changes
};

// A field that agrees with the template is left out of its row, so a row states the whole
// difference: the three reference members differ only in geometry, signature place and one further
// page field at most.
TEST(GmpfMembers, EachMembersChangesFromTheTemplate) {
  // Some fields move together. Each row with page.which=kNoTable also has table=kNone and
  // search=kNone, and each row with readback.recognises=true also sets an enable_from level. The
  // i.MX27 row has table=kNone but still searches and writes pages, so table alone does not tell
  // whether a member has table pages.
  const Member members[] = {
      {"289 Xilinx", BBMgr_GMPF_Xilinx_ECC_BBT::kGmpf,
       "geometry=Pages(2048,64,8192) page.sig=At(2056) page.ff_after=2", "class_name banner geometry_needs"},
      {"291 MPC8313", BBMgr_GMPF_MPC8313_ECC_BBT::kGmpf, "geometry=Pages(512,16,2048) page.sig=At(523)",
       "class_name banner geometry_needs"},
      {"304 BCH24_45", BBMgr_GMPF_BCH24_45_ECC_BBT::kGmpf,
       "geometry=Pages(2048,64,8192) page.sig=At(2059) page.swap=kUnlessOptionFlag8",
       "class_name banner geometry_needs"},
      {"220 i.MX35", BBMgr_GMPF_NFC_IMX35_BBT::kGmpf,
       "geometry=ExactPages(2048,64,8192) preprog.count=1 page.sig=At(512) page.ff_after=2 "
       "page.known=NfcSectors() page.layout=Sectors528() page.swap=kUnlessOptionFlag8 "
       "page.swap_after_check_bytes=true readback.recognises=true readback.sig=At(512) "
       "readback.layout=Sectors528() readback.own_block.disable_from=1 "
       "readback.own_block.enable_from=2",
       "class_name banner debug_floor=1 geometry_needs page.request:none readback.search@1 "
       "readback.search_names_block=true readback.search_repeat_level=3 readback.hello@2 "
       "readback.found@1 readback.disabling readback.enabling"},
      {"234 MECC", BBMgr_MPF_MECC::kGmpf,
       "geometry=ExactPages(2048,64,4096) preprog.count=1 page.sig=At(512) page.ff_after=2 "
       "page.layout=Sectors528() readback.recognises=true readback.sig=At(512) "
       "readback.layout=Sectors528() readback.own_block.enable_from=1",
       "class_name banner geometry_needs mapped=kPlain page.request_always=false readback.search@1 "
       "readback.search_names_block=true readback.search_repeat_level=3 readback.hello@2 "
       "readback.found@1 readback.enabling"},
      {"252 i.MX25", BBMgr_GMPF_NFC_IMX25_BBT::kGmpf,
       "params=kNone geometry=ExactPages(2048,64,4096) formatted_names=true table=kAlways "
       "enable=kTopFour search=kTopFour marks=kOffsetOnly page.others=kErasedOnAll "
       "page.sockets=kAllBlank page.sig=At(512) page.ff_after=2 page.known=NfcSectors() "
       "page.layout=Sectors528() readback.recognises=true readback.sig=At(512) "
       "readback.layout=Sectors528() readback.own_block.enable_from=0 "
       "readback.own_block.target_block_read=true",
       "class_name debug=kNone geometry_needs length_msg not_enough too_many end_assert prints=kNever "
       "mapped=kNone preprog:dbg page.request:dbg page.adding:dbg page.added:dbg readback.hello:dbg "
       "readback.found:dbg readback.enabling:dbg readback.line_after_edit=true"},
      {"173 i.MX ECC", BBMgr_GMPF_NFC_IMX_ECC_BBT::kGmpf,
       "params=kNone geometry=QuarterPage() checks=kThree table=kAlways enable=kFromStart "
       "search=kMainOnly preprog.count=1 page.which=kMainOnly page.sockets=kAll "
       "page.base=kImageTemplate page.ff_after=1 readback.recognises=true "
       "readback.own_block.disable_from=1 readback.own_block.enable_from=2",
       "class_name banner reread_debug=true geometry_needs prints=kWhenDebug mapped=kPlain "
       "warn_unwritten_table=true preprog page.request:none page.adding:none page.added:none "
       "readback.search readback.found@2 readback.disabling readback.enabling"},
      {"270 i.MX27", BBMgr_GMPF_NFC_IMX27_BBT::kGmpf,
       "params=kNone geometry=QuarterPage() checks=kThree table=kNone search=kReservedTop "
       "preprog.count=2 preprog.per_index=true page.others=kUnprogrammed page.sockets=kAll "
       "page.ff_after=1 readback.recognises=true readback.mirror_until_found=true "
       "readback.until_all_found=true readback.own_block.disable_from=1 "
       "readback.own_block.enable_from=2",
       "class_name banner reread_debug=true geometry_needs prints=kWhenDebug mapped=kNone preprog "
       "page.request:none page.adding:none page.added:none readback.search readback.found@2 "
       "readback.disabling readback.enabling"},
      {"318 DaVinci BBT", BBMgr_MPF_DaVinci_BBT::kGmpf,
       "geometry=ExactPages(2048,64,8192) page.base=kImagePage",
       "class_name banner geometry_needs prints=kWhenDebug page.adding@1"},
      {"257 IECC", BBMgr_MPF_IECC::kGmpf,
       "params=kDebugAndEccStart table=kNone enable=kFromStart search=kNone page.which=kNoTable",
       "class_name banner mapped=kPlain"},
      {"284 DaVinci", BBMgr_MPF_DaVinci::kGmpf,
       "params=kKernelBlockAndDebug table=kNone search=kNone in_place.whole_below=2 "
       "page.which=kNoTable",
       "class_name banner mapped=kNotUsedWhenDetailed in_place.not_enough_good in_place.ignored@2"},
      {"281 i.MX28", BBMgr_GMPF_NFC_IMX28_BBT::kGmpf,
       "table=kNone search=kNone in_place.whole_below=2 page.which=kNoTable",
       "class_name check_lines=true prints=kDetailed in_place.not_enough_good in_place.ignored@1"},
      {"326 i.MX6", BBMgr_GMPF_NFC_IMX6_BBT::kGmpf,
       "table=kNone search=kNone in_place.whole_below=2 page.which=kNoTable",
       "class_name check_lines=true prints=kDetailed in_place.not_enough_good in_place.ignored@1"},
      {"325 Skip DBBT i.MX6", BBMgr_Skip_DBBT_MPF_BCH8_iMX6::kGmpf,
       "table=kNone search=kNone in_place.whole_below=2 page.which=kNoTable",
       "class_name check_lines=true prints=kDetailed in_place.not_enough_good in_place.ignored@1"},
  };
  // The lister is passed as a function, so the same flattening can run on a row's rules and on the
  // template's, and the two lists line up field by field.
  desctest::ExpectRows(members, [](const gmpf::FamilyRules& r) { return List(r); });
}

}  // namespace
