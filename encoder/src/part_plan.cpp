#include "part_plan.h"

#include <algorithm>
#include <limits>

#include "codec/line_coding.h"
#include "templates.h"

namespace encoder {
namespace {

// A writer that keeps nothing: the templates are run through it to measure them.
OutputWriter& Counter() {
    static OutputWriter counter;
    AttachOutput(counter, NO_OUTPUT);
    return counter;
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

}  // namespace

int64_t MeasureHeader(const EncodeContext& ctx, const char* heldName, int part, int total) {
    EncodeContext scratch = ctx;
    scratch.out = &Counter();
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
    plan.parts = count.parts;
    std::copy(count.blocks, count.blocks + MAX_PARTS, plan.blocks);
}

}  // namespace encoder
