// Small scanners over the text of one line: character classes, keyword
// matches, blanks, words and numbers.
//
// Every scanner stops at the first NUL, so it never leaves the line it is
// given; bytes from 0x80 to 0xFF belong to no class and are never letters.
#pragma once

#include <cstdint>
#include <string_view>

namespace decoder {

// Space or tab.
constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Space, tab, LF, vertical tab, form feed or CR.
constexpr bool IsWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// NUL, CR or LF: where the text of a line ends.
constexpr bool IsLineEnd(char c) {
    return c == '\0' || c == '\r' || c == '\n';
}

// The number of characters before the first NUL, CR or LF.
int LineTextLength(const char* line);

// True if every character before the first NUL, CR or LF is a space or a
// tab (an empty line is blank).
bool IsBlankLine(const char* line);

// True if the line holds a byte from 0x80 to 0xFF before its NUL.
bool HoldsHighByte(const char* line);

// The text begins with `keyword`, letter case counting. Inline, since the
// data end rules ask it many times of every line that may end the data, and
// most lines differ at the first character. A keyword holds no NUL, so the
// comparison fails at the text's end before it could read past it.
inline bool StartsWith(const char* text, std::string_view keyword) {
    for (const char k : keyword) {
        if (*text++ != k) {
            return false;
        }
    }
    return true;
}
// The text begins with `keyword`, ASCII letters compared without case.
bool StartsWithNoCase(const char* text, std::string_view keyword);
// The first place where `keyword` stands in the text, or nullptr.
const char* FindText(const char* text, std::string_view keyword);
const char* FindTextNoCase(const char* text, std::string_view keyword);

// Passes spaces and tabs.
const char* SkipBlanks(const char* text);
// Passes characters up to a space, tab, comma or the end; CR and LF are part
// of a word.
const char* SkipWord(const char* text);

// "cut here", and "part", anywhere in the text, in any case.
bool ContainsCutHere(const char* text);
bool ContainsPart(const char* text);

// The longest run of digits that ReadNumber takes.
inline constexpr int NUMBER_DIGITS_MAX = 63;

// Skips spaces and tabs, takes the following run of decimal digits (at most
// its first 63) and converts it, keeping the low 32 bits (no digits: 0).
// `found` tells whether a digit was taken. Returns the position after the
// digits taken. A 16-bit destination keeps the low 16 bits, a 64-bit one
// (the sizes of checksum lines) the low 64 bits.
const char* ReadNumber(const char* text, int64_t& value, bool& found);
const char* ReadNumber(const char* text, int32_t& value, bool& found);
const char* ReadNumber(const char* text, int16_t& value, bool& found);
const char* ReadNumber(const char* text, uint16_t& value, bool& found);

}  // namespace decoder
