// The two checksums stepped over whole runs of bytes: sum -r (codec::SumRStep
// once per byte, in order) and the BinHex CRC register (codec::CrcStep once
// per byte, in order). Each answers exactly what the single steps would.
#pragma once

#include <cstdint>

namespace decoder {

// codec::SumRStep with each of the `count` bytes at `data`, in order.
uint16_t SumRun(const unsigned char* data, int count, uint16_t sum);

// codec::CrcStep with each of the `count` bytes at `data`, in order.
uint16_t CrcRun(const unsigned char* data, int count, uint16_t crc);

}  // namespace decoder
