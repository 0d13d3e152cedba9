// yEnc: every byte is written as (byte + 42) mod 256, and the few results
// that mail and news cannot carry are escaped as "=" and (result + 64) mod
// 256. The text is cut into lines of about YENC_LINE_LENGTH characters,
// framed by "=ybegin", "=ypart" and "=yend" lines that carry the name, the
// sizes, the offsets of a part and the CRC-32 of the bytes.
//
// Always escaped: NUL, LF, CR and "=". At the start of a line also TAB, space
// and "." (a news server doubles a leading dot, and strips blanks at either
// end of a line); at the end of a line TAB and space.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

inline constexpr int YENC_LINE_LENGTH = 128;

// The CRC-32 (ISO-HDLC, as zip and yEnc use it) of `count` bytes, continuing
// from `crc` (0 to start).
uint32_t Crc32(const void* data, size_t count, uint32_t crc = 0);

// --- The coders ---------------------------------------------------------------

// How the text is made and read: a byte at a time (the rules as they are
// written), sixteen at a time with SSSE3 shuffles, or thirty-two at a time
// with AVX2, line ends included. All give the same text and the same bytes.
enum class YEncCoder : uint8_t { BYTES, SSSE3, AVX2 };

// The fastest coder this processor runs, and whether it runs a coder.
YEncCoder BestYEncCoder();
bool YEncCoderRuns(YEncCoder coder);
// The coder in force: the fastest, unless UseYEncCoder chose another (the
// tests compare them). A coder the processor cannot run is never used.
YEncCoder ActiveYEncCoder();
void UseYEncCoder(YEncCoder coder);

// --- Encoding ----------------------------------------------------------------

// Where a yEnc text stands between two calls.
struct YEncLines {
    int column = 0;  // characters on the current line
};

// The most characters YEncEncode writes for `count` bytes: every byte
// escaped, and a line end after every line.
constexpr size_t YEncEncodedMax(size_t count, int eolLength) {
    return 2 * count + (2 * count / (YENC_LINE_LENGTH - 1) + 2) * static_cast<size_t>(eolLength);
}

// Codes `count` bytes into `out` (room: YEncEncodedMax), continuing the line
// that `lines` says. A line is ended with `eol` once it holds
// YENC_LINE_LENGTH characters or more (an escape may take it one further).
// With `last` the data ends behind these bytes: a blank that ends it is
// escaped and the last line is ended with `eol` too. Returns the number of
// characters written.
size_t YEncEncode(const uint8_t* in, size_t count, char* out, YEncLines& lines, const char* eol,
                  int eolLength, bool last);

// One whole line from its start, as YEncEncode writes it: the bytes of
// `in` it codes and its characters, the line end included. With `last`,
// the `count` bytes end the data (a blank at their end is escaped).
struct YEncLine {
    size_t bytes = 0;
    size_t chars = 0;
};
YEncLine YEncNextLine(const uint8_t* in, size_t count, int eolLength, bool last);

// --- Decoding ----------------------------------------------------------------

// Where a yEnc text being decoded stands between two blocks.
struct YEncReading {
    bool lineStart = true;  // the next character begins a line
    bool escape = false;    // the last character was an escaping "="
};

struct YEncDecoded {
    size_t consumed = 0;  // characters of the block taken
    size_t produced = 0;  // bytes stored
    // The block holds a line that begins with "=y" at `consumed`: the data
    // end there (the line is left to the caller).
    bool keyword = false;
};

// Decodes the block of text `in` (line ends included: CR and LF are passed
// over) into `out`, which must hold `count` bytes. A line that begins with
// ".." (a dot doubled by a news server) gives one ".". Stops before a line
// that begins with "=y". Unless `final`, it also stops before a "=" or "."
// that begins a line and ends the block, whose meaning the next block tells;
// the caller hands those characters again with the next block.
YEncDecoded YEncDecode(const char* in, size_t count, uint8_t* out, YEncReading& reading,
                       bool final);

}  // namespace codec
