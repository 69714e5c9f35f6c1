// The members' table of a family test: one row per member with the fields
// its descriptor changes from the default-made one, checked against the
// member's descriptor as a whole (a field the row does not name must keep
// its default).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace membertable {

template <class Rules>
struct Member {
  uint32_t id;                         // the scheme's registered id
  const Rules& rules;                  // its descriptor
  std::function<void(Rules&)> change;  // its fields apart from the defaults
};

// "name=value\n" for a field of a descriptor (texts: "(none)" for none).
inline std::string Field(const std::string& name, uint64_t value) {
  return name + "=" + std::to_string(value) + "\n";
}
inline std::string Field(const std::string& name, const char* text) {
  return name + "=" + (text != nullptr ? text : "(none)") + "\n";
}

// Each member's descriptor against the default-made one with the row's
// changes; `describe` writes every field of a descriptor.
template <class Rules>
void ExpectMembers(const std::vector<Member<Rules>>& members, std::string (*describe)(const Rules&)) {
  for (const Member<Rules>& m : members) {
    Rules want;
    m.change(want);
    EXPECT_EQ(describe(m.rules), describe(want)) << "scheme " << m.id;
  }
}

}  // namespace membertable
