// Part numbers in headers and trailers: "(2/5)", "[part 2/5]", "part 2 of 5".
#pragma once

#include <cstdint>

namespace decoder {

// The kinds of part text that ParsePartOf tells apart.
inline constexpr int PART_TEXT_NONE = 0;          // no part numbers
inline constexpr int PART_TEXT_PLAIN = 3;         // "2/5", "part 2 of 5"
inline constexpr int PART_TEXT_PARENS = 6;        // "(2/5)"
inline constexpr int PART_TEXT_BRACKET_PART = 7;  // "[part 2/5]"
inline constexpr int PART_TEXT_BRACKETS = 8;      // "[2/5]"

// True for 1 to 99. For any other value it shows "Part %d Must be Between 1
// and %d." (the number and 99, error icon, owned by the main window), even
// when the job asks no questions, and answers false.
bool PartInRange(int32_t n);

// Reads "part of total" at the start of `text`: an optional "(" or "[", an
// optional "part", the part number, "/" or "of", the total and the closing
// bracket. Answers the kind (PART_TEXT_NONE when the text holds no part
// numbers). A part number 0 is no part text (no message); any other part or
// total outside 1 to 99 is none either, after PartInRange's message. `part`
// and `total` keep the numbers read even when a later step fails (a missing
// closing bracket).
int ParsePartOf(const char* text, int16_t& part, int16_t& total);

}  // namespace decoder
