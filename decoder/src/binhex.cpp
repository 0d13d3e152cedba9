// The BinHex 4.0 stream reader: characters, groups, runs, numbers, the
// header and the forks.
#include "binhex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "decoder/decoder.h"
#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "kavril3.h"
#include "platform/files.h"

namespace decoder {
namespace {

BinHexReader theReader;

constexpr uint8_t RUN_MARK = 0x90;

// Refills the block; false at the input's end (or on a read error, told by
// `failed`).
bool Refill(BinHexReader& r, bool& failed) {
    // The handle is of the text type: a NUL is stored behind the data.
    const int16_t count = KVGETB(r.input, r.block, BINHEX_BLOCK_SIZE);
    r.ahead.valid = false;
    r.blockAt = 0;
    r.blockCount = count > 0 ? count : 0;
    failed = count < 0;
    return count > 0;
}

// The next character of the input, or -1 at the end, -2 on a read error.
inline int NextCharacter(BinHexReader& r, DecodeContext& context) {
    if (r.blockAt == r.blockCount) {
        bool failed = false;
        if (!Refill(r, failed)) {
            return failed ? -2 : -1;
        }
    }
    ++context.bytesRead;
    return r.block[r.blockAt++];
}

// Groups many at a time. The groups that lie whole in the block from the
// read position on, made of alphabet characters with nothing between them
// but blanks and line ends, are decoded ahead; where none of the bytes to
// deliver is a run mark, they give exactly the bytes the layers would deliver
// one at a time, and consume the same characters.

int RunLength(const BinHexAhead& a, int k) {
    return (k + 1 < a.runs ? a.runTaken[k + 1] : a.chars) - a.runTaken[k];
}

// Decodes the groups from the read position on, up to the block's end, the
// first character that is neither in the alphabet nor a blank or a line end,
// or the room of the groups or runs.
//
// The runs are first taken to be whole lines: from the first character that
// is no blank up to the next LF (a CR before it left out). Where every
// character so taken is in the alphabet, these are the runs that the
// character by character scan finds; the groups' decoding tells that for
// all but the last few characters, which are looked up. Anything else (a
// blank or a ":" inside a line, say) is scanned again character by
// character.
void DecodeAhead(BinHexReader& r) {
    BinHexAhead& a = r.ahead;
    a.valid = false;
    a.groups = a.next = a.runs = a.chars = a.runHint = 0;
    a.nextAt = r.blockAt;
    unsigned char chars[4 * BINHEX_AHEAD_GROUPS];
    bool byLines = true;
    for (int pass = 0; pass < 2; ++pass) {
        a.runs = a.chars = 0;
        int at = r.blockAt;
        int lastRun = 0;
        while (a.chars < 4 * BINHEX_AHEAD_GROUPS && at < r.blockCount &&
               a.runs < BINHEX_AHEAD_RUNS) {
            const uint8_t c = r.block[at];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++at;
                continue;
            }
            const int limit = std::min(4 * BINHEX_AHEAD_GROUPS - a.chars, r.blockCount - at);
            int run = 0;
            if (byLines && lastRun > 0 && lastRun <= limit && at + lastRun + 1 < r.blockCount &&
                (r.block[at + lastRun] == '\n' ||
                 (r.block[at + lastRun] == '\r' && r.block[at + lastRun + 1] == '\n'))) {
                // A line as long as the one before: its LF needs no search
                // (an LF or CR inside it is no alphabet character).
                run = lastRun;
            } else if (byLines) {
                const void* end = std::memchr(r.block + at, '\n', static_cast<size_t>(limit));
                run = end == nullptr
                          ? limit
                          : static_cast<int>(static_cast<const uint8_t*>(end) - (r.block + at));
                if (run > 0 && end != nullptr && r.block[at + run - 1] == '\r') {
                    --run;
                }
            } else {
                run = AlphabetRunLength(GroupAlphabet::BINHEX, r.block + at, limit);
                if (run == 0) {
                    break;  // a ":" or a character outside the alphabet
                }
            }
            std::memcpy(chars + a.chars, r.block + at, static_cast<size_t>(run));
            lastRun = run;
            a.runTaken[a.runs] = static_cast<int16_t>(a.chars);
            a.runAt[a.runs] = static_cast<int16_t>(at);
            ++a.runs;
            a.chars += run;
            at += run;
        }
        a.groups = a.chars / 4;
        if (!byLines) {
            a.valid =
                a.groups > 0 && DecodeGroupRun(GroupAlphabet::BINHEX, chars, a.groups, a.bytes);
            return;
        }
        bool sound =
            a.groups == 0 || DecodeGroupRun(GroupAlphabet::BINHEX, chars, a.groups, a.bytes);
        for (int k = 4 * a.groups; sound && k < a.chars; ++k) {
            sound = codec::BINHEX_DECODE[chars[k]] >= 0;
        }
        if (sound) {
            a.valid = a.groups > 0;
            return;
        }
        byLines = false;
    }
}

// Finds the group that starts behind the read position, which the layers
// may have moved to by whole groups; false when the position is not behind
// a group decoded ahead.
bool FindAhead(BinHexReader& r) {
    BinHexAhead& a = r.ahead;
    for (int k = 0; k < a.runs; ++k) {
        const int into = r.blockAt - a.runAt[k];
        if (into > 0 && into <= RunLength(a, k)) {
            const int consumed = a.runTaken[k] + into;
            if (consumed % 4 != 0) {
                return false;
            }
            a.next = consumed / 4;
            a.nextAt = r.blockAt;
            a.runHint = k;
            return true;
        }
    }
    return false;
}

// The block position behind the fourth character of group g.
int GroupEnd(BinHexAhead& a, int g) {
    const int last = 4 * g + 3;
    int k = a.runHint;
    while (k > 0 && a.runTaken[k] > last) {
        --k;
    }
    while (k + 1 < a.runs && a.runTaken[k + 1] <= last) {
        ++k;
    }
    a.runHint = k;
    return a.runAt[k] + (last - a.runTaken[k]) + 1;
}

// The CRC of the data fork bytes delivered at once is stepped later, over
// all the bytes delivered one behind the other into the caller's output,
// before anything else reads or steps the register and before bytes are
// delivered anywhere else.
void StepPendingCrc(BinHexReader& r) {
    if (r.crcCount > 0) {
        r.crc = codec::DirectCrc(r.crcFrom, static_cast<size_t>(r.crcCount), r.crc);
        r.crcCount = 0;
    }
}

void PendCrc(BinHexReader& r, const uint8_t* bytes, int n) {
    if (r.crcCount == 0) {
        r.crcFrom = bytes;
    }
    r.crcCount += n;
}

// Delivers up to `room` bytes into `to` through the run-length stage: first
// the repeats still due, then from the stream bytes still waiting in the
// current group and those of the groups decoded ahead. A run mark whose count
// is not at hand is left to the layers. The last group taken may be used in
// part, its other bytes left waiting in the group, as the layers leave them.
// Steps the CRC, the last byte, the repeats, forkCount and bytesRead as the
// layers would, and consumes the characters up to the last group's fourth.
// Answers the bytes delivered; 0 leaves everything to the layers. When
// `whole`, the room is filled or nothing is delivered.
int DeliverAtOnce(BinHexReader& r, DecodeContext& context, uint8_t* to, int room, bool whole) {
    const int repeats = std::min(r.repeat, room);
    // The stream bytes at hand: those waiting in the group, then the groups
    // decoded ahead (whose bytes follow the waiting ones when the group is
    // the one before them).
    BinHexAhead& a = r.ahead;
    const int waiting = r.groupCount - r.groupIndex;
    if (repeats < room &&
        (!a.valid || (r.blockAt != a.nextAt && !FindAhead(r)) || a.next == a.groups)) {
        DecodeAhead(r);
    }
    const bool ahead = repeats < room && a.valid;  // the groups ahead start at the read position
    // Behind a group of the bytes decoded ahead, the waiting bytes are its
    // last ones; otherwise (the bytes that end the stream's header, say) they
    // are put before the bytes ahead.
    uint8_t joined[2 * BINHEX_CHUNK_MAX + 4];
    const uint8_t* stream = joined;
    int length = 0;
    if (ahead && (waiting == 0 || a.next > 0)) {
        stream = a.bytes + 3 * a.next - waiting;
        length = waiting + 3 * (a.groups - a.next);
    } else {
        std::memcpy(joined, r.group + r.groupIndex, static_cast<size_t>(waiting));
        length = waiting;
        if (ahead) {
            const int more =
                std::min(3 * (a.groups - a.next), static_cast<int>(sizeof joined) - length);
            std::memcpy(joined + length, a.bytes + 3 * a.next, static_cast<size_t>(more));
            length += more;
        }
    }
    // Every stream byte gives a byte at least, and so does a run mark with
    // its count: with twice the room and one more at hand, the room is
    // filled.
    if (whole && repeats < room && length < 2 * (room - repeats) + 1) {
        return 0;
    }
    int out = repeats;
    if (out > 0) {
        std::memset(to, r.last, static_cast<size_t>(out));
        r.repeat -= out;
    }
    int used = 0;
    while (out < room && used < length && r.repeat == 0) {
        const uint8_t* from = stream + used;
        const int plain = std::min(room - out, length - used);
        const void* mark = std::memchr(from, RUN_MARK, static_cast<size_t>(plain));
        const int run =
            mark == nullptr ? plain : static_cast<int>(static_cast<const uint8_t*>(mark) - from);
        if (run > 0) {
            std::memcpy(to + out, from, static_cast<size_t>(run));
            out += run;
            used += run;
            r.last = to[out - 1];
            continue;
        }
        if (used + 1 >= length) {
            break;  // the count lies beyond the bytes at hand
        }
        const uint8_t n = stream[used + 1];
        used += 2;
        if (n == 0) {
            r.last = RUN_MARK;
            to[out++] = RUN_MARK;
            continue;
        }
        // The byte stands n times in all: once now, n - 2 times more (a
        // count of 1 counts as 2).
        to[out++] = r.last;
        const int more = n > 2 ? n - 2 : 0;
        const int now = std::min(more, room - out);
        std::memset(to + out, r.last, static_cast<size_t>(now));
        out += now;
        r.repeat = more - now;
    }
    if (out == 0) {
        return 0;
    }
    if (used <= waiting) {
        r.groupIndex += used;
    } else {
        const int fromGroups = used - waiting;
        const int groups = (fromGroups + 2) / 3;
        const int end = GroupEnd(a, a.next + groups - 1);
        context.bytesRead += end - r.blockAt;
        r.blockAt = end;
        // The last group's bytes that are not used wait in the group.
        std::memcpy(r.group, a.bytes + 3 * (a.next + groups - 1), 3);
        r.groupCount = 3;
        r.groupIndex = fromGroups - 3 * (groups - 1);
        a.next += groups;
        a.nextAt = end;
    }
    r.forkCount += out;
    return out;
}

void ResetGroupAndRuns(BinHexReader& r) {
    r.groupIndex = r.groupCount = 0;
    r.groupEnd = 0;
    r.ended = 0;
    r.last = 0;
    r.repeat = 0;
}

}  // namespace

