// The work of DecodeSoundLine, inline for the callers that decode many lines
// with one method (the decode job's buffer path): sound_lines.h says what
// it does.
//
// On a line that the character rules accept, those rules step the section
// sum with every character of the line in order and one LF for its line end,
// and the file sum with every byte stored in order; so once the line is known
// to be sound, both sums are runs over the line and over the bytes.
#pragma once

#include "codec/alphabets.h"
#include "codec/checksums.h"
#include "jobcore/jobstate.h"
#include "sound_lines.h"
#include "sum_runs.h"
#include "text_scan.h"

namespace decoder {
namespace sound_lines {

using codec::CodeMethod;
using codec::DecodeTableData;

// The bytes of a group cut short after `taken` characters (2 or 3): one or
// two bytes; false when a character lies outside the table.
[[gnu::always_inline]] inline bool DecodeShortGroup(const DecodeTableData& table,
                                                    const unsigned char* s, int taken,
                                                    uint8_t* out) {
    const int v0 = table[s[0]];
    const int v1 = table[s[1]];
    const int v2 = taken == 3 ? table[s[2]] : 0;
    if (v0 < 0 || v1 < 0 || v2 < 0) {
        return false;
    }
    out[0] = static_cast<uint8_t>(v0 << 2 | v1 >> 4);
    if (taken == 3) {
        out[1] = static_cast<uint8_t>(v1 << 4 | v2 >> 2);
    }
    return true;
}

[[gnu::always_inline]] inline void Commit(DecodeContext& context, const unsigned char* s,
                                          int length, const uint8_t* out, int stored,
                                          PartRecord& record, LineSums sums) {
    if (sums.section) {
        uint16_t sum = SumRun(s, length, record.actualSum);
        if (s[length] != '\0') {
            sum = codec::SumRStep('\n', sum);
        }
        record.actualSum = sum;
    }
    record.actualSize += length + 1;
    if (sums.file) {
        context.fileSumActual = SumRun(out, stored, context.fileSumActual);
    }
}

[[gnu::always_inline]] inline int DecodeSixBitSound(DecodeContext& context, const unsigned char* s,
                                                    int length, GroupRunDecoder decodeGroups,
                                                    const DecodeTableData& table, uint8_t* out,
                                                    PartRecord& record, LineSums sums) {
    const int n = table[s[0]];
    if (n < 0 || length < 1) {
        return -1;
    }
    // The length character's bytes against the characters present; up to
    // three bytes' worth of extra characters are padding.
    const int carried = (3 * length - 3) / 4;
    if (n > carried || carried > n + 2) {
        return -1;
    }
    const int groups = n / 3;
    const int rest = n % 3;
    if (!decodeGroups(s + 1, groups, out)) {
        return -1;
    }
    const int used = 4 * groups + (rest == 0 ? 0 : rest + 1);
    if (rest != 0 && !DecodeShortGroup(table, s + 1 + 4 * groups, rest + 1, out + 3 * groups)) {
        return -1;
    }
    // The padding behind the groups only enters the section sum; the line's
    // text must not end before `length`.
    for (int i = 1 + used; i < length; ++i) {
        if (IsLineEnd(static_cast<char>(s[i]))) {
            return -1;
        }
    }
    Commit(context, s, length, out, n, record, sums);
    return n;
}

[[gnu::always_inline]] inline int DecodeMimeSound(DecodeContext& context, const unsigned char* s,
                                                  int length, GroupRunDecoder decodeGroups,
                                                  uint8_t* out, PartRecord& record, LineSums sums) {
    if (length == 0 || length % 4 != 0) {
        return -1;
    }
    const int groups = length / 4;
    const unsigned char* last = s + length - 4;
    // A line whose last two characters are no pads is decoded as whole
    // groups of the alphabet, or refused (the character rules then read a
    // pad among its first two as zero bits).
    if (last[2] != '=' && last[3] != '=') {
        if (!decodeGroups(s, groups, out)) {
            return -1;
        }
        Commit(context, s, length, out, 3 * groups, record, sums);
        return 3 * groups;
    }
    if (!decodeGroups(s, groups - 1, out)) {
        return -1;
    }
    // The last group ends the data with its pads: "=" third gives one byte,
    // "=" fourth two. The first two characters read "=" as zero bits.
    const int bytes = last[2] == '=' ? 1 : 2;
    if (!DecodeShortGroup(codec::MIME_DECODE, last, bytes + 1, out + 3 * (groups - 1))) {
        return -1;
    }
    // Characters behind a pad are not looked up, but a blank or a line end
    // among them would end the line's text.
    for (int i = bytes + 1; i < 4; ++i) {
        const char c = static_cast<char>(last[i]);
        if (IsLineEnd(c) || IsBlank(c)) {
            return -1;
        }
    }
    const int stored = 3 * (groups - 1) + bytes;
    Commit(context, s, length, out, stored, record, sums);
    return stored;
}

// DecodeSoundLine under one method, with the group decoder of its alphabet
// (GroupRunDecoderFor).
template <CodeMethod METHOD>
[[gnu::always_inline]] inline int DecodeLineOf(DecodeContext& context, const char* line, int length,
                                               uint8_t* out, PartRecord& record, LineSums sums,
                                               GroupRunDecoder decodeGroups) {
    if (length < 0 || length >= LINE_BUFFER_SIZE) {
        return -1;
    }
    const auto* s = reinterpret_cast<const unsigned char*>(line);
    if (!IsLineEnd(line[length])) {
        return -1;
    }
    if constexpr (METHOD == CodeMethod::UU) {
        return DecodeSixBitSound(context, s, length, decodeGroups, codec::UU_DECODE, out, record,
                                 sums);
    } else if constexpr (METHOD == CodeMethod::XX) {
        return DecodeSixBitSound(context, s, length, decodeGroups, codec::XX_DECODE, out, record,
                                 sums);
    } else {
        static_assert(METHOD == CodeMethod::MIME);
        return DecodeMimeSound(context, s, length, decodeGroups, out, record, sums);
    }
}

// The alphabet of a method's data lines.
template <CodeMethod METHOD>
constexpr GroupAlphabet AlphabetOf() {
    if constexpr (METHOD == CodeMethod::UU) {
        return GroupAlphabet::UU;
    } else if constexpr (METHOD == CodeMethod::XX) {
        return GroupAlphabet::XX;
    } else {
        return GroupAlphabet::MIME;
    }
}

}  // namespace sound_lines
}  // namespace decoder
