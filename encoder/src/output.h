// Where the encoder's text goes: a KAVRIL3 handle, through a buffer of the
// encoder's own that is handed over in whole chunks, so that the hot path
// puts many lines with one call and the library passes each chunk to the file
// as it is (no copy into its own buffer, at aligned places); or nowhere at
// all, when only the length of a text is wanted (a part's header and trailer
// are measured before the parts are counted).
#pragma once

#include <cstdint>

namespace encoder {

// Characters handed to KAVRIL3 at a time (only the last piece of an output
// is shorter).
inline constexpr int32_t OUTPUT_CHUNK_SIZE = 131072;
// The most characters that one Reserve may ask room for.
inline constexpr int32_t OUTPUT_RESERVE_MOST = 65536;
// A handle that stands for "count only, write nothing".
inline constexpr int16_t NO_OUTPUT = -1;

struct OutputWriter {
    int16_t handle = NO_OUTPUT;
    int32_t used = 0;     // characters waiting in buffer
    bool failed = false;  // a write was refused or cut short (a full disk)
    // A chunk, and room behind it for what the last Reserve took beyond it.
    char buffer[OUTPUT_CHUNK_SIZE + OUTPUT_RESERVE_MOST];
};

// Sets the writer up for `handle` (NO_OUTPUT to count only), empty, not failed.
void AttachOutput(OutputWriter& out, int16_t handle);

// Puts `count` characters; returns count, the number of characters the text
// grew by. A refused write shows in `failed`, not in the result.
int32_t Put(OutputWriter& out, const char* data, int32_t count);

// Room for at least `count` (at most OUTPUT_RESERVE_MOST) characters; the
// caller stores into it and then calls Commit with the number stored.
char* Reserve(OutputWriter& out, int32_t count);
void Commit(OutputWriter& out, int32_t count);

// Hands all that waits to KAVRIL3. Returns 0, or -1 when the write failed (and
// sets `failed`).
int Flush(OutputWriter& out);

}  // namespace encoder
