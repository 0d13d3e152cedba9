// The BinHex 4.0 stream: header, byte stage, character stage, closing.
//
// The byte stage keeps the CRC in its direct form (CRC-16/XMODEM, the
// register is the CRC of the bytes so far), which takes four bytes per step
// of four table lookups; it equals the augmented register of the format
// after its two zero steps, so the CRCs written are the same. Blocks without
// a 0x90 are copied whole. The character stage codes whole groups through a
// table of character pairs and checks for a line end once per run of groups.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "codec/alphabets.h"
#include "mime_binhex.h"
#include "put_text.h"

namespace encoder {
namespace {

// Characters on a line before a line end follows: 64, of which the first
// line's first is the ":" that opens the stream.
constexpr int LINE_LAST_INDEX = 63;
// Bytes coded per reservation of output room.
constexpr int SLICE_BYTES = 3072;
constexpr int LINE_LENGTH = LINE_LAST_INDEX + 1;
constexpr uint8_t RUN_MARKER = 0x90;

// CRC-16/XMODEM tables: SLICES[k][i] is the CRC of byte i followed by k zero
// bytes.
constexpr std::array<std::array<uint16_t, 256>, 4> MakeSlices() {
    std::array<std::array<uint16_t, 256>, 4> slices{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        }
        slices[0][i] = static_cast<uint16_t>(crc);
    }
    for (int k = 1; k < 4; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const unsigned previous = slices[k - 1][i];
            slices[k][i] = static_cast<uint16_t>((previous << 8) ^ slices[0][previous >> 8]);
        }
    }
    return slices;
}

alignas(64) constexpr std::array<std::array<uint16_t, 256>, 4> CRC_SLICES = MakeSlices();

uint16_t DirectCrc(const uint8_t* bytes, int count, uint16_t crc) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        crc = static_cast<uint16_t>(CRC_SLICES[3][(crc >> 8) ^ bytes[i]] ^
                                    CRC_SLICES[2][(crc & 0xFF) ^ bytes[i + 1]] ^
                                    CRC_SLICES[1][bytes[i + 2]] ^ CRC_SLICES[0][bytes[i + 3]]);
    }
    for (; i < count; ++i) {
        crc = static_cast<uint16_t>((crc << 8) ^ CRC_SLICES[0][(crc >> 8) ^ bytes[i]]);
    }
    return crc;
}

// Both characters of every pair of six-bit values, as they lie in memory.
struct PairTable {
    uint16_t stored[1 << 12];
};

constexpr PairTable MakePairs() {
    PairTable table{};
    for (int index = 0; index < (1 << 12); ++index) {
        const auto first = static_cast<uint8_t>(codec::BINHEX_ALPHABET[index >> 6]);
        const auto second = static_cast<uint8_t>(codec::BINHEX_ALPHABET[index & 0x3F]);
        table.stored[index] = std::endian::native == std::endian::little
                                  ? static_cast<uint16_t>(first | second << 8)
                                  : static_cast<uint16_t>(first << 8 | second);
    }
    return table;
}

alignas(64) constexpr PairTable BINHEX_PAIRS = MakePairs();

int PutByte(EncodeContext& ctx, uint8_t byte, uint8_t* out) {
    return BinHexPutBytes(ctx, &byte, 1, out);
}

int PutBigEndian(EncodeContext& ctx, uint32_t value, int bytes, uint8_t* out) {
    int stored = 0;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        stored += PutByte(ctx, static_cast<uint8_t>(value >> shift), out + stored);
    }
    return stored;
}

// Puts the CRC of the bytes since the register was last set to 0, high byte
// first (the register in its direct form is that CRC already).
int PutCrc(EncodeContext& ctx, uint8_t* out) {
    return PutBigEndian(ctx, ctx.sums.binhexCrc, 2, out);
}

}  // namespace

