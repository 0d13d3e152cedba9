// Scanners over the text of one line.
#include "text_scan.h"

namespace decoder {
namespace {

// Only A to Z change, whatever the locale; a byte from 0x80 up, negative where char is signed,
// passes unchanged.
constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

template <bool ignoreCase>
bool MatchesAt(const char* text, std::string_view keyword) {
    // A keyword holds no NUL, so the comparison fails at the text's end
    // before it could read past it.
    for (char k : keyword) {
        const char c = *text++;
        if (ignoreCase ? LowerAscii(c) != LowerAscii(k) : c != k) {
            return false;
        }
    }
    return true;
}

template <bool ignoreCase>
const char* Find(const char* text, std::string_view keyword) {
    for (; *text != '\0'; ++text) {
        if (MatchesAt<ignoreCase>(text, keyword)) {
            return text;
        }
    }
    // Only an empty text gets here with an empty keyword, since in any other text an empty keyword
    // matches at the first character.
    return keyword.empty() ? text : nullptr;
}

// The ReadNumber overloads come here with an unsigned type, so that cutting the number to the
// destination is a plain modulo: 65537 read into 16 bits gives 1. Without a digit the value is
// still written, as 0, and the position returned lies behind the blanks.
template <typename Unsigned>
const char* ReadDigits(const char* text, Unsigned& value, bool& found) {
    text = SkipBlanks(text);
    // Modulo 2^64, of which a narrower destination keeps its low bits.
    uint64_t number = 0;
    int taken = 0;
    // Digits past the limit stay unread: of a run of 70, the returned position is at the 64th, and
    // a next read would begin there.
    while (taken < NUMBER_DIGITS_MAX && IsDigit(*text)) {
        number = number * 10u + static_cast<uint64_t>(*text - '0');
        ++text;
        ++taken;
    }
    value = static_cast<Unsigned>(number);
    found = taken > 0;
    return text;
}

}  // namespace

int LineTextLength(const char* line) {
    int length = 0;
    while (!IsLineEnd(line[length])) {
        ++length;
    }
    return length;
}

bool IsBlankLine(const char* line) {
    for (; !IsLineEnd(*line); ++line) {
        if (!IsBlank(*line)) {
            return false;
        }
    }
    return true;
}

bool HoldsHighByte(const char* line) {
    for (; *line != '\0'; ++line) {
        if (static_cast<unsigned char>(*line) >= 0x80) {
            return true;
        }
    }
    return false;
}

bool StartsWithNoCase(const char* text, std::string_view keyword) {
    return MatchesAt<true>(text, keyword);
}

const char* FindText(const char* text, std::string_view keyword) {
    return Find<false>(text, keyword);
}

const char* FindTextNoCase(const char* text, std::string_view keyword) {
    return Find<true>(text, keyword);
}

const char* SkipBlanks(const char* text) {
    while (IsBlank(*text)) {
        ++text;
    }
    return text;
}

const char* SkipWord(const char* text) {
    // The stop character is not passed: for "a,b" the result points at the comma, and a second
    // call from there would not move.
    while (*text != '\0' && !IsBlank(*text) && *text != ',') {
        ++text;
    }
    return text;
}

bool ContainsCutHere(const char* text) {
    return FindTextNoCase(text, "cut here") != nullptr;
}

bool ContainsPart(const char* text) {
    return FindTextNoCase(text, "part") != nullptr;
}

// The result is the same 32 bits read as signed, so "4294967295" gives -1; a minus sign is no
// digit and is not taken.
const char* ReadNumber(const char* text, int32_t& value, bool& found) {
    uint32_t number = 0;
    text = ReadDigits(text, number, found);
    value = static_cast<int32_t>(number);
    return text;
}

const char* ReadNumber(const char* text, int64_t& value, bool& found) {
    uint64_t number = 0;
    text = ReadDigits(text, number, found);
    value = static_cast<int64_t>(number);
    return text;
}

const char* ReadNumber(const char* text, int16_t& value, bool& found) {
    uint16_t number = 0;
    text = ReadDigits(text, number, found);
    value = static_cast<int16_t>(number);
    return text;
}

const char* ReadNumber(const char* text, uint16_t& value, bool& found) {
    return ReadDigits(text, value, found);
}

}  // namespace decoder
