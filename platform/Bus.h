// Bus access: the one way the module reaches a register or a fixed bus
// address.  On the controller board each call is a volatile access of the
// given width; in the simulated programmer the board decodes the address.
#pragma once
#include <cstdint>

namespace bus {

using addr_t = uint32_t;  // a 32-bit bus address

uint8_t read8(addr_t a);
uint16_t read16(addr_t a);
uint32_t read32(addr_t a);
void write8(addr_t a, uint8_t v);
void write16(addr_t a, uint16_t v);
void write32(addr_t a, uint32_t v);

// Processor special-purpose registers (mfspr).
enum : uint32_t { SPR_PVR = 287, SPR_IMMR = 638 };
uint32_t spr_read(uint32_t spr);

// Read-modify-write helpers.
inline void set16(addr_t a, uint16_t bits) { write16(a, uint16_t(read16(a) | bits)); }
inline void clear16(addr_t a, uint16_t bits) { write16(a, uint16_t(read16(a) & ~bits)); }
inline void set32(addr_t a, uint32_t bits) { write32(a, read32(a) | bits); }
inline void clear32(addr_t a, uint32_t bits) { write32(a, read32(a) & ~bits); }

}  // namespace bus
