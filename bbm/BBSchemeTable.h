// The one ordered table of every registered scheme: unique id and name, in
// the order the registry lists them.  A scheme source file registers its
// query function through BadBlockMgr::AddBBScheme; the registry lists the
// registered entries in the order of this table, so a scheme that is not
// built is simply absent.
#pragma once
#include <cstdint>

struct BBSchemeRow {
  uint32_t id;
  const char* name;
};

constexpr int BB_SCHEME_TABLE_ROWS = 180;
extern const BBSchemeRow BBSchemeTable[BB_SCHEME_TABLE_ROWS];

// Row of an id in the table, or -1 when the id has no row.
int BBSchemeTableIndex(uint32_t id);