BinHexReader& TheBinHexReader() {
    return theReader;
}

void StartBinHexStream(BinHexReader& reader, int16_t input) {
    reader.input = input;
    reader.blockAt = reader.blockCount = 0;
    reader.pending = 0;
    reader.force = false;
    reader.fast = DecodeFastPathsOn();
    reader.ahead.valid = false;
    reader.crcCount = 0;
    ResetGroupAndRuns(reader);
}

void EndBinHexStream(BinHexReader& reader) {
    if (reader.input < 0) {
        return;
    }
    const int unread = reader.blockCount - reader.blockAt;
    if (unread > 0) {
        KVSEEK64(reader.input, -unread, FILE_CURRENT);
    }
    reader.blockAt = reader.blockCount = 0;
    reader.ahead.valid = false;
    reader.input = -1;
}

int NextSixBits(BinHexReader& reader, DecodeContext& context) {
    for (;;) {
        const int c = NextCharacter(reader, context);
        if (c < 0) {
            if (c == -2) {
                context.errorText[0] = '\0';
                return BINHEX_ERROR;
            }
            return BINHEX_END;
        }
        switch (c) {
            case ' ':
            case '\t':
            case '\r':
            case '\n':
                continue;
            case ':':
                return BINHEX_COLON;
            default:
                break;
        }
        const int value = codec::BINHEX_DECODE[static_cast<size_t>(c)];
        if (value >= 0) {
            return value;
        }
        if (!reader.force) {
            SetErrorText(context, "Invalid encoded data byte (0x%x).", static_cast<unsigned>(c));
            return BINHEX_ERROR;
        }
        return value == codec::DECODE_DELETE ? BINHEX_END : BINHEX_ERROR;
    }
}

