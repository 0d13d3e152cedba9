/*
 * Sends plain strings and printf-style text to the context's output writer. Both functions return
 * the count that Put reports, so callers can add up a text's length even when the writer only
 * counts.
 */
#include "put_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace encoder {

int32_t PutText(EncodeContext& ctx, const char* text) {
    return Put(*ctx.out, text, static_cast<int32_t>(std::strlen(text)));
}

int32_t PutFormat(EncodeContext& ctx, const char* format, ...) {
    char line[TEMPLATE_BUFFER_SIZE];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return 0;
    }
    if (length >= static_cast<int>(sizeof line)) {
        length = static_cast<int>(sizeof line) - 1;  // cannot happen with names of 128
    }
    return Put(*ctx.out, line, length);
}

}  // namespace encoder
