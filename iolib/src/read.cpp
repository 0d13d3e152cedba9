// Reading: the fill step, lines and blocks.
//
// The rules work a character at a time; the loops below move whole runs of
// ordinary characters at once (bytes that no rule looks at beyond storing and
// counting them) and give each line-end character the full treatment, which
// takes the same characters, stores the same bytes and leaves the same state.
#include <algorithm>
#include <cstring>

#include "library.h"
#include "platform/files.h"
#include "platform/syscalls.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kavril3 {
namespace {

// Refills an empty window: from the bytes of the last system read that wait
// behind it, or else from the file. Answers false when there is no
// character: end of file, a failed read or no buffer (the status says which).
bool Fill(KvSlot& slot) {
    slot.lastOperation = KV_LAST_READ;
    SlotStore& store = StoreOf(slot);
    if (store.ahead > 0) {
        // The window moves on over bytes already read; the position is
        // where the last window ended.
        const uint32_t window = std::min(store.ahead, kWindowSize);
        store.ahead -= window;
        slot.byteCount = static_cast<uint16_t>(window);
        slot.status = KV_STATUS_OK;
        return true;
    }
    if (!GetBuffer(slot)) {
        slot.status = KV_STATUS_ERROR;
        return false;
    }
    slot.status = KV_STATUS_OK;
    slot.position = slot.buffer;
    const UINT got = _lread(slot.systemHandle, slot.buffer, NextTransfer(slot));
    if (got == static_cast<UINT>(HFILE_ERROR)) {
        slot.byteCount = 0;
        slot.status = KV_STATUS_ERROR;
        store.filePosition = -1;
        return false;
    }
    Moved(store, got);
    const uint32_t window = std::min<uint32_t>(got, kWindowSize);
    slot.byteCount = static_cast<uint16_t>(window);
    store.ahead = got - window;
    if (got == 0) {
        slot.status = KV_STATUS_EOF;
        return false;
    }
    return true;
}

// Reads up to `count` bytes from the file straight into the caller's memory,
// past the empty buffer. Answers the bytes read, 0 at the end of the file, -1
// when the read failed; the status says the same.
int32_t ReadDirect(KvSlot& slot, unsigned char* to, int32_t count) {
    slot.lastOperation = KV_LAST_READ;
    slot.status = KV_STATUS_OK;
    SlotStore& store = StoreOf(slot);
    const UINT got = _lread(slot.systemHandle, to, static_cast<UINT>(count));
    if (got == static_cast<UINT>(HFILE_ERROR)) {
        slot.status = KV_STATUS_ERROR;
        store.filePosition = -1;
        return -1;
    }
    Moved(store, got);
    // What the buffer held lies before these bytes now, not before the
    // file position: a seek must not find it there.
    slot.position = slot.buffer;
    if (got == 0) {
        slot.status = KV_STATUS_EOF;
    }
    return static_cast<int32_t>(got);
}

bool IsLineEnd(unsigned char ch, bool crToo) {
    return ch == LF || (crToo && ch == CR);
}

// Copies the bytes at `from` (at most `length`) up to the first LF, or the
// first CR or LF when `crToo`, to `to`; answers how many were copied. Writes
// nothing beyond them.
size_t CopyOrdinaryRun(unsigned char* to, const unsigned char* from, size_t length, bool crToo) {
    size_t done = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(static_cast<char>(LF));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(crToo ? CR : LF));
    for (; done + 16 <= length; done += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        if (mask != 0) {
            const size_t end = done + static_cast<size_t>(__builtin_ctz(mask));
            if (end >= 16) {
                // The last 16 bytes of the run, overlapping what is stored.
                std::memcpy(to + end - 16, from + end - 16, 16);
            } else {
                std::memcpy(to, from, end);
            }
            return end;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + done), bytes);
    }
#endif
    for (; done < length && !IsLineEnd(from[done], crToo); ++done) {
        to[done] = from[done];
    }
    return done;
}

}  // namespace

