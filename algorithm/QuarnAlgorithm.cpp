/*
 * Connects an algorithm object to the host, lets a job override device parameters, and destroys
 * the object by its type code. Control starts with ProgApiPtrSet, which stores the host pointer;
 * Initialize then reads the host's addresses through it and, at the FlashAlg level, writes
 * overrides straight into the DEVPARMS record. Run before a pointer is set, Initialize changes
 * nothing and still returns 0. The base PowerUp takes its supply levels from that same record, so
 * overrides count only if they are in place before it.
 */
#include "algorithm/QuarnAlgorithm.h"

#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "platform/LM_Phapi.h"
#include "platform/ose.h"

QuarnAlgorithm::QuarnAlgorithm(DEVPARMS* parms, DEVPINS* pins)
    : QuarnAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_GENERIC, PROG_API_GENERIC) {}

QuarnAlgorithm::QuarnAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type,
                               PROG_API_TYPE_E api)
    : m_api_p(nullptr),
      m_parms_p(parms),
      m_pins_p(pins),
      m_type(type),
      m_api_type(api),
      m_base_addr0(0),
      m_gang_addr0(0),
      m_base_addr1(0),
      m_gang_addr1(0),
      m_base_addr2(0),
      m_gang_addr2(0),
      m_cmp_data_addr(0),
      m_cmp_mask_addr(0) {
  ose::dbgprintf("QuarnAlgorithm Constructed\n");
}

void QuarnAlgorithm::ProgApiPtrSet(ProgAPI* p) {
  m_api_p = p;
  if (APITypeGet() == PROG_API_FLASH) LM_Phapi::LMRegisterAPI(static_cast<FlashProgAPI*>(p));
}

int QuarnAlgorithm::Initialize() {
  if (m_api_p == nullptr) return 0;
  FlashProgAPI* h = static_cast<FlashProgAPI*>(m_api_p);
  const bus::addr_t base = h->BaseAddrGet();
  const bus::addr_t gang = h->GangSktBaseAddrGet();
  m_base_addr0 = m_base_addr1 = m_base_addr2 = base;
  m_gang_addr0 = m_gang_addr1 = m_gang_addr2 = gang;
  m_cmp_data_addr = h->CompareDataAddrGet();
  m_cmp_mask_addr = h->CompareMaskAddrGet();
  ose::dbgprintf("QuarnAlgorithm Initialized\n");
  return 0;
}

DEVPARMS* QuarnAlgorithm::GetDevParms() { return m_parms_p; }
DEVPINS* QuarnAlgorithm::GetDevPins() { return m_pins_p; }
AlgorithmTypes::ALGO_TYPE_E QuarnAlgorithm::AlgoTypeGet() {
  return static_cast<AlgorithmTypes::ALGO_TYPE_E>(m_type);
}
PROG_API_TYPE_E QuarnAlgorithm::APITypeGet() { return m_api_type; }

void QuarnAlgorithm::PowerUp() {
  FlashProgAPI* h = static_cast<FlashProgAPI*>(m_api_p);
  if (h == nullptr || m_parms_p == nullptr) return;
  // Levels are in units of 10 mV, so a record value of 330 asks for 3.30 V. They are read at each
  // call, which lets an SFSPCFY voltage override take effect here.
  h->VccSet(m_parms_p->voltage_vcc, true);
  h->VppSet(m_parms_p->voltage_vpp, true);
  h->VihSet(m_parms_p->voltage_vih, true);
}

void QuarnAlgorithm::PowerDown() {
  FlashProgAPI* h = static_cast<FlashProgAPI*>(m_api_p);
  if (h == nullptr) return;
  h->VccSet(0, true);
  h->VppSet(0, true);
  h->VihSet(0, true);
}

