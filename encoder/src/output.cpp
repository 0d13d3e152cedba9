#include "output.h"

#include <cstring>

#include "kavril3.h"

namespace encoder {
namespace {

// Hands `count` characters from the start of the buffer to KAVRIL3.
void Write(OutputWriter& out, int32_t count) {
    if (KVPUTBL(out.handle, out.buffer, count) != count) {
        out.failed = true;
    }
}

// Hands the first whole chunk over; what lies behind it moves to the start.
void WriteChunk(OutputWriter& out) {
    Write(out, OUTPUT_CHUNK_SIZE);
    out.used -= OUTPUT_CHUNK_SIZE;
    std::memcpy(out.buffer, out.buffer + OUTPUT_CHUNK_SIZE, static_cast<size_t>(out.used));
}

}  // namespace

void AttachOutput(OutputWriter& out, int16_t handle) {
    out.handle = handle;
    out.used = 0;
    out.failed = false;
}

int Flush(OutputWriter& out) {
    if (out.handle == NO_OUTPUT || out.used == 0) {
        out.used = 0;
        return out.failed ? -1 : 0;
    }
    Write(out, out.used);
    out.used = 0;
    return out.failed ? -1 : 0;
}

char* Reserve(OutputWriter& out, int32_t count) {
    (void)count;  // at most OUTPUT_RESERVE_MOST, which always fits behind a partial chunk
    if (out.handle == NO_OUTPUT) {
        out.used = 0;  // counting only: the same room serves every text
    } else if (out.used >= OUTPUT_CHUNK_SIZE) {
        WriteChunk(out);
    }
    return out.buffer + out.used;
}

void Commit(OutputWriter& out, int32_t count) {
    if (out.handle != NO_OUTPUT) {
        out.used += count;
    }
}

int32_t Put(OutputWriter& out, const char* data, int32_t count) {
    if (count <= 0 || out.handle == NO_OUTPUT) {
        return count > 0 ? count : 0;
    }
    int32_t left = count;
    while (left > 0) {
        if (out.used >= OUTPUT_CHUNK_SIZE) {
            WriteChunk(out);
        }
        int32_t run = OUTPUT_CHUNK_SIZE - out.used;
        if (run > left) {
            run = left;
        }
        std::memcpy(out.buffer + out.used, data, static_cast<size_t>(run));
        out.used += run;
        data += run;
        left -= run;
    }
    return count;
}

}  // namespace encoder