int NextStreamByte(BinHexReader& reader, DecodeContext& context) {
    if (reader.groupIndex < reader.groupCount) {
        return reader.group[reader.groupIndex++];
    }
    if (reader.ended != 0) {
        return reader.ended;
    }
    if (reader.groupEnd != 0) {
        reader.ended = reader.groupEnd;
        reader.groupEnd = 0;
        return reader.ended;
    }
    int v[4] = {0, 0, 0, 0};
    int held = 4;
    for (int i = 0; i < 4; ++i) {
        const int value = NextSixBits(reader, context);
        if (value == BINHEX_ERROR) {
            reader.groupIndex = reader.groupCount = 0;
            return BINHEX_ERROR;
        }
        if (value < 0) {
            if (i == 0) {
                reader.ended = value;
                return value;
            }
            reader.groupEnd = value;
            held = i;
            break;
        }
        v[i] = value;
    }
    reader.group[0] = static_cast<uint8_t>((v[0] << 2) | (v[1] >> 4));
    reader.group[1] = static_cast<uint8_t>((v[1] << 4) | (v[2] >> 2));
    reader.group[2] = static_cast<uint8_t>((v[2] << 6) | v[3]);
    reader.groupCount = held == 4 ? 3 : held - 1;
    reader.groupIndex = 0;
    return NextStreamByte(reader, context);
}

