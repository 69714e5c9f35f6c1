// The host's interface object.  The module only calls it; the operations
// stand in the host's table order.
#pragma once
#include <cstdint>

#include "algorithm/AlgorithmTypes.h"

class ProgAPI {
 public:
  virtual ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
 public:
  // Supplies in 10 mV; 0 = off.  apply: on the last call of a group.
  virtual void VccSet(uint16_t level, bool apply) = 0;
  virtual void VppSet(uint16_t level, bool apply) = 0;
  virtual void VihSet(uint16_t level, bool apply) = 0;
  virtual void PinSet(uint32_t pin, uint32_t level, uint32_t a, uint32_t b) = 0;
  // Nonzero: abort the running operation.
  virtual int SysEvtChk() = 0;
  virtual void PinModeSet(uint32_t pin, uint32_t mode, bool flag) = 0;
  virtual void DelayUS(uint32_t us) = 0;
  virtual void DelayMS(uint32_t ms) = 0;
  virtual uint32_t BaseAddrGet() = 0;
  virtual uint32_t GangSktBaseAddrGet() = 0;
  virtual uint32_t CompareDataAddrGet() = 0;
  virtual uint32_t CompareMaskAddrGet() = 0;
  // Index 18: maximum user-data bytes, as decimal text.  Null: not known.
  virtual const char* DevParmStrGet(uint32_t index) = 0;
  virtual bool OptionFlagGet(uint32_t flag) = 0;
  virtual uint32_t SingleSktBaseAddrGet() = 0;
  virtual void PinConfigInit(uint32_t n) = 0;
  // false: the job cannot go on.
  virtual bool SocketFailNotify(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address,
                                uint32_t value) = 0;
  // list 0: erase, 1: program.  false: skip the block.
  virtual bool BlockEnableGet(uint32_t list, uint32_t block) = 0;
  // Takes effect at BlockEnableCommit.
  virtual void BlockEnableSet(uint32_t list, uint32_t block, bool enable) = 0;
  virtual void AccessTimingSet(uint32_t timing) = 0;
  virtual void* MemAlloc(uint32_t bytes) = 0;
  virtual void MemFree(void* p) = 0;
  // false: the feature is absent and *value is untouched.
  virtual bool SFValueGet(const char* name, uint32_t* value) = 0;
  // *value: text from MemAlloc; the caller frees it with MemFree.
  virtual bool SFStringGet(const char* name, char** value) = 0;
  virtual void EvtLogPost(const char* text) = 0;
  virtual bool IsPinAvailable(uint32_t pin) = 0;
  // Reports an error; never returns.
  [[noreturn]] virtual void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                           const char* msg) = 0;
  // state 1 on, 4 off; socket 1..4 (= 4 - DUT).
  virtual void SocketStateSet(int state, int socket) = 0;
  // The current operation code: 3 program, 10 verify done, 13 verify read range.
  virtual int* CurrentOpGet() = 0;
  // 1: active.
  virtual int SocketStateGet(int socket) = 0;
  virtual uint32_t WorkSpaceGet(void** p) = 0;
  // Copies image bytes from offset into *buffer; returns the bytes copied.
  virtual uint32_t ImageBufGet(uint32_t offset, uint8_t** buffer, uint32_t length) = 0;
  // 1 gang, 2 single socket.
  virtual void SktModeSet(int mode) = 0;
  virtual uint32_t RegAddrGet(uint32_t index) = 0;
  virtual void BBScanStateSet(bool done) = 0;
  virtual void DeviceReadySet(bool ready) = 0;
  virtual void BlockEnableCommit() = 0;
  // 1: program job.
  virtual int JobTypeGet() = 0;
  // cmd 1 query, 2 end of window, 3 seek.
  virtual bool MassStorageCtrl(int cmd, uint64_t* a, uint64_t* b, uint64_t* c) = 0;
};
