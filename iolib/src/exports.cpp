// The 26 entry points of the library: checks of the handle and the arguments,
// then the operations of library.h. Only these names leave the library
// (kavril3.map).
#include <cstdlib>
#include <cstring>

#include "kavril3.h"
#include "library.h"

namespace {

using kavril3::gLibrary;
using kavril3::OpenSlot;

constexpr const char* kStartupVariable = "KAVRIL3_STARTUP";
// Keeps the four translation and type bits, 0x01 to 0x08, so a KV_KEEP_SLOT bit in a caller's mode
// is dropped: 0x85 arrives as 0x05.
constexpr int kOpenModeBits = 0x0F;

// What the library is loaded with: its start-up text from the environment.
__attribute__((constructor)) void LoadLibrary() {
    // getenv answers NULL for an unset variable, which Initialise takes as no start-up text given.
    kavril3::Initialise(std::getenv(kStartupVariable));
}

// The slot of an open handle whose access fits the call: reads on a read
// handle, puts on a write handle. Anything else would take bytes from, or
// store them into, a buffer laid out for the other direction.
KvSlot* SlotFor(int16_t handle, uint8_t access) {
    KvSlot* slot = OpenSlot(handle);
    return slot != nullptr && slot->access == access ? slot : nullptr;
}

}  // namespace

