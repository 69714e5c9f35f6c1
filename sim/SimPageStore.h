// Page contents shared by every simulated chip that holds them: each
// distinct page (data and spare bytes) is held once, with a count of the
// places that hold it.  A chip that changes a page it shares gets a page of
// its own (copy on write), so four sockets programmed with one image cost
// about the image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

class PageStore {
 public:
  // One distinct page; its bytes follow the header.
  struct Page {
    uint64_t hash;
    uint32_t refs;
    uint32_t size;
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  };

  PageStore() = default;
  ~PageStore();
  PageStore(const PageStore&) = delete;
  PageStore& operator=(const PageStore&) = delete;

  // The page holding these size bytes, shared when one exists; the caller
  // holds one reference to it.
  const Page* intern(const uint8_t* bytes, uint32_t size);
  void retain(const Page* p) { const_cast<Page*>(p)->refs++; }
  void release(const Page* p);

  // An erased page (all 0xFF) of size bytes, shared by every device that
  // shows one: devices reading erased pages show the same bytes.
  const uint8_t* erased(uint32_t size);

  size_t pages() const { return m_count; }
  uint64_t bytes() const { return m_bytes; }

  // 64-bit digest of a page's bytes (not stored anywhere outside the
  // process: only the index uses it).
  static uint64_t digest(const uint8_t* bytes, uint32_t size);

 private:
  // The index: open addressing by digest, linear probing, no empty
  // slot inside a probe run (deletion moves the run back).
  std::vector<Page*> m_slots;
  size_t m_count = 0;
  void grow();
  size_t home(uint64_t hash) const { return size_t(hash) & (m_slots.size() - 1); }
  const Page* m_last = nullptr;  // pages are often interned several times in a row
  uint64_t m_bytes = 0;
  std::map<uint32_t, std::vector<uint8_t>> m_erased;  // by size
};

}  // namespace sim