void FillBinHexHeader(BinHexHeader& header, const char* name, int64_t inputSize) {
    header = BinHexHeader{};
    std::strncpy(header.name, name, BINHEX_NAME_MAX);
    header.name[BINHEX_NAME_MAX] = '\0';
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr || dot[1] == '\0') {
        std::memcpy(header.type, "Data", 4);
    } else {
        for (int i = 0; i < 4 && dot[1 + i] != '\0'; ++i) {
            header.type[i] = static_cast<uint8_t>(dot[1 + i]);
        }
    }
    std::memcpy(header.creator, "TRSL", 4);
    header.flags = 0;
    header.dataLength = static_cast<uint32_t>(inputSize);
    header.resourceLength = 0;
}

int BinHexPutBytes(EncodeContext& ctx, const uint8_t* block, int count, uint8_t* out) {
    if (count <= 0) {
        return 0;
    }
    ctx.sums.binhexCrc = DirectCrc(block, count, ctx.sums.binhexCrc);
    uint8_t* next = out;
    const uint8_t* rest = block;
    const uint8_t* end = block + count;
    while (rest < end) {
        const auto* marker = static_cast<const uint8_t*>(
            std::memchr(rest, RUN_MARKER, static_cast<size_t>(end - rest)));
        const uint8_t* stop = marker != nullptr ? marker + 1 : end;
        std::memcpy(next, rest, static_cast<size_t>(stop - rest));
        next += stop - rest;
        if (marker != nullptr) {
            *next++ = 0x00;  // a literal 0x90, not a run marker
        }
        rest = stop;
    }
    return static_cast<int>(next - out);
}

int32_t BinHexWriteChars(EncodeContext& ctx, const uint8_t* bytes, int count) {
    BinHexStream& stream = ctx.binhex;
    static constexpr uint8_t ZEROS[3] = {0, 0, 0};
    if (count == -1) {
        if (stream.pending == 0) {
            return 0;
        }
        stream.phase = stream.pending;
        bytes = ZEROS;
        count = 3 - stream.pending;
    }
    if (count <= 0) {
        return 0;
    }
    // The bits of the started group that wait for the next byte.
    uint32_t bits = 0;
    int bitCount = 0;
    if (stream.pending == 1) {
        bits = stream.pendingBits >> 4;
        bitCount = 2;
    } else if (stream.pending == 2) {
        bits = stream.pendingBits >> 2;
        bitCount = 4;
    }
    const char* alphabet = codec::BINHEX_ALPHABET;
    const char* eol = ctx.eol;
    const int eolLength = ctx.eolLength;
    unsigned line = stream.lineCount;
    int32_t written = 0;
    for (int start = 0; start < count; start += SLICE_BYTES) {
        const int slice = count - start < SLICE_BYTES ? count - start : SLICE_BYTES;
        const uint8_t* in = bytes + start;
        const int32_t characters = slice * 4 / 3 + 4;
        const int32_t room = characters + (characters / 64 + 2) * eolLength;
        char* const first = Reserve(*ctx.out, room);
        char* next = first;
        auto emit = [&](uint32_t value) {
            *next++ = alphabet[value & 0x3F];
            if (++line > LINE_LAST_INDEX) {
                line = 0;
                next[0] = eol[0];
                next[eolLength - 1] = eol[eolLength - 1];
                next += eolLength;
            }
        };
        auto takeByte = [&](uint8_t byte) {
            bits = bits << 8 | byte;
            bitCount += 8;
            while (bitCount >= 6) {
                bitCount -= 6;
                emit(bits >> bitCount);
            }
            bits &= (1u << bitCount) - 1;
        };
        int i = 0;
        while (bitCount != 0 && i < slice) {
            takeByte(in[i++]);
        }
        while (i + 3 <= slice) {
            // Whole groups up to the end of the line, without a check each;
            // each reads four bytes, so the slice's last group goes below.
            const int groups =
                std::min<int>((LINE_LENGTH - static_cast<int>(line)) / 4, (slice - i - 1) / 3);
#pragma GCC unroll 4
            for (int g = 0; g < groups; ++g) {
                uint32_t bits;
                std::memcpy(&bits, in + i + 3 * g, 4);
                if constexpr (std::endian::native == std::endian::little) {
                    bits = __builtin_bswap32(bits);
                }
                std::memcpy(next + 4 * g, &BINHEX_PAIRS.stored[bits >> 20], 2);
                std::memcpy(next + 4 * g + 2, &BINHEX_PAIRS.stored[(bits >> 8) & 0xFFF], 2);
            }
            i += 3 * groups;
            next += 4 * groups;
            line += 4 * static_cast<unsigned>(groups);
            if (line == LINE_LENGTH) {
                line = 0;
                next[0] = eol[0];
                next[eolLength - 1] = eol[eolLength - 1];
                next += eolLength;
            } else if (i + 3 <= slice) {
                // A group across the line end, or the slice's last.
                const uint32_t group = uint32_t{in[i]} << 16 | uint32_t{in[i + 1]} << 8 | in[i + 2];
                emit(group >> 18);
                emit(group >> 12);
                emit(group >> 6);
                emit(group);
                i += 3;
            }
        }
        while (i < slice) {
            takeByte(in[i++]);
        }
        const auto stored = static_cast<int32_t>(next - first);
        Commit(*ctx.out, stored);
        written += stored;
    }
    stream.lineCount = static_cast<uint16_t>(line);
    stream.pending = static_cast<uint16_t>(bitCount / 2);
    stream.phase = stream.pending;
    stream.pendingBits = static_cast<uint16_t>(bitCount == 0 ? 0 : bits << (6 - bitCount));
    return written;
}

