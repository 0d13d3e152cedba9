// Test data that looks like nothing: the same bytes for the same seed on
// every run and machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// `size` bytes from the Mersenne twister seeded with `seed` (the low byte of
// each of its numbers).
std::string RandomBytes(size_t size, uint32_t seed);

}  // namespace testsupport
