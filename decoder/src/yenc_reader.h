// yEnc: the keyword lines that frame its data ("=ybegin", "=ypart",
// "=yend"), the parts' places, sizes and CRCs, and the reader of its data.
//
// The data are read in large blocks straight from the decode job's input,
// across line ends, until a line that begins with "=y" (the end line, or the
// next begin line of a file that lost its end) or the end of the input. The
// reader puts back what it read beyond the last character it consumed, so
// that the line reader goes on exactly there; bytesRead counts what it
// consumed.
#pragma once

#include <cstdint>

#include "codec/yenc.h"
#include "decode_context.h"
#include "jobcore/jobstate.h"
#include "read_alignment.h"

namespace decoder {

// What a keyword line says. `name` is the rest of an "=ybegin" line, blanks
// included, cut to the name buffer.
struct YEncKeywords {
    bool hasPart = false;
    int32_t part = 0;
    bool hasTotal = false;
    int32_t total = 0;
    bool hasSize = false;
    int64_t size = 0;
    bool hasBegin = false;
    int64_t begin = 0;
    bool hasEnd = false;
    int64_t end = 0;
    bool hasPartCrc = false;
    uint32_t partCrc = 0;
    bool hasCrc = false;
    uint32_t crc = 0;
    bool hasName = false;
    NameBuffer name = "";
};

// Reads "key=value" words behind the keyword of `line` ("=ybegin",
// "=ypart", "=yend"); false when the line does not begin with `keyword` and
// a blank or its end. Numbers are decimal, CRCs hexadecimal; "name=" takes
// the rest of the line.
bool ReadYEncKeywords(const char* line, const char* keyword, YEncKeywords& words);

// Takes what an "=ybegin" line says: the method becomes yEnc, the name (when
// one is given) is the output's, and the file's size is the size expected.
void TakeYEncBegin(DecodeContext& context, const YEncKeywords& words, NameBuffer& name);

// What is known of one part: the place its "=ypart" line gave it, the size
// and CRC its "=yend" line announced and what was decoded.
struct YEncPart {
    bool placed = false;
    int64_t begin = 0;  // 1-based offset of its first byte in the file
    int64_t end = 0;
    bool sizeGiven = false;
    int64_t expectedSize = 0;
    int64_t actualSize = 0;
    bool crcGiven = false;
    uint32_t expectedCrc = 0;
    uint32_t actualCrc = 0;
};

// The yEnc values of the last decode job, for the join and the checksum
// report: one record per part (index = part number), and the whole file's
// CRC from the last part's end line.
struct YEncTable {
    YEncPart parts[MAX_PARTS + 1];
    bool fileCrcGiven = false;
    uint32_t fileCrcExpected = 0;
    uint32_t fileCrcActual = 0;
};

YEncTable& TheYEncTable();
void ClearYEncTable();
// The record of part k; a scratch record for a k without one.
YEncPart& YEncPartAt(int k);

// The number of parts that a file of `size` bytes takes when split as the
// placed parts were: by the largest of them. 0 when no part was placed.
int16_t YEncPartsForSize(int64_t size);

// The data reader. Its blocks are large enough that KAVRIL3 reads them
// straight from the file into `block`, past its own buffer, whatever the
// line reads left in that buffer: twice its read block (and the NUL that a
// text-type handle puts behind a block). `block` has room to shift a block
// so that it lines up with its file position.
inline constexpr int YENC_BLOCK_SIZE = 524288 + 1;

struct YEncReader {
    bool active = false;
    int16_t input = -1;
    codec::YEncReading reading;
    alignas(READ_ALIGNMENT) char block[YENC_BLOCK_SIZE + READ_ALIGNMENT];
    uint8_t out[YENC_BLOCK_SIZE];
};

YEncReader& TheYEncReader();

// Starts reading data at the input's read position.
void StartYEncData(YEncReader& reader, int16_t input);

// Decodes the next block of data into reader.out and answers the number of
// bytes, or -1 when the input cannot be read. `ended` is set when the data
// end (a keyword line is next, or the input ended); the reader is then no
// longer active.
int ReadYEncData(YEncReader& reader, DecodeContext& context, bool& ended);

}  // namespace decoder
