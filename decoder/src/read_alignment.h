// Where a large block read should land. The kernel copies a file's pages
// several times slower into a destination that is shifted a little against
// them (on this machine's processors a shift of 1 to 31 bytes modulo 64 costs
// about three times the copy), so a reader places its block at an address
// congruent to the block's file position modulo READ_ALIGNMENT.
#pragma once

#include <cstdint>

namespace decoder {

inline constexpr int READ_ALIGNMENT = 64;

// The shift, below READ_ALIGNMENT, that moves `address` to match `position`.
inline int ReadLead(const void* address, int64_t position) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    return static_cast<int>((static_cast<uintptr_t>(position) - at) & (READ_ALIGNMENT - 1));
}

}  // namespace decoder
