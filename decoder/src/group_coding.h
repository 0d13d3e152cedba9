// Whole groups of four six-bit characters decoded many at a time, for the
// decode job's fast paths over UU, XX and MIME base64 data lines and over the
// BinHex stream.
//
// A run of groups is decoded or refused as a whole: a caller that is refused
// hands the run to the character rules, which decide what every character
// means. The alphabets here hold only characters that need no rule of their
// own, so the MIME pad "=" is refused wherever it stands.
#pragma once

#include <cstdint>

namespace decoder {

enum class GroupAlphabet : uint8_t { UU, XX, MIME, BINHEX };

// How groups are decoded: four table lookups for each group, or sixteen
// characters at a time with the byte shuffles of SSSE3, or thirty-two with
// those of AVX2.
enum class GroupCoder : uint8_t { TABLES, SSSE3, AVX2 };

// The fastest coder this processor runs, and whether it runs a coder.
GroupCoder BestGroupCoder();
bool GroupCoderRuns(GroupCoder coder);
// The coder in force: the fastest, unless UseGroupCoder chose another (the
// tests compare them). A coder the processor cannot run is never used.
GroupCoder ActiveGroupCoder();
void UseGroupCoder(GroupCoder coder);

// Bytes that a decoder may write behind the three bytes of the last group.
inline constexpr int GROUP_SPARE = 16;
// Characters that AlphabetRunLength may read behind the `limit` it is given.
inline constexpr int RUN_READ_SPARE = 32;

// Decodes the `groups` groups of four characters at `text` into three bytes
// each at `out`, which has room for 3 × groups + GROUP_SPARE bytes. False
// when a character of the run lies outside the alphabet; `out` then holds
// nothing of use.
bool DecodeGroupRun(GroupAlphabet alphabet, const unsigned char* text, int groups, uint8_t* out);

// DecodeGroupRun for one alphabet under the coder in force when it is asked,
// for a caller that decodes many runs and need not choose the coder for each.
using GroupRunDecoder = bool (*)(const unsigned char* text, int groups, uint8_t* out);
GroupRunDecoder GroupRunDecoderFor(GroupAlphabet alphabet);

// The number of characters from `text` on, at most `limit`, that belong to
// the alphabet. Reads up to RUN_READ_SPARE characters behind the limit.
int AlphabetRunLength(GroupAlphabet alphabet, const unsigned char* text, int limit);

}  // namespace decoder
