// Fixed-size text fields of the shared records: copies that never overflow.
#pragma once

#include <cstddef>
#include <cstring>

// Every file name field holds a path as long as the platform allows and a
// NUL: names taken from the input are kept whole (up to 255 bytes) in it.
constexpr int PATH_TEXT_SIZE = 4097;
// A name the person gives (on the command line, in a drop, with -O) and the
// program's own paths hold at most 128 characters; longer ones are refused.
constexpr int GIVEN_NAME_SIZE = 129;

// Copies `text` (nullptr counts as "") into `field`, cut to N - 1 characters.
template <std::size_t N>
void SetText(char (&field)[N], const char* text) {
    static_assert(N > 0);
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > N - 1) {
        length = N - 1;
    }
    // memmove: `text` may point into `field` itself.
    std::memmove(field, text ? text : "", length);
    field[length] = '\0';
}

// Appends `text` to `field`, cutting what does not fit.
template <std::size_t N>
void AppendText(char (&field)[N], const char* text) {
    static_assert(N > 0);
    std::size_t used = std::strlen(field);
    std::size_t length = text ? std::strlen(text) : 0;
    if (length > N - 1 - used) {
        length = N - 1 - used;
    }
    std::memmove(field + used, text ? text : "", length);
    field[used + length] = '\0';
}
