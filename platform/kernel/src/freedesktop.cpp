// Values, names and files for a Linux desktop.
#include "platform/freedesktop.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/replace.h"
#include "platform/syscalls.h"
#include "platform/system.h"

namespace platform::freedesktop {
namespace {

// A result of 0 from GetHomeDirectory becomes an empty string, which BaseDirectory passes on as
// "no directory known".
std::string Home() {
    char home[4096];
    return GetHomeDirectory(home, sizeof home) == 0 ? std::string() : std::string(home);
}

std::string BaseDirectory(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // A relative value is treated like an unset one, and the default under the home directory is
    // used instead.
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const std::string home = Home();
    return home.empty() ? std::string() : home + "/" + underHome;
}

// The length of the UTF-8 sequence at `at`, 0 when there is none.
size_t SequenceLength(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    // The lead byte gives the length and the top bits of the value; `minimum` is the smallest
    // value that needs that many bytes. For E2 82 AC the value goes from 0x2 to 0x82 to 0x20AC.
    size_t length = 0;
    unsigned minimum = 0;
    unsigned value = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // Must come before the loop, which reads `length` bytes without checking the end of the text.
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (byte(at + i) & 0x3F);
    }
    // Refuses overlong forms, values past the Unicode range and surrogates. C0 AF, for instance,
    // decodes to 0x2F, which is below the minimum of 0x80 for two bytes.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// The text with every byte that is not part of a UTF-8 sequence as U+FFFD.
std::string MadeUtf8(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        if (length == 0) {
            // The bytes of U+FFFD. Stepping on by a single byte keeps a valid character that
            // follows a broken lead byte.
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text, at, length);
            at += length;
        }
    }
    return out;
}

// Bytes from 0x80 up do not count, so the parts of a multi-byte character pass untouched.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

bool IsEscapable(char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// The escapes of a string value, on a text that holds no control character
// but tab, newline and carriage return.
std::string Escaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case ' ':
                // A reader drops blanks at the ends of a value.
                out += i == 0 || i + 1 == text.size() ? "\\s" : " ";
                break;
            default:
                out += c;
                break;
        }
    }
    return out;
}

// Tells whether Escaped can write the text without loss. PathValue and ExecValue refuse a text
// that fails this, because a changed path or argument would name something else; DisplayValue
// replaces the bad bytes instead.
bool Carriable(const std::string& text) {
    if (!IsUtf8(text)) {
        return false;
    }
    for (char c : text) {
        if (IsControl(c) && !IsEscapable(c)) {
            return false;
        }
    }
    return true;
}

// An empty word needs quotes as well, or it would vanish from the line.
bool NeedsQuotes(const std::string& word) {
    return word.empty() || word.find_first_of(" \t\n\r\"'\\><~|&;$*?#()`") != std::string::npos;
}

// One word of an Exec line before the string escapes.
std::string ExecWord(const std::string& word) {
    std::string out;
    const bool quoted = NeedsQuotes(word);
    if (quoted) {
        out += '"';
    }
    for (char c : word) {
        // A single '%' starts a field code in an Exec line, so a literal one is doubled, whether
        // quoted or not.
        if (c == '%') {
            out += "%%";
            continue;
        }
        // These four stay special inside double quotes. The word a$b becomes "a\$b" here, and
        // Escaped later doubles that backslash.
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out += '\\';
        }
        out += c;
    }
    if (quoted) {
        out += '"';
    }
    return out;
}

}  // namespace

std::string DataHome() {
    return BaseDirectory("XDG_DATA_HOME", ".local/share");
}

std::string ConfigHome() {
    return BaseDirectory("XDG_CONFIG_HOME", ".config");
}

// Keeps the order of the list, which is the order of preference. Trailing slashes are cut, and
// empty or relative entries are dropped: "/usr/share/:rel:" yields just "/usr/share".
std::vector<std::string> DataDirs() {
    const char* value = std::getenv("XDG_DATA_DIRS");
    const std::string dirs =
        value == nullptr || value[0] == '\0' ? "/usr/local/share:/usr/share" : value;
    std::vector<std::string> out;
    size_t start = 0;
    // `start` may equal the size, for an empty last entry; the step past `end` then makes it
    // larger and ends the loop.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string dir = dirs.substr(start, end - start);
        while (dir.size() > 1 && dir.back() == '/') {
            dir.pop_back();
        }
        if (!dir.empty() && dir.front() == '/') {
            out.push_back(dir);
        }
        start = end + 1;
    }
    return out;
}

