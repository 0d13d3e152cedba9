/*
 * Translates between coding methods and file extensions by searching one shared table, EXTENSIONS,
 * from the front, so the first matching entry wins in either direction.
 */
#include "codec/methods.h"

namespace codec {
namespace {

// Changes only A to Z, whatever the locale; bytes from 0x80 up must match exactly.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* MethodExtension(CodeMethod method) {
    for (int i = 0; i < EXTENSION_COUNT; ++i) {
        if (EXTENSIONS[i].method == method) {
            return EXTENSIONS[i].extension;
        }
    }
    // The table must hold one entry beyond EXTENSION_COUNT: it answers for methods the search
    // doesn't find.
    return EXTENSIONS[EXTENSION_COUNT].extension;
}

CodeMethod MethodForExtension(std::string_view extension) {
    for (int i = 0; i < EXTENSION_COUNT; ++i) {
        if (EqualIgnoringCase(EXTENSIONS[i].extension, extension)) {
            return EXTENSIONS[i].method;
        }
    }
    // Auto tells the caller that no entry matched.
    return CodeMethod::Auto;
}

}  // namespace codec
