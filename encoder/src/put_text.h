// Formatted writes of the header and trailer templates.
#pragma once

#include <cstdint>

#include "encode_context.h"

namespace encoder {

// The longest formatted write: a template with a quoted name of 128
// characters that are all quotes (4 characters each) and room to spare.
inline constexpr int TEMPLATE_BUFFER_SIZE = 1024;

int32_t PutText(EncodeContext& ctx, const char* text);
int32_t PutFormat(EncodeContext& ctx, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace encoder
