// Code methods, operations and the file extensions that stand for a method.
//
// A CodeMethod is stored as a 16-bit number in settings, job state and
// messages; every function here accepts any such number and answers with an
// empty text (or Auto) for a value that names no method.
#pragma once

#include <cstdint>
#include <string_view>

namespace codec {

enum class CodeMethod : int16_t {
    Auto = 0,  // determine from the data (decoding only)
    UU = 1,
    XX = 2,
    MIME = 3,  // MIME base64
    BinHex = 4,
    YEnc = 5,
};

inline constexpr int METHOD_COUNT = 6;

// Display names, indexed by the method's value.
inline constexpr const char* METHOD_NAMES[METHOD_COUNT] = {"Auto", "UU",     "XX",
                                                           "MIME", "BinHex", "yEnc"};

// The display name of `method`, or "" for a value outside 0 to 5.
constexpr const char* MethodName(CodeMethod method) {
    const int value = static_cast<int>(method);
    return value >= 0 && value < METHOD_COUNT ? METHOD_NAMES[value] : "";
}

enum class Operation : int16_t {
    None = 0,
    Encode = 1,
    Decode = 2,
};

inline constexpr int OPERATION_COUNT = 3;

// Operation names for titles, status lines and reports, indexed by operation.
inline constexpr const char* OPERATION_NAMES[OPERATION_COUNT] = {"", "Encode", "Decode"};

// The name of `operation`, or "" for a value outside 0 to 2.
constexpr const char* OperationName(Operation operation) {
    const int value = static_cast<int>(operation);
    return value >= 0 && value < OPERATION_COUNT ? OPERATION_NAMES[value] : "";
}

struct ExtensionPair {
    const char* extension;  // with its leading dot, lower case
    CodeMethod method;
};

inline constexpr int EXTENSION_COUNT = 11;

// File extensions and their methods, in lookup order; the first pair of a
// method is the extension that the encoder gives its output. The last pair
// (empty extension, Auto) ends the table.
inline constexpr ExtensionPair EXTENSIONS[EXTENSION_COUNT + 1] = {
    {".uue", CodeMethod::UU},    {".uu", CodeMethod::UU},      {".xxe", CodeMethod::XX},
    {".xx", CodeMethod::XX},     {".mme", CodeMethod::MIME},   {".mm", CodeMethod::MIME},
    {".b64", CodeMethod::MIME},  {".hqx", CodeMethod::BinHex}, {".hex", CodeMethod::BinHex},
    {".yenc", CodeMethod::YEnc}, {".ync", CodeMethod::YEnc},   {"", CodeMethod::Auto},
};

// The extension of the first pair of `method` (".uue" for UU, ".hqx" for
// BinHex); "" for a method without a pair.
const char* MethodExtension(CodeMethod method);

// The method of the first pair whose extension equals `extension` (dot
// included) without regard to letter case; Auto when none does.
CodeMethod MethodForExtension(std::string_view extension);

}  // namespace codec
