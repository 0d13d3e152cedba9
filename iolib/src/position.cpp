// Positions: the logical position of a handle, corrected for the bytes that
// wait in its buffer. The work is done in 64 bits; KVTELL and KVSEEK answer
// in 32 bits as their interface says, KVTELL64 and KVSEEK64 in 64.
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

// Bytes read ahead of the logical position: the window and what waits
// behind it.
int64_t ReadAhead(const KvSlot& slot) {
    return int64_t{slot.byteCount} + StoreOf(slot).ahead;
}

// A seek of a read handle to a place whose bytes are still in the buffer
// (the decoder steps back over the line it has just read) needs neither a
// system seek nor a new read. The buffer then looks as after any seek: an
// empty window, so that the next read runs the fill step, which takes the
// bytes behind it and clears the status as a read from the file would.
bool SeekInBuffer(KvSlot& slot, int64_t target) {
    SlotStore& store = StoreOf(slot);
    if (slot.access != KV_ACCESS_READ || slot.buffer == nullptr || store.filePosition < 0) {
        return false;
    }
    const unsigned char* end = slot.position + ReadAhead(slot);
    const int64_t first = store.filePosition - (end - slot.buffer);
    if (target < first || target > store.filePosition) {
        return false;
    }
    slot.position = slot.buffer + (target - first);
    slot.byteCount = 0;
    store.ahead = static_cast<uint32_t>(store.filePosition - target);
    return true;
}

}  // namespace

int64_t Tell64(KvSlot& slot) {
    FlushPendingWrite(slot);
    const int64_t position = _llseeki64(slot.systemHandle, 0, FILE_CURRENT);
    if (position < 0) {
        return -1;
    }
    return position - ReadAhead(slot);
}

int64_t Seek64(KvSlot& slot, int64_t offset, int origin) {
    FlushPendingWrite(slot);
    SlotStore& store = StoreOf(slot);
    // Relative to the logical position: the bytes read ahead are given back.
    int64_t wanted = offset;
    if (origin == FILE_CURRENT) {
        wanted -= ReadAhead(slot);
    }
    slot.lastRead = kNoCharacter;
    slot.lastWritten = kNoCharacter;
    if (origin != FILE_END && store.filePosition >= 0) {
        const int64_t target = origin == FILE_CURRENT ? store.filePosition + wanted : wanted;
        if (SeekInBuffer(slot, target)) {
            return target;
        }
    }
    const int64_t result = _llseeki64(slot.systemHandle, wanted, origin);
    slot.byteCount = 0;
    store.ahead = 0;
    slot.position = slot.buffer;
    store.filePosition = result < 0 ? -1 : result;
    return result < 0 ? -1 : result;
}

int32_t Tell(KvSlot& slot) {
    const int64_t position = Tell64(slot);
    return position >= 0 && position <= INT32_MAX ? static_cast<int32_t>(position) : -1;
}

int32_t Seek(KvSlot& slot, int32_t offset, int origin) {
    // A place beyond the 32-bit range is refused, and the handle stays
    // where it was (its buffer given up, as after any seek). From the
    // current position the place before is the one reached less the offset;
    // from the end it is asked first.
    const int64_t before = origin == FILE_END ? Tell64(slot) : -1;
    const int64_t result = Seek64(slot, offset, origin);
    if (result > INT32_MAX) {
        const int64_t back = origin == FILE_CURRENT ? result - offset : before;
        if (back >= 0) {
            Seek64(slot, back, FILE_BEGIN);
        }
        return -1;
    }
    return static_cast<int32_t>(result);
}

}  // namespace kavril3
