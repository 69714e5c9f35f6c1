// Host buffers of the skip schemes that write pages of their own, one per
// socket (a management, bad-block or header page, a table page, a block
// map): allocated once from the host, refused with error 553 naming the
// buffer when the host has no memory, returned to the host by the
// scheme's destructor; and the byte orders of their fields.
//
//   socketpages::AllocEach(*this, m_pBBPage, m_dwPageBytes, "bad-block page", LM_HERE);
//   socketpages::FreeEach(m_flashapi_p, m_pBBPage);
#pragma once
#include <cstdint>

#include "algorithm/FlashProgAPI.h"
#include "bbm/ByteOrder.h"
#include "platform/LM_Phapi.h"

namespace socketpages {

// Page fields with their byte order written out.
using byteorder::GetBe32;
using byteorder::PutBe32;
using byteorder::PutLe32;

// One host buffer of `bytes`; a null answer is the scheme's error 553 naming
// `what`, raised at line and file (pass LM_HERE).
void* Alloc(const BadBlockMgr& scheme, uint32_t bytes, const char* what, int line, const char* file);
// Returns p to the host (when not null) and sets it to null.
template <class T>
void Free(FlashProgAPI* host, T*& p) {
  if (p != nullptr) host->MemFree(p);
  p = nullptr;
}

// Allocates every entry of bufs that is still null.
template <class T>
void AllocEach(const BadBlockMgr& scheme, T* (&bufs)[MAX_SOCKET_NUM], uint32_t bytes, const char* what,
               int line, const char* file) {
  for (T*& b : bufs)
    if (b == nullptr) b = static_cast<T*>(Alloc(scheme, bytes, what, line, file));
}
template <class T>
void FreeEach(FlashProgAPI* host, T* (&bufs)[MAX_SOCKET_NUM]) {
  for (T*& b : bufs) Free(host, b);
}

}  // namespace socketpages
