// How many parts a multi-part output takes, and how many data lines go into
// each, counted by the very rule that the job then follows: a part takes
// lines while its real header, its lines and an upper bound of its trailer
// stay within the size limit, and the part that can hold the rest of the data
// with the closing trailer is the last. The header texts depend on the total
// they announce, so the count is repeated with the total it gave until it
// gives that total again.
#pragma once

#include <cstdint>

#include "encode_context.h"
#include "jobcore/jobstate.h"

namespace encoder {

struct PartPlan {
    // The number of parts; above MAX_PARTS when the input needs more (then an
    // estimate of how many it needs, and `blocks` means nothing).
    int32_t parts = 1;
    // Data lines of 45 input bytes (the last one shorter) of part k, at k - 1.
    int32_t blocks[MAX_PARTS] = {};
    // yEnc: the input bytes of part k, at k - 1 (its lines vary in the bytes
    // they code).
    int64_t bytes[MAX_PARTS] = {};
};

// The characters of the header of part `part` of `total`, as the job writes
// it for the input `heldName` (the section sums of `ctx` are left alone).
int64_t MeasureHeader(const EncodeContext& ctx, const char* heldName, int part, int total);

// An upper bound of the characters of the part's trailer: the texts as the
// job writes them, with every number not known before the data is coded at
// its widest (sums of five digits, a section as large as `sizeLimit`).
int64_t MeasureTrailer(const EncodeContext& ctx, const char* name, int part, int total,
                       int32_t sizeLimit);

// Characters of the data line that codes `count` bytes (UU and XX), its line
// end included.
int32_t DataLineLength(int count, int eolLength);

// Plans the parts of an input of `inputSize` bytes under the limit
// `sizeLimit`, for the format, method, line end and checksum choice of `ctx`
// (whose sums and output it leaves alone). An empty input is one part.
void PlanParts(const EncodeContext& ctx, const char* heldName, int64_t inputSize, int32_t sizeLimit,
               PartPlan& plan);

// Plans the parts of yEnc output: reads the input behind `input` once from
// its start to learn the length of every line its text will have (the
// escapes make them differ), then splits by the same rule, and puts the
// read position back at the start. False when the input cannot be read.
bool PlanYEncParts(const EncodeContext& ctx, const char* heldName, int16_t input, int32_t sizeLimit,
                   PartPlan& plan);

}  // namespace encoder
