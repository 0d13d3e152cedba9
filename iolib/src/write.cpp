// Writing: the flush step and the put calls.
#include <algorithm>
#include <cstring>

#include "library.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace kavril3 {

int32_t FlushStep(KvSlot& slot) {
    if (slot.buffer == nullptr) {
        slot.buffer = static_cast<unsigned char*>(platform::Sys().calloc(1, gLibrary.bufferSize));
        if (slot.buffer == nullptr) {
            slot.status = KV_STATUS_ERROR;
            slot.byteCount = 0;
            slot.lastOperation = KV_LAST_WRITE;
            gLibrary.writeFailed[SlotIndex(slot)] = true;
            return -1;
        }
        slot.byteCount = 0;
    }
    slot.status = KV_STATUS_OK;
    slot.position = slot.buffer;
    int32_t result = 0;
    if (slot.byteCount > 0) {
        const UINT written = _lwrite(slot.systemHandle, slot.buffer, slot.byteCount);
        // Fewer bytes than were pending is a full disk: the rest is lost, and
        // that must never pass for success.
        if (written == static_cast<UINT>(HFILE_ERROR) || written < slot.byteCount) {
            slot.status = KV_STATUS_ERROR;
            gLibrary.writeFailed[SlotIndex(slot)] = true;
            result = -1;
        } else {
            result = static_cast<int32_t>(written);
        }
    }
    slot.byteCount = 0;
    slot.lastOperation = KV_LAST_WRITE;
    return result;
}

int32_t Put(KvSlot& slot, const unsigned char* data, int32_t count) {
    if (slot.buffer == nullptr && FlushStep(slot) < 0) {
        return -1;
    }
    const bool crlfWrite =
        (slot.mode & (KV_CRLF_WRITE | KV_FTYPE_TEXT)) == (KV_CRLF_WRITE | KV_FTYPE_TEXT);
    // Flushing one byte early leaves room for a CR and its LF.
    const uint16_t limit = static_cast<uint16_t>(gLibrary.bufferSize - 1);
    int32_t accepted = 0;
    while (accepted < count) {
        if (slot.byteCount >= limit && FlushStep(slot) < 0) {
            break;
        }
        const size_t room = static_cast<size_t>(limit - slot.byteCount);
        const unsigned char* next = data + accepted;
        const size_t available = std::min<size_t>(room, static_cast<size_t>(count - accepted));
        size_t run = available;
        if (crlfWrite) {
            const void* lf = std::memchr(next, LF, available);
            if (lf != nullptr) {
                run = static_cast<size_t>(static_cast<const unsigned char*>(lf) - next);
            }
        }
        if (run > 0) {
            std::memcpy(slot.buffer + slot.byteCount, next, run);
            slot.byteCount = static_cast<uint16_t>(slot.byteCount + run);
            slot.lastWritten = next[run - 1];
            accepted += static_cast<int32_t>(run);
        }
        if (run == available) {
            continue;
        }
        // A LF to be written as CR LF unless it follows a CR.
        if (slot.lastWritten != CR) {
            slot.buffer[slot.byteCount++] = CR;
        }
        slot.buffer[slot.byteCount++] = LF;
        slot.lastWritten = LF;
        ++accepted;
    }
    slot.position = slot.buffer + slot.byteCount;
    slot.lastOperation = KV_LAST_WRITE;
    return accepted;
}

}  // namespace kavril3
