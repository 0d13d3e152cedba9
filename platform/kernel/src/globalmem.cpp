// Global memory blocks: a handle names a heap allocation and its lock count.
#include <cstdint>
#include <unordered_map>

#include "platform/memory.h"
#include "platform/syscalls.h"

namespace {

struct Block {
    void* data;
    DWORD size;
    unsigned locks;
};

// Handles are small counters rather than addresses, so that a stale or forged
// handle is recognised instead of being followed.
struct BlockTable {
    std::unordered_map<uintptr_t, Block> blocks;
    uintptr_t next = 1;
};

BlockTable& TheBlockTable() {
    static BlockTable table;
    return table;
}

Block* Find(HGLOBAL handle) {
    auto& blocks = TheBlockTable().blocks;
    auto it = blocks.find(reinterpret_cast<uintptr_t>(handle));
    return it == blocks.end() ? nullptr : &it->second;
}

}  // namespace

extern "C" {

HGLOBAL GlobalAlloc(UINT /*flags*/, DWORD bytes) {
    // Always zero-filled: a caller that forgot GMEM_ZEROINIT reads no garbage.
    void* data = platform::Sys().calloc(1, bytes == 0 ? 1 : bytes);
    if (data == nullptr) {
        return nullptr;
    }
    BlockTable& table = TheBlockTable();
    uintptr_t id = table.next++;
    table.blocks.emplace(id, Block{data, bytes, 0});
    return reinterpret_cast<HGLOBAL>(id);
}

void* GlobalLock(HGLOBAL handle) {
    Block* block = Find(handle);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->locks;
    return block->data;
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = Find(handle);
    if (block == nullptr || block->locks == 0) {
        return FALSE;
    }
    --block->locks;
    return block->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    auto& blocks = TheBlockTable().blocks;
    auto it = blocks.find(reinterpret_cast<uintptr_t>(handle));
    if (it == blocks.end()) {
        return handle;
    }
    platform::Sys().free(it->second.data);
    blocks.erase(it);
    return nullptr;
}

DWORD GlobalSize(HGLOBAL handle) {
    Block* block = Find(handle);
    return block == nullptr ? 0 : block->size;
}

}  // extern "C"