int32_t WriteBinHexHeader(EncodeContext& ctx, const BinHexHeader& header) {
    // Name length, name, 0, type, creator, flags, two lengths, CRC: at most
    // 87 bytes, twice that when every one is a 0x90.
    uint8_t bytes[2 * 96];
    ctx.sums.binhexCrc = 0;
    int stored = 0;
    const int nameLength = static_cast<int>(strnlen(header.name, BINHEX_NAME_MAX));
    stored += PutByte(ctx, static_cast<uint8_t>(nameLength), bytes + stored);
    stored += BinHexPutBytes(ctx, reinterpret_cast<const uint8_t*>(header.name), nameLength,
                             bytes + stored);
    stored += PutByte(ctx, 0, bytes + stored);
    stored += BinHexPutBytes(ctx, header.type, 4, bytes + stored);
    stored += BinHexPutBytes(ctx, header.creator, 4, bytes + stored);
    stored += PutBigEndian(ctx, header.flags, 2, bytes + stored);
    stored += PutBigEndian(ctx, header.dataLength, 4, bytes + stored);
    stored += PutBigEndian(ctx, header.resourceLength, 4, bytes + stored);
    stored += PutCrc(ctx, bytes + stored);
    ctx.binhex = BinHexStream{};
    ctx.binhex.lineCount = 1;  // the ":" already on the line
    const int32_t written = BinHexWriteChars(ctx, bytes, stored);
    ctx.sums.binhexCrc = 0;  // the data fork starts its own CRC
    return written;
}

int32_t WriteBinHexClosing(EncodeContext& ctx) {
    uint8_t bytes[8];
    int stored = PutCrc(ctx, bytes);  // the data fork's
    ctx.sums.binhexCrc = 0;
    stored += PutCrc(ctx, bytes + stored);  // the empty resource fork's: 0
    int32_t written = BinHexWriteChars(ctx, bytes, stored);
    written += BinHexWriteChars(ctx, nullptr, -1);
    written += PutFormat(ctx, ":%s", ctx.eol);
    written += WriteMimeClosing(ctx);
    return written;
}

}  // namespace encoder