int NextRleByte(BinHexReader& reader, DecodeContext& context) {
    if (reader.repeat > 0) {
        --reader.repeat;
        reader.crc = codec::DirectCrcStep(reader.last, reader.crc);
        return reader.last;
    }
    const int b = NextStreamByte(reader, context);
    if (b < 0) {
        return b;
    }
    uint8_t answer = static_cast<uint8_t>(b);
    if (b == RUN_MARK) {
        const int n = NextStreamByte(reader, context);
        if (n < 0) {
            return n;
        }
        if (n == 0) {
            reader.last = RUN_MARK;
            answer = RUN_MARK;
        } else {
            // The byte stands n times in all; a count of 1 counts as 2.
            reader.repeat = n > 2 ? n - 2 : 0;
            answer = reader.last;
        }
    } else {
        reader.last = answer;
    }
    reader.crc = codec::DirectCrcStep(answer, reader.crc);
    return answer;
}

uint16_t Read16(BinHexReader& reader, DecodeContext& context, int& condition) {
    uint16_t value = 0;
    for (int i = 0; i < 2; ++i) {
        int b = NextRleByte(reader, context);
        if (b < 0) {
            if (condition == 0) {
                condition = b;
            }
            b = 0;
        }
        value = static_cast<uint16_t>(value << 8 | b);
    }
    return value;
}

uint32_t Read32(BinHexReader& reader, DecodeContext& context, int& condition) {
    const uint32_t high = Read16(reader, context, condition);
    return high << 16 | Read16(reader, context, condition);
}

