#include "output.h"

#include <cstring>

#include "kavril3.h"

namespace encoder {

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
    const int32_t written = KVPUTBL(out.handle, out.buffer, out.used);
    if (written != out.used) {
        out.failed = true;
    }
    out.used = 0;
    return out.failed ? -1 : 0;
}

char* Reserve(OutputWriter& out, int32_t count) {
    if (out.handle == NO_OUTPUT) {
        out.used = 0;  // counting only: the same room serves every text
    } else if (out.used + count > OUTPUT_BUFFER_SIZE) {
        Flush(out);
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
        if (out.used == OUTPUT_BUFFER_SIZE) {
            Flush(out);
        }
        int32_t run = OUTPUT_BUFFER_SIZE - out.used;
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
