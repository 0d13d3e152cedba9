// Writing: the flush step and the put calls.
//
// In its first bytes a handle fills its buffer up to the buffer size less
// one (room for a CR and its LF) and writes it whole. Beyond them it fills
// windows of the byte count one after the other up to the last aligned place
// in the file a block ahead, and writes them as one; and a large block of the
// caller goes to the file straight from the caller's memory.
#include <algorithm>
#include <cstring>

#include "library.h"
#include "platform/files.h"
#include "platform/syscalls.h"

namespace kavril3 {
namespace {

// A write that failed or came up short: the file is not what the caller
// wrote, and that must never pass for success.
void WriteFailed(KvSlot& slot) {
    SlotStore& store = StoreOf(slot);
    slot.status = KV_STATUS_ERROR;
    store.writeFailed = true;
    store.filePosition = -1;
}

// Writes `count` bytes of the caller straight to the file. False when the
// system refused them or took fewer.
bool WriteDirect(KvSlot& slot, const unsigned char* data, int32_t count) {
    slot.status = KV_STATUS_OK;
    slot.lastOperation = KV_LAST_WRITE;
    const UINT written = _lwrite(slot.systemHandle, data, static_cast<UINT>(count));
    if (written == static_cast<UINT>(HFILE_ERROR) || written < static_cast<UINT>(count)) {
        WriteFailed(slot);
        return false;
    }
    Moved(StoreOf(slot), written);
    return true;
}

}  // namespace

int32_t FlushStep(KvSlot& slot) {
    SlotStore& store = StoreOf(slot);
    if (slot.buffer == nullptr) {
        if (!GetBuffer(slot)) {
            slot.status = KV_STATUS_ERROR;
            slot.byteCount = 0;
            slot.lastOperation = KV_LAST_WRITE;
            store.writeFailed = true;
            return -1;
        }
        slot.byteCount = 0;
        store.held = 0;
    }
    slot.status = KV_STATUS_OK;
    slot.position = slot.buffer;
    const uint32_t pending = store.held + slot.byteCount;
    int32_t result = 0;
    if (pending > 0) {
        const UINT written = _lwrite(slot.systemHandle, slot.buffer, pending);
        if (written == static_cast<UINT>(HFILE_ERROR) || written < pending) {
            WriteFailed(slot);
            result = -1;
        } else {
            Moved(store, written);
            result = static_cast<int32_t>(written);
        }
    }
    slot.byteCount = 0;
    store.held = 0;
    slot.lastOperation = KV_LAST_WRITE;
    return result;
}

int32_t Put(KvSlot& slot, const unsigned char* data, int32_t count) {
    if (slot.buffer == nullptr && FlushStep(slot) < 0) {
        return -1;
    }
    SlotStore& store = StoreOf(slot);
    const bool crlfWrite =
        (slot.mode & (KV_CRLF_WRITE | KV_FTYPE_TEXT)) == (KV_CRLF_WRITE | KV_FTYPE_TEXT);
    int32_t accepted = 0;
    while (accepted < count) {
        const unsigned char* next = data + accepted;
        const size_t left = static_cast<size_t>(count - accepted);
        // Where the buffer is written: in the ramp one byte early, which
        // leaves room for a CR and its LF; beyond it at the aligned place.
        const bool ramp = InRamp(store);
        const uint32_t limit = ramp ? gLibrary.bufferSize - 1u : NextTransfer(slot);
        const uint32_t pending = store.held + slot.byteCount;
        // A large block of the caller beyond the ramp goes to the file as it
        // is; what waits before it is first topped up to the next aligned
        // place in the file and written.
        const bool straight = !ramp && !crlfWrite && left >= kDirectWriteBytes;
        if (straight && pending == 0) {
            const int32_t run = static_cast<int32_t>(std::min<size_t>(left, kDirectMost));
            if (!WriteDirect(slot, next, run)) {
                break;
            }
            slot.lastWritten = next[run - 1];
            accepted += run;
            continue;
        }
        if (pending >= limit) {
            if (FlushStep(slot) < 0) {
                break;
            }
            continue;
        }
        if (slot.byteCount >= kWindowSize) {
            // The window is full: the next one begins behind it.
            store.held += slot.byteCount;
            slot.byteCount = 0;
        }
        size_t room = std::min<uint32_t>(limit - pending, kWindowSize - slot.byteCount);
        if (straight) {
            room = std::min<size_t>(room, ToAlignment(store, pending));
        }
        const size_t available = std::min(room, left);
        size_t run = available;
        if (crlfWrite) {
            const void* lf = std::memchr(next, LF, available);
            if (lf != nullptr) {
                run = static_cast<size_t>(static_cast<const unsigned char*>(lf) - next);
            }
        }
        unsigned char* end = slot.buffer + store.held + slot.byteCount;
        if (run > 0) {
            std::memcpy(end, next, run);
            end += run;
            slot.byteCount = static_cast<uint16_t>(slot.byteCount + run);
            slot.lastWritten = next[run - 1];
            accepted += static_cast<int32_t>(run);
        }
        if (straight) {
            if (FlushStep(slot) < 0) {
                break;
            }
            continue;
        }
        if (run == available) {
            continue;
        }
        // A LF to be written as CR LF unless it follows a CR. Beyond the ramp
        // the pair must fit before the aligned place.
        const bool withCr = slot.lastWritten != CR;
        if (withCr && !ramp && store.held + slot.byteCount + 2 > limit) {
            if (FlushStep(slot) < 0) {
                break;
            }
            end = slot.buffer;
        }
        if (withCr) {
            *end++ = CR;
            ++slot.byteCount;
        }
        *end = LF;
        ++slot.byteCount;
        slot.lastWritten = LF;
        ++accepted;
    }
    slot.position = slot.buffer + store.held + slot.byteCount;
    slot.lastOperation = KV_LAST_WRITE;
    return accepted;
}

}  // namespace kavril3