namespace {

// Stores n bytes (a NUL behind them, cut to `size` - 1) and stops at the
// first condition.
void ReadBytes(BinHexReader& reader, DecodeContext& context, int n, char* text, int size,
               int& condition) {
    int stored = 0;
    for (int i = 0; i < n && condition == 0; ++i) {
        const int b = NextRleByte(reader, context);
        if (b < 0) {
            condition = b;
            break;
        }
        if (stored < size - 1) {
            text[stored++] = static_cast<char>(b);
        }
    }
    text[stored] = '\0';
}

}  // namespace

BinHexStart ReadBinHexHeader(BinHexReader& reader, DecodeContext& context, HWND owner,
                             bool interactive, PartRecord& record, int& condition) {
    condition = 0;
    if (NextSixBits(reader, context) != BINHEX_COLON) {
        return BinHexStart::NO_COLON;
    }
    ResetGroupAndRuns(reader);
    reader.crc = 0;
    BinHexHeader& h = reader.header;
    h = BinHexHeader{};

    const int nameLength = NextRleByte(reader, context);
    if (nameLength < 0) {
        condition = nameLength;
    } else {
        // The name and the version byte (0) behind it.
        ReadBytes(reader, context, nameLength + 1, h.name, NAME_BUFFER_SIZE, condition);
    }
    ReadBytes(reader, context, 4, h.type, sizeof h.type, condition);
    ReadBytes(reader, context, 4, h.creator, sizeof h.creator, condition);
    h.flags = Read16(reader, context, condition);
    h.dataLength = Read32(reader, context, condition);
    h.resourceLength = Read32(reader, context, condition);
    const uint16_t computed = reader.crc;
    const uint16_t stored = Read16(reader, context, condition);
    if (condition == BINHEX_ERROR) {
        return BinHexStart::INVALID;
    }
    if (condition != 0) {
        return BinHexStart::CUT_SHORT;
    }
    record.actualSum = computed;
    record.expectedSum = stored;
    context.fileSizeExpected = h.dataLength;
    context.fileSumExpected = 0;
    reader.crc = 0;
    reader.forkIndex = 0;
    reader.forkLength = h.dataLength;
    reader.forkCount = 0;

    if (interactive) {
        ShowMessage(owner, MB_OK,
                    "BinHex Header Information:\r\n\r\nFile Name:\t%s\r\nFile Type: \t%s\r\nFile "
                    "Creator:\t%s\r\nFile Flags: \t%X\r\nData size: \t%ld\r\nResource size:\t%ld",
                    h.name, h.type, h.creator, static_cast<unsigned>(h.flags),
                    static_cast<long>(h.dataLength), static_cast<long>(h.resourceLength));
        if (computed != stored) {
            ShowMessage(owner, MB_ICONEXCLAMATION,
                        "Warning! Calculated header CRC of %x does not match the file header CRC "
                        "of %x!\t\t Possible corrupt input file.",
                        static_cast<unsigned>(computed), static_cast<unsigned>(stored));
        }
    }
    return BinHexStart::READ;
}

void SetPrematureEndText(DecodeContext& context, bool dataFork, int condition, int64_t length,
                         int64_t count) {
    const char* fork = dataFork ? "Data" : "Resource";
    const char* found = condition == BINHEX_COLON ? "Delimiter ':'" : "EOF";
    SetErrorText(context,
                 "BinHex: Premature End of File in %s.\r\n%s Length Specified was %ld "
                 "Bytes;\r\n%s Found After %ld Bytes.",
                 BaseName(InputName()), fork, static_cast<long>(length), found,
                 static_cast<long>(count));
}