void QuarnAlgorithm::AlgorithmDestruct(QuarnAlgorithm* a) {
  if (a == nullptr) return;
  // The virtual AlgoTypeGet picks the case, so a derived class can choose its own way out. Keeping
  // 16 bits drops the pool bit: 0x80000005 becomes 5. A type with no case leaves the object
  // untouched.
  const uint32_t t = a->AlgoTypeGet() & 0xFFFFu;
  switch (t) {
    case 3:
    case 4:
      delete static_cast<FlashAlg*>(a);
      break;
    case 5:
    case 8:
    case 9: {
      AlgImagePaging* obj = FlashAlg64::FromQuarn(a);
      if (a->m_type & ALGO_TYPE_POOL_BIT) {
        ose::dbgprintf("QuarnAlg Destruct: manual delete from LM_Phapi buffer\n");
        // A pool object does not own heap memory, so its destructor is called by hand and the
        // buffer is given back afterwards; the reverse order would run the destructor on released
        // memory.
        obj->~AlgImagePaging();
        LM_Phapi::AlignedBufFree(obj);
      } else {
        delete obj;
      }
      break;
    }
    case 6:
      delete static_cast<AlgImagePaging*>(FlashAlg64::FromQuarn(a));
      break;
    default:
      break;
  }
}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects)
    : QuarnAlgorithm(parms, pins, AlgorithmTypes::ALGO_TYPE_FLASH, PROG_API_FLASH),
      m_flashapi_p(nullptr),
      m_sects_p(sects) {}

void FlashAlg::ProgApiPtrSet(ProgAPI* p) {
  QuarnAlgorithm::ProgApiPtrSet(p);
  m_flashapi_p = static_cast<FlashProgAPI*>(p);
}

DEVSECTORS* FlashAlg::GetDevSectors() { return m_sects_p; }
uint32_t FlashAlg::GetNumSectors() { return m_parms_p ? m_parms_p->sector_count : 0; }

namespace {
struct SfSpcfy {
  const char* name;
  int width;  // 16 or 32
  size_t offset;
};
// The field name is turned into the lookup key as well as the offset, so renaming a DEVPARMS
// member also renames the job setting. SF32(reserved2) yields the key "SFSPCFY: reserved2", width
// 32, offset 52.
#define SF16(f) \
  { "SFSPCFY: " #f, 16, offsetof(DEVPARMS, f) }
#define SF32(f) \
  { "SFSPCFY: " #f, 32, offsetof(DEVPARMS, f) }
const SfSpcfy kSpcfy[] = {
    SF16(manufacturer_id),  SF16(device_id),        SF16(voltage_vcc),      SF16(voltage_vpp),
    SF16(voltage_vih),      SF16(voltage_ref),      SF32(reserved1),        SF32(reserved2),
    SF32(reserved3),        SF32(reserved4),        SF16(voltage_vcc_high), SF16(voltage_vpp_high),
    SF16(voltage_vih_high), SF16(voltage_vcc_low),  SF16(voltage_vpp_low),  SF16(voltage_vih_low),
    SF16(voltage_vcc_prog), SF16(voltage_vpp_prog), SF16(voltage_vih_prog),
};
#undef SF16
#undef SF32
}  // namespace

int FlashAlg::Initialize() {
  QuarnAlgorithm::Initialize();
  if (m_flashapi_p == nullptr) return 0;
  Post2EvtLog("FlashAlg:Initialize()\n");
  // The marker survives when no setting exists, because SFValueGet leaves the value untouched on
  // false; the check after the loop relies on that.
  uint32_t value = 0xA5A51234u;
  unsigned char* base = reinterpret_cast<unsigned char*>(m_parms_p);
  for (const SfSpcfy& f : kSpcfy) {
    if (!m_flashapi_p->SFValueGet(f.name, &value) || base == nullptr) continue;
    // The width must match the field, or the store would spill into its neighbour. A 16-bit field
    // keeps the low half only: 70000 is stored as 4464.
    if (f.width == 16)
      *reinterpret_cast<uint16_t*>(base + f.offset) = uint16_t(value);
    else
      *reinterpret_cast<uint32_t*>(base + f.offset) = value;
  }
  if (value != 0xA5A51234u) Post2EvtLog("FlashAlg:Initialize(), some SFSPCFY value found\n");
  return 0;
}

bool AlgImagePaging::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
  if (out != nullptr) *out = nullptr;
  return q == AlgorithmTypes::ALG_SUPPORT_PAGING;
}

// The FlashAlg constructor stores type 2, which AlgorithmDestruct has no case for; a paged class
// has to report its own type through AlgoTypeGet, as StdNand's override allows.
FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects)
    : AlgImagePaging(), FlashAlg(parms, pins, sects), Alg64() {}
