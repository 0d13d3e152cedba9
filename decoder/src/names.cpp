// File names taken from the input.
#include "names.h"

#include <cstring>

#include "text_scan.h"

namespace decoder {
namespace {

// The longest base name and extension of a short file name.
constexpr int BASE_NAME_MAX = 8;
constexpr int EXTENSION_MAX = 3;

// Drops every path and turns every character that a name may not hold into
// "_"; what is left is made of class 1 characters only.
void KeepNameCharacters(char* name) {
    int start = 0;
    for (int i = 0; name[i] != '\0'; ++i) {
        const int kind = FileNameCharClass(name[i]);
        if (kind == NAME_CHAR_OTHER) {
            name[i] = '_';
        } else if (kind == NAME_CHAR_PATH) {
            start = i + 1;
        }
    }
    if (start > 0) {
        std::memmove(name, name + start, std::strlen(name + start) + 1);
    }
}

// Cuts the base name to 8 characters and the extension to 3. A base name
// that runs on without a "." gets one in place of its ninth character; a run
// of dots inside the extension is passed over without being counted.
void ShortenToEightThree(char* name) {
    int position = 0;
    int extension = 0;
    bool dotPassed = false;
    int i = 0;
    while (name[i] != '\0') {
        if (position >= BASE_NAME_MAX && !dotPassed && name[i] != '.') {
            char* dot = std::strchr(name + i, '.');
            if (dot != nullptr) {
                std::memmove(name + i, dot, std::strlen(dot) + 1);
            } else {
                name[i] = '.';
            }
        }
        if (dotPassed) {
            while (name[i] == '.') {
                ++i;
            }
            if (name[i] == '\0') {
                break;
            }
            if (++extension > EXTENSION_MAX) {
                name[i] = '\0';
                break;
            }
        }
        if (name[i] == '.') {
            dotPassed = true;
        }
        ++position;
        ++i;
    }
}

// "", ".", ".." and every other name made only of dots name no file of ours.
bool NamesAFile(const char* name) {
    for (; *name != '\0'; ++name) {
        if (*name != '.') {
            return true;
        }
    }
    return false;
}

}  // namespace

int FileNameCharClass(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c)) {
        return NAME_CHAR_NAME;
    }
    switch (c) {
        case '!':
        case '#':
        case '$':
        case '%':
        case '&':
        case '(':
        case ')':
        case '*':
        case '-':
        case '.':
        case '^':
        case '_':
        case '`':
        case '{':
        case '}':
        case '~':
        case '@':
            return NAME_CHAR_NAME;
        case '/':
        case ':':
        case '\\':
            return NAME_CHAR_PATH;
        default:
            return NAME_CHAR_OTHER;
    }
}

const char* CopyName(const char* text, NameBuffer& name, int mode) {
    int n = 0;
    while (n < NAME_LENGTH_MAX && text[n] != '\0') {
        const bool ends = mode == COPY_NAME_CHARS ? FileNameCharClass(text[n]) == NAME_CHAR_OTHER
                                                  : IsWhiteSpace(text[n]);
        if (ends) {
            break;
        }
        name[n] = text[n];
        ++n;
    }
    name[n] = '\0';
    return text + n;
}

int CopyRestOfLine(const char* text, NameBuffer& name) {
    int n = 0;
    while (n < NAME_LENGTH_MAX && !IsLineEnd(text[n])) {
        name[n] = text[n];
        ++n;
    }
    while (n > 0 && IsBlank(name[n - 1])) {
        --n;
    }
    name[n] = '\0';
    return n;
}

bool ReadNameParameter(const char* text, NameBuffer& name) {
    const char* at = FindText(text, "name=");
    if (at == nullptr) {
        return false;
    }
    const char* p = at + 5;
    while (IsBlank(*p) || *p == '"') {
        ++p;
    }
    CopyName(p, name, COPY_NAME_CHARS);
    return true;
}

bool SanitizeFileName(NameBuffer& name) {
    name[NAME_LENGTH_MAX] = '\0';
    KeepNameCharacters(name);
    ShortenToEightThree(name);
    if (!NamesAFile(name)) {
        SetName(name, UNKNOWN_NAME);
        return false;
    }
    return true;
}

void SetName(NameBuffer& name, const char* text) {
    const size_t length = strnlen(text, NAME_LENGTH_MAX);
    std::memmove(name, text, length);
    name[length] = '\0';
}

}  // namespace decoder
