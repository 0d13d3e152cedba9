// The handle table: initialisation, opening into a free slot, closing.
#include <cstdint>

#include "library.h"
#include "platform/files.h"

namespace kavril3 {

Library gLibrary;

namespace {

void ResetSlot(KvSlot& slot) {
    slot.position = nullptr;
    slot.buffer = nullptr;
    slot.systemHandle = kFreeSlot;
    slot.byteCount = 0;
    slot.access = KV_ACCESS_NONE;
    slot.status = KV_STATUS_OK;
    slot.mode = 0;
    slot.lastOperation = KV_LAST_NONE;
    slot.lastRead = kNoCharacter;
    slot.lastWritten = kNoCharacter;
    StoreOf(slot) = SlotStore{};
}

// A slot just opened: nothing in its buffer, nothing moved, at the start of
// its file. The buffer, if a kept slot has one, stays.
void StartStore(KvSlot& slot) {
    SlotStore& store = StoreOf(slot);
    store.ahead = 0;
    store.held = 0;
    store.moved = 0;
    store.filePosition = 0;
    store.writeFailed = false;
}

// The lowest free slot, or nullptr. A slot kept after its close is not free.
KvSlot* FindFreeSlot() {
    for (KvSlot& slot : gLibrary.slots) {
        if (slot.systemHandle == kFreeSlot) {
            return &slot;
        }
    }
    return nullptr;
}

// The actions OF_PARSE, OF_DELETE and OF_EXIST leave no file open: what
// OpenFile answers for them is not a handle.
bool OpensAFile(unsigned style) {
    return (style & (OF_PARSE | OF_DELETE | OF_EXIST)) == 0;
}

HFILE OpenByStyle(OpenKind kind, const char* fileName, OFSTRUCT* record, unsigned style) {
    if (kind == OpenKind::kOpenFile) {
        const HFILE file = OpenFile(fileName, record, style);
        return OpensAFile(style) ? file : HFILE_ERROR;
    }
    if ((style & OF_CREATE) == 0) {
        return _lopen(fileName, static_cast<int>(style));
    }
    // _lopen cannot create: make or truncate the file first, then open it for
    // writing. A failure of the first step shows in the second.
    OFSTRUCT own{};
    const HFILE created = OpenFile(fileName, &own, style);
    if (created >= 0 && OpensAFile(style)) {
        _lclose(created);
    }
    return _lopen(fileName, static_cast<int>((style & ~unsigned{OF_CREATE}) | OF_WRITE));
}

}  // namespace

uint16_t BufferSizeFromStartupText(const char* text) {
    if (text == nullptr) {
        return kDefaultBufferSize;
    }
    uint32_t value = 0;
    for (const char* next = text; *next != '\0' && *next != ' '; ++next) {
        if (*next < '0' || *next > '9') {
            return kDefaultBufferSize;
        }
        // Anything past the largest size is as bad as the largest plus one.
        value = value * 10 + static_cast<uint32_t>(*next - '0');
        if (value > kLargestBufferSize) {
            value = kLargestBufferSize + 1;
        }
    }
    if (value < kSmallestBufferSize || value > kLargestBufferSize) {
        return kDefaultBufferSize;
    }
    return static_cast<uint16_t>(value);
}

void Initialise(const char* startupText) {
    if (gLibrary.initialised) {
        for (KvSlot& slot : gLibrary.slots) {
            ReleaseBuffer(slot);
            if (slot.systemHandle >= 0) {
                _lclose(slot.systemHandle);
            }
        }
    }
    gLibrary.bufferSize = BufferSizeFromStartupText(startupText);
    for (KvSlot& slot : gLibrary.slots) {
        ResetSlot(slot);
    }
    gLibrary.initialised = true;
}

int16_t Open(OpenKind kind, const char* fileName, OFSTRUCT* record, unsigned style, int mode,
             bool keepSlotOnReopen) {
    if (style & OF_READWRITE) {
        return -1;
    }
    KvSlot* slot = FindFreeSlot();
    if (slot == nullptr) {
        return -1;
    }
    const HFILE file = OpenByStyle(kind, fileName, record, style);
    if (file < 0) {
        return -1;
    }
    if (file > INT16_MAX) {  // the slot holds a 16-bit handle
        _lclose(file);
        return -1;
    }
    slot->systemHandle = static_cast<int16_t>(file);
    slot->position = slot->buffer;
    slot->byteCount = 0;
    slot->status = KV_STATUS_OK;
    slot->lastOperation = KV_LAST_NONE;
    slot->mode = static_cast<uint8_t>(mode);
    if (keepSlotOnReopen && (style & OF_REOPEN)) {
        slot->mode |= KV_KEEP_SLOT;
    }
    slot->access = (style & (OF_WRITE | OF_CREATE)) ? KV_ACCESS_WRITE : KV_ACCESS_READ;
    StartStore(*slot);
    return static_cast<int16_t>(SlotIndex(*slot));
}

int16_t Close(KvSlot& slot) {
    bool writeFailed = false;
    // A write slot without a buffer has nothing pending: flushing it would
    // only risk an allocation that fails for nothing.
    if (slot.access == KV_ACCESS_WRITE && slot.buffer != nullptr) {
        writeFailed = FlushStep(slot) < 0;
    }
    // A write that failed at any time since the open means the file is not
    // what the caller wrote: the close says so, whatever the close itself.
    writeFailed = writeFailed || StoreOf(slot).writeFailed;
    const HFILE closed = _lclose(slot.systemHandle);
    if (slot.mode & KV_KEEP_SLOT) {
        slot.systemHandle = kKeptClosedSlot;
    } else {
        ReleaseBuffer(slot);
        ResetSlot(slot);
    }
    return writeFailed ? -1 : static_cast<int16_t>(closed);
}

}  // namespace kavril3
