// Part numbers in headers and trailers.
#include "part_numbers.h"

#include <string_view>

#include "decode_context.h"
#include "jobcore/jobstate.h"
#include "jobcore/services.h"
#include "text_scan.h"

namespace decoder {
namespace {

// The longest word that is compared with "/" and "of".
constexpr int WORD_MAX = 63;

// The length has to match as well as the text, so a word that only begins with "of", such as
// "often", does not count.
bool IsOfWord(const char* word, int length) {
    if (length == 1 && word[0] == '/') {
        return true;
    }
    return length == 2 && StartsWithNoCase(word, "of");
}

}  // namespace

bool PartInRange(int32_t n) {
    if (n >= 1 && n <= MAX_PARTS) {
        return true;
    }
    ShowMessage(TheDecodeContext().owner, MB_ICONHAND, "Part %d Must be Between 1 and %d.",
                static_cast<int>(n), MAX_PARTS);
    return false;
}

int ParsePartOf(const char* text, int16_t& part, int16_t& total) {
    char bracket = '\0';
    if (*text == '(' || *text == '[') {
        bracket = *text++;
    }
    text = SkipBlanks(text);
    bool partWord = false;
    if (StartsWithNoCase(text, "part")) {
        partWord = true;
        text = SkipBlanks(text + 4);
    }
    int kind = PART_TEXT_NONE;
    // Only square brackets tell "part" apart: "(part 2/5)" and "(2/5)" are both PART_TEXT_PARENS.
    // A bare "2/5" stays PART_TEXT_NONE until its numbers have been accepted.
    if (bracket == '[') {
        kind = partWord ? PART_TEXT_BRACKET_PART : PART_TEXT_BRACKETS;
    } else if (bracket == '(') {
        kind = PART_TEXT_PARENS;
    } else if (partWord) {
        kind = PART_TEXT_PLAIN;
    }

    // Part numbers are checked as read, before they are kept in 16 bits, so
    // that 65537 is refused rather than taken for part 1.
    int32_t number = 0;
    bool found = false;
    text = ReadNumber(text, number, found);
    // Zero is tested ahead of PartInRange, which would otherwise show its message for it.
    if (!found || number == 0 || !PartInRange(number)) {
        return PART_TEXT_NONE;
    }
    part = static_cast<int16_t>(number);

    text = SkipBlanks(text);
    int length = 0;
    // Stopping at a digit as well as at white space lets "2/5" and "2of5" parse without blanks:
    // the word is "/" or "of", and the total starts right behind it.
    while (length < WORD_MAX && text[length] != '\0' && !IsDigit(text[length]) &&
           !IsWhiteSpace(text[length])) {
        ++length;
    }
    if (!IsOfWord(text, length)) {
        return PART_TEXT_NONE;
    }
    text = SkipBlanks(text + length);

    text = ReadNumber(text, number, found);
    // Unlike a part number of 0, a total of 0 reaches PartInRange and brings up the message.
    if (!found || !PartInRange(number)) {
        return PART_TEXT_NONE;
    }
    total = static_cast<int16_t>(number);
    if (kind == PART_TEXT_NONE) {
        kind = PART_TEXT_PLAIN;
    }
    // The closing bracket must match the opening one and stand where ReadNumber stopped, so
    // "(2/5]" is refused.
    if ((bracket == '(' && *text != ')') || (bracket == '[' && *text != ']')) {
        return PART_TEXT_NONE;
    }
    return kind;
}

}  // namespace decoder
