// Private-profile files: reading and rewriting INI files line by line.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime.h"
#include "platform/syscalls.h"

namespace {

using platform::Sys;

// Looks up and edits INI files by splitting the whole text into lines and parsing those lines anew
// on each call. A lookup takes its text from the file, or from the one shared held copy while
// BeginProfileReads is in force for that path. A write drops the held copy, reads the file itself,
// changes the line list and replaces the file in one rename. Lines that are not edited go back
// unchanged, so comments, blank lines and spelling survive.
constexpr size_t READ_CHUNK = 65536;

// Missing and Failed are kept apart for the writer: it treats a missing file as empty and creates
// it, but gives up on one it could not read.
enum class FileRead { Ok, Missing, Failed };

FileRead ReadWholeFile(const char* path, std::string& text) {
    text.clear();
    int fd = Sys().open(path, O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? FileRead::Missing : FileRead::Failed;
    }
    // Not zero-filled: only the bytes a read delivers are taken.
    std::unique_ptr<char[]> chunk = std::make_unique_for_overwrite<char[]>(READ_CHUNK);
    for (;;) {
        // A read may deliver less than a chunk, so only a result of 0 ends the loop.
        ssize_t got = Sys().read(fd, chunk.get(), READ_CHUNK);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            Sys().close(fd);
            return FileRead::Failed;
        }
        if (got == 0) {
            break;
        }
        text.append(chunk.get(), static_cast<size_t>(got));
    }
    Sys().close(fd);
    return FileRead::Ok;
}

// The text held between BeginProfileReads and EndProfileReads: read at the
// first read of the path inside them, dropped by every write.
struct HeldReads {
    // Guards all the fields below; each function that touches them takes it first.
    std::mutex lock;
    int depth = 0;
    // Compared as spelled, so another spelling of the same file is simply read from disk.
    std::string path;
    bool held = false;
    FileRead result = FileRead::Missing;
    std::string text;
};

// A function-local static is built on first use, and C++ makes that first construction safe
// between threads.
HeldReads& TheHeldReads() {
    static HeldReads reads;
    return reads;
}

// The file's text, from the one held when the reads of its path are held.
FileRead ReadForLookup(const char* path, std::string& text) {
    HeldReads& reads = TheHeldReads();
    // Stays locked during the file read too, so threads that ask for the held path together share
    // one read.
    std::lock_guard<std::mutex> guard(reads.lock);
    if (reads.depth == 0 || reads.path != path) {
        return ReadWholeFile(path, text);
    }
    // A missing or failed read is held as well: the lookups that follow get the same result
    // without another try until a write or the outermost end drops it.
    if (!reads.held) {
        reads.result = ReadWholeFile(path, reads.text);
        reads.held = true;
    }
    text = reads.text;
    return reads.result;
}

void DropHeldReads() {
    HeldReads& reads = TheHeldReads();
    std::lock_guard<std::mutex> guard(reads.lock);
    reads.held = false;
    reads.text.clear();
}

