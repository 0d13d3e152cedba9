// yEnc keyword lines, the parts' table, and the data read in blocks.
#include "yenc_reader.h"

#include <algorithm>
#include <cstring>

#include "kavril3.h"
#include "names.h"
#include "platform/files.h"
#include "text_scan.h"

namespace decoder {
namespace {

YEncTable theTable;
// Handed out for part numbers outside 1 to MAX_PARTS and cleared at each such request, so what a
// caller writes into it never reaches the table.
YEncPart scratchPart;
YEncReader theReader;

// The value behind " key=" in the words of a keyword line, or nullptr.
const char* FindKey(const char* words, const char* key) {
    const size_t length = std::strlen(key);
    for (const char* p = words; (p = FindText(p, key)) != nullptr; p += length) {
        // The key must stand at the start or behind a blank and be followed by "=", so "crc32" is
        // not found inside "pcrc32=". A hit that fails this test is passed over and the search
        // goes on behind it.
        if ((p == words || IsBlank(p[-1])) && p[length] == '=') {
            return p + length + 1;
        }
    }
    return nullptr;
}

bool ReadDecimal(const char* words, const char* key, int64_t& value) {
    const char* p = FindKey(words, key);
    if (p == nullptr || !IsDigit(*p)) {
        return false;
    }
    int64_t number = 0;
    // Eighteen digits stay below 10^18 and fit an int64_t; the digits after them are ignored
    // rather than overflowing.
    for (int digits = 0; IsDigit(*p) && digits < 18; ++p, ++digits) {
        number = number * 10 + (*p - '0');
    }
    value = number;
    return true;
}

bool ReadHex(const char* words, const char* key, uint32_t& value) {
    const char* p = FindKey(words, key);
    if (p == nullptr) {
        return false;
    }
    uint32_t number = 0;
    int digits = 0;
    // Eight digits fill the 32 bits. The first character that is no hex digit ends the number, so
    // "1aF " gives 0x1AF, and no digit at all makes the read fail.
    for (; digits < 8; ++p, ++digits) {
        const char c = *p;
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        }
        if (v < 0) {
            break;
        }
        number = number << 4 | static_cast<uint32_t>(v);
    }
    value = number;
    return digits > 0;
}

}  // namespace

bool ReadYEncKeywords(const char* line, const char* keyword, YEncKeywords& words) {
    words = YEncKeywords{};
    const size_t length = std::strlen(keyword);
    if (!StartsWith(line, keyword) || !(IsBlank(line[length]) || IsLineEnd(line[length]))) {
        return false;
    }
    const char* rest = line + length;
    // The name is the last word and takes the rest of the line, blanks and
    // "=" included; the other words are looked for before it only.
    const char* name = FindKey(rest, "name");
    char head[LINE_BUFFER_SIZE];
    const size_t headLength =
        name != nullptr ? static_cast<size_t>(name - rest) : std::strlen(rest);
    // The copy ends with "name=" itself: of " size=3 name=a size=9" it keeps " size=3 name=", so
    // the size inside the name is not taken. The line must fit a line buffer.
    std::memcpy(head, rest, headLength);
    head[headLength] = '\0';

    int64_t number = 0;
    // A number too large for an int32_t is held at its maximum instead of wrapping to a negative
    // part.
    if ((words.hasPart = ReadDecimal(head, "part", number))) {
        words.part = static_cast<int32_t>(number > 0x7FFFFFFF ? 0x7FFFFFFF : number);
    }
    if ((words.hasTotal = ReadDecimal(head, "total", number))) {
        words.total = static_cast<int32_t>(number > 0x7FFFFFFF ? 0x7FFFFFFF : number);
    }
    words.hasSize = ReadDecimal(head, "size", words.size);
    words.hasBegin = ReadDecimal(head, "begin", words.begin);
    words.hasEnd = ReadDecimal(head, "end", words.end);
    words.hasPartCrc = ReadHex(head, "pcrc32", words.partCrc);
    words.hasCrc = ReadHex(head, "crc32", words.crc);
    if (name != nullptr) {
        size_t n = 0;
        while (n < NAME_LENGTH_MAX && !IsLineEnd(name[n])) {
            words.name[n] = name[n];
            ++n;
        }
        words.name[n] = '\0';
        words.hasName = true;
    }
    return true;
}

void TakeYEncBegin(DecodeContext& context, const YEncKeywords& words, NameBuffer& name) {
    SetJobMethod(codec::CodeMethod::YEnc);
    if (words.hasName) {
        SetName(name, words.name);
        context.nameFromHeader = true;
    }
    // A larger size does not fit the field and leaves the expected size as it was.
    if (words.hasSize && words.size <= 0x7FFFFFFF) {
        context.fileSizeExpected = static_cast<int32_t>(words.size);
    }
}

YEncTable& TheYEncTable() {
    return theTable;
}

void ClearYEncTable() {
    theTable = YEncTable{};
}

YEncPart& YEncPartAt(int k) {
    if (k < 1 || k > MAX_PARTS) {
        scratchPart = YEncPart{};
        return scratchPart;
    }
    return theTable.parts[k];
}

int16_t YEncPartsForSize(int64_t size) {
    int64_t largest = 0;
    for (int k = 1; k <= MAX_PARTS; ++k) {
        const YEncPart& part = theTable.parts[k];
        if (part.placed) {
            // Both ends are inclusive: a part from 1 to 300 holds 300 bytes.
            largest = std::max(largest, part.end - part.begin + 1);
        }
    }
    if (largest <= 0 || size <= 0) {
        return 0;
    }
    // Rounds up, so that a shorter last part counts: 1000 bytes in parts of 300 give (1000 + 299)
    // / 300 = 4.
    return static_cast<int16_t>(std::min<int64_t>((size + largest - 1) / largest, MAX_PARTS));
}

YEncReader& TheYEncReader() {
    return theReader;
}

void StartYEncData(YEncReader& reader, int16_t input) {
    reader.active = true;
    reader.input = input;
    reader.reading = codec::YEncReading{};
}

int ReadYEncData(YEncReader& reader, DecodeContext& context, bool& ended) {
    ended = false;
    // A text-type handle puts a NUL behind what a block read delivers.
    const int32_t wanted = YENC_BLOCK_SIZE - 1;
    // The lead depends on the file position of the coming read, so it is asked for anew before
    // each block.
    char* const block = reader.block + ReadLead(reader.block, KVTELL64(reader.input));
    const int32_t read = KVGETBL(reader.input, block, wanted);
    if (read < 0) {
        reader.active = false;
        return -1;
    }
    const bool final = read < wanted;
    const codec::YEncDecoded decoded =
        codec::YEncDecode(block, static_cast<size_t>(read), reader.out, reader.reading, final);
    const auto consumed = static_cast<int32_t>(decoded.consumed);
    // Steps back over what was read but not consumed: 120 read and 100 consumed moves by -20.
    if (consumed < read) {
        KVSEEK(reader.input, consumed - read, FILE_CURRENT);
    }
    context.bytesRead += consumed;
    // A short read marks the end of the input, but without a keyword line the data end there only
    // when everything read was consumed; otherwise the reader stays active for another call.
    if (decoded.keyword || (final && consumed == read)) {
        ended = true;
        reader.active = false;
    }
    return static_cast<int>(decoded.produced);
}

}  // namespace decoder
