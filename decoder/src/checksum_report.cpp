// The checksum report: the differences between the sizes and sums a decode
// job expected and those it computed.
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "decode_context.h"
#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "yenc_reader.h"

#include <algorithm>

namespace decoder {
namespace {

// Compares what a decode job was told to expect with what it computed, reading the totals of the
// decode context, the part table and, for yEnc, the yEnc table. One function counts the expected
// values that were given; the other counts the mismatches and adds a line of text for each. Both
// only read that shared state, so they belong after the decode has filled it. Lines are formatted
// in one helper, which lets the mismatches be counted without collecting text.
void AddLine(std::vector<std::string>* lines, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void AddLine(std::vector<std::string>* lines, const char* format, ...) {
    // A null list means the caller wants only the count: the callers raise it themselves before
    // they come here.
    if (lines == nullptr) {
        return;
    }
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts the text to 255 characters and a NUL, so a long output name cannot overrun
    // the buffer.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    lines->emplace_back(text);
}

// yEnc's own checks: each part's size and CRC against what its end line
// announced and against the place its part line gave it, and the whole
// file's CRC.
int16_t ListYEncErrors(std::vector<std::string>* lines, const char* output) {
    const YEncTable& table = TheYEncTable();
    int16_t count = 0;
    // A flag, not a nonzero value, tells that a CRC was given, so an announced CRC of 0 is still
    // compared.
    if (table.fileCrcGiven && table.fileCrcActual != table.fileCrcExpected) {
        ++count;
        AddLine(lines, "Output File %s CRC-32:\tExpected %08lx\tCalculated %08lx", output,
                static_cast<unsigned long>(table.fileCrcExpected),
                static_cast<unsigned long>(table.fileCrcActual));
    }
    const bool single = TheJob().fileFormat == codec::FORMAT_SINGLE_FILE;
    // A single file's end line is recorded under part 1, whatever partCount says. Otherwise the
    // count is capped at MAX_PARTS to keep the index within the table.
    const int parts = single ? 1 : std::min<int>(TheJob().partCount, MAX_PARTS);
    for (int k = 1; k <= parts; ++k) {
        const YEncPart& part = table.parts[k];
        // Both ends are inclusive: begin 1001 and end 1500 place 500 bytes.
        const int64_t placed = part.end - part.begin + 1;
        // Two size checks share one message, so a part failing both counts once.
        if ((part.sizeGiven && part.expectedSize != part.actualSize) ||
            (part.placed && placed != part.actualSize)) {
            ++count;
            AddLine(lines, "Part %d Size:\tExpected %lld\tCalculated %lld", k,
                    static_cast<long long>(part.sizeGiven ? part.expectedSize : placed),
                    static_cast<long long>(part.actualSize));
        }
        if (part.crcGiven && part.expectedCrc != part.actualCrc) {
            ++count;
            AddLine(lines, "Part %d CRC-32:\tExpected %08lx\tCalculated %08lx", k,
                    static_cast<unsigned long>(part.expectedCrc),
                    static_cast<unsigned long>(part.actualCrc));
        }
    }
    return count;
}

}  // namespace

int16_t CountChecksumsCompared() {
    const DecodeContext& c = TheDecodeContext();
    int16_t count = 0;
    // An expected value of 0 stands for not given and adds nothing.
    count += c.fileSizeExpected > 0 ? 1 : 0;
    count += c.fileSumExpected != 0 ? 1 : 0;
    const int parts = std::min<int>(TheJob().partCount, MAX_PARTS);
    for (int k = 1; k <= parts; ++k) {
        const PartRecord& record = PartAt(k);
        // Size and sum count separately: three parts with both, plus both file totals, give 8.
        count += record.expectedSize > 0 ? 1 : 0;
        count += record.expectedSum != 0 ? 1 : 0;
    }
    return count;
}

int16_t ListChecksumErrors(std::vector<std::string>* lines) {
    const DecodeContext& c = TheDecodeContext();
    const char* output = BaseName(TheJob().outputPath);
    int16_t count = 0;
    if (c.fileSizeExpected > 0 && c.fileSizeActual != c.fileSizeExpected) {
        ++count;
        AddLine(lines, "Output File %s Size:\tExpected %ld\tCalculated %ld", output,
                static_cast<long>(c.fileSizeExpected), static_cast<long>(c.fileSizeActual));
    }
    if (c.fileSumExpected != 0 && c.fileSumActual != c.fileSumExpected) {
        ++count;
        AddLine(lines, "Output File %s Checksum:\tExpected %5u\tCalculated %5u", output,
                static_cast<unsigned>(c.fileSumExpected), static_cast<unsigned>(c.fileSumActual));
    }
    // yEnc parts are judged by their own table, so the part records below are skipped; mismatches
    // of the file totals found above stay in the count.
    if (TheJob().codeMethod == codec::CodeMethod::YEnc) {
        return count + ListYEncErrors(lines, output);
    }
    int parts = TheJob().partCount;
    if (parts > MAX_PARTS) {
        parts = MAX_PARTS;
    }
    for (int k = 1; k <= parts; ++k) {
        const PartRecord& record = PartAt(k);
        if (record.expectedSize > 0 && record.expectedSize != record.actualSize) {
            ++count;
            AddLine(lines, "Part %d Size:\tExpected %ld\tCalculated %ld", k,
                    static_cast<long>(record.expectedSize), static_cast<long>(record.actualSize));
        }
        if (record.expectedSum != 0 && record.expectedSum != record.actualSum) {
            ++count;
            AddLine(lines, "Part %d Checksum:\tExpected %5u\tCalculated %5u", k,
                    static_cast<unsigned>(record.expectedSum),
                    static_cast<unsigned>(record.actualSum));
        }
    }
    return count;
}

}  // namespace decoder