bool IsUtf8(const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const size_t length = SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string DisplayValue(const std::string& text) {
    // The order matters: the text is made UTF-8 first, then control characters become blanks, and
    // Escaped runs last so that it sees those blanks. An "a" followed by byte 0x01 ends up as
    // "a\s".
    std::string shown = MadeUtf8(text);
    for (char& c : shown) {
        if (IsControl(c) && !IsEscapable(c)) {
            c = ' ';
        }
    }
    return Escaped(shown);
}

// `value` is left alone when the result is false.
bool PathValue(const std::string& path, std::string& value) {
    if (path.empty() || !Carriable(path)) {
        return false;
    }
    value = Escaped(path);
    return true;
}

bool ExecValue(const std::string& program, const std::vector<ExecArgument>& arguments,
               std::string& value) {
    // The program must be an absolute path or a bare name; a relative path with a slash, such as
    // "bin/tool", is refused.
    if (program.empty() || !Carriable(program) ||
        (program.front() != '/' && program.find('/') != std::string::npos)) {
        return false;
    }
    // GLib looks for the program of an Exec line before it turns "%%" into
    // "%", and finds none when the program's own path has a '%'. Such a
    // program is started by nice(1) at an unchanged priority, which runs its
    // arguments as they are (env(1) would take a path with '=' for a
    // variable).
    std::string line = program.find('%') == std::string::npos ? ExecWord(program)
                                                              : "nice -n 0 -- " + ExecWord(program);
    for (const ExecArgument& argument : arguments) {
        line += ' ';
        // The field code goes in bare, because ExecWord would double its '%' and turn it into
        // plain text. `text` is not looked at for such an argument.
        if (argument.file) {
            line += "%f";
            continue;
        }
        if (!Carriable(argument.text)) {
            return false;
        }
        line += ExecWord(argument.text);
    }
    // The second layer of escaping, over the whole finished line: the words are quoted for the
    // Exec syntax first, then the line is escaped as a string value. Doing it per word would also
    // turn blanks at word ends into "\s".
    value = Escaped(line);
    return true;
}

// The result fits both element content and quoted attributes, since both kinds of quote are
// replaced. Control characters other than tab, newline and carriage return become blanks, as XML
// 1.0 does not allow most of them.
std::string XmlText(const std::string& text) {
    std::string out;
    for (char c : MadeUtf8(text)) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += IsControl(c) && !IsEscapable(c) ? ' ' : c;
                break;
        }
    }
    return out;
}

// Yields only a-z, 0-9, '-' and '_'. "My App!" becomes "my-app_21". A literal '-' becomes "_2d"
// and a literal '_' becomes "_5f", so they cannot clash with a blank or an escape; names that
// differ only in ASCII letter case do give the same result.
std::string NamePart(const std::string& text) {
    static const char HEX[] = "0123456789abcdef";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')) {
            out += c;
        } else if (byte >= 'A' && byte <= 'Z') {
            out += static_cast<char>(byte - 'A' + 'a');
        } else if (byte == ' ') {
            out += '-';
        } else {
            // Works byte by byte, so a two-byte UTF-8 character gives two escapes, such as
            // "_c3_a9".
            out += '_';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    // Visits each level from the top, since mkdir makes just one at a time: "/a/b" handles "/a",
    // then "/a/b". The search starts at 1 to skip the leading slash, so "/" itself is a single
    // level.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string level = slash == std::string::npos ? path : path.substr(0, slash);
        struct stat status {};
        if (Sys().stat(level.c_str(), &status) != 0) {
            // EEXIST is accepted because another process may make the directory between the stat
            // and the mkdir. New levels are open to their owner alone.
            if (Sys().mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        } else if (!S_ISDIR(status.st_mode)) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// The contents go to a temporary file first, and `path` is handed over for replacement only after
// the last byte and the mode are set. A failed write or fchmod ends in AbandonReplacement.
bool ReplaceFile(const std::string& path, const std::string& contents) {
    const size_t slash = path.rfind('/');
    // For a file directly under the root the text before the slash is empty, which MakeDirectories
    // would refuse, so "/" is passed instead.
    if (slash == std::string::npos || !MakeDirectories(slash == 0 ? "/" : path.substr(0, slash))) {
        return false;
    }
    char temporary[4096];
    const HFILE file = CreateReplacement(path.c_str(), temporary, sizeof temporary);
    if (file == HFILE_ERROR) {
        return false;
    }
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t wrote = Sys().write(file, contents.data() + done, contents.size() - done);
        // A short write just continues from `done`. Zero counts as a failure, since otherwise the
        // loop could spin without progress.
        if (wrote <= 0) {
            AbandonReplacement(file, temporary);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    if (Sys().fchmod(file, 0644) != 0) {
        AbandonReplacement(file, temporary);
        return false;
    }
    return CommitReplacement(file, temporary, path.c_str()) == 0;
}

}  // namespace platform::freedesktop
