// MIME and BinHex output: the multipart message that wraps a Single File
// output, and the BinHex 4.0 stream (header, data fork, empty resource fork,
// CRCs) through its byte stage (CRC, 0x90 escape) and character stage
// (six-bit coding, 64 characters a line).
#pragma once

#include <cstdint>

#include "encode_context.h"

namespace encoder {

// The boundary of a message whose first file has `inputSize` bytes:
// "%lu_boundary_%lx" with the size and (1 - size) as an unsigned 32-bit value.
void MakeBoundary(int64_t inputSize, char (&boundary)[BOUNDARY_SIZE]);

// The lead-in of one file: for the first file of a batch the message headers
// (and a new boundary, made from ctx.sums.inputSize and kept in TheEncoderBatch()),
// then the file's boundary line and part headers; for BinHex also the notice
// line and the ":" that opens the stream. Returns the characters written.
int32_t WriteMimeLeadIn(EncodeContext& ctx, const char* name);

// For the last file of a batch, a line end and the closing boundary (with no
// line end after it); otherwise nothing. Returns the characters written.
int32_t WriteMimeClosing(EncodeContext& ctx);

inline constexpr int BINHEX_NAME_MAX = 63;

struct BinHexHeader {
    char name[BINHEX_NAME_MAX + 1] = "";
    uint8_t type[4] = {};
    uint8_t creator[4] = {};
    uint16_t flags = 0;
    uint32_t dataLength = 0;
    uint32_t resourceLength = 0;
};

// The header the encoder writes for an input: its name (cut to 63
// characters), the type from the first four characters of the extension
// ("Data" without one), the creator "TRSL", the data length.
void FillBinHexHeader(BinHexHeader& header, const char* name, int64_t inputSize);

// Starts the stream: the header and its CRC through both stages, with the
// stream state set up for a line that already holds the opening ":". Returns
// the characters written.
int32_t WriteBinHexHeader(EncodeContext& ctx, const BinHexHeader& header);

// The byte stage: stores each byte, takes it into the CRC, and stores a 0x00
// behind every 0x90 (not taken into the CRC). The register in
// ctx.sums.binhexCrc is kept in its direct form: it is the CRC-16/XMODEM of
// the bytes taken since it was set to 0, the value the format writes (the
// augmented register after its two zero steps). `out` holds 2 * count bytes.
// Returns the bytes stored.
int BinHexPutBytes(EncodeContext& ctx, const uint8_t* block, int count, uint8_t* out);

// The character stage: codes `count` bytes into characters, six bits at a
// time over the whole stream, with a line end after every 64th character of a
// line. A count of -1 completes the last group with zero bits. Returns the
// characters written, line ends included; a refused write shows in the
// writer's `failed`.
int32_t BinHexWriteChars(EncodeContext& ctx, const uint8_t* bytes, int count);

// Ends the stream: the data fork CRC and the empty resource fork's CRC, the
// completed last group, the closing ":" and a line end, then the MIME closing.
int32_t WriteBinHexClosing(EncodeContext& ctx);

}  // namespace encoder
