// sum -r stepped over whole runs of bytes (codec::SumRStep once per byte, in
// order), answering exactly what the single steps would. (The BinHex CRC of
// runs is codec::DirectCrc.)
#pragma once

#include <cstdint>

namespace decoder {

// codec::SumRStep with each of the `count` bytes at `data`, in order.
uint16_t SumRun(const unsigned char* data, int count, uint16_t sum);

}  // namespace decoder