// Carries on after short writes from where the last one stopped. A write that returns 0 counts as
// a failure, or the loop could spin forever.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t put = Sys().write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// Replaces the file by `text` through a temporary file in the same directory,
// so that the rename is atomic and the old file stays whole on any failure.
bool ReplaceFile(const std::string& path, const std::string& text) {
    std::string directory = ".";
    std::string base = path;
    // "/etc/app.ini" splits into "/etc" and "app.ini", "/app.ini" into "/" and "app.ini"; a bare
    // name keeps the current directory.
    if (size_t slash = path.rfind('/'); slash != std::string::npos) {
        directory = slash == 0 ? "/" : path.substr(0, slash);
        base = path.substr(slash + 1);
    }
    unsigned mode = 0666;
    struct stat status {};
    // The rename puts a new file in place of the old one, so the old permission bits have to be
    // carried over by hand. 0666 is asked for when there is no old file.
    if (Sys().stat(path.c_str(), &status) == 0) {
        mode = status.st_mode & 07777;
    }
    std::string temporary;
    int fd = platform::OpenUniqueFile(directory, "." + base + ".", mode, temporary);
    if (fd < 0) {
        return false;
    }
    // The data is synced before the rename, so that after a crash the name does not lead to a file
    // whose contents never reached the disk.
    bool written = WriteAll(fd, text) && Sys().fsync(fd) == 0;
    // Closed whether or not the write worked; a close that reports an error also stops the rename.
    bool closed = Sys().close(fd) == 0;
    if (written && closed && Sys().rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    Sys().unlink(temporary.c_str());
    return false;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Returns a view into the caller's text, which must therefore outlive the result.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds ASCII letters only, so name matching does not depend on the locale.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One line of the file, its line end kept so that an untouched line is
// written back byte for byte.
struct Line {
    std::string text;  // without the line end
    std::string end;   // "\r\n", "\n" or "" (last line without one)
};

// "a\r\nb" gives "a" with end "\r\n" and "b" with an empty end. A file that ends in a line end
// gets no extra empty line, and an empty file gives no lines, so JoinLines restores the exact
// bytes.
std::vector<Line> SplitLines(const std::string& file) {
    std::vector<Line> lines;
    size_t start = 0;
    while (start < file.size()) {
        size_t lf = file.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back({file.substr(start), ""});
            break;
        }
        size_t stop = lf;
        std::string end = "\n";
        // The test against start keeps an empty first line from looking at the byte before the
        // text.
        if (stop > start && file[stop - 1] == '\r') {
            --stop;
            end = "\r\n";
        }
        lines.push_back({file.substr(start, stop - start), end});
        start = lf + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
    std::string file;
    for (const Line& line : lines) {
        file += line.text;
        file += line.end;
    }
    return file;
}

enum class LineKind { Other, Section, Key };

struct Parsed {
    LineKind kind = LineKind::Other;
    std::string_view name;   // section or key name
    std::string_view value;  // key value, blanks and one pair of quotes removed
};

// Sorts a line into header, key or other; empty lines, lines starting with ';' and lines without
// '=' are Other. The views in the result point into `text`, so they die with the line they came
// from.
Parsed ParseLine(std::string_view text) {
    std::string_view trimmed = Trim(text);
    Parsed parsed;
    if (trimmed.empty() || trimmed.front() == ';') {
        return parsed;
    }
    if (trimmed.front() == '[') {
        std::string_view inner = trimmed.substr(1);
        // Without a ']' find gives npos and the rest of the line is the name: "[Main" still opens
        // the section Main.
        inner = inner.substr(0, inner.find(']'));
        parsed.kind = LineKind::Section;
        parsed.name = Trim(inner);
        return parsed;
    }
    // The first '=' divides, so "a=b=c" is key "a" with value "b=c".
    size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return parsed;
    }
    parsed.kind = LineKind::Key;
    parsed.name = Trim(trimmed.substr(0, equals));
    std::string_view value = Trim(trimmed.substr(equals + 1));
    // Blanks inside the quotes survive, because trimming came before: Name = " x " gives a value
    // of three characters. The size test keeps a lone quote mark from counting as both ends of a
    // pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    parsed.value = value;
    return parsed;
}

// Where a section lies: its header line and the first line behind it.
struct SectionSpan {
    size_t header;
    // One past the last line of the section, so header + 1 == end means an empty section.
    size_t end;
};

// The first header that matches wins; a later section of the same name is not searched or edited.
std::optional<SectionSpan> FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        Parsed parsed = ParseLine(lines[i].text);
        if (parsed.kind != LineKind::Section || !SameName(parsed.name, section)) {
            continue;
        }
        size_t end = i + 1;
        while (end < lines.size() && ParseLine(lines[end].text).kind != LineKind::Section) {
            ++end;
        }
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<Line>& lines, SectionSpan span,
                              std::string_view key) {
    for (size_t i = span.header + 1; i < span.end; ++i) {
        Parsed parsed = ParseLine(lines[i].text);
        if (parsed.kind == LineKind::Key && SameName(parsed.name, key)) {
            return i;
        }
    }
    return std::nullopt;
}

