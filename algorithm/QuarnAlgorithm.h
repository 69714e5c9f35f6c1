// The algorithm interfaces the host drives: QuarnAlgorithm (the pointer the
// handshake hands over), FlashAlg and FlashAlg64 (device operations),
// AlgImagePaging (image windows) and Alg64 (64-bit geometry).
#pragma once
#include <cstdint>

#include "algorithm/AlgorithmTypes.h"
#include "algorithm/DevRecords.h"
#include "algorithm/FlashProgAPI.h"
#include "algorithm/ImagePageInfo.h"
#include "platform/Bus.h"

// Root of the view the host holds. The order of the virtual methods fixes their places in the call
// table, so a new one inserted among them would shift every later operation, including those
// FlashAlg adds.
class QuarnAlgorithm {
 public:
  QuarnAlgorithm(DEVPARMS* parms, DEVPINS* pins);
  QuarnAlgorithm(DEVPARMS* parms, DEVPINS* pins, AlgorithmTypes::ALGO_TYPE_E type, PROG_API_TYPE_E api);

  virtual void ProgApiPtrSet(ProgAPI* p);
  virtual int Initialize();
  virtual DEVPARMS* GetDevParms();
  virtual DEVPINS* GetDevPins();
  virtual AlgorithmTypes::ALGO_TYPE_E AlgoTypeGet();
  virtual PROG_API_TYPE_E APITypeGet();
  virtual void PowerUp();
  virtual void PowerDown();

  // Destroys an algorithm object the host received (signal 4).
  static void AlgorithmDestruct(QuarnAlgorithm* a);

  // Marks the object as living in the static pool.
  void SetPoolBit() { m_type |= ALGO_TYPE_POOL_BIT; }
  uint32_t TypeWord() const { return m_type; }

 protected:
  // Not virtual, so deleting through this type would skip the derived destructors; being
  // protected, it stops outside code from trying. AlgorithmDestruct casts to a class with a
  // virtual destructor first.
  ~QuarnAlgorithm() = default;  // destroyed through FlashAlg or AlgImagePaging

  ProgAPI* m_api_p;
  DEVPARMS* m_parms_p;
  DEVPINS* m_pins_p;
  // Wider than the enumeration because bit 31 carries the pool mark. The base AlgoTypeGet returns
  // the word with that bit still in it, so mask it before comparing types.
  uint32_t m_type;
  PROG_API_TYPE_E m_api_type;
  // Zero until Initialize has run with a host attached; it then gives all three pairs the same
  // base and gang address.
  bus::addr_t m_base_addr0, m_gang_addr0;
  bus::addr_t m_base_addr1, m_gang_addr1;
  bus::addr_t m_base_addr2, m_gang_addr2;
  bus::addr_t m_cmp_data_addr, m_cmp_mask_addr;
};

class FlashAlg : public QuarnAlgorithm {
 public:
  FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects);

  void ProgApiPtrSet(ProgAPI* p) override;
  int Initialize() override;
  void PowerUp() override;
  void PowerDown() override;

  virtual int IDCheck();
  virtual int BlankCheck();
  virtual int Erase();
  virtual int Program();
  virtual int Protect();
  virtual int Verify();
  virtual DEVSECTORS* GetDevSectors();
  virtual uint32_t GetNumSectors();
  virtual int Read();
  virtual int Function1(void* p, int n);
  virtual int Function2(void* p, int n);
  virtual int Function3(void* p, int n);
  virtual int Op1(void* p, int n);
  virtual int Op2(void* p, int n);
  virtual int Op3(void* p, int n);
  virtual int EraseBlock(int blk);
  virtual int ProgramBlock(int blk);
  virtual int ProtectBlock(int blk);
  // Follows the 26 operations above in the table.
  virtual ~FlashAlg() = default;

 protected:
  // The same host object as m_api_p, already cast. ProgApiPtrSet sets both, so an override that
  // skips the FlashAlg version would leave this one null.
  FlashProgAPI* m_flashapi_p;
  DEVSECTORS* m_sects_p;
};

class AlgImagePaging {
 public:
  virtual ~AlgImagePaging() = default;
  virtual int Program(ImagePageInfo& info) = 0;
  virtual int Verify(ImagePageInfo& info) = 0;
  virtual int VerifySecProt() = 0;
  virtual int Read(ImagePageInfo& info) = 0;
  virtual bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out);

 protected:
  uint32_t m_paging_reserved = 0;
};

// Both pointers stay null unless a derived class fills them in, so callers must be ready for null.
class Alg64 {
 public:
  virtual DEVSECTORGROUPS* GetDevSectorGroups() { return m_groups_p; }
  virtual DEVPARMS_64* GetDevParms64() { return m_parms64_p; }
  virtual ~Alg64() = default;

 protected:
  DEVSECTORGROUPS* m_groups_p = nullptr;
  DEVPARMS_64* m_parms64_p = nullptr;
};

// AlgImagePaging comes first among the bases, so the QuarnAlgorithm part normally lies at a
// different address from the object itself. Pointers therefore have to pass through FromQuarn and
// QuarnView; a reinterpret_cast would miss the adjustment.
class FlashAlg64 : public AlgImagePaging, public FlashAlg, public Alg64 {
 public:
  FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sects);
  ~FlashAlg64() override = default;

  // QuarnAlgorithm / FlashAlg view.
  int Initialize() override;
  void PowerUp() override;
  void PowerDown() override;
  int IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;
  int Function1(void* p, int n) override;
  int Function2(void* p, int n) override;
  int Function3(void* p, int n) override;
  int Op1(void* p, int n) override;
  int Op2(void* p, int n) override;
  int Op3(void* p, int n) override;
  int EraseBlock(int blk) override;
  int ProgramBlock(int blk) override;
  int ProtectBlock(int blk) override;
  using FlashAlg::Program;
  using FlashAlg::Read;
  using FlashAlg::Verify;

  // AlgImagePaging view.
  int Program(ImagePageInfo& info) override;
  // Overrides the windowed form only. The using declarations keep FlashAlg's versions without
  // arguments visible, which these declarations would otherwise hide.
  int Verify(ImagePageInfo& info) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& info) override;
  virtual int ReadSecProt();

  // The object a QuarnAlgorithm view of a paged algorithm belongs to.
  static FlashAlg64* FromQuarn(QuarnAlgorithm* a) {
    // Nothing is checked at run time: the pointer must really belong to a FlashAlg64, otherwise
    // the result is invalid. AlgorithmDestruct therefore calls this only for the type codes it
    // treats as paged.
    return static_cast<FlashAlg64*>(static_cast<FlashAlg*>(a));
  }
  QuarnAlgorithm* QuarnView() { return static_cast<QuarnAlgorithm*>(static_cast<FlashAlg*>(this)); }
};
