// A family descriptor's fields as texts, for the case tables of the family
// tests: a family's test lists its descriptor's fields once (a function
// filling a Fields), and one row per member names what the member changes
// from the family's template (a default-made descriptor):
//
//   const struct { const char* name; const Rules& rules; const char* format, *texts; } rows[] = {...};
//   desctest::ExpectRows(rows, [](const Rules& r) { return List(r); });
//
// Format fields show as name=value.  Texts (wording, debug lines, debug
// levels) show by name only, the wording standing in the member's header;
// a line shows its level (@n), its debug output (:dbg) or its absence
// (:none).
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

namespace desctest {

class Fields {
 public:
  struct Entry {
    std::string name, value, shown;
    bool text;
  };

  // A count, an offset, a flag.
  template <class T>
  Fields& Num(const std::string& name, T v) {
    static_assert(std::is_integral_v<T>, "a number or a flag");
    std::string s;
    if constexpr (std::is_same_v<T, bool>)
      s = v ? "true" : "false";
    else
      s = std::to_string(v);
    return Add(name, s, false);
  }
  // An enumerator, shown by its name (names in declaration order).
  template <class E>
  Fields& Enum(const std::string& name, E v, std::initializer_list<const char*> names) {
    const auto i = static_cast<size_t>(v);
    return Add(name, i < names.size() ? names.begin()[i] : "?" + std::to_string(i), false);
  }
  // Any other format value, already written out.
  Fields& Value(const std::string& name, const std::string& v) { return Add(name, v, false); }
  // A message text (null: none).
  Fields& Text(const std::string& name, const char* t) {
    return Add(name, t ? "\"" + std::string(t) + "\"" : "null", true, t ? name : name + ":none");
  }
  // A line: its format, debug level and output.
  Fields& Line(const std::string& name, const char* fmt, unsigned level, bool debugOut) {
    if (!fmt) return Add(name, "null", true, name + ":none");
    std::string shown = name;
    if (level) shown += "@" + std::to_string(level);
    if (debugOut) shown += ":dbg";
    return Add(name, "\"" + std::string(fmt) + "\"@" + std::to_string(level) + (debugOut ? ":dbg" : ""), true,
               shown);
  }
  // A debug level or another number of the texts part.
  Fields& TextNum(const std::string& name, uint32_t v) {
    return Add(name, std::to_string(v), true, name + "=" + std::to_string(v));
  }
  // A flag or an enumerator of the texts part.
  Fields& TextValue(const std::string& name, const std::string& v) {
    return Add(name, v, true, name + "=" + v);
  }
  template <class E>
  Fields& TextEnum(const std::string& name, E v, std::initializer_list<const char*> names) {
    const auto i = static_cast<size_t>(v);
    return TextValue(name, i < names.size() ? names.begin()[i] : "?" + std::to_string(i));
  }

  std::vector<Entry> entries;

 private:
  Fields& Add(const std::string& name, const std::string& v, bool text, const std::string& shown = "") {
    entries.push_back(Entry{name, v, shown.empty() ? name + "=" + v : shown, text});
    return *this;
  }
};

enum Part { kFormat, kTexts };

// The entries of one part of `member` whose value differs from the same
// entry of `reference` (both listed by the same function), space-separated.
inline std::string Changed(const Fields& member, const Fields& reference, Part part = kFormat) {
  std::string out;
  for (size_t i = 0; i < member.entries.size() && i < reference.entries.size(); ++i) {
    const Fields::Entry& e = member.entries[i];
    if (e.text != (part == kTexts) || e.value == reference.entries[i].value) continue;
    if (!out.empty()) out += ' ';
    out += e.shown;
  }
  return out;
}

// Every entry as name=value, one a line (to compare two listings whole).
inline std::string All(const Fields& f) {
  std::string out;
  for (const Fields::Entry& e : f.entries) out += e.name + "=" + e.value + "\n";
  return out;
}

// Each row {name, rules, format, texts} against its member's descriptor,
// the reference a default-made one.
template <class Row, size_t N, class ListFn>
void ExpectRows(const Row (&rows)[N], ListFn list) {
  using Rules = std::decay_t<decltype(rows[0].rules)>;
  const Fields reference = list(Rules());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Fields member = list(row.rules);
    EXPECT_EQ(Changed(member, reference), row.format);
    EXPECT_EQ(Changed(member, reference, kTexts), row.texts);
  }
}
// The same for a family whose descriptor has no texts: rows {name, rules,
// format}.
template <class Row, size_t N, class ListFn>
void ExpectFormatRows(const Row (&rows)[N], ListFn list) {
  using Rules = std::decay_t<decltype(rows[0].rules)>;
  const Fields reference = list(Rules());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Changed(list(row.rules), reference), row.format);
  }
}

}  // namespace desctest