extern "C" {

int16_t WEP(int16_t) {
    return 1;
}

int16_t LIBMAIN(const char* startupText) {
    kavril3::Initialise(startupText);
    return 1;
}

int16_t KVGETVERSION(void) {
    return kavril3::kVersion;
}

int16_t KVIOINIT(int16_t, int16_t) {
    return 0;
}

int16_t KVIOEND(void) {
    // Closes and flushes nothing: handles open before the call stay usable.
    return 0;
}

int16_t KVOPEN(const char* fileName, OFSTRUCT* record, uint16_t style) {
    return kavril3::Open(kavril3::OpenKind::kOpenFile, fileName, record, style, 0, true);
}

int16_t KVCLOSE(int16_t handle) {
    KvSlot* slot = OpenSlot(handle);
    return slot != nullptr ? kavril3::Close(*slot) : -1;
}

int16_t KVISEOF(int16_t handle) {
    const KvSlot* slot = OpenSlot(handle);
    // The status turns to end of file only when a read finds no bytes. After KVGETB takes exactly
    // the 10 bytes of a 10-byte file the answer is still 0; the next KVGETB returns 0 and the
    // answer becomes 1.
    return slot != nullptr ? slot->status == KV_STATUS_EOF : -1;
}

int16_t KVISERROR(int16_t handle) {
    const KvSlot* slot = OpenSlot(handle);
    return slot != nullptr ? slot->status == KV_STATUS_ERROR : -1;
}

int16_t KVGETS(int16_t handle, char* buffer, int16_t size) {
    KvSlot* slot = SlotFor(handle, KV_ACCESS_READ);
    if (slot == nullptr || buffer == nullptr) {
        return -1;
    }
    return kavril3::GetLine(*slot, buffer, size);
}

int16_t KVGETB(int16_t handle, void* buffer, int16_t count) {
    KvSlot* slot = SlotFor(handle, KV_ACCESS_READ);
    if (slot == nullptr || buffer == nullptr) {
        return -1;
    }
    // The cast loses nothing, since GetBlock never answers more than count: a CR added before a LF
    // is stored but not counted. The caller's memory needs room for those CRs and, with
    // KV_FTYPE_TEXT, for the NUL behind the data.
    return static_cast<int16_t>(
        kavril3::GetBlock(*slot, static_cast<unsigned char*>(buffer), count));
}

int16_t KVPUTS(int16_t handle, const char* text) {
    KvSlot* slot = SlotFor(handle, KV_ACCESS_WRITE);
    if (slot == nullptr || text == nullptr) {
        return -1;
    }
    // The count is 16-bit: a longer text is accepted up to what the count can
    // say, and the short count tells the caller so.
    const size_t length = strnlen(text, INT16_MAX);
    return static_cast<int16_t>(kavril3::Put(*slot, reinterpret_cast<const unsigned char*>(text),
                                             static_cast<int32_t>(length)));
}

int16_t KVPUTB(int16_t handle, const void* data, int16_t count) {
    KvSlot* slot = SlotFor(handle, KV_ACCESS_WRITE);
    // NULL data is accepted when count is zero or negative, as no byte is then taken from it; Put
    // sees such a count as 0.
    if (slot == nullptr || (data == nullptr && count > 0)) {
        return -1;
    }
    return static_cast<int16_t>(
        kavril3::Put(*slot, static_cast<const unsigned char*>(data), count > 0 ? count : 0));
}

int32_t KVTELL(int16_t handle) {
    KvSlot* slot = OpenSlot(handle);
    // Not a pure query: pending output is written first. On a read handle the bytes not yet taken
    // are subtracted: with 8192 read and 100 taken, 8192 - 8092 gives 100.
    return slot != nullptr ? kavril3::Tell(*slot) : -1;
}

int32_t KVSEEK(int16_t handle, int32_t offset, int16_t origin) {
    KvSlot* slot = OpenSlot(handle);
    // FILE_CURRENT counts from the logical position. With 8192 bytes read from the start and 100
    // taken, an offset of 50 leads to 150, which the buffer still holds, so no system seek is
    // made.
    return slot != nullptr ? kavril3::Seek(*slot, offset, origin) : -1;
}

int64_t KVTELL64(int16_t handle) {
    KvSlot* slot = OpenSlot(handle);
    return slot != nullptr ? kavril3::Tell64(*slot) : -1;
}

int64_t KVSEEK64(int16_t handle, int64_t offset, int16_t origin) {
    KvSlot* slot = OpenSlot(handle);
    return slot != nullptr ? kavril3::Seek64(*slot, offset, origin) : -1;
}

int16_t KVLOPEN(const char* fileName, uint16_t style, int16_t mode) {
    return kavril3::Open(kavril3::OpenKind::kLowLevel, fileName, nullptr, style,
                         mode & kOpenModeBits, false);
}

int16_t KVFOPEN(const char* fileName, OFSTRUCT* record, uint16_t style, int16_t mode) {
    return kavril3::Open(kavril3::OpenKind::kOpenFile, fileName, record, style,
                         mode & kOpenModeBits, true);
}

int32_t KVGETBL(int16_t handle, void* buffer, int32_t count) {
    KvSlot* slot = SlotFor(handle, KV_ACCESS_READ);
    if (slot == nullptr || buffer == nullptr) {
        return -1;
    }
    // Only this call can reach the direct read, which needs a count of at least 65536; KVGETB
    // stops at 32767. A failed read answers -1 even when earlier bytes were already stored.
    return kavril3::GetBlock(*slot, static_cast<unsigned char*>(buffer), count);
}

int32_t KVPUTBL(int16_t handle, const void* data, int32_t count) {
    KvSlot* slot = SlotFor(handle, KV_ACCESS_WRITE);
    if (slot == nullptr || (data == nullptr && count > 0)) {
        return -1;
    }
    return kavril3::Put(*slot, static_cast<const unsigned char*>(data), count > 0 ? count : 0);
}

int16_t KVSETCRLF(int16_t handle, int16_t crlfMode) {
    KvSlot* slot = OpenSlot(handle);
    if (slot == nullptr) {
        return -1;
    }
    const int previous = slot->mode & 3;
    // Replaces only the two CR LF bits: mode 0x0D with crlfMode 2 becomes 0x0E, and the answer is
    // 1. Reading translates as bytes leave the buffer, so the change also applies to bytes already
    // read ahead.
    slot->mode = static_cast<uint8_t>((slot->mode & ~3) | (crlfMode & 3));
    return static_cast<int16_t>(previous);
}

int16_t KVGETCRLF(int16_t handle) {
    const KvSlot* slot = OpenSlot(handle);
    return slot != nullptr ? slot->mode & 3 : -1;
}

int16_t KVSETFTYPE(int16_t handle, int16_t fileType) {
    KvSlot* slot = OpenSlot(handle);
    if (slot == nullptr) {
        return -1;
    }
    const int previous = slot->mode & KV_FTYPE_TEXT;
    // Only bit 0x04 of fileType counts: 4 selects text, while 1 clears it. KV_CR_ENDS_LINE stays
    // set but has no effect without the text bit.
    slot->mode = static_cast<uint8_t>((slot->mode & ~KV_FTYPE_TEXT) | (fileType & KV_FTYPE_TEXT));
    return static_cast<int16_t>(previous);
}

int16_t KVGETFTYPE(int16_t handle) {
    const KvSlot* slot = OpenSlot(handle);
    return slot != nullptr ? slot->mode & KV_FTYPE_TEXT : -1;
}

int16_t KVFDTONORMFD(int16_t handle) {
    const KvSlot* slot = OpenSlot(handle);
    // The slot still owns this handle. Moving its file position directly makes the slot's
    // filePosition stale, and seeks within the buffer rely on that value.
    return slot != nullptr ? slot->systemHandle : -1;
}

int32_t KVFLUSH(int16_t handle) {
    KvSlot* slot = OpenSlot(handle);
    if (slot == nullptr) {
        return -1;
    }
    // Handles with no put as their last operation answer 0 without a system call.
    if (slot->access == KV_ACCESS_WRITE && slot->lastOperation == KV_LAST_WRITE) {
        return kavril3::FlushStep(*slot);
    }
    return 0;
}

const KvSlot* KVTEST(void) {
    // This is the live table, not a copy, so later calls change what the caller sees. A byteCount
    // covers the current window only, not the bytes counted in ahead or held.
    return gLibrary.slots;
}

}  // extern "C"
