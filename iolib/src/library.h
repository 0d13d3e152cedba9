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

constexpr uint8_t kNoCharacter = 0xFF;
constexpr unsigned char CR = '\r';
constexpr unsigned char LF = '\n';

struct Library {
    KvSlot slots[KV_MAX_HANDLES];
    // Set when a write of the slot failed since its open (a system write that
    // failed or came up short, or a buffer that could not be had), so that
    // KVCLOSE reports it even when the bytes were discarded earlier.
    bool writeFailed[KV_MAX_HANDLES];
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