int16_t GetLine(KvSlot& slot, char* buffer, int16_t size) {
    slot.lastOperation = KV_LAST_READ;
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    const bool crEndsLine =
        (slot.mode & (KV_FTYPE_TEXT | KV_CR_ENDS_LINE)) == (KV_FTYPE_TEXT | KV_CR_ENDS_LINE);
    const bool crlfRead = (slot.mode & KV_CRLF_READ) != 0;
    // The slot's reading state, held in locals while the line is gathered
    // (the caller's buffer could alias the slot as far as the compiler knows).
    const unsigned char* position = slot.position;
    size_t left = slot.byteCount;
    unsigned char lastRead = slot.lastRead;
    // Each character taken from the file uses up one of size - 1, a dropped
    // LF among them.
    int budget = size - 1;
    int count = 0;
    bool failed = false;
    while (budget > 0) {
        if (left == 0) {
            slot.position = const_cast<unsigned char*>(position);
            const bool filled = Fill(slot);
            position = slot.position;
            left = slot.byteCount;
            if (!filled) {
                failed = slot.status != KV_STATUS_EOF;
                break;
            }
        }
        // The LF of a CR LF pair whose CR ended the last line: dropped.
        if (crEndsLine && lastRead == CR && *position == LF) {
            ++position;
            --left;
            --budget;
            continue;
        }
        const size_t available = std::min<size_t>(left, static_cast<size_t>(budget));
        const size_t run = CopyOrdinaryRun(out, position, available, crEndsLine);
        if (run > 0) {
            out += run;
            count += static_cast<int>(run);
            budget -= static_cast<int>(run);
            lastRead = position[run - 1];
            position += run;
            left -= run;
        }
        if (run == available) {
            continue;
        }
        // A line-end character: LF, or CR where a CR ends a line.
        const unsigned char ch = *position++;
        --left;
        --budget;
        if (ch == LF) {
            if (lastRead == CR) {
                if (crEndsLine) {
                    continue;  // the LF of a CR LF pair: dropped
                }
            } else if (crlfRead) {
                *out++ = CR;
            }
        }
        *out++ = ch;
        ++count;
        lastRead = ch;
        break;
    }
    slot.position = const_cast<unsigned char*>(position);
    slot.byteCount = static_cast<uint16_t>(left);
    slot.lastRead = lastRead;
    *out = '\0';
    return failed ? -1 : static_cast<int16_t>(count);
}

int32_t GetBlock(KvSlot& slot, unsigned char* buffer, int32_t count) {
    slot.lastOperation = KV_LAST_READ;
    const bool crlfRead =
        (slot.mode & (KV_CRLF_READ | KV_FTYPE_TEXT)) == (KV_CRLF_READ | KV_FTYPE_TEXT);
    unsigned char* out = buffer;
    int32_t taken = 0;
    bool failed = false;
    while (count > 0) {
        if (slot.byteCount == 0 && !crlfRead && static_cast<uint32_t>(count) >= kDirectReadBytes &&
            StoreOf(slot).ahead == 0 && !InRamp(StoreOf(slot))) {
            // A large block with nothing waiting: no copy through the buffer.
            const int32_t got = ReadDirect(slot, out, std::min<int32_t>(count, kDirectMost));
            if (got <= 0) {
                failed = got < 0;
                break;
            }
            out += got;
            taken += got;
            count -= got;
            slot.lastRead = out[-1];
            continue;
        }
        if (slot.byteCount == 0 && !Fill(slot)) {
            failed = slot.status != KV_STATUS_EOF;
            break;
        }
        const size_t available = std::min<size_t>(slot.byteCount, static_cast<size_t>(count));
        size_t run = available;
        if (crlfRead) {
            const void* lf = std::memchr(slot.position, LF, available);
            if (lf != nullptr) {
                run = static_cast<size_t>(static_cast<const unsigned char*>(lf) - slot.position);
            }
        }
        if (run > 0) {
            std::memcpy(out, slot.position, run);
            out += run;
            taken += static_cast<int32_t>(run);
            count -= static_cast<int32_t>(run);
            slot.lastRead = slot.position[run - 1];
            slot.position += run;
            slot.byteCount = static_cast<uint16_t>(slot.byteCount - run);
        }
        if (run == available) {
            continue;
        }
        // A LF to be delivered as CR LF unless it follows a CR.
        const unsigned char ch = *slot.position++;
        --slot.byteCount;
        --count;
        if (slot.lastRead != CR) {
            *out++ = CR;
        }
        *out++ = ch;
        ++taken;
        slot.lastRead = ch;
    }
    if (slot.mode & KV_FTYPE_TEXT) {
        *out = '\0';
    }
    return failed ? -1 : taken;
}

}  // namespace kavril3
