/*
 * Keeps one counted copy of each distinct page in a hash table with linear probing. The digest
 * picks the slot where a search starts and a byte comparison decides, so different pages with
 * equal digests stay apart. A page keeps its address while referenced, even when the table grows,
 * and the last release frees it.
 */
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
// The multiplication carries only upwards; the shift brings high bits down to the low bits from
// which home takes the slot.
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

const uint8_t* PageStore::erased(uint32_t size) {
  std::vector<uint8_t>& page = m_erased[size];
  if (page.empty()) page.assign(size, 0xFF);
  return page.data();
}

PageStore::~PageStore() {
  for (Page* p : m_slots) std::free(p);
}

void PageStore::grow() {
  std::vector<Page*> old;
  old.swap(m_slots);
  // Doubling from 1024 keeps the size a power of two, which home's mask needs.
  m_slots.assign(old.empty() ? 1024 : 2 * old.size(), nullptr);
  for (Page* p : old) {
    if (p == nullptr) continue;
    size_t i = home(p->hash);
    while (m_slots[i] != nullptr) i = (i + 1) & (m_slots.size() - 1);
    m_slots[i] = p;
  }
}

const PageStore::Page* PageStore::intern(const uint8_t* bytes, uint32_t size) {
  if (m_last != nullptr && m_last->size == size && std::memcmp(m_last->bytes(), bytes, size) == 0) {
    retain(m_last);
    return m_last;
  }
  // Must come before home, which uses the table size. At most half the slots fill (the 513th page
  // takes 1024 to 2048), so a probe always meets an empty one.
  if (2 * (m_count + 1) > m_slots.size()) grow();
  const uint64_t h = digest(bytes, size);
  size_t i = home(h);
  for (; m_slots[i] != nullptr; i = (i + 1) & (m_slots.size() - 1)) {
    Page* p = m_slots[i];
    if (p->hash == h && p->size == size && std::memcmp(p->bytes(), bytes, size) == 0) {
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
  m_slots[i] = p;
  ++m_count;
  m_bytes += size;
  m_last = p;
  return p;
}

void PageStore::release(const Page* cp) {
  Page* p = const_cast<Page*>(cp);
  if (--p->refs != 0) return;
  const size_t mask = m_slots.size() - 1;
  size_t i = home(p->hash);
  while (m_slots[i] != p) i = (i + 1) & mask;
  // Close the gap: move back every later page of the run that may sit here.
  for (size_t j = (i + 1) & mask; m_slots[j] != nullptr; j = (j + 1) & mask) {
    // With pages in slots 5, 6 and 7 whose homes are 5, 5 and 7, releasing the first moves the
    // second to 5; the third stays and slot 6 ends empty.
    const size_t k = home(m_slots[j]->hash);
    const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
    if (between) continue;  // its home lies after the gap: it stays
    m_slots[i] = m_slots[j];
    i = j;
  }
  m_slots[i] = nullptr;
  --m_count;
  // m_last holds no reference, so it must not outlive the page.
  if (m_last == p) m_last = nullptr;
  m_bytes -= p->size;
  std::free(p);
}

}  // namespace sim