// Needs size of at least 1, which the caller checks. "hello" into a buffer of 4 becomes "hel" and
// a NUL, and 3 is returned.
int CopyValue(std::string_view value, char* buffer, int size) {
    size_t count = value.size();
    if (count > static_cast<size_t>(size - 1)) {
        count = static_cast<size_t>(size - 1);
    }
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// A list of names, each ended by a NUL, the list by one more.
int CopyList(const std::vector<std::string_view>& names, char* buffer, int size) {
    std::string list;
    for (std::string_view name : names) {
        list.append(name);
        list.push_back('\0');
    }
    // The names "a" and "bc" make 5 bytes with their NULs and need a buffer of 6; the result is
    // then 5, the last NUL not counted.
    if (list.size() + 1 <= static_cast<size_t>(size)) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        return static_cast<int>(list.size());
    }
    // With one byte there is no room for the double NUL, and size - 2 below would be negative.
    if (size < 2) {
        buffer[0] = '\0';
        return 0;
    }
    // A list that is too long is cut, perhaps inside a name, and still ends in two NULs. The 5
    // bytes of "a" and "bc" in a buffer of 5 give "a", NUL, "b", NUL, NUL and the result 3.
    std::memcpy(buffer, list.data(), static_cast<size_t>(size - 2));
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

bool HasLineEnd(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Refuses names that ParseLine would not give back: a ']' would end the name early, and a line end
// would split the header. The pointer must not be null.
bool AcceptableSection(const char* section) {
    std::string_view name = Trim(section);
    return !name.empty() && !HasLineEnd(name) && name.find(']') == std::string_view::npos;
}

// An '=' would end the key early, and a leading ';' or '[' would turn the line into a comment or a
// header.
bool AcceptableKey(const char* key) {
    std::string_view name = Trim(key);
    return !name.empty() && !HasLineEnd(name) && name.find('=') == std::string_view::npos &&
           name.front() != ';' && name.front() != '[';
}

// The line end that new lines get: the one the file already uses.
std::string LineEndOf(const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            return line.end;
        }
    }
    return "\n";
}

// Gives the line before position `at` a line end, so that a line can follow it.
void EndLineBefore(std::vector<Line>& lines, size_t at, const std::string& eol) {
    // SplitLines leaves only the last line of a file without an end, so elsewhere this does
    // nothing.
    if (at > 0 && lines[at - 1].end.empty()) {
        lines[at - 1].end = eol;
    }
}

}  // namespace

// A null section lists the section names, a null key lists the section's keys, and otherwise one
// value is copied. The null section is tested first, so the key does not matter then. The result
// is the number of characters copied, without the final NUL.
extern "C" int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultText, LPSTR buffer,
                                       int size, LPCSTR path) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    std::string_view fallback = defaultText ? defaultText : "";
    std::string file;
    // A file that cannot be read is treated like a missing one: an empty list or the default.
    if (path == nullptr || ReadForLookup(path, file) != FileRead::Ok) {
        if (section == nullptr || key == nullptr) {
            return CopyList({}, buffer, size);
        }
        return CopyValue(fallback, buffer, size);
    }
    std::vector<Line> lines = SplitLines(file);

    if (section == nullptr) {
        std::vector<std::string_view> names;
        for (const Line& line : lines) {
            Parsed parsed = ParseLine(line.text);
            if (parsed.kind == LineKind::Section) {
                names.push_back(parsed.name);
            }
        }
        return CopyList(names, buffer, size);
    }
    std::optional<SectionSpan> span = FindSection(lines, Trim(section));
    if (key == nullptr) {
        std::vector<std::string_view> names;
        // A missing section skips the loop through the test of span and yields an empty list.
        for (size_t i = span ? span->header + 1 : 0; span && i < span->end; ++i) {
            Parsed parsed = ParseLine(lines[i].text);
            if (parsed.kind == LineKind::Key) {
                names.push_back(parsed.name);
            }
        }
        return CopyList(names, buffer, size);
    }
    if (span) {
        if (std::optional<size_t> at = FindKey(lines, *span, Trim(key))) {
            // A key that is present with an empty value returns the empty text, not the default.
            return CopyValue(ParseLine(lines[*at].text).value, buffer, size);
        }
    }
    return CopyValue(fallback, buffer, size);
}

// Reads the leading decimal digits of the value, so "12abc" is 12 and "abc" gives the default. An
// empty value gives a length of 0 and so the default too.
extern "C" UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR path) {
    char text[256];
    if (GetPrivateProfileString(section, key, "", text, sizeof text, path) == 0) {
        return static_cast<UINT>(defaultValue);
    }
    const char* p = text;
    // ParseLine keeps the blanks inside quotes, so some can still stand before the number.
    while (IsBlank(*p)) {
        ++p;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    if (*p < '0' || *p > '9') {
        return static_cast<UINT>(defaultValue);
    }
    UINT value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10u + static_cast<UINT>(*p - '0');
    }
    // Unsigned arithmetic wraps by definition: "-1" comes back as the largest UINT, which a cast
    // to int turns into -1 again. Too many digits wrap the same way.
    return negative ? 0u - value : value;
}

