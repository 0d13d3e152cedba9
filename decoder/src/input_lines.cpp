// Lines read beyond the main loop's line.
#include "input_lines.h"

#include "codec/checksums.h"
#include "jobcore/jobstate.h"
#include "kavril3.h"
#include "platform/files.h"
#include "text_scan.h"

namespace decoder {

int ReadAheadLine(DecodeContext& context, int16_t input, LineBuffer& line) {
    const int16_t count = KVGETS(input, line, LINE_BUFFER_SIZE);
    if (count <= 0) {
        line[0] = '\0';
        return count < 0 ? -1 : 0;
    }
    ++context.lineNumber;
    return count;
}

void UnreadLine(DecodeContext& context, int16_t input, int length) {
    // Relative to where the line ended: a LF dropped behind a CR before the
    // line was never counted into its length and stays passed.
    KVSEEK64(input, -length, FILE_CURRENT);
    --context.lineNumber;
}

int32_t PositionBehindLine(int16_t input, const char* line) {
    int32_t at = KVTELL(input);
    const int length = LineTextLength(line);
    if (line[length] == '\r' && at >= 0) {
        // A text-type handle puts a NUL behind what a block read delivers.
        uint8_t next[2] = {};
        if (KVGETB(input, next, 1) == 1 && next[0] == '\n') {
            ++at;
        }
        KVSEEK(input, at, FILE_BEGIN);
    }
    return at;
}

bool PeekEndOfInput(int16_t input) {
    const int64_t before = KVTELL64(input);
    LineBuffer scratch;
    const int16_t count = KVGETS(input, scratch, LINE_BUFFER_SIZE);
    if (count < 0) {
        if (before >= 0) {
            KVSEEK64(input, before, FILE_BEGIN);
        }
        return false;
    }
    if (count == 0) {
        return true;
    }
    KVSEEK64(input, -count, FILE_CURRENT);
    return false;
}

void SkipBlankLines(DecodeContext& context, int16_t input, LineBuffer& line) {
    while (ReadAheadLine(context, input, line) > 0 && IsBlankLine(line)) {
    }
}

void StepSectionLine(PartRecord& record, const char* line) {
    uint16_t sum = record.actualSum;
    int length = 0;
    for (; !IsLineEnd(line[length]); ++length) {
        sum = codec::SumRStep(static_cast<uint8_t>(line[length]), sum);
    }
    if (line[length] != '\0') {
        sum = codec::SumRStep('\n', sum);
    }
    record.actualSum = sum;
    record.actualSize += length + 1;
}

}  // namespace decoder
