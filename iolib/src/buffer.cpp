// A slot's buffer and the size of what it moves to and from the system.
#include <cstdint>

#include "library.h"
#include "platform/syscalls.h"

namespace kavril3 {

bool GetBuffer(KvSlot& slot) {
    if (slot.buffer != nullptr) {
        return true;
    }
    // One block, aligned within a block one alignment larger. Not zeroed:
    // only bytes read from the file or put by the caller are ever taken from
    // it, and a handle that moves a few KiB touches only those pages of it.
    const uint32_t size = slot.access == KV_ACCESS_WRITE ? kWriteBlockSize : kReadBlockSize;
    auto* allocation =
        static_cast<unsigned char*>(platform::Sys().malloc(size_t{size} + kBlockAlignment));
    if (allocation == nullptr) {
        return false;
    }
    const auto address = reinterpret_cast<uintptr_t>(allocation);
    const uintptr_t aligned = (address + kBlockAlignment - 1) & ~uintptr_t{kBlockAlignment - 1};
    StoreOf(slot).allocation = allocation;
    slot.buffer = allocation + (aligned - address);
    return true;
}

void ReleaseBuffer(KvSlot& slot) {
    SlotStore& store = StoreOf(slot);
    if (store.allocation != nullptr) {
        platform::Sys().free(store.allocation);
    }
    store.allocation = nullptr;
    slot.buffer = nullptr;
}

uint32_t NextTransfer(const KvSlot& slot) {
    const SlotStore& store = StoreOf(slot);
    if (InRamp(store)) {
        return gLibrary.bufferSize;
    }
    // Up to the last aligned place in the file at most a block ahead; where
    // the position is not known, a whole block.
    const uint32_t block = slot.access == KV_ACCESS_WRITE ? kWriteBlockSize : kReadBlockSize;
    const uint32_t past = (kBlockAlignment - ToAlignment(store, 0)) % kBlockAlignment;
    return block - past;
}

uint32_t ToAlignment(const SlotStore& store, uint32_t plus) {
    if (store.filePosition < 0) {
        return 0;
    }
    const auto offset = static_cast<uint32_t>((store.filePosition + plus) % kBlockAlignment);
    return (kBlockAlignment - offset) % kBlockAlignment;
}

void Moved(SlotStore& store, uint32_t bytes) {
    store.moved += bytes;
    if (store.filePosition >= 0) {
        store.filePosition += bytes;
    }
}

}  // namespace kavril3
