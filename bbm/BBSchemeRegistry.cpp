// The scheme registry: every scheme file registers its query function at
// static initialisation; the job selects a scheme by its unique id.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeTable.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose.h"

namespace {

// Zero-initialised before any static initialiser runs, so registrations
// from other files may come in any order.
BadBlockMgr::QUERY_FP BBQ_Ptrs[BadBlockMgr::REGISTRY_SIZE];
int iNumBBQEntries = 0;

const char* const ErrMsgQueryBBScheme = "Error querying BadBlocking Scheme";
const char* const ErrMsgConBBScheme = "Error constructing BadBlocking Scheme";

bool query_id(BadBlockMgr::QUERY_FP q, uint32_t* id) {
  void* out = nullptr;
  if (q == nullptr || !q(BadBlockMgr::BBQ_UNIQUE_ID, &out)) return false;
  *id = uint32_t(reinterpret_cast<uintptr_t>(out));
  return true;
}

// Listing position of an entry: its row in the scheme table; entries
// without a row follow in registration order.
int listing_key(int index) {
  uint32_t id = 0;
  if (query_id(BBQ_Ptrs[index], &id)) {
    const int row = BBSchemeTableIndex(id);
    if (row >= 0) return row;
  }
  return BB_SCHEME_TABLE_ROWS + index;
}

}  // namespace

int BadBlockMgr::AddBBScheme(QUERY_FP query) {
  if (iNumBBQEntries >= REGISTRY_SIZE) {
    ose::dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries++] = query;
  return iNumBBQEntries;
}

int BadBlockMgr::RegisteredCount() { return iNumBBQEntries; }

BadBlockMgr::QUERY_FP BadBlockMgr::RegisteredEntry(int index) {
  return index >= 0 && index < iNumBBQEntries ? BBQ_Ptrs[index] : nullptr;
}

int BadBlockMgr::GetAllBBSchemes() {
  // Order of the listing: the scheme table's (a stable insertion sort).
  int order[REGISTRY_SIZE];
  int keys[REGISTRY_SIZE];
  for (int i = 0; i < iNumBBQEntries; ++i) {
    keys[i] = BBQ_Ptrs[i] ? listing_key(i) : BB_SCHEME_TABLE_ROWS + i;
    int j = i;
    while (j > 0 && keys[order[j - 1]] > keys[i]) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = i;
  }

  char buf[2048];
  size_t len = 0;
  auto append = [&](const char* text) {
    const size_t n = std::strlen(text);
    if (len + n >= sizeof buf) {  // cannot happen with lines below 1024 characters
      ose::dbgwrite(buf, len);
      len = 0;
    }
    std::memcpy(buf + len, text, n);
    len += n;
    buf[len] = 0;
    if (len >= 1024) {
      ose::dbgwrite(buf, len);
      len = 0;
      buf[0] = 0;
    }
  };
  append("Registered Bad Blocking schemes are:\n");
  for (int k = 0; k < iNumBBQEntries; ++k) {
    QUERY_FP q = BBQ_Ptrs[order[k]];
    if (q == nullptr) {
      ExcErrorMsg(ERR_ASSERT, __LINE__, LM_FILE, "assert failed: fpQuery!=NULL");
      continue;
    }
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* ctor = nullptr;
    char line[512];
    if (q(BBQ_NAME, &name) && q(BBQ_UNIQUE_ID, &id) && q(BBQ_FILE_NAME, &file) && q(BBQ_CONSTRUCTOR, &ctor)) {
      std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n",
                    name ? static_cast<const char*>(name) : "(null)",
                    unsigned(uint32_t(reinterpret_cast<uintptr_t>(id))),
                    file ? static_cast<const char*>(file) : "(null)");
    } else {
      std::snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
    }
    append(line);
  }
  if (len > 0) ose::dbgwrite(buf, len);
  return iNumBBQEntries;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, QUERY_FP* query) {
  if (query == nullptr) return false;
  *query = nullptr;
  for (int i = 0; i < iNumBBQEntries; ++i) {
    uint32_t v = 0;
    if (query_id(BBQ_Ptrs[i], &v) && v == uint32_t(id)) {
      *query = BBQ_Ptrs[i];
      return true;
    }
  }
  return false;
}

bool BadBlockMgr::BBSchemeGetName(QUERY_FP query, const char** name) {
  if (name == nullptr) return false;
  *name = nullptr;
  void* out = nullptr;
  if (query == nullptr || !query(BBQ_NAME, &out) || out == nullptr) return false;
  *name = static_cast<const char*>(out);
  return true;
}

bool BadBlockMgr::BBSchemeContruct(QUERY_FP query, BB_SCHEME_PARAMS* params, BadBlockMgr** obj) {
  void* out = nullptr;
  if (query == nullptr || obj == nullptr || !query(BBQ_CONSTRUCTOR, &out) || out == nullptr) return false;
  *obj = BuildNamed(query, reinterpret_cast<CONSTRUCT_FP>(out), params);
  return true;
}

BadBlockMgr* BadBlockMgr::BuildNamed(QUERY_FP query, CONSTRUCT_FP ctor, BB_SCHEME_PARAMS* params) {
  struct Reset {
    ~Reset() { s_next_scheme_file = nullptr; }
  } reset;
  void* file = nullptr;
  s_next_scheme_file = query(BBQ_FILE_NAME, &file) ? static_cast<const char*>(file) : nullptr;
  return ctor(params);
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, char* sfName) {
  if (params == nullptr || params->flashapi_p == nullptr) {
    ExcErrorMsg(ERR_ASSERT, __LINE__, LM_FILE, "assert failed: params != NULL");
    return nullptr;
  }
  FlashProgAPI* host = params->flashapi_p;
  char name[100];
  std::snprintf(name, sizeof name, "%s", sfName != nullptr ? sfName : m_spec_func_BB_type);
  char msg[200];

  uint32_t value = 0;
  if (!host->SFValueGet(name, &value)) {
    std::snprintf(msg, sizeof msg, "Missing parameter: %s", name);
    host->ExceptionThrow(ERR_CONFIG, __LINE__, LM_FILE, msg);
  }

  QUERY_FP q = nullptr;
  if (!GetBBSchemeCallBack(int(value), &q)) {
    char fmt[120];
    std::snprintf(fmt, sizeof fmt, "Unsupported %s", name);
    std::snprintf(msg, sizeof msg, "%s ID=0x%2X", fmt, unsigned(value));
    host->ExceptionThrow(ERR_CONFIG, __LINE__, LM_FILE, msg);
  }

  const char* schemeName = nullptr;
  if (!BBSchemeGetName(q, &schemeName))
    host->ExceptionThrow(ERR_CONFIG, __LINE__, LM_FILE, ErrMsgQueryBBScheme);

  std::snprintf(msg, sizeof msg, "Bad blocking scheme = %s", schemeName);
  host->EvtLogPost(msg);

  void* ctor = nullptr;
  if (!q(BBQ_CONSTRUCTOR, &ctor) || ctor == nullptr)
    host->ExceptionThrow(ERR_CONFIG, __LINE__, LM_FILE, ErrMsgConBBScheme);
  BadBlockMgr* obj = BuildNamed(q, reinterpret_cast<CONSTRUCT_FP>(ctor), params);
  if (obj == nullptr) host->ExceptionThrow(ERR_CONFIG, __LINE__, LM_FILE, ErrMsgConBBScheme);
  return obj;
}
