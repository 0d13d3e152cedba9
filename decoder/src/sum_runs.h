// The two checksums stepped over whole runs of bytes: sum -r (codec::SumRStep
// once per byte, in order) and the BinHex CRC register (codec::CrcStep once
// per byte, in order). Each answers exactly what the single steps would.
#pragma once

#include <cstdint>

namespace decoder {

// codec::SumRStep with each of the `count` bytes at `data`, in order.
uint16_t SumRun(const unsigned char* data, int count, uint16_t sum);

// codec::CrcStep with each of the `count` bytes at `data`, in order: by
// folding with carry-less products where the processor has them, else by
// tables.
uint16_t CrcRun(const unsigned char* data, int count, uint16_t crc);

// The two ways, for the tests: tables four bytes a step, and folding sixteen
// bytes a step (which only a processor with PCLMUL and SSSE3 runs).
uint16_t CrcRunByTables(const unsigned char* data, int count, uint16_t crc);
uint16_t CrcRunByFolding(const unsigned char* data, int count, uint16_t crc);
bool CrcFoldingRuns();

}  // namespace decoder
