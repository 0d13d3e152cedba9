// Positions: the logical position of a handle, corrected for the bytes that
// wait in its buffer.
#include <cstdint>

#include "library.h"
#include "platform/files.h"

namespace kavril3 {
namespace {

// Pending output must reach the file before its position means anything.
void FlushPendingWrite(KvSlot& slot) {
    if (slot.access == KV_ACCESS_WRITE && slot.lastOperation == KV_LAST_WRITE) {
        FlushStep(slot);
    }
}

}  // namespace

int32_t Tell(KvSlot& slot) {
    FlushPendingWrite(slot);
    const LONG position = _llseek(slot.systemHandle, 0, FILE_CURRENT);
    if (position < 0) {
        return -1;
    }
    return position - slot.byteCount;
}

int32_t Seek(KvSlot& slot, int32_t offset, int origin) {
    FlushPendingWrite(slot);
    // Relative to the logical position: the bytes read ahead are given back.
    int64_t wanted = offset;
    if (origin == FILE_CURRENT) {
        wanted -= slot.byteCount;
    }
    const int32_t result = (wanted < INT32_MIN || wanted > INT32_MAX)
                               ? -1
                               : _llseek(slot.systemHandle, static_cast<LONG>(wanted), origin);
    slot.byteCount = 0;
    slot.position = slot.buffer;
    slot.lastRead = kNoCharacter;
    slot.lastWritten = kNoCharacter;
    return result < 0 ? -1 : result;
}

}  // namespace kavril3
