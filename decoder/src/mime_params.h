// The values of MIME header parameters, as RFC 2045 and RFC 2231 write
// them: names in any case, quoted strings with escapes, "name*" with a
// charset and percent codes, continuations "name*0", "name*1", ..., and
// RFC 2047 encoded words, all read by GMime; values come back in UTF-8.
#pragma once

#include <string>

namespace decoder {

// The value of parameter `key` in `parameters` (the text of a header field
// behind its value's first ";"), or false when it has none.
bool MimeParameter(const char* parameters, const char* key, std::string& value);

}  // namespace decoder
