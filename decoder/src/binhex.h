// Reading a BinHex 4.0 stream: six-bit characters framed by ":", grouped
// into bytes, expanded by the run-length rule, holding a header (name, type,
// creator, flags, fork lengths, CRC), the data fork, the resource fork and
// their CRCs. The data fork becomes the output file; the resource fork is
// read and dropped.
//
// The stream is read across line ends, character by character, from the
// decode job's input. The reader takes the input in blocks and, whenever it
// hands the input back to the line reader (the stream is complete, or the
// job stops reading it), moves the read position back to just behind the
// last character it consumed; bytesRead counts exactly the characters it
// consumed.
#pragma once

#include <cstdint>

#include "decode_context.h"
#include "group_coding.h"
#include "platform/types.h"

struct PartRecord;

namespace decoder {

// Conditions that the stream layers answer in place of a value.
inline constexpr int BINHEX_COLON = -10;  // the ":" that ends the stream
inline constexpr int BINHEX_END = -11;    // the input ended
inline constexpr int BINHEX_ERROR = -12;  // an invalid character, or a read error

// The most data fork bytes one chunk delivers.
inline constexpr int BINHEX_CHUNK_MAX = 90;

struct BinHexHeader {
    NameBuffer name = "";
    char type[5] = "";
    char creator[5] = "";
    uint16_t flags = 0;
    // Unsigned 32-bit lengths: a fork of 2 GiB up to 4 GiB - 1 is no
    // negative length.
    uint32_t dataLength = 0;
    uint32_t resourceLength = 0;
};

// The characters read from the input and not yet consumed.
inline constexpr int BINHEX_BLOCK_SIZE = 4096;

// Groups decoded ahead from the block: their bytes, and where their
// characters lie in the block (runs of alphabet characters between blanks
// and line ends).
inline constexpr int BINHEX_AHEAD_GROUPS = BINHEX_BLOCK_SIZE / 4;
inline constexpr int BINHEX_AHEAD_RUNS = 256;

struct BinHexAhead {
    bool valid = false;
    int groups = 0;  // groups decoded
    int next = 0;    // the next group to deliver
    int nextAt = 0;  // the block position behind the characters of the groups before `next`
    int chars = 0;   // characters of the runs
    int runs = 0;
    int runHint = 0;                           // the run that holds the last group delivered
    int16_t runTaken[BINHEX_AHEAD_RUNS] = {};  // characters before the run
    int16_t runAt[BINHEX_AHEAD_RUNS] = {};     // the run's block position
    uint8_t bytes[3 * BINHEX_AHEAD_GROUPS + GROUP_SPARE] = {};
};

struct BinHexReader {
    int16_t input = -1;
    // The current group: decoded bytes, the next to deliver, and the
    // condition met inside it (0 none) that follows its last byte.
    uint8_t group[3] = {};
    int groupIndex = 0;
    int groupCount = 0;
    int groupEnd = 0;
    // A ":" or the input's end, once answered, is answered again.
    int ended = 0;
    // Run-length state.
    uint8_t last = 0;
    int repeat = 0;
    // The CRC of the header's or the fork's bytes so far (codec::DirectCrc).
    uint16_t crc = 0;
    int forkIndex = 0;  // 0 data fork, 1 resource fork, 2 done
    int64_t forkLength = 0;
    int64_t forkCount = 0;
    uint16_t dataForkCrc = 0;
    bool force = false;
    // Data fork bytes a chunk had stored when it met an invalid character;
    // a chunk decoded again with force delivers them first.
    int pending = 0;
    BinHexHeader header;
    // Whole groups are taken many at a time where they lie plainly in the
    // block (the decode job's fast paths): decoded ahead, a block at a time.
    bool fast = false;
    BinHexAhead ahead;
    // Data fork bytes delivered at once, one behind the other in the caller's
    // output, whose CRC steps are still to be made.
    const uint8_t* crcFrom = nullptr;
    int64_t crcCount = 0;
    // Input block, with room for the NUL behind a text handle's block and
    // for what a run of alphabet characters is looked for in.
    uint8_t block[BINHEX_BLOCK_SIZE + RUN_READ_SPARE] = {};
    int blockAt = 0;
    int blockCount = 0;
};

// The reader of the running job.
BinHexReader& TheBinHexReader();

// Starts reading the stream from the current position of `input`.
void StartBinHexStream(BinHexReader& reader, int16_t input);
// Gives the input back to the line reader: the characters read ahead and not
// consumed are put back.
void EndBinHexStream(BinHexReader& reader);

// The next six-bit value (0 to 63), passing over spaces, tabs, CR and LF; or
// BINHEX_COLON, BINHEX_END, or BINHEX_ERROR (an invalid character sets
// errorText "Invalid encoded data byte (0x%x)."; with force its negative
// table value stands: DEL as the end, anything else as an error).
int NextSixBits(BinHexReader& reader, DecodeContext& context);
// The next byte of the stream before the run-length stage (0 to 255), or a
// condition. A ":" or the input's end inside a group ends it there, after
// the bytes its characters complete.
int NextStreamByte(BinHexReader& reader, DecodeContext& context);
// The next byte after the run-length stage (0x90 n repeats the byte before
// n times in all, 0x90 0 is a literal 0x90), stepped into the CRC; or a
// condition (no CRC step).
int NextRleByte(BinHexReader& reader, DecodeContext& context);
// Big-endian numbers from NextRleByte. A condition met on the way is kept in
// `condition` (the first one) and counts as the byte 0.
uint16_t Read16(BinHexReader& reader, DecodeContext& context, int& condition);
uint32_t Read32(BinHexReader& reader, DecodeContext& context, int& condition);

enum class BinHexStart {
    NO_COLON,   // the first character that is not blank is no ":"
    READ,       // the header was read whole
    CUT_SHORT,  // the stream ended inside the header (condition kept)
    INVALID,    // an invalid character or a read error inside the header
};

// Reads the stream's ":" and header into reader.header; `record` receives the
// header CRC computed (actualSum) and stored (expectedSum), fileSizeExpected
// the data fork length, fileSumExpected 0. When `interactive`, the header
// information is shown, and a warning when the two header CRCs differ. With
// CUT_SHORT, `condition` tells which end was met (BINHEX_COLON or
// BINHEX_END).
BinHexStart ReadBinHexHeader(BinHexReader& reader, DecodeContext& context, HWND owner,
                             bool interactive, PartRecord& record, int& condition);

// The errorText of a stream that ends inside the data fork (or inside the
// header) or the resource fork, for `condition` BINHEX_COLON or BINHEX_END.
void SetPrematureEndText(DecodeContext& context, bool dataFork, int condition, int64_t length,
                         int64_t count);

// Decodes up to BINHEX_CHUNK_MAX data fork bytes into `out` and answers how
// many, or -1 (an invalid character or a read error; `next` BADFINISH).
// `next` receives the state to go to: DECODELINES (more to come),
// PREPARETRAILER (the stream is complete up to its closing ":";
// fileSumActual holds the data fork CRC) or BADFINISH (errorText says why).
// The bytes must stay in `out` unchanged until the next call: the CRC of
// those delivered at once is stepped from there as late as it can be, over
// all the chunks decoded one behind the other in memory.
int DecodeBinHexChunk(BinHexReader& reader, DecodeContext& context, uint8_t* out, bool force,
                      DecodeState& next);

// Whole chunks of the data fork one behind the other from `out` on, each the
// BINHEX_CHUNK_MAX bytes that DecodeBinHexChunk would decode and leaving
// `next` at DECODELINES, while each is delivered at once: at most `most` of
// them, and none behind the first one that consumes no character (`stayed`
// true) or that leaves bytesRead at `readTo` or beyond. Answers how many;
// the chunk behind them is left whole to DecodeBinHexChunk.
int DecodeBinHexChunkRun(BinHexReader& reader, DecodeContext& context, uint8_t* out, bool force,
                         int most, int64_t readTo, bool& stayed);

}  // namespace decoder