// A null key removes the whole section and a null text removes the key; otherwise the value is
// set, and the section or key is added if absent. Names and text are checked before the file is
// touched, since a line end in any of them would add lines of its own.
extern "C" BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR text, LPCSTR path) {
    if (path == nullptr || path[0] == '\0' || section == nullptr || !AcceptableSection(section)) {
        return FALSE;
    }
    if (key != nullptr && !AcceptableKey(key)) {
        return FALSE;
    }
    if (text != nullptr && HasLineEnd(text)) {
        return FALSE;
    }
    // Whatever the write does to the file, a later read must look at it
    // again (this path may name the held one under another spelling).
    DropHeldReads();
    std::string file;
    if (ReadWholeFile(path, file) == FileRead::Failed) {
        return FALSE;  // rewriting a file we could not read would lose it
    }
    std::vector<Line> lines = SplitLines(file);
    std::string eol = LineEndOf(lines);
    std::string_view sectionName = Trim(section);
    std::optional<SectionSpan> span = FindSection(lines, sectionName);

    if (key == nullptr || text == nullptr) {
        if (!span) {
            return TRUE;  // nothing to remove
        }
        if (key == nullptr) {
            lines.erase(lines.begin() + static_cast<long>(span->header),
                        lines.begin() + static_cast<long>(span->end));
        } else if (std::optional<size_t> at = FindKey(lines, *span, Trim(key))) {
            lines.erase(lines.begin() + static_cast<long>(*at));
        } else {
            return TRUE;
        }
        return ReplaceFile(path, JoinLines(lines)) ? TRUE : FALSE;
    }

    std::string_view keyName = Trim(key);
    if (!span) {
        // The file "a=1" without a line end becomes "a=1", an empty line, "[New]" and "k=v", each
        // now ended. No empty line is added if the file is empty or its last line is already
        // blank.
        EndLineBefore(lines, lines.size(), eol);
        if (!lines.empty() && !Trim(lines.back().text).empty()) {
            lines.push_back({"", eol});
        }
        lines.push_back({"[" + std::string(sectionName) + "]", eol});
        lines.push_back({std::string(keyName) + "=" + text, eol});
    } else if (std::optional<size_t> at = FindKey(lines, *span, keyName)) {
        // Keep the key's spelling and the blanks around '='; replace the value.
        std::string& line = lines[*at].text;
        // FindKey returned this line, so it does contain an '='. Setting "new" on "Key = old"
        // gives "Key = new"; quotes around the old value go with it.
        size_t valueStart = line.find('=') + 1;
        while (valueStart < line.size() && IsBlank(line[valueStart])) {
            ++valueStart;
        }
        line = line.substr(0, valueStart) + text;
    } else {
        // The new key goes behind the last key of the section, or right behind the header if it
        // has none, so that trailing blank lines and comments stay below it. With the header at 4,
        // keys at 5 and 6 and a blank line at 7, it is inserted at 7.
        size_t after = span->header;
        for (size_t i = span->header + 1; i < span->end; ++i) {
            if (ParseLine(lines[i].text).kind == LineKind::Key) {
                after = i;
            }
        }
        size_t insertAt = after + 1;
        EndLineBefore(lines, insertAt, eol);
        lines.insert(lines.begin() + static_cast<long>(insertAt),
                     Line{std::string(keyName) + "=" + text, eol});
    }
    std::string updated = JoinLines(lines);
    // Setting a value that is already there leaves the file and its times alone.
    if (updated == file) {
        return TRUE;
    }
    return ReplaceFile(path, updated) ? TRUE : FALSE;
}

extern "C" void BeginProfileReads(LPCSTR path) {
    HeldReads& reads = TheHeldReads();
    std::lock_guard<std::mutex> guard(reads.lock);
    // Calls nest, and the outermost one picks the path: an inner call with another path only
    // raises the depth, and reads of that other path go to disk. Each call needs its own
    // EndProfileReads.
    if (reads.depth++ == 0) {
        reads.path = path != nullptr ? path : "";
        reads.held = false;
        reads.text.clear();
    }
}

extern "C" void EndProfileReads(void) {
    HeldReads& reads = TheHeldReads();
    std::lock_guard<std::mutex> guard(reads.lock);
    // An end without a begin is ignored, so the depth cannot fall below zero.
    if (reads.depth > 0 && --reads.depth == 0) {
        reads.path.clear();
        reads.held = false;
        reads.text.clear();
    }
}
