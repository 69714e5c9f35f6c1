#include "sim/SimPageStore.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace sim {

namespace {
inline uint64_t Load64(const uint8_t* p) {
  return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24 |
         uint64_t(p[4]) << 32 | uint64_t(p[5]) << 40 | uint64_t(p[6]) << 48 | uint64_t(p[7]) << 56;
}
inline uint64_t Mix(uint64_t h, uint64_t w) {
  h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
}  // namespace

uint64_t PageStore::digest(const uint8_t* p, uint32_t n) {
  // Four independent lanes of 8 bytes, then the tail byte by byte.
  uint64_t h[4] = {0x243F6A8885A308D3ull ^ n, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                   0x082EFA98EC4E6C89ull};
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) h[k] = Mix(h[k], Load64(p + i + 8 * k));
  uint64_t r = Mix(Mix(h[0], h[1]), Mix(h[2], h[3]));
  for (; i < n; ++i) r = Mix(r, p[i]);
  return r;
}

PageStore::~PageStore() {
  for (auto& kv : m_index) std::free(kv.second);
}

const PageStore::Page* PageStore::intern(const uint8_t* bytes, uint32_t size) {
  if (m_last != nullptr && m_last->size == size && std::memcmp(m_last->bytes(), bytes, size) == 0) {
    retain(m_last);
    return m_last;
  }
  const uint64_t h = digest(bytes, size);
  auto range = m_index.equal_range(h);
  for (auto it = range.first; it != range.second; ++it) {
    Page* p = it->second;
    if (p->size == size && std::memcmp(p->bytes(), bytes, size) == 0) {
      ++p->refs;
      m_last = p;
      return p;
    }
  }
  Page* p = static_cast<Page*>(std::malloc(sizeof(Page) + size));
  if (p == nullptr) throw std::bad_alloc();
  p->hash = h;
  p->refs = 1;
  p->size = size;
  std::memcpy(const_cast<uint8_t*>(p->bytes()), bytes, size);
  m_index.emplace(h, p);
  m_bytes += size;
  m_last = p;
  return p;
}

void PageStore::release(const Page* cp) {
  Page* p = const_cast<Page*>(cp);
  if (--p->refs != 0) return;
  auto range = m_index.equal_range(p->hash);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == p) {
      m_index.erase(it);
      break;
    }
  if (m_last == p) m_last = nullptr;
  m_bytes -= p->size;
  std::free(p);
}

}  // namespace sim
