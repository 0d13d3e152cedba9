// The state of one encode job, kept in one record that the job hands to every
// piece that writes (headers, trailers, MIME and BinHex), and the little that
// lives from one job to the next: the output of a Single File batch and the
// MIME boundary.
#pragma once

#include <cstdint>

#include "codec/checksums.h"
#include "codec/file_formats.h"
#include "codec/methods.h"
#include "codec/yenc.h"
#include "output.h"

namespace encoder {

// Where the BinHex character stage stands between two calls.
struct BinHexStream {
    uint16_t phase = 0;        // position in the current three-byte group: 0, 1 or 2
    uint16_t pending = 0;      // 0 none; 1 or 2: the last byte's coding waits for bits
    uint16_t pendingBits = 0;  // those bits, already shifted into place (below 64)
    uint16_t lineCount = 0;    // characters on the current output line
};

// Where the yEnc text stands: its line, the part's place in the input and
// the CRCs of the part and of the input so far.
struct YEncState {
    codec::YEncLines lines;
    int64_t begin = 1;       // the part's first byte, counted from 1
    int64_t end = 0;         // its last byte
    int64_t inputSize = 0;   // of the whole input, as the "=ybegin" line says
    int64_t partBytes = 0;   // bytes of the part coded so far
    bool ofSeveral = false;  // a part of several, whose end line has its own CRC
    uint32_t partCrc = 0;
    uint32_t fileCrc = 0;
};

struct EncodeContext {
    int16_t format = codec::FORMAT_SINGLE_FILE;  // FileFormat row of the job
    codec::CodeMethod method = codec::CodeMethod::UU;
    const char* eol = "\r\n";  // the line end of the output
    int eolLength = 2;
    bool checksum = false;  // sum -r lines are written
    // Position of the input in its batch; a lone file is both.
    bool firstOfBatch = true;
    bool lastOfBatch = true;
    codec::EncodeSums sums;
    // The checksum lines show 65535 for every sum: a trailer measured before
    // its sums are known is then as long as it can ever be.
    bool widestSums = false;
    BinHexStream binhex;
    YEncState yenc;
    OutputWriter* out = nullptr;
};

// "%lu_boundary_%lx" fits 28 characters for sizes below 10^10; the field
// holds it for any 64-bit size.
inline constexpr int BOUNDARY_SIZE = 40;

// What the encoder keeps between jobs.
struct EncoderBatch {
    int16_t output = -1;                // the open output of a Single File batch, or -1
    bool outputOpen = false;            // the next file of the batch appends to it
    bool mime = false;                  // the open output is a MIME message (MIME or BinHex)
    char boundary[BOUNDARY_SIZE] = "";  // made for the first file of a batch
    char outputPath[129] = "";          // the name of the open output
};

EncoderBatch& TheEncoderBatch();

}  // namespace encoder
