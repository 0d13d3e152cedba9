// The shuffle coder of full data lines (line_vectors.cpp), for
// EncodeFullLines when no sums are stepped.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define TRESSIL_HAVE_LINE_VECTORS 1
#endif

namespace codec::detail {

// How the shuffle coder turns six-bit values into characters: four 16-entry
// lookups for any alphabet; for UU, the value plus 32 (0 as backquote); for
// MIME base64, the value plus the offset of its run of the alphabet.
enum class CharacterRule : uint8_t { QUARTERS, SPACE_PLUS, BASE64_RUNS };

// A line's coding for the shuffle coder: its 64 characters, the length
// character that leads each full line (UU and XX) or none (MIME), and the
// rule that gives its characters.
struct LineAlphabet {
    const char* characters;
    bool lengthCharacter;
    CharacterRule rule;
};

#if defined(TRESSIL_HAVE_LINE_VECTORS)
// Codes `lines` blocks of 45 bytes at `in` into full lines at `out`, each
// followed by the `eolLength` characters of `eol`; reads nothing beyond the
// last block and writes nothing beyond the last line end. Returns the
// characters stored. Only for a processor that runs AVX2.
int32_t EncodeLinesByAvx2(const LineAlphabet& alphabet, const uint8_t* in, int lines,
                          const char* eol, int eolLength, char* out);

// Codes `groups` groups of three bytes at `in` into four of the 64
// `characters` each at `out`, with nothing between them; reads nothing
// beyond the last group and writes nothing beyond its characters. Only for a
// processor that runs AVX2.
void EncodeGroupsByAvx2(const char* characters, const uint8_t* in, int32_t groups, char* out);
#endif

}  // namespace codec::detail
