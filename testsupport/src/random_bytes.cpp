/*
 * Takes bytes from std::mt19937, whose number sequence the C++ standard fixes for a given seed.
 */
#include "testsupport/random_bytes.h"

#include <random>

namespace testsupport {

std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

}  // namespace testsupport