int DecodeBinHexChunk(BinHexReader& reader, DecodeContext& context, uint8_t* out, bool force,
                      DecodeState& next) {
    reader.force = force;
    next = DECODELINES;
    int i = reader.pending;
    reader.pending = 0;
    while (i < BINHEX_CHUNK_MAX) {
        if (reader.forkCount < reader.forkLength) {
            // No end is waiting in the group: bytes may be delivered at once.
            if (reader.fast && reader.groupEnd == 0 && reader.ended == 0) {
                const int room = static_cast<int>(
                    std::min<int64_t>(BINHEX_CHUNK_MAX - i, reader.forkLength - reader.forkCount));
                // The resource fork's bytes are dropped (their CRC is stepped
                // at once: the buffer is gone on return).
                uint8_t dropped[BINHEX_CHUNK_MAX];
                uint8_t* const to = reader.forkIndex == 0 ? out + i : dropped;
                if (to != reader.crcFrom + reader.crcCount) {
                    StepPendingCrc(reader);
                }
                const int got = DeliverAtOnce(reader, context, to, room, false);
                if (got > 0) {
                    PendCrc(reader, to, got);
                    if (reader.forkIndex != 0) {
                        StepPendingCrc(reader);
                    }
                    i += got;
                    continue;
                }
            }
            StepPendingCrc(reader);
            const int b = NextRleByte(reader, context);
            if (b == BINHEX_ERROR) {
                next = BADFINISH;
                if (reader.forkIndex == 0) {
                    reader.pending = i;
                }
                return -1;
            }
            if (b < 0) {
                SetPrematureEndText(context, reader.forkIndex == 0, b, reader.forkLength,
                                    reader.forkCount);
                next = BADFINISH;
                return 0;
            }
            ++reader.forkCount;
            if (reader.forkIndex == 0) {
                out[i] = static_cast<uint8_t>(b);
            }
        } else {
            StepPendingCrc(reader);
            ++reader.forkIndex;
            int condition = 0;
            if (reader.forkIndex == 1) {
                char status[STATUS_TEXT_LIMIT + 1];
                std::snprintf(status, sizeof status, "Ignoring Resource Fork in %s ...",
                              BaseName(InputName()));
                SetStatusText(codec::Operation::Decode, codec::CodeMethod::BinHex, status, nullptr,
                              0, 0);
                reader.dataForkCrc = reader.crc;
                context.fileSumExpected = Read16(reader, context, condition);
                reader.forkLength = reader.header.resourceLength;
                reader.forkCount = 0;
                reader.crc = 0;
                return i;
            }
            // The resource fork's CRC is read and not checked; then the rest
            // of the stream up to and including its closing ":".
            Read16(reader, context, condition);
            reader.groupIndex = reader.groupCount;
            while (NextStreamByte(reader, context) >= 0) {
            }
            reader.forkIndex = 2;
            context.fileSumActual = reader.dataForkCrc;
            next = PREPARETRAILER;
            return 0;
        }
        ++i;
    }
    return reader.forkIndex == 0 ? i : 0;
}

int DecodeBinHexChunkRun(BinHexReader& reader, DecodeContext& context, uint8_t* out, bool force,
                         int most, int64_t readTo, bool& stayed) {
    stayed = false;
    if (!reader.fast || reader.forkIndex != 0 || reader.pending != 0) {
        return 0;
    }
    reader.force = force;
    int chunks = 0;
    while (chunks < most && reader.groupEnd == 0 && reader.ended == 0 &&
           reader.forkLength - reader.forkCount >= BINHEX_CHUNK_MAX) {
        uint8_t* const to = out + BINHEX_CHUNK_MAX * chunks;
        if (to != reader.crcFrom + reader.crcCount) {
            StepPendingCrc(reader);
        }
        const int64_t before = context.bytesRead;
        if (DeliverAtOnce(reader, context, to, BINHEX_CHUNK_MAX, true) == 0) {
            break;
        }
        PendCrc(reader, to, BINHEX_CHUNK_MAX);
        ++chunks;
        if (context.bytesRead == before) {
            stayed = true;
            break;
        }
        if (context.bytesRead >= readTo) {
            break;
        }
    }
    return chunks;
}

}  // namespace decoder
