// The two checksums of encoded output: the rotating 16-bit sum of "sum -r"
// and the BinHex 4.0 CRC-16, with the running values the encoder keeps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace codec {

// One step of sum -r: rotate the 16-bit sum right by one bit, then add value.
constexpr uint16_t SumRStep(uint8_t value, uint16_t sum) {
    // Unsigned arithmetic: the rotated sum plus a value can pass INT_MAX.
    const unsigned rotated = (static_cast<unsigned>(sum) >> 1) | (static_cast<unsigned>(sum) << 15);
    return static_cast<uint16_t>(rotated + value);
}

// SumRStep over `count` bytes of `data`, in order.
uint16_t SumRSteps(const uint8_t* data, size_t count, uint16_t sum);

namespace detail {

// The register after eight zero bits have been shifted into high << 8: what
// the top byte of the register contributes to one byte step.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned high = 0; high < 256; ++high) {
        unsigned crc = high << 8;
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = (crc & 0x8000) != 0;
            crc = (crc << 1) & 0xFFFF;
            if (carry) {
                crc ^= 0x1021;
            }
        }
        table[high] = static_cast<uint16_t>(crc);
    }
    return table;
}

inline constexpr std::array<uint16_t, 256> CRC_TABLE = MakeCrcTable();

}  // namespace detail

// One byte step of the BinHex CRC: the bits of `byte`, highest first, are
// shifted into the register at bit 0, and 0x1021 is added (XOR) whenever a set
// bit leaves bit 15. This is the augmented form with initial value 0: the CRC
// of a run is the register after the run and two further steps with 0, which
// equals CRC-16/XMODEM of the run.
constexpr uint16_t CrcStep(uint8_t byte, uint16_t crc) {
    return static_cast<uint16_t>((crc << 8) ^ byte ^ detail::CRC_TABLE[crc >> 8]);
}

// One byte of the BinHex CRC in its direct form (see DirectCrc): the CRC of
// the bytes before `byte` is `crc`, the answer that of those bytes and `byte`.
constexpr uint16_t DirectCrcStep(uint8_t byte, uint16_t crc) {
    return static_cast<uint16_t>((crc << 8) ^ detail::CRC_TABLE[(crc >> 8) ^ byte]);
}

// CrcStep over `count` bytes of `data`, in order.
uint16_t CrcSteps(const uint8_t* data, size_t count, uint16_t crc);

// The two zero steps that end every CRC written.
constexpr uint16_t CrcFinish(uint16_t crc) {
    return CrcStep(0, CrcStep(0, crc));
}

// The BinHex CRC in its direct form (CRC-16/XMODEM): `crc` is the CRC of
// the bytes before `data` (0 for none), the result that of those bytes and
// the `count` bytes of `data`. The CRC of a run from 0 equals
// CrcFinish(CrcSteps(run, 0)), the augmented register after its two zero
// steps, without taking those steps. Carry-less multiplies fold the bytes
// sixty-four at a time where the processor has them (x86-64 with PCLMULQDQ);
// the table form is the reference and serves every other processor.
uint16_t DirectCrc(const uint8_t* data, size_t count, uint16_t crc);

// How DirectCrc steps: four bytes by four table lookups, or sixty-four bytes
// by eight carry-less multiplies.
enum class CrcCoder : uint8_t { TABLES, CLMUL };

// Whether this processor runs `coder`, and DirectCrc by that one coder (the
// tables for a coder it cannot run).
bool CrcCoderRuns(CrcCoder coder);
uint16_t DirectCrcBy(CrcCoder coder, const uint8_t* data, size_t count, uint16_t crc);

// The encoder's running checksum values for one job.
struct EncodeSums {
    // sum -r over the coded text of the current part, read with one LF at the
    // end of every line whatever the real line end is; reset at every part
    // header.
    uint16_t sectionSum = 0;
    // The number of characters that sectionSum covers (64-bit: a section is
    // as large as the output limit, whatever the settings make that).
    int64_t sectionSize = 0;
    // sum -r over every byte of the input file, in file order; reset at the
    // start of the job.
    uint16_t entireSum = 0;
    // The size of the input file as the platform reported it at the start of
    // the job (not a count of the bytes read); 64-bit.
    int64_t inputSize = 0;
    // The CRC register of the BinHex stream.
    uint16_t binhexCrc = 0;
};

// Starts a new section: section sum and section size to 0.
constexpr void ResetSection(EncodeSums& sums) {
    sums.sectionSum = 0;
    sums.sectionSize = 0;
}

// Adds one line of section text (without its line end) to the section: each
// character, then LF; the size grows by the line's length plus one. Used for
// the "begin" and "end" lines that a section covers besides its data lines.
void SumSectionLine(EncodeSums& sums, std::string_view line);

}  // namespace codec
