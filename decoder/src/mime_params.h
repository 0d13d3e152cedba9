// The values of MIME header parameters, as RFC 2045 and RFC 2231 write
// them: names in any case, quoted strings with escapes, "name*" with a
// charset and percent codes, continuations "name*0", "name*1", ..., and
// RFC 2047 encoded words, read by GMime (a plain list by the plain reading
// below, which answers as GMime does); values come back in UTF-8.
#pragma once

#include <string>

namespace decoder {

// The value of parameter `key` in `parameters` (the text of a header field
// behind its value's first ";"), or false when it has none.
bool MimeParameter(const char* parameters, const char* key, std::string& value);

// What a plain reading makes of a parameter list, without GMime.
enum class PlainReading { Found, Absent, NotPlain };

// A list that is plain (printable ASCII; each parameter a token name, "=",
// and a token or a quoted string without escapes; no "*" continuation or
// charset, no encoded word, no comment, `key` at most once) is read here,
// since opening GMime and the libraries under it takes longer than a small
// decode in all; any other list is NotPlain and left to GMime. For a plain
// list the answer is GMime's.
PlainReading ReadPlainParameter(const char* parameters, const char* key, std::string& value);

// The value as GMime reads it: the reference for the plain reading, and the
// reading of every other list.
bool MimeParameterByGMime(const char* parameters, const char* key, std::string& value);

}  // namespace decoder
