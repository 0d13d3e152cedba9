// File names taken from the input.
#include "names.h"

#include <algorithm>
#include <cstring>

#include "jobcore/settings.h"
#include "text_scan.h"

namespace decoder {
namespace {

// The longest base name and extension of a short file name.
constexpr int BASE_NAME_MAX = 8;
// Counted without the dot, and without further dots inside the extension.
constexpr int EXTENSION_MAX = 3;

// Drops every path and turns every character that a name may not hold into
// "_"; what is left is made of class 1 characters only.
void KeepNameCharacters(char* name) {
    // Index behind the last path character met. The scan rewrites in place and the move comes once
    // at the end, so "C:\dir\a b.txt" gives start 7 and leaves "a_b.txt". A name that ends in a
    // path character becomes empty, which NamesAFile catches later.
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
        // A base of exactly eight characters followed by its "." is left alone.
        // "longfilename.text" has its dot pulled up to index 8 and ends as "longfile.tex";
        // "longfilename" has no dot, so the "n" at index 8 becomes one and the result is
        // "longfile.ame".
        if (position >= BASE_NAME_MAX && !dotPassed && name[i] != '.') {
            char* dot = std::strchr(name + i, '.');
            if (dot != nullptr) {
                std::memmove(name + i, dot, std::strlen(dot) + 1);
            } else {
                name[i] = '.';
            }
        }
        // Tested before dotPassed is set below, so the first dot itself never counts towards the
        // extension.
        if (dotPassed) {
            while (name[i] == '.') {
                ++i;
            }
            // The dots may have run up to the terminator; without this stop the increment below
            // would step past the end of the name.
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
        // Drive letters and directories end here, so ":" splits a name just as the slashes do.
        case '/':
        case ':':
        case '\\':
            return NAME_CHAR_PATH;
        // Blanks, quotes and control characters land here, as does each byte of a UTF-8 sequence,
        // so one accented letter counts as two such characters.
        default:
            return NAME_CHAR_OTHER;
    }
}

// Answers the first character not copied, so a caller can go on reading from there. With
// COPY_NAME_CHARS path characters are copied too, since only NAME_CHAR_OTHER ends the name; any
// other mode stops at white space.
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
    // Trimmed after the copy, so blanks left at the length limit go too; a line of blanks gives an
    // empty name and 0.
    while (n > 0 && IsBlank(name[n - 1])) {
        --n;
    }
    name[n] = '\0';
    return n;
}

// Also matches the tail of "filename=". True says only that the text was found: the name may still
// be empty.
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
    name[SHORT_NAME_TAKEN] = '\0';
    // Paths must go before the shortening, or directories would use up the eight characters of the
    // base name.
    KeepNameCharacters(name);
    ShortenToEightThree(name);
    if (!NamesAFile(name)) {
        SetName(name, UNKNOWN_NAME);
        return false;
    }
    return true;
}

// The last word that looks like a file name wins: "(pic.jpg) 1/3" gives "pic.jpg", as "1/3" has no
// dot. Without such a word the name stays untouched.
bool SubjectFileName(const char* text, NameBuffer& name) {
    const char* found = nullptr;
    size_t foundLength = 0;
    const char* p = text;
    while (!IsLineEnd(*p)) {
        p = SkipBlanks(p);
        const char* word = p;
        while (!IsLineEnd(*p) && !IsBlank(*p)) {
            ++p;
        }
        const char* end = p;
        while (word < end && std::strchr("\"'([<", *word) != nullptr) {
            ++word;
        }
        while (end > word && std::strchr("\"')]>,;:", end[-1]) != nullptr) {
            --end;
        }
        const char* dot = nullptr;
        for (const char* q = word; q < end; ++q) {
            if (*q == '.') {
                dot = q;
            }
        }
        // The length includes the dot, so an extension has one to five characters, and a word that
        // begins with its only dot is refused.
        bool extension = dot != nullptr && dot > word && end - dot >= 2 && end - dot <= 6;
        for (const char* q = dot != nullptr ? dot + 1 : end; extension && q < end; ++q) {
            extension = IsDigit(*q) || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z');
        }
        if (extension) {
            found = word;
            foundLength = static_cast<size_t>(end - word);
        }
    }
    if (found == nullptr) {
        return false;
    }
    const size_t length = std::min<size_t>(foundLength, NAME_LENGTH_MAX);
    std::memcpy(name, found, length);
    name[length] = '\0';
    return true;
}

// Shortens the middle of a long name so that its extension survives. The text must not overlap the
// name, since it is copied with memcpy.
void FitName(const char* text, NameBuffer& name) {
    const size_t length = std::strlen(text);
    if (length <= static_cast<size_t>(NAME_LENGTH_MAX)) {
        std::memcpy(name, text, length + 1);
        return;
    }
    // An extension is the text from the last "." when it is short.
    constexpr size_t EXTENSION_KEPT_MAX = 32;
    const char* dot = std::strrchr(text, '.');
    size_t extension = dot != nullptr ? length - static_cast<size_t>(dot - text) : 0;
    if (extension > EXTENSION_KEPT_MAX) {
        extension = 0;
    }
    size_t head = static_cast<size_t>(NAME_LENGTH_MAX) - extension;
    // Never inside a character: a UTF-8 continuation byte is 10xxxxxx.
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80) {
        --head;
    }
    std::memcpy(name, text, head);
    std::memcpy(name + head, text + length - extension, extension);
    name[head + extension] = '\0';
}

// Unlike the short form, this keeps blanks, ":" and UTF-8 bytes.
bool KeepLongFileName(NameBuffer& name) {
    name[NAME_LENGTH_MAX] = '\0';
    // Only the name of the file counts, not the directories it came from.
    const char* start = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            start = p + 1;
        }
    }
    std::memmove(name, start, std::strlen(start) + 1);
    for (char* p = name; *p != '\0'; ++p) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            *p = '_';
        }
    }
    size_t length = std::strlen(name);
    // "report.." becomes "report"; a name of dots alone becomes empty and is replaced below.
    while (length > 0 && name[length - 1] == '.') {
        name[--length] = '\0';
    }
    if (!NamesAFile(name)) {
        SetName(name, UNKNOWN_NAME);
        return false;
    }
    return true;
}

// False means that the name was unusable and is now UNKNOWN_NAME.
bool MakeNameUsable(NameBuffer& name) {
    return TheSettings().decodelongnames != 0 ? KeepLongFileName(name) : SanitizeFileName(name);
}

// memmove lets the text lie inside the name itself; longer text is cut at NAME_LENGTH_MAX bytes.
void SetName(NameBuffer& name, const char* text) {
    const size_t length = strnlen(text, NAME_LENGTH_MAX);
    std::memmove(name, text, length);
    name[length] = '\0';
}

}  // namespace decoder
