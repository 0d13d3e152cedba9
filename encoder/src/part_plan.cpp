#include "part_plan.h"

#include <algorithm>
#include <limits>

#include "codec/line_coding.h"
#include "codec/yenc.h"
#include "kavril3.h"
#include "platform/files.h"
#include "templates.h"

#include <cstring>
#include <vector>

namespace encoder {
namespace {

// A writer that keeps nothing: the templates are run through it to measure them.
OutputWriter& Counter() {
    static OutputWriter counter;
    AttachOutput(counter, NO_OUTPUT);
    return counter;
}

// A part without a line of data cannot be told from a lost one, so a split
// whose parts before the last carry nothing (a limit with room for a line,
// but not for it and the closing trailer) is no split: too many parts.
template <typename Amount>
bool LeavesAPartEmpty(int32_t parts, const Amount* amounts) {
    return parts <= MAX_PARTS &&
           std::find(amounts, amounts + parts - 1, Amount{0}) != amounts + parts - 1;
}

struct Count {
    int32_t parts;
    int32_t blocks[MAX_PARTS];
};

// Splits the input as the job will when every header announces `total`.
void Split(const EncodeContext& ctx, const char* heldName, int64_t inputSize, int32_t sizeLimit,
           int32_t total, Count& count) {
    const char* name = BaseName(heldName);
    const int64_t size = inputSize > 0 ? inputSize : 0;
    const int64_t blocks = (size + codec::BLOCK_SIZE - 1) / codec::BLOCK_SIZE;
    const int64_t full = DataLineLength(codec::BLOCK_SIZE, ctx.eolLength);
    const int64_t lastLine =
        blocks > 0 ? DataLineLength(static_cast<int>(size - (blocks - 1) * codec::BLOCK_SIZE),
                                    ctx.eolLength)
                   : 0;
    // The closing trailer is measured as it reads in the part that closes a
    // job of `total` parts; once the count agrees with `total`, that is exact.
    const int64_t closing = MeasureTrailer(ctx, name, total, total, sizeLimit);
    int64_t remaining = blocks;
    int64_t capacity = 0;
    for (int part = 1; part <= MAX_PARTS; ++part) {
        const int64_t room = int64_t{sizeLimit} - MeasureHeader(ctx, heldName, part, total);
        const int64_t rest = remaining > 0 ? (remaining - 1) * full + lastLine : 0;
        if (rest + closing <= room) {
            count.blocks[part - 1] = static_cast<int32_t>(remaining);
            count.parts = part;
            return;
        }
        const int64_t middle = MeasureTrailer(ctx, name, part, total, sizeLimit);
        capacity = room >= middle ? (room - middle) / full : 0;
        // The part that closes the data always keeps at least one line.
        const int64_t taken = std::max<int64_t>(0, std::min(capacity, remaining - 1));
        count.blocks[part - 1] = static_cast<int32_t>(taken);
        remaining -= taken;
    }
    // More than the table holds: tell roughly how many it would take.
    int64_t needed = MAX_PARTS + (capacity > 0 ? (remaining + capacity - 1) / capacity : remaining);
    if (needed <= MAX_PARTS) {
        needed = MAX_PARTS + 1;
    }
    count.parts =
        static_cast<int32_t>(std::min<int64_t>(needed, std::numeric_limits<int32_t>::max()));
}

// The lines of a yEnc text: the input bytes each codes and its characters.
struct YEncLines {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> chars;
};

// Reads the input and measures the lines of its text; stops early once the
// text is longer than `most` characters. False on a read failure.
bool MeasureYEncLines(int16_t input, int eolLength, int64_t most, YEncLines& lines,
                      bool& complete) {
    constexpr int32_t BLOCK = 65536;
    std::vector<uint8_t> block(2 * BLOCK + 1);
    size_t have = 0;
    bool ended = false;
    int64_t chars = 0;
    while (chars <= most) {
        if (!ended && have < static_cast<size_t>(BLOCK)) {
            const int32_t read = KVGETBL(input, block.data() + have, BLOCK);
            if (read < 0) {
                return false;
            }
            have += static_cast<size_t>(read);
            ended = read < BLOCK;
        }
        if (have == 0) {
            break;
        }
        size_t at = 0;
        // A line needs at most YENC_LINE_LENGTH bytes; the rest waits for
        // the next read unless the input has ended.
        while (at < have && (ended || have - at > static_cast<size_t>(codec::YENC_LINE_LENGTH))) {
            const codec::YEncLine line =
                codec::YEncNextLine(block.data() + at, have - at, eolLength, ended);
            lines.bytes.push_back(static_cast<uint8_t>(line.bytes));
            lines.chars.push_back(static_cast<uint8_t>(line.chars));
            chars += static_cast<int64_t>(line.chars);
            at += line.bytes;
        }
        std::memmove(block.data(), block.data() + at, have - at);
        have -= at;
    }
    complete = chars <= most;
    return true;
}

// Splits the measured lines as the job will when every header announces
// `total`: a part takes lines while its header, its lines and its trailer
// stay within the limit; the part that can take the rest with the closing
// trailer is the last.
void SplitYEnc(const EncodeContext& ctx, const char* heldName, const YEncLines& lines,
               int32_t sizeLimit, int32_t total, PartPlan& count) {
    const char* name = BaseName(heldName);
    const size_t n = lines.bytes.size();
    std::vector<int64_t> suffix(n + 1, 0);
    for (size_t i = n; i-- > 0;) {
        suffix[i] = suffix[i + 1] + lines.chars[i];
    }
    const int64_t closing = MeasureTrailer(ctx, name, total, total, sizeLimit);
    size_t at = 0;
    for (int part = 1; part <= MAX_PARTS; ++part) {
        const int64_t room = int64_t{sizeLimit} - MeasureHeader(ctx, heldName, part, total);
        int64_t bytes = 0;
        if (suffix[at] + closing <= room) {
            for (size_t i = at; i < n; ++i) {
                bytes += lines.bytes[i];
            }
            count.bytes[part - 1] = bytes;
            count.parts = part;
            return;
        }
        const int64_t middle = MeasureTrailer(ctx, name, part, total, sizeLimit);
        int64_t used = 0;
        // The part that closes the data always keeps at least one line.
        while (at + 1 < n && used + lines.chars[at] + middle <= room) {
            used += lines.chars[at];
            bytes += lines.bytes[at];
            ++at;
        }
        count.bytes[part - 1] = bytes;
    }
    count.parts = MAX_PARTS + 1;
}

}  // namespace

bool PlanYEncParts(const EncodeContext& ctx, const char* heldName, int16_t input, int32_t sizeLimit,
                   PartPlan& plan) {
    YEncLines lines;
    const int64_t most = int64_t{MAX_PARTS} * (sizeLimit > 0 ? sizeLimit : 0);
    bool complete = true;
    const bool read = MeasureYEncLines(input, ctx.eolLength, most, lines, complete);
    KVSEEK(input, 0, FILE_BEGIN);
    if (!read) {
        return false;
    }
    if (!complete) {
        // More text than the part table's parts can hold.
        plan.parts = MAX_PARTS + 1;
        return true;
    }
    PartPlan count{};
    int32_t total = 1;
    SplitYEnc(ctx, heldName, lines, sizeLimit, total, count);
    while (count.parts > total && count.parts <= MAX_PARTS) {
        total = count.parts;
        count = PartPlan{};
        SplitYEnc(ctx, heldName, lines, sizeLimit, total, count);
    }
    plan.parts = LeavesAPartEmpty(count.parts, count.bytes) ? MAX_PARTS + 1 : count.parts;
    std::copy(count.bytes, count.bytes + MAX_PARTS, plan.bytes);
    return true;
}

int64_t MeasureHeader(const EncodeContext& ctx, const char* heldName, int part, int total) {
    EncodeContext scratch = ctx;
    scratch.out = &Counter();
    // Numbers not known before the split (a yEnc part's offsets) at their widest.
    scratch.widestSums = true;
    return WritePartHeader(scratch, heldName, part, total);
}

int64_t MeasureTrailer(const EncodeContext& ctx, const char* name, int part, int total,
                       int32_t sizeLimit) {
    EncodeContext scratch = ctx;
    scratch.out = &Counter();
    scratch.widestSums = true;
    scratch.sums.sectionSize = sizeLimit > 0 ? sizeLimit : 0;
    return WritePartTrailer(scratch, part, total, name);
}

int32_t DataLineLength(int count, int eolLength) {
    const int groups = count / 3;
    const int rest = count % 3;
    return 1 + 4 * groups + (rest > 0 ? rest + 1 : 0) + eolLength;
}

void PlanParts(const EncodeContext& ctx, const char* heldName, int64_t inputSize, int32_t sizeLimit,
               PartPlan& plan) {
    // More parts announced never make a header shorter, so the counts rise
    // from 1 to the first total that counts itself.
    Count count{};
    int32_t total = 1;
    Split(ctx, heldName, inputSize, sizeLimit, total, count);
    while (count.parts > total && count.parts <= MAX_PARTS) {
        total = count.parts;
        Split(ctx, heldName, inputSize, sizeLimit, total, count);
    }
    plan.parts = LeavesAPartEmpty(count.parts, count.blocks) ? MAX_PARTS + 1 : count.parts;
    std::copy(count.blocks, count.blocks + MAX_PARTS, plan.blocks);
}

}  // namespace encoder
