// The library's state and its operations, behind the C entry points of
// exports.cpp. Every operation takes a slot that is known to be open.
#pragma once

#include <cstdint>

#include "kavril3.h"

namespace kavril3 {

constexpr int kVersion = 304;
constexpr uint16_t kDefaultBufferSize = 8192;
constexpr uint16_t kSmallestBufferSize = 512;
constexpr uint16_t kLargestBufferSize = 32768;

constexpr int16_t kFreeSlot = -1;
// A slot kept by KV_KEEP_SLOT after its file was closed: taken, but with no
// file, so that no later call reaches a system handle that has since been
// given to another file.
constexpr int16_t kKeptClosedSlot = -2;

// How a handle moves data to and from the system. Its first bytes (up to
// kRampBytes, read or written) go in pieces of the buffer size, one system
// call per buffer, as the start-up text asks; a short file or the head of one
// that is only looked at costs no more than that. From then on the handle
// reads blocks of up to kReadBlockSize bytes and writes blocks of up to
// kWriteBlockSize, each ending on a multiple of kBlockAlignment in the file,
// from a buffer aligned to it in memory. A caller's block goes straight
// between the file and the caller's memory, past the buffer, when it is at
// least kDirectReadBytes (reading) or kDirectWriteBytes (writing): a caller
// that reads 128 KiB at a time keeps its input in 128 KiB of memory, which a
// small run touches once, not in a quarter of a MiB. Write blocks
// are smaller than read blocks so that a full disk shows at a put call soon
// after it happens, not only when the file is closed; the large writes of
// the engines go straight anyway.
constexpr uint32_t kRampBytes = 65536;
constexpr uint32_t kReadBlockSize = 262144;
constexpr uint32_t kWriteBlockSize = 65536;
constexpr uint32_t kBlockAlignment = 4096;
constexpr uint32_t kDirectReadBytes = 65536;
constexpr uint32_t kDirectWriteBytes = 16384;
// The most that one direct read or write asks of the system.
constexpr int32_t kDirectMost = 1 << 30;
// The most bytes that a slot's 16-bit byte count stands for at a time: a
// block is taken (read) or filled (written) in windows of this size.
constexpr uint32_t kWindowSize = kLargestBufferSize;

constexpr uint8_t kNoCharacter = 0xFF;
constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';

// What the library keeps of a slot beyond the fields that KVTEST shows. The
// slot's buffer lies in `allocation`, aligned; its byte count is the window
// of the buffer in use, and these count the rest.
struct SlotStore {
    unsigned char* allocation;
    // Reading: bytes of the last system read behind the window, not yet taken.
    uint32_t ahead;
    // Writing: bytes waiting in the buffer before the window.
    uint32_t held;
    // Bytes read from or written to the file since the open.
    int64_t moved;
    // The system's position in the file, or -1 when it is not known.
    int64_t filePosition;
    // Set when a write of the slot failed since its open (a system write that
    // failed or came up short, or a buffer that could not be had), so that
    // KVCLOSE reports it even when the bytes were discarded earlier.
    bool writeFailed;
};

struct Library {
    KvSlot slots[KV_MAX_HANDLES];
    SlotStore stores[KV_MAX_HANDLES];
    uint16_t bufferSize;
    bool initialised;
};

extern Library gLibrary;

// The buffer size that a start-up text asks for (nullptr: none given).
uint16_t BufferSizeFromStartupText(const char* text);

// Frees every buffer and closes every open file of an earlier initialisation,
// then sets the buffer size and frees all slots.
void Initialise(const char* startupText);

// The slot of an open handle, or nullptr for a handle outside the table or a
// slot without a file.
inline KvSlot* OpenSlot(int16_t handle) {
    if (handle < 0 || handle >= KV_MAX_HANDLES) {
        return nullptr;
    }
    KvSlot& slot = gLibrary.slots[handle];
    return slot.systemHandle >= 0 ? &slot : nullptr;
}

inline int SlotIndex(const KvSlot& slot) {
    return static_cast<int>(&slot - gLibrary.slots);
}

inline SlotStore& StoreOf(const KvSlot& slot) {
    return gLibrary.stores[SlotIndex(slot)];
}

// Buffers (buffer.cpp). GetBuffer gives the slot its buffer when it has none
// (false when it cannot be had); ReleaseBuffer frees it.
bool GetBuffer(KvSlot& slot);
void ReleaseBuffer(KvSlot& slot);
// Whether the slot still moves pieces of the buffer size.
inline bool InRamp(const SlotStore& store) {
    return store.moved < kRampBytes;
}
// Bytes that the next system read or block write should move: the buffer
// size in the ramp, else a block up to the next aligned place in the file.
uint32_t NextTransfer(const KvSlot& slot);
// Bytes from the file position `plus` bytes on to the next aligned place.
uint32_t ToAlignment(const SlotStore& store, uint32_t plus);
// Keeps count of `bytes` moved to or from the file.
void Moved(SlotStore& store, uint32_t bytes);

// Opening and closing (slots.cpp). The open-file record may be nullptr.
enum class OpenKind { kOpenFile, kLowLevel };
int16_t Open(OpenKind kind, const char* fileName, OFSTRUCT* record, unsigned style, int mode,
             bool keepSlotOnReopen);
int16_t Close(KvSlot& slot);

// Reading (read.cpp).
int16_t GetLine(KvSlot& slot, char* buffer, int16_t size);
int32_t GetBlock(KvSlot& slot, unsigned char* buffer, int32_t count);

// Writing (write.cpp). FlushStep answers the bytes written, 0 with nothing
// pending, or -1.
int32_t FlushStep(KvSlot& slot);
int32_t Put(KvSlot& slot, const unsigned char* data, int32_t count);

// Positions (position.cpp): 64-bit, and the 32-bit answers of KVTELL and
// KVSEEK over them.
int64_t Tell64(KvSlot& slot);
int64_t Seek64(KvSlot& slot, int64_t offset, int origin);
int32_t Tell(KvSlot& slot);
int32_t Seek(KvSlot& slot, int32_t offset, int origin);

}  // namespace kavril3
