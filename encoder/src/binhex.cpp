// The BinHex 4.0 stream: header, byte stage, character stage, closing.
//
// The byte stage keeps the CRC in its direct form (CRC-16/XMODEM, the
// register is the CRC of the bytes so far, codec::DirectCrc); it equals the
// augmented register of the format after its two zero steps, so the CRCs
// written are the same. Sixteen bytes without a 0x90 are copied at once. The
// character stage codes the whole groups of a slice with the codec's group
// coder into one run and copies it out a line at a time; only the bytes of a
// group that a call starts or ends inside go bit by bit.
#include <cstring>

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "codec/line_coding.h"
#include "mime_binhex.h"
#include "put_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace encoder {
namespace {

// Characters on a line before a line end follows: 64, of which the first
// line's first is the ":" that opens the stream.
constexpr int LINE_LAST_INDEX = 63;
// Bytes coded per reservation of output room.
constexpr int SLICE_BYTES = 3072;
constexpr int LINE_LENGTH = LINE_LAST_INDEX + 1;
constexpr uint8_t RUN_MARKER = 0x90;

// Characters coded at a time into a run without line ends, from which the
// lines are then copied: the whole groups of one slice.
constexpr int RUN_CHARACTERS = SLICE_BYTES / 3 * 4;

// Copies the `count` bytes at `from` to `to`, each 0x90 followed by a 0x00;
// answers the bytes stored. Sixteen bytes are copied and looked over at a
// time; only sixteen that hold a 0x90 (one in sixteen, on random data) are
// done byte by byte.
int Escape(const uint8_t* from, int count, uint8_t* to) {
    uint8_t* next = to;
    int i = 0;
#if defined(__SSE2__)
    const __m128i marker = _mm_set1_epi8(static_cast<char>(RUN_MARKER));
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, marker)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(next), bytes);
            next += 16;
            continue;
        }
        for (int k = 0; k < 16; ++k) {
            *next++ = from[i + k];
            if (from[i + k] == RUN_MARKER) {
                *next++ = 0x00;  // a literal 0x90, not a run marker
            }
        }
    }
#endif
    for (; i < count; ++i) {
        *next++ = from[i];
        if (from[i] == RUN_MARKER) {
            *next++ = 0x00;
        }
    }
    return static_cast<int>(next - to);
}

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
    ctx.sums.binhexCrc = codec::DirectCrc(block, static_cast<size_t>(count), ctx.sums.binhexCrc);
    return Escape(block, count, out);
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
        // The whole groups, coded into one run, then copied a line at a time.
        const int groups = (slice - i) / 3;
        char run[RUN_CHARACTERS];
        codec::EncodeGroups(codec::CodeMethod::BinHex, in + i, groups, run);
        i += 3 * groups;
        const char* from = run;
        for (int left = 4 * groups; left > 0;) {
            const int space = LINE_LENGTH - static_cast<int>(line);
            if (left < space) {
                std::memcpy(next, from, static_cast<size_t>(left));
                next += left;
                line += static_cast<unsigned>(left);
                break;
            }
            if (space == LINE_LENGTH) {
                std::memcpy(next, from, LINE_LENGTH);
            } else {
                std::memcpy(next, from, static_cast<size_t>(space));
            }
            next += space;
            from += space;
            left -= space;
            line = 0;
            next[0] = eol[0];
            next[eolLength - 1] = eol[eolLength - 1];
            next += eolLength;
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
